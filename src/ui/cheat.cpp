// The cheat engine: started and stopped around a run when cheats are on.
#include "ui/cheat.h"

void cheat_engine_start() {}
void cheat_engine_stop() {}
int cheat_was_used() { return 0; }
void cheat_periodic(Bitmap *) {}
void watch_display(Bitmap *) {}
