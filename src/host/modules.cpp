/*
 * Passes the game list and message hook to lower layers.
 */
#include "host/modules.h"

#include "base/message.h"
#include "driver.h"
#include "ui/usrintrf.h"

void modules_register()
{
    driver_set_games(GameList);
    message_set_hook(ui_show_message_text);
}
