// The host sound output: takes one frame of mixed samples at a time into a
// looping device ring just ahead of the play position, and tells how many
// samples the next frame needs, biased to keep the ring between two marks.
#pragma once

#include "zytypes.h"
#include "osd.h"

struct AudioStreamFormat {
    int channels;
    int sample_rate;
    int block_align;          // channels x 2 bytes
    int bytes_per_second;
    double fps;
};

// Stream state, read by tests.
struct AudioStreamState {
    AudioStreamFormat format;
    int device;               // the device ring is playing
    int buffer_size;          // bytes
    int low_mark, high_mark;
    int write_pos;
    double samples_per_frame;
    double fraction;
    int next_count;
    int bias;
    int low_run, normal_run, high_run;
    int frames_pushed;
    int overflows, underflows;
    int attenuation;
};
const AudioStreamState *audio_stream_state();
// Ring bytes for a rate, block align and frame rate.
int audio_buffer_size(int sample_rate, int block_align, double fps);
// The bias step for a measured fill (public for tests).
void audio_bias_update(int fill);
