// Sound streams: the buffers through which the chips deliver their output.
// A chip renders on demand: just before a register write changes it
// (catch-up) and at the end of the frame, which then goes to the mixer.
#pragma once

#include "zytypes.h"

enum { STREAM_BUFFER_SAMPLES = 16384 };

typedef void (*stream_callback)(int param, INT16 *buffer, int length);
typedef void (*stream_callback_multi)(int param, INT16 **buffers, int length);

int streams_init();
void streams_stop();
// -1 when a buffer cannot be allocated; otherwise the (first) mixer channel.
int stream_init(const char *name, int level_word, int sample_rate, int param,
                stream_callback callback);
int stream_init_multi(int count, const char *const *names, const int *level_words,
                      int sample_rate, int param, stream_callback_multi callback);
// Renders the samples due now, when more than min_interval_us of them are.
void stream_update(int channel, int min_interval_us);
void stream_set_RC_filter(int channel, int R1, int R2, int R3, int cap);
void stream_apply_RC_filter(int channel, INT16 *buffer, int length, int sample_rate);
void streams_frame_end();

// For the tests: the channel's buffer and rendered position.
const INT16 *stream_buffer(int channel);
int stream_position(int channel);
