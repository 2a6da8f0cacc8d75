// The cheat engine.
#pragma once

struct Bitmap;

void cheat_engine_start();
void cheat_engine_stop();
// Non-zero once a cheat was activated in this run.
int cheat_was_used();
// The engine's per-frame step and its watch display.
void cheat_periodic(Bitmap *bitmap);
void watch_display(Bitmap *bitmap);
