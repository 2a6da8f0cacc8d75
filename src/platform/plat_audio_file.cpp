// A sound device that plays into a file, chosen with ZYLA_AUDIO_FILE (for
// tests that take a run's sound as the emulation made it): every block
// written to the ring is appended to the file as it stands, whatever the
// volume, and the play position keeps the ring three tenths full after the
// last write, so the output never has to catch up or slow down and each
// frame's sample count follows the frame rate alone.
#include <cstdio>
#include <cstdlib>

#include "platform/plat_audio.h"

namespace {

// The device's state while it is open.
struct FileAudioState {
    FILE *file = nullptr;
    int ring_size = 0;
    int write_end = 0;   // ring offset after the last write
};
FileAudioState fa;

int file_open(int, int, int ring_bytes)
{
    const char *path = getenv("ZYLA_AUDIO_FILE");
    if (!path || !*path || ring_bytes <= 0)
        return -1;
    if (fa.file)
        fclose(fa.file);
    fa.file = fopen(path, "wb");
    if (!fa.file)
        return -1;
    fa.ring_size = ring_bytes;
    fa.write_end = 0;
    return 0;
}

void file_close()
{
    if (fa.file)
        fclose(fa.file);
    fa = {};
}

int file_play_position()
{
    if (fa.ring_size <= 0)
        return 0;
    const int behind = fa.ring_size * 3 / 10;
    return (fa.write_end - behind + fa.ring_size) % fa.ring_size;
}

int file_write(int offset, const void *data, int bytes)
{
    if (!fa.file || bytes < 0 || bytes > fa.ring_size || offset < 0 || offset >= fa.ring_size)
        return -1;
    if (fwrite(data, 1, (size_t)bytes, fa.file) != (size_t)bytes)
        return -1;
    fflush(fa.file);
    fa.write_end = (offset + bytes) % fa.ring_size;
    return 0;
}

void file_set_volume(int) {}

}  // namespace

const PlatAudioBackend plat_audio_file = {
    .name = "file",
    .open = file_open,
    .close = file_close,
    .play_position = file_play_position,
    .write = file_write,
    .set_volume = file_set_volume,
};
