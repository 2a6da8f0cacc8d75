// Votrax speech: higher intonations play the phoneme's sample slightly
// louder and higher.
#include "devices/votrax.h"

#include "common.h"
#include "base/errorlog.h"
#include "base/reset.h"
#include "sndchips/mixer.h"

namespace {

// Plays one recorded sample per phoneme code on a mixer channel. The index in this table is the
// phoneme code, and the same index picks the loaded sample, so the order of the names must not
// change. votrax_start has to run before a write can sound; each write that finds a sample sets
// the volume, then starts playback at a rate raised by the intonation. The status is asked of the
// mixer and not kept here.
const char *const votrax_phonemes[65] = {
    "EH3", "EH2", "EH1", "PA0", "DT",  "A1",  "A2",  "ZH",  "AH2", "I3",  "I2",  "I1",  "M",
    "N",   "B",   "V",   "CH",  "SH",  "Z",   "AW1", "NG",  "AH1", "OO1", "OO",  "L",   "K",
    "J",   "H",   "G",   "F",   "D",   "S",   "A",   "AY",  "Y1",  "UH3", "AH",  "P",   "O",
    "I",   "U",   "Y",   "T",   "R",   "E",   "W",   "AE",  "AE1", "AW2", "UH2", "UH1", "UH",
    "O2",  "O1",  "IU",  "U1",  "THV", "TH",  "ER",  "EH",  "E1",  "AW",  "PA1", "STOP",
    nullptr,
};

constexpr int PHONEME_STOP = 63;

struct Votrax {
    GameSampleList *samples;
    int channel;
    int base_frequency;
    int base_volume;
};

Votrax votrax;

}  // namespace

void votrax_reset_state()
{
    votrax = Votrax{};
}
MODULE_RESET(votrax_reset_state);

void votrax_start(int channel)
{
    votrax.samples = readsamples(votrax_phonemes, "votrax");
    votrax.channel = channel;
    votrax.base_frequency = 8000;
    votrax.base_volume = 230;
}

void votrax_stop()
{
}

void votrax_w(int data)
{
    int phoneme = data & 0x3f;
    int intonation = (data >> 6) & 3;
    errorlog_printf("Speech : %s at intonation %d\n", votrax_phonemes[phoneme], intonation);
    if (phoneme == PHONEME_STOP)
        mixer_stop_sample(votrax.channel);
    // A sample set that is absent or too short, or a single missing sample, makes the write start
    // nothing.
    if (!votrax.samples || phoneme >= votrax.samples->total)
        return;
    const GameSample *sample = votrax.samples->sample[phoneme];
    if (!sample)
        return;
    // Integer division makes the volume steps 0, 3, 6 and 9. A write of 0xC2 is phoneme 2 at
    // intonation 3, so it plays at volume 239 and rate 8768.
    mixer_set_volume(votrax.channel, votrax.base_volume + intonation * 800 / 255);
    int rate = votrax.base_frequency + 256 * intonation;
    // Samples of 16 bits play as such; their bytes are no 8-bit data.
    if (sample->resolution == 16)
        mixer_play_sample_16(votrax.channel, reinterpret_cast<const INT16 *>(sample->data),
                             (int)sample->length, rate, 0);
    else
        mixer_play_sample(votrax.channel, sample->data, (int)sample->length, rate, 0);
}

int votrax_status_r()
{
    return mixer_is_sample_playing(votrax.channel);
}
