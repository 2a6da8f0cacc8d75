// Host sound output over the platform's looping device ring.
#include "host/sound.h"

#include <cstdio>
#include <cstring>

#include "base/errorlog.h"
#include "driver.h"
#include "host/config.h"
#include "host/hostopts.h"
#include "platform/plat_audio.h"
#include "zyla.h"

namespace {

// Shared by all functions below and zeroed by osd_audio_open. The device flag decides whether the
// platform ring may be touched.
AudioStreamState as;

int ring_fill()
{
    int p = plat_audio()->play_position();
    int fill = as.write_pos - p;
    // With a ring of 32768, write position 1024 and play position 32000, the fill is 1024 - 32000
    // + 32768 = 1792. Equal positions count as a full ring, not an empty one.
    if (as.write_pos <= p)
        fill += as.buffer_size;
    return fill;
}

void device_volume(int centibels)
{
    if (as.device)
        plat_audio()->set_volume(centibels);
}

// Sizes the ring, sets the marks at one and two fifths of it, and opens the device. On failure the
// device flag stays 0, and osd_audio_push_frame goes on returning sample counts without writing.
void device_start()
{
    const AudioStreamFormat &f = as.format;
    as.buffer_size = audio_buffer_size(f.sample_rate, f.block_align, f.fps);
    as.low_mark = as.buffer_size / 5;
    as.high_mark = 2 * as.buffer_size / 5;
    as.write_pos = 0;
    // Leaving before the device flag is set means the modulo by buffer_size in
    // osd_audio_push_frame never meets a zero size.
    if (as.buffer_size <= 0)
        return;
    if (plat_audio()->open(f.sample_rate, f.channels, as.buffer_size)) {
        // The log keeps the failure's code; the user is told in one line
        // that the game goes on silent and how to ask for that.
        errorlog_printf("Error creating sound device: %08x\n", 1u);
        const char *reason = plat_audio()->error ? plat_audio()->error() : "";
        if (reason && *reason)
            fprintf(stderr, "no sound device (%s): running without sound; -nosound turns sound off\n",
                    reason);
        else
            fprintf(stderr, "no sound device: running without sound; -nosound turns sound off\n");
        return;
    }
    as.device = 1;
    if (verbose_enabled)
        fprintf(stderr, "Primary buffer: %d Hz, %d bits, %d channels\n", f.sample_rate, 16,
                f.channels);
}

}  // namespace

const AudioStreamState *audio_stream_state() { return &as; }

int audio_buffer_size(int sample_rate, int block_align, double fps)
{
    if (fps <= 0.0)
        return 0;
    // Scales 131072 by the rate relative to 44100; the 64-bit product is needed because 131072 *
    // 44100 overflows an int. At 44100 Hz, block align 4 and 60 fps the result is 30 * 131072 / 60
    // = 65536 bytes, and the mask rounds down to a multiple of 1024.
    INT64 q = (INT64)131072 * sample_rate / 44100;
    INT64 bytes = (INT64)(30.0 * (double)(q * block_align / 4) / fps);
    return (int)(bytes & ~(INT64)1023);
}

int osd_audio_open()
{
    int attenuation = volume_attenuation;
    memset(&as, 0, sizeof as);
    as.attenuation = attenuation;
    AudioStreamFormat &f = as.format;
    const MachineDescription *drv = Machine ? Machine->drv : nullptr;
    f.channels = drv && (drv->sound_flags & SOUND_SUPPORTS_STEREO) ? 2 : 1;
    f.sample_rate = Machine ? Machine->sample_rate : 0;
    f.block_align = f.channels * 2;
    f.bytes_per_second = f.block_align * f.sample_rate;
    f.fps = drv ? (double)drv->refresh_rate_hz : 0.0;
    if (f.sample_rate && f.fps > 0.0) {
        device_start();
        // Must follow device_start, since device_volume does nothing until the device flag is set.
        osd_attenuation_set(as.attenuation);
    }
    // A machine without a frame rate delivers no samples.
    as.samples_per_frame = f.fps > 0.0 ? (double)f.sample_rate / f.fps : 0.0;
    // The whole part is asked for now and the remainder carried: 22050 Hz at 60 fps is 367.5, so
    // frames alternate between 367 and 368 before any bias.
    as.next_count = (int)as.samples_per_frame;
    as.fraction = as.samples_per_frame - as.next_count;
    return as.next_count;
}

// Steers the fill between the marks by changing the samples asked for per frame. Each further
// frame below the low mark raises the bias by one, up to 16; above the high mark it falls likewise
// to -16. Between the marks the last bias holds until the eleventh frame in a row, then drops to
// 0. Unthrottled running clears it all.
void audio_bias_update(int fill)
{
    if (!video_options.throttle) {
        as.low_run = as.normal_run = as.high_run = 0;
        as.bias = 0;
    } else if (fill < as.low_mark) {
        as.low_run++;
        as.normal_run = as.high_run = 0;
        as.bias = as.low_run < 16 ? as.low_run : 16;
    } else if (fill > as.high_mark) {
        as.high_run++;
        as.low_run = as.normal_run = 0;
        as.bias = -(as.high_run < 16 ? as.high_run : 16);
    } else {
        as.normal_run++;
        as.low_run = as.high_run = 0;
        if (as.normal_run > 10)
            as.bias = 0;
    }
}

// The samples must hold the count returned by the previous call, or by osd_audio_open for the
// first frame, because next_count sets how many bytes are written.
int osd_audio_push_frame(const INT16 *samples)
{
    if (as.format.sample_rate && as.device) {
        int fill = ring_fill();
        audio_bias_update(fill);
        int bytes = as.next_count * as.format.block_align;
        // A frame larger than the ring or a failed write is dropped and counted as an underflow,
        // and write_pos stays where it was.
        if (bytes < 0 || bytes > as.buffer_size ||
            plat_audio()->write(as.write_pos, samples, bytes)) {
            as.underflows++;
        } else {
            as.write_pos = (as.write_pos + bytes) % as.buffer_size;
            // A write should raise the fill; if it is lower than before, the write position has
            // passed the play position.
            if (ring_fill() < fill)
                as.overflows++;
        }
    }
    // The hundredth frame clears both counters once, so the totals printed at close leave out the
    // start.
    if (++as.frames_pushed == 100)
        as.overflows = as.underflows = 0;
    double x = as.samples_per_frame + as.fraction;
    int n = (int)x;
    as.fraction = x - n;
    // The bias is added after the fraction is saved, so it does not disturb the carried remainder.
    as.next_count = n + as.bias;
    if (as.next_count < 0)
        as.next_count = 0;
    return as.next_count;
}

void osd_audio_close()
{
    if (as.format.sample_rate && as.device) {
        plat_audio()->close();
        // Clearing the flag makes a second close do nothing and stops later frames from reaching
        // the closed device.
        as.device = 0;
        if (verbose_enabled && (as.overflows || as.underflows))
            fprintf(stderr, "Sound buffer: overflows=%d underflows=%d\n", as.overflows,
                    as.underflows);
    }
}

void osd_attenuation_set(int db)
{
    // Limits the value to -32..0 and copies it to volume_attenuation, from which the next
    // osd_audio_open starts. The device gets it times 100, so -6 is sent as -600.
    as.attenuation = db < -32 ? -32 : db > 0 ? 0 : db;
    volume_attenuation = as.attenuation;
    device_volume(as.attenuation * 100);
}

int osd_attenuation_get() { return as.attenuation; }

// Muting sends -10000 without changing as.attenuation, so turning sound audible again restores the
// former level.
void osd_audio_set_audible(int audible) { device_volume(audible ? as.attenuation * 100 : -10000); }
