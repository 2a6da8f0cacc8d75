// Requests to end that the system sends: SIGINT (Ctrl-C), SIGTERM and
// SIGHUP. While the handlers are in, the first such signal only sets a
// request that the program polls, so that it ends in order; a second one
// (not the same signal again from the same process within half a second,
// as timeout sends it to the process and then to its group) ends the
// process at once (the console put back first, the temporaries of
// the unfinished writes removed), by that signal, and so does the first one
// when the handlers are still in PLAT_QUIT_GRACE_SECONDS after it (a run
// stuck inside a frame never polls): that watchdog says so on stderr, has
// those temporaries removed and ends with PLAT_QUIT_ABANDONED_STATUS.
// Ending at once runs none of the program's exit writes.
#pragma once

constexpr unsigned PLAT_QUIT_GRACE_SECONDS = 5;
// The status of a run the watchdog ended: apart from 128 + signal, the
// status of an orderly end on a signal.
constexpr int PLAT_QUIT_ABANDONED_STATUS = 3;

// Puts the handlers in and clears the request. 0, or -1 when refused.
int plat_quit_signals_install();
// What the watchdog (and a second signal) calls before it ends the process, from its signal
// handler (so it may only use what is safe there): removes the
// temporaries of the writes still open. NULL for none.
void plat_quit_on_abandon(void (*remove_temporaries)());
// Holds the requests to end and the watchdog back over a step its clean-up
// must not cut in two (a rename and the bookkeeping that records it); what
// came meanwhile is served at plat_quit_release. Holds may nest.
void plat_quit_hold();
void plat_quit_release();
// Back to the system's handling; the request is cleared.
void plat_quit_signals_remove();
// The signal that asked to end, or 0 while none has.
int plat_quit_requested();
// A file-size limit no longer ends the process (SIGXFSZ): a write past it
// fails ("File too large") and is reported as any failed write.
void plat_quit_ignore_size_limit();
