// The host display without a window: it accepts every frame and skips none.
#include "host/display.h"

int osd_display_start(int, int, int, int, UINT32, int) { return 0; }
void osd_display_shutdown() {}
void osd_display_set_visible(int, int, int, int) {}
int osd_frame_will_skip() { return 0; }
void osd_frame_handoff(Bitmap *, Bitmap *, UINT32) {}
