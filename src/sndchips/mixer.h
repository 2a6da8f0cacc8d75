// The mixer: up to 16 mono channels, each fed by a sound stream or a
// one-shot sample, scaled, resampled to the output rate and summed into
// two ring accumulators; once per frame the sums are clipped to 16 bits and
// handed to the host's sound output.
#pragma once

#include "zytypes.h"

struct OsdFile;
struct FirFilter;
struct FirState;

enum {
    MIXER_MAX_CHANNELS = 16,
    MIXER_ACCUM_SIZE = 8192,
    MIXER_ACCUM_MASK = MIXER_ACCUM_SIZE - 1,
    MIXER_NAME_SIZE = 40,
};

// Mixing-level word: bits 0-7 level, bits 8-9 pan, bits 10-11 gain.
enum { MIXER_PAN_CENTER = 0, MIXER_PAN_LEFT = 1, MIXER_PAN_RIGHT = 2 };
constexpr int mixer_level_word(int level, int pan, int gain = 0)
{
    return (level & 0xff) | ((pan & 3) << 8) | ((gain & 3) << 10);
}

struct MixerChannel {
    char name[MIXER_NAME_SIZE];  // empty = not allocated
    INT32 left_volume, right_volume;
    INT32 gain, pan;
    INT32 mixing_level, default_mixing_level;
    INT32 config_mixing_level, config_default_mixing_level;
    UINT32 samples_available;    // mixed into the ring this frame
    INT32 frac;                  // 16.16 position of the stepping resampler
    INT32 pivot;                 // rate accumulator of the filtered resampler
    INT32 step;
    UINT32 from_frequency, to_frequency, lowpass_frequency;
    FirFilter *filter;
    FirState *left_state, *right_state;
    INT32 state_dirty;
    UINT32 requested_lowpass;
    INT32 is_stream;
    INT32 is_playing, is_looping, is_16bit;
    const UINT8 *data_start, *data_end, *data_current;
};

// Life cycle.
int mixer_start();
void mixer_stop();
// The run's channels and buffers back to their start (stopping a running
// mixer); the levels read from the settings file are kept.
void mixer_reset_state();
// The program's start: the same, and no levels read from a settings file.
void mixer_reset_program_state();
void mixer_frame_end();

// Channels.
int mixer_allocate_channels(int count, const int *level_words);
int mixer_allocate_channel(int level_word);
void mixer_set_name(int ch, const char *name);
UINT32 mixer_need_samples_this_frame(int ch, int rate);
void mixer_play_streamed_sample_16(int ch, const INT16 *data, int byte_length, int rate);
int mixer_samples_this_frame();

// Levels.
const char *mixer_channel_name(int ch);
void mixer_change_channel_level(int ch, int level);
int mixer_channel_level(int ch);
int mixer_channel_default_level(int ch);
void mixer_set_volume(int ch, int volume);
void mixer_set_stereo_volume(int ch, int left, int right);
void mixer_set_lowpass_frequency(int ch, int hz);
void mixer_sound_enable_global_w(int enable);

// The mixer section of the per-game settings file: 16 default levels, then
// 16 current levels, one byte per channel.
void mixer_load_levels(OsdFile *file);
void mixer_save_levels(OsdFile *file);

// One-shot samples.
void mixer_play_sample(int ch, const INT8 *data, int byte_length, int rate, int loop);
void mixer_play_sample_16(int ch, const INT16 *data, int byte_length, int rate, int loop);
void mixer_stop_sample(int ch);
int mixer_is_sample_playing(int ch);
void mixer_set_sample_frequency(int ch, int rate);

// Read-only views for the tests and the UI.
const MixerChannel *mixer_channel(int ch);
const INT32 *mixer_accumulator(int right);
int mixer_accum_base();
const INT16 *mixer_last_output();
