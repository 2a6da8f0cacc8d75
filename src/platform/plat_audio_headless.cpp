// Headless sound device: the ring lives in memory and plays only when a test
// says so; what it plays is appended to a capture buffer.
#include <cstdlib>
#include <cstring>

#include "platform/plat_audio.h"

#include "base/guardalloc.h"
#include "base/reset.h"

namespace {

// Plays an in-memory ring on request and keeps what was played for tests to read. Opening makes a
// zeroed ring, writes copy sample bytes into it without moving the play position, and
// plat_audio_headless_play advances that position and passes the bytes to the capture buffer. The
// back end table's functions and the test calls share the one record ha. The capture outlives a
// close, and its count starts over at the next successful open.
enum { CAPTURE_BYTES = 1 << 20 };

// The device's state, back to its start by headless_reset (which frees the
// ring and the capture first).
struct HeadlessAudioState {
    UINT8 *ring = nullptr;
    int ring_size = 0;
    int play_pos = 0;
    int fail_writes = 0;
    const char *fail_open = nullptr;   // the reason the next open fails with
    int volume = 0;
    UINT8 *capture = nullptr;
    size_t captured = 0;
};
HeadlessAudioState ha;

void headless_reset()
{
    guarded_free(ha.ring);
    guarded_free(ha.capture);
    ha = {};
}
MODULE_RESET(headless_reset);

int headless_open(int, int, int ring_bytes)
{
    if (ha.fail_open)
        return -1;
    // An open without a close before it replaces the ring, while an existing capture buffer is
    // used again.
    guarded_free(ha.ring);
    ha.ring = (UINT8 *)guarded_calloc((size_t)ring_bytes, 1);
    if (!ha.ring)
        return -1;
    if (!ha.capture)
        ha.capture = (UINT8 *)guarded_malloc(CAPTURE_BYTES);
    ha.ring_size = ring_bytes;
    ha.play_pos = 0;
    ha.captured = 0;
    return 0;
}

void headless_close()
{
    guarded_free(ha.ring);
    ha.ring = nullptr;
    ha.ring_size = 0;
}

int headless_play_position() { return ha.play_pos; }

int headless_write(int offset, const void *data, int bytes)
{
    if (!ha.ring || ha.fail_writes || bytes > ha.ring_size)
        return -1;
    const UINT8 *src = (const UINT8 *)data;
    // The part that fits before the ring's end: with a ring of 100, offset 90 and 30 bytes, 10 go
    // to the end and 20 to the start. When everything fits, the second copy is zero bytes long.
    int first = ha.ring_size - offset < bytes ? ha.ring_size - offset : bytes;
    memcpy(ha.ring + offset, src, (size_t)first);
    memcpy(ha.ring, src + first, (size_t)(bytes - first));
    return 0;
}

void headless_set_volume(int centibels) { ha.volume = centibels; }

const char *headless_error() { return ha.fail_open ? ha.fail_open : ""; }

}  // namespace

const PlatAudioBackend plat_audio_headless = {
    .name = "headless",
    .open = headless_open,
    .close = headless_close,
    .play_position = headless_play_position,
    .write = headless_write,
    .set_volume = headless_set_volume,
    .error = headless_error,
};

void plat_audio_headless_play(int bytes)
{
    if (!ha.ring)
        return;
    for (int i = 0; i < bytes; i++) {
        // Once the capture is full, playing goes on without recording, so the play position still
        // moves by the full count.
        if (ha.capture && ha.captured < CAPTURE_BYTES)
            ha.capture[ha.captured++] = ha.ring[ha.play_pos];
        // Cleared only after the capture has taken it; a byte not rewritten within a lap then
        // plays as silence.
        ha.ring[ha.play_pos] = 0;
        ha.play_pos = (ha.play_pos + 1) % ha.ring_size;
    }
}

const UINT8 *plat_audio_headless_played(size_t *bytes)
{
    *bytes = ha.captured;
    return ha.capture;
}

void plat_audio_headless_fail_writes(int fail) { ha.fail_writes = fail; }
void plat_audio_headless_fail_open(const char *reason) { ha.fail_open = reason; }
int plat_audio_headless_volume() { return ha.volume; }
