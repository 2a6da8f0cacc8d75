// Removing a file that is still open, known only by its stream (a partial
// file left by a failed write).
#pragma once

#include <cstdio>

// Removes the file behind `stream` from its directory; the stream stays
// open until closed. 0 on success, -1 when the file cannot be found or
// removed.
int plat_remove_open_file(FILE *stream);
