// The cheat engine.
#pragma once

void cheat_engine_start();
void cheat_engine_stop();
// Non-zero once a cheat was activated in this run.
int cheat_was_used();
