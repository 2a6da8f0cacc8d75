// The start-up screens: the legal notice, the known problems with the
// game's working clones, and the game information until a key is pressed.
#include <cstdio>
#include <cstring>

#include "common.h"
#include "core_hooks.h"
#include "driver.h"
#include "graphics/gfx.h"
#include "graphics/palette.h"
#include "inptport.h"
#include "input.h"
#include "platform/plat_display.h"
#include "ui/infoscreens.h"
#include "ui/uidraw.h"
#include "ui/uitext.h"
#include "ui/usrintrf.h"
#include "video.h"
#include "zyla.h"

namespace {

enum { TEXT_SIZE = 2048 };

void clear_screen(Bitmap *bitmap)
{
    bitmap_fill_rect(bitmap, palette_ui_black_pen(), nullptr);
    vh_request_full_redraw();
}

void text_add(char *buf, const char *text)
{
    size_t len = strlen(buf);
    snprintf(buf + len, TEXT_SIZE - len, "%s", text);
}

// Without a window nobody sees a start screen: its text goes to the
// terminal as the screen appears (the centring tabs left out), as the ROM
// warnings prompt does.
void terminal_show(const char *text)
{
    if (plat_display() != &plat_display_headless)
        return;
    putchar('\n');
    for (const char *p = text; *p; p++)
        if (*p != '\t')
            putchar(*p);
    putchar('\n');
    fflush(stdout);
}

// Shows the text until O then K (or UI Left then UI Right) are typed;
// 1 on UI Cancel.
int confirm_loop(Bitmap *bitmap, const char *text)
{
    terminal_show(text);
    clear_screen(bitmap);
    ui_message_window(bitmap, text);
    int stage = 0;
    while (stage < 2) {
        core_services.vh_show_frame();
        if (input_type_hit(IPT_UI_CANCEL))
            return 1;
        if (code_down_once(KEYCODE_O) || input_type_hit(IPT_UI_LEFT))
            stage = 1;
        if (stage == 1 && (code_down_once(KEYCODE_K) || input_type_hit(IPT_UI_RIGHT)))
            stage = 2;
    }
    return 0;
}

struct ProblemText {
    UINT32 flag;
    int text;
};
const ProblemText problem_texts[] = {
    {GAMEFLAG_COLOURS_INEXACT, UI_imperfectcolors}, {GAMEFLAG_COLOURS_WRONG, UI_wrongcolors},
    {GAMEFLAG_VIDEO_INEXACT, UI_imperfectgraphics}, {GAMEFLAG_SOUND_INEXACT, UI_imperfectsound},
    {GAMEFLAG_SILENT, UI_nosound},                  {GAMEFLAG_NO_COCKTAIL_FLIP, UI_nococktail},
};

constexpr UINT32 PROBLEM_FLAGS = 0x07f8;

void add_working_clones(char *buf, const GameRecord *game)
{
    const GameRecord *main_set = game;
    if (game->parent && !(game->parent->flags & GAMEFLAG_NOT_A_GAME))
        main_set = game->parent;
    bool first = true;
    const GameRecord *const *games = driver_games();
    for (int i = 0; games[i]; i++) {
        const GameRecord *g = games[i];
        if (g != main_set && g->parent != main_set)
            continue;
        if (g->flags & (GAMEFLAG_BROKEN | GAMEFLAG_PROTECTION_MISSING))
            continue;
        if (first) {
            text_add(buf, "\n\n");
            text_add(buf, ui_text(UI_workingclones));
            text_add(buf, "\n\n");
            first = false;
        }
        text_add(buf, g->name);
        text_add(buf, "\n");
    }
}

}  // namespace

int ui_disclaimer_screen(Bitmap *bitmap)
{
    char buf[TEXT_SIZE], line[256];
    const GameRecord *g = Machine->gamedrv;
    snprintf(line, sizeof(line), ui_text(UI_copyright2), g ? g->description : "");
    snprintf(buf, sizeof(buf), "%s\n\n%s\n\n%s", ui_text(UI_copyright1), line,
             ui_text(UI_copyright3));
    if (confirm_loop(bitmap, buf))
        return 1;
    clear_screen(bitmap);
    core_services.vh_show_frame();
    return 0;
}

int ui_known_problems_screen(Bitmap *bitmap)
{
    const GameRecord *g = Machine->gamedrv;
    if (g && (g->flags & PROBLEM_FLAGS)) {
        char buf[TEXT_SIZE] = "";
        text_add(buf, ui_text(UI_knownproblems));
        text_add(buf, "\n\n");
        for (const ProblemText &p : problem_texts)
            if (g->flags & p.flag) {
                text_add(buf, ui_text(p.text));
                text_add(buf, "\n");
            }
        if (g->flags & (GAMEFLAG_BROKEN | GAMEFLAG_PROTECTION_MISSING)) {
            if (g->flags & GAMEFLAG_BROKEN) {
                buf[0] = 0;
                text_add(buf, ui_text(UI_brokengame));
                text_add(buf, "\n");
            }
            if (g->flags & GAMEFLAG_PROTECTION_MISSING) {
                text_add(buf, ui_text(UI_brokenprotection));
                text_add(buf, "\n");
            }
            add_working_clones(buf, g);
        }
        text_add(buf, "\n\n");
        text_add(buf, ui_text(UI_typeok));
        if (confirm_loop(bitmap, buf))
            return 1;
    }
    clear_screen(bitmap);
    while (code_first_new_press() != CODE_NONE) {
    }
    char info[TEXT_SIZE];
    ui_game_info_start_text(info, sizeof(info));
    terminal_show(info);
    while (ui_screen_game_info(bitmap, 0) == 1)
        core_services.vh_show_frame();
    clear_screen(bitmap);
    for (int i = 0; i < 4; i++)
        core_services.vh_show_frame();
    return 0;
}
