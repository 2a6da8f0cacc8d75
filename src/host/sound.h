// The host sound output: takes one frame of mixed samples at a time and
// tells how many samples the next frame needs.
#pragma once

#include "zytypes.h"

// Samples (per channel) of the first frame.
int osd_audio_open();
// `samples`: interleaved signed 16-bit, the last returned count x channels.
// Returns the count for the next frame.
int osd_audio_push_frame(const INT16 *samples);
void osd_audio_close();
