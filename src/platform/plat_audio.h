// The sound device: one looping byte ring of signed 16-bit samples that the
// device plays on its own, with a readable play position. SDL2 and headless
// back ends fill the record; the headless one plays only when told to.
#pragma once

#include <cstddef>

#include "zytypes.h"

struct PlatAudioBackend {
    const char *name;
    // Opens the device with a zero-filled ring of `ring_bytes` and starts
    // playing it in a loop; 0 on success. A played byte reads as zero until
    // it is written again: a writer that falls behind is heard as silence,
    // never as the sound of a lap before.
    int (*open)(int sample_rate, int channels, int ring_bytes);
    void (*close)();
    // Byte offset in the ring that the device plays next.
    int (*play_position)();
    // Copies `bytes` into the ring at `offset`, wrapping at its end; 0 when
    // written, -1 when the ring cannot be written now.
    int (*write)(int offset, const void *data, int bytes);
    // Volume in hundredths of a decibel, -10000 (silent) .. 0.
    void (*set_volume)(int centibels);
    // Why the last open failed, in the sound library's words ("" when it
    // gave none).
    const char *(*error)();
};

const PlatAudioBackend *plat_audio();
void plat_audio_use(const PlatAudioBackend *backend);

extern const PlatAudioBackend plat_audio_headless;
// Plays into the file named by ZYLA_AUDIO_FILE (the program's choice when
// that is set): every write appended as it comes, the play position kept
// so that the ring stays three tenths full.
extern const PlatAudioBackend plat_audio_file;

// ---- Headless back end -------------------------------------------------------
// Plays `bytes` of the ring: moves the play position and appends what it
// passed to the capture buffer (up to its capacity).
void plat_audio_headless_play(int bytes);
// The bytes played so far (the capture buffer) and their count.
const UINT8 *plat_audio_headless_played(size_t *bytes);
// Makes the next writes fail (1) or succeed again (0).
void plat_audio_headless_fail_writes(int fail);
// Makes the next opens fail with `reason` (NULL: succeed again).
void plat_audio_headless_fail_open(const char *reason);
int plat_audio_headless_volume();
