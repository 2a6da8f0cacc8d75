// Messages for the person at the machine (a drawing mode refused, a save
// file that does not fit) from any layer. They are formatted here and handed
// to the hook the user interface installs, which shows them on the screen;
// without a hook they go to the error log.
#pragma once

using message_hook = void (*)(const char *text);

// NULL takes the hook away.
void message_set_hook(message_hook hook);
// 1 while a hook is installed.
int message_has_hook();
void message_show(const char *format, ...) __attribute__((format(printf, 1, 2)));
