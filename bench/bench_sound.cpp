// Sound system speed: one frame of each chip's rendering, the mixer's frame
// with the Twin 16 channel set, and the resampling filter, in samples per
// second of host time.
#include <benchmark/benchmark.h>

#include <vector>

#include "core_hooks.h"
#include "driver.h"
#include "sndchips/filter.h"
#include "sndchips/k007232.h"
#include "sndchips/mixer.h"
#include "sndchips/upd7759.h"
#include "sndchips/ym2151.h"
#include "sndchips/ym2151intf.h"
#include "sndintrf.h"
#include "state.h"
#include "timer.h"
#include "zyla.h"

namespace {

// Samples per channel in one frame: 44100 / 60 = 735, from the sample rate and refresh rate that
// bench_start sets.
constexpr int FRAME = 735;

RunningMachine bench_machine{};
MachineDescription bench_desc{};
UINT8 pcm[0x1000];
std::vector<UINT8> speech(0x20000);

// A Twin 16 sound set: YM2151 (stereo), 007232, uPD7759.
void bench_start()
{
    // Static, because the machine description is given their addresses and the chips are used
    // after this function has returned.
    static YM2151Params ym{};
    static K007232Params k7{};
    static UPD7759Params upd{};
    Machine = &bench_machine;
    // The machine is wiped before its fields are filled; setting drv or the sample rate earlier
    // would lose them.
    bench_machine = RunningMachine{};
    bench_desc = MachineDescription{};
    bench_machine.drv = &bench_desc;
    bench_machine.sample_rate = 44100;
    bench_desc.refresh_rate_hz = 60.0f;
    bench_desc.sound_flags = SOUND_SUPPORTS_STEREO;
    core_services.resource_tracking_level = [] { return 0; };
    timer_init();
    state_save_clear_registry();
    // Samples swing around 0x40 between 33 and 95, so bit 7 stays clear in all of them; only the
    // last byte, set below, has it.
    for (size_t i = 0; i < sizeof(pcm); i++)
        pcm[i] = UINT8(0x40 + (i * 7) % 63 - 31);
    pcm[sizeof(pcm) - 1] = 0x80;
    const UINT8 head[] = { 0, 0x5a, 0xa5, 0x69, 0x55, 0x00, 0x10 };
    std::copy(head, head + sizeof(head), speech.begin());
    // Blocks of 129 bytes, one lead byte and 128 data bytes, from 0x20 on: the second starts at
    // 0xa1. The bound admits whole blocks only, and the tail stays zero.
    for (size_t a = 0x20; a + 129 < speech.size(); a += 129) {
        speech[a] = 0x40;
        for (size_t i = 1; i < 129; i++)
            speech[a + i] = UINT8(i * 29);
    }
    // The region numbers 3 and 4 tie the data to the chips: k7.bank and upd.region below name the
    // same numbers.
    bench_machine.regions[3] = { pcm, sizeof(pcm), 3, 0 };
    bench_machine.regions[4] = { speech.data(), UINT32(speech.size()), 4, 0 };
    ym.num = 1;
    ym.clock = 3579545;
    // Two levels share one word, left in the low 16 bits and right in the high 16. The shift binds
    // tighter than the OR, so only the right level moves.
    ym.mixing_level[0] = mixer_level_word(100, MIXER_PAN_LEFT) | mixer_level_word(100, MIXER_PAN_RIGHT) << 16;
    k7.num = 1;
    k7.bank[0] = 3;
    k7.mixing_level[0] = 20 | 20 << 16;
    upd.num = 1;
    upd.mixing_level[0] = 20;
    upd.region[0] = 4;
    upd.mode = UPD7759_STANDALONE_MODE;
    // The chips must be in the description before sound_chips_start runs.
    machine_desc_add_sound(&bench_desc, "ym", SOUND_TYPE_YM2151, &ym);
    machine_desc_add_sound(&bench_desc, "k7", SOUND_TYPE_007232, &k7);
    machine_desc_add_sound(&bench_desc, "upd", SOUND_TYPE_UPD7759, &upd);
    sound_chips_start();
    sound_chips_reset();
}

// The first write selects the register and the second fills it, so the two must stay together and
// in this order.
void ym_reg(int r, int v)
{
    YM2151_chip0_address_w(0, UINT8(r));
    YM2151_chip0_data_w(0, UINT8(v));
}

// Eight channels of algorithm 0 with feedback and LFO.
void ym_play_all()
{
    ym_reg(0x18, 0xc0);
    ym_reg(0x19, 0x80 | 0x20);
    for (int ch = 0; ch < 8; ch++) {
        ym_reg(0x20 + ch, 0xc0 | 0x38);
        ym_reg(0x28 + ch, 0x30 + ch * 5);
        ym_reg(0x38 + ch, 0x51);
        for (int s = 0; s < 4; s++) {
            // Each operator register group holds 32 entries, eight channels for each of four
            // operators: channel 3 with s = 2 gives 19, so its first register is 0x53.
            int o = ch + 8 * s;
            ym_reg(0x40 + o, 0x01 + s);
            ym_reg(0x60 + o, s == 3 ? 0x08 : 0x20);
            ym_reg(0x80 + o, 0x1c);
            ym_reg(0xa0 + o, 0x85);
            ym_reg(0xc0 + o, 0x03);
            ym_reg(0xe0 + o, 0x37);
        }
        // Keyed on last, when the channel's registers are complete. The low three bits name the
        // channel and the higher ones hold the keys.
        ym_reg(0x08, 0x78 | ch);
    }
}

// Notes keyed on and off through a run, so that the figure is that of a
// steady state, not of the silence that follows one chord: every 30 frames
// (0.5 s) a new chord on all eight channels, held for 24 frames (0.4 s) and
// released for 6.
constexpr int NOTE_FRAMES = 30, NOTE_ON_FRAMES = 24;

// Acts on two frames in 30 and returns at once on the rest. Frame 54 is place 24 of note 1 and
// releases the keys; frame 60 starts note 2, where channel 1 gets 0x20 + 19 = 0x33.
void ym_chord_step(int frame)
{
    const int at = frame % NOTE_FRAMES, note = frame / NOTE_FRAMES;
    if (at != 0 && at != NOTE_ON_FRAMES)
        return;
    for (int ch = 0; ch < 8; ch++) {
        // The pitch is written before the key goes on, and a release leaves it alone so that the
        // note fades at its own pitch.
        if (at == 0)
            ym_reg(0x28 + ch, 0x20 + ((note * 7 + ch * 5) & 0x3f));
        ym_reg(0x08, (at == 0 ? 0x78 : 0x00) | ch);
    }
}

void BM_YM2151Frame(benchmark::State &state)
{
    bench_start();
    ym_play_all();
    std::vector<INT16> l(FRAME), r(FRAME);
    INT16 *bufs[2] = { l.data(), r.data() };
    int frame = 0;
    for (auto _ : state) {
        ym_chord_step(frame++);
        // Calls the chip's fill directly, so the mixer's work stays out of this figure.
        YM2151_stream_fill(0, bufs, FRAME);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(state.iterations() * FRAME);
    sound_chips_stop();
}
BENCHMARK(BM_YM2151Frame);

void BM_K007232Frame(benchmark::State &state)
{
    bench_start();
    // Each channel has six registers, channel 1 starting at 6. The writes to 5 and 11 below reach
    // the same place in both banks, after the other settings.
    for (int c = 0; c < 2; c++) {
        K007232_chip0_w(c * 6 + 0, 0xec);
        K007232_chip0_w(c * 6 + 1, 0x01);
    }
    K007232_chip0_w(13, 3);
    K007232_chip0_w(5, 0);
    K007232_chip0_w(11, 0);
    std::vector<INT16> a(FRAME), b(FRAME);
    INT16 *bufs[2] = { a.data(), b.data() };
    for (auto _ : state) {
        K007232_stream_fill(0, bufs, FRAME);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * FRAME);
    sound_chips_stop();
}
BENCHMARK(BM_K007232Frame);

void BM_UPD7759Frame(benchmark::State &state)
{
    bench_start();
    std::vector<INT16> out(FRAME);
    for (auto _ : state) {
        // A nonzero reading is taken as ready for the next sample. Start then goes from 0 to 1 to
        // give an edge, and repeating this keeps the chip from being timed mostly in silence.
        if (UPD7759_busy_r(0)) {
            UPD7759_port_w(0, 0);
            UPD7759_start_w(0, 0);
            UPD7759_start_w(0, 1);
        }
        UPD7759_stream_fill(0, out.data(), FRAME);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * FRAME);
    sound_chips_stop();
}
BENCHMARK(BM_UPD7759Frame);

// The whole frame road of sound: streams filled, mixed, clipped, handed out.
void BM_SoundFrameRoad(benchmark::State &state)
{
    bench_start();
    ym_play_all();
    K007232_chip0_w(13, 3);
    K007232_chip0_w(5, 0);
    int frame = 0;
    for (auto _ : state) {
        ym_chord_step(frame++);
        // One call runs the streams and the mixer together, unlike the cases above that fill a
        // single chip's buffers.
        sound_chips_update();
    }
    state.SetItemsProcessed(state.iterations() * FRAME);
    sound_chips_stop();
}
BENCHMARK(BM_SoundFrameRoad);

void BM_FirLowpass(benchmark::State &state)
{
    FirFilter *f = fir_lowpass_design(0.25, 31);
    FirState *s = fir_state_alloc();
    int v = 0, sum = 0;
    for (auto _ : state) {
        // Each sample is inserted and the filter computed at once, so one output is made per
        // input. The outputs are summed and handed out once per frame, which keeps the work from
        // being removed at little cost.
        for (int i = 0; i < FRAME; i++) {
            fir_insert(f, s, v = (v * 1103515245 + 12345) & 0x7fff);
            sum += fir_compute(f, s);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * FRAME);
    fir_state_free(s);
    fir_free(f);
}
BENCHMARK(BM_FirLowpass);

} // namespace

BENCHMARK_MAIN();
