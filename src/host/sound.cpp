// Least form of the host sound output: no device, only the per-frame sample
// counts, carrying the fraction of a sample from frame to frame.
#include "host/sound.h"

#include "zyla.h"

static double audio_samples_per_frame;
static double audio_fraction;

int osd_audio_open()
{
    float fps = Machine->drv ? Machine->drv->refresh_rate_hz : 0.0f;
    audio_samples_per_frame = fps > 0.0f ? double(Machine->sample_rate) / double(fps) : 0.0;
    int n = int(audio_samples_per_frame);
    audio_fraction = audio_samples_per_frame - n;
    return n;
}

int osd_audio_push_frame(const INT16 *)
{
    double x = audio_samples_per_frame + audio_fraction;
    int n = int(x);
    audio_fraction = x - n;
    return n;
}

void osd_audio_close() {}
