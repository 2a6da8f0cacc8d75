// Headless sound device: the ring lives in memory and plays only when a test
// says so; what it plays is appended to a capture buffer.
#include <cstdlib>
#include <cstring>

#include "platform/plat_audio.h"

namespace {

enum { CAPTURE_BYTES = 1 << 20 };

UINT8 *ring;
int ring_size;
int play_pos;
int fail_writes;
int volume;
UINT8 *capture;
size_t captured;

int headless_open(int, int, int ring_bytes)
{
    free(ring);
    ring = (UINT8 *)calloc((size_t)ring_bytes, 1);
    if (!ring)
        return -1;
    if (!capture)
        capture = (UINT8 *)malloc(CAPTURE_BYTES);
    ring_size = ring_bytes;
    play_pos = 0;
    captured = 0;
    return 0;
}

void headless_close()
{
    free(ring);
    ring = nullptr;
    ring_size = 0;
}

int headless_play_position() { return play_pos; }

int headless_write(int offset, const void *data, int bytes)
{
    if (!ring || fail_writes || bytes > ring_size)
        return -1;
    const UINT8 *src = (const UINT8 *)data;
    int first = ring_size - offset < bytes ? ring_size - offset : bytes;
    memcpy(ring + offset, src, (size_t)first);
    memcpy(ring, src + first, (size_t)(bytes - first));
    return 0;
}

void headless_set_volume(int centibels) { volume = centibels; }

}  // namespace

const PlatAudioBackend plat_audio_headless = {
    .name = "headless",
    .open = headless_open,
    .close = headless_close,
    .play_position = headless_play_position,
    .write = headless_write,
    .set_volume = headless_set_volume,
};

void plat_audio_headless_play(int bytes)
{
    if (!ring)
        return;
    for (int i = 0; i < bytes; i++) {
        if (capture && captured < CAPTURE_BYTES)
            capture[captured++] = ring[play_pos];
        play_pos = (play_pos + 1) % ring_size;
    }
}

const UINT8 *plat_audio_headless_played(size_t *bytes)
{
    *bytes = captured;
    return capture;
}

void plat_audio_headless_fail_writes(int fail) { fail_writes = fail; }
int plat_audio_headless_volume() { return volume; }
