// The setup menu in its least form: one "Return to Game" entry that closes
// on UI Select, UI Cancel or Config Menu.
#include "ui/setupmenu.h"

#include "inptport.h"
#include "input.h"
#include "ui/uidraw.h"
#include "ui/uitext.h"
#include "video.h"

void setup_menu_init() {}

int setup_menu_step(Bitmap *bitmap, int state)
{
    const char *items[] = {ui_text(UI_returntogame), nullptr};
    ui_draw_menu(bitmap, items, nullptr, nullptr, 0, 0);
    if (input_type_hit(IPT_UI_SELECT) || input_type_hit(IPT_UI_CANCEL) ||
        input_type_hit(IPT_UI_CONFIGURE)) {
        vh_request_full_redraw();
        return 0;
    }
    return state;
}
