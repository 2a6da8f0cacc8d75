// High-score saving. Without a description file no game has ranges, so
// arming, polling and saving have nothing to do.
#include "ui/hiscore.h"

void hiscore_parse_dat(const char *) {}
void hiscore_arm() {}
void hiscore_poll() {}
void hiscore_write_close() {}
