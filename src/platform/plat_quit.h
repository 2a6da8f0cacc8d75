// Requests to end that the system sends: SIGINT (Ctrl-C), SIGTERM and
// SIGHUP. While the handlers are in, the first such signal only sets a
// request that the program polls, so that it ends in order; a second one
// ends the process at once (the console put back first), by that signal.
#pragma once

// Puts the handlers in and clears the request. 0, or -1 when refused.
int plat_quit_signals_install();
// Back to the system's handling; the request is cleared.
void plat_quit_signals_remove();
// The signal that asked to end, or 0 while none has.
int plat_quit_requested();
