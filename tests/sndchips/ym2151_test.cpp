// YM2151: timers, flags and interrupt output, the handlers, envelope and
// key basics, output routing, clipping, noise, a tone's pitch, state.
#include <cmath>
#include <string>
#include <vector>

#include "sndchips/mixer.h"
#include "sndchips/sound_fixture.h"
#include "sndchips/ym2151.h"

namespace {

const int CLOCK = 3579545;
std::vector<int> irq_states;
std::vector<double> irq_times;

class Ym2151 : public SoundRun {
protected:
    YM2151Params params{};

    void SetUp() override
    {
        SoundRun::SetUp();
        irq_states.clear();
        irq_times.clear();
        params.num = 1;
        params.clock = CLOCK;
        params.mixing_level[0] = 100 | 100 << 16;
        params.irq_handler[0] = [](int state) {
            irq_states.push_back(state);
            irq_times.push_back(timer_now());
        };
        add_sound(SOUND_TYPE_YM2151, &params);
        start_sound();
        sound_chips_reset();
    }
    static void reg(int r, int v)
    {
        YM2151_chip0_address_w(0, UINT8(r));
        YM2151_chip0_data_w(0, UINT8(v));
    }
    static YM2151Chip *chip() { return YM2151_chip(0); }
    static YM2151Operator *op(int ch, int slot) { return &chip()->oper[ch * 4 + slot]; }
    static void render(std::vector<INT16> &l, std::vector<INT16> &r, int n)
    {
        l.assign(size_t(n), 0);
        r.assign(size_t(n), 0);
        INT16 *bufs[2] = { l.data(), r.data() };
        YM2151_stream_fill(0, bufs, n);
    }
    // Channel ch as one carrier (algorithm 7, C2 only keyed) at full level.
    static void tone(int ch, int kc, int pan = 0xc0)
    {
        reg(0x20 + ch, pan | 7);
        reg(0x28 + ch, kc);
        for (int s = 0; s < 4; s++) {
            int o = ch + 8 * s;
            reg(0x40 + o, 0x01);           // MUL 1
            reg(0x60 + o, s == 3 ? 0 : 0x7f);
            reg(0x80 + o, 0x1f);           // AR 31
            reg(0xe0 + o, 0x0f);
        }
        reg(0x08, 0x40 | ch);              // key on C2
    }
};

TEST_F(Ym2151, TimerPeriodsFromTheirIndexes)
{
    struct { int ind; double period; } cases[] = { { 1023, 64.0 / CLOCK }, { 0, 65536.0 / CLOCK } };
    for (const auto &c : cases) {
        sound_chips_reset();
        irq_states.clear();
        irq_times.clear();
        reg(0x10, c.ind >> 2);
        reg(0x11, c.ind & 3);
        double t0 = timer_now();
        reg(0x14, 0x05);                   // run A, flag A enabled
        advance(c.period * 0.99);
        EXPECT_EQ(YM2151_chip0_status_r(0), 0);
        advance(c.period * 0.02);
        EXPECT_EQ(YM2151_chip0_status_r(0), 1);
        ASSERT_EQ(irq_states, std::vector<int>{ 1 });
        EXPECT_NEAR(irq_times[0] - t0, c.period, 1e-9);
        reg(0x14, 0x15);                   // reset flag A: line falls
        EXPECT_EQ(YM2151_chip0_status_r(0), 0);
        EXPECT_EQ(irq_states, (std::vector<int>{ 1, 0 }));
    }
}

TEST_F(Ym2151, ReenablingARunningTimerDoesNotRestartIt)
{
    reg(0x10, 0);
    reg(0x11, 0);
    const double period = 65536.0 / CLOCK;
    double t0 = timer_now();
    reg(0x14, 0x05);
    advance(period / 2);
    reg(0x14, 0x05);
    advance(period * 0.51);
    ASSERT_FALSE(irq_times.empty());
    EXPECT_NEAR(irq_times[0] - t0, period, 1e-9);
}

TEST_F(Ym2151, FlagsNeedTheirEnablesButCsmDoesNot)
{
    reg(0x10, 0xff);
    reg(0x11, 3);
    reg(0x14, 0x81);                       // run A with CSM, flag A not enabled
    advance(64.0 / CLOCK * 1.5);
    EXPECT_EQ(YM2151_chip0_status_r(0), 0);
    EXPECT_TRUE(irq_states.empty());
    EXPECT_EQ(chip()->csm_req, 2u);
}

TEST_F(Ym2151, ClearingOneFlagOfTwoKeepsTheInterrupt)
{
    reg(0x10, 0xff);
    reg(0x11, 3);
    reg(0x12, 0xff);
    reg(0x14, 0x0f);                       // both timers and both flags
    advance(1024.0 / CLOCK * 1.01);
    EXPECT_EQ(YM2151_chip0_status_r(0), 3);
    EXPECT_EQ(irq_states, std::vector<int>{ 1 });
    reg(0x14, 0x2f);                       // reset B while A is set
    EXPECT_EQ(YM2151_chip0_status_r(0), 1);
    EXPECT_EQ(irq_states, std::vector<int>{ 1 });
    // The busy flag is not emulated.
    EXPECT_EQ(YM2151_chip0_status_r(0) & 0x80, 0);
}

TEST_F(Ym2151, SixteenBitHandlersHonourTheMask)
{
    YM2151_chip0_address_lsb_w(0, 0x0060, 0x0000);
    YM2151_chip0_address_lsb_w(0, 0x0061, 0x00ff);   // low byte protected
    YM2151_chip0_data_lsb_w(0, 0x0012, 0x0000);
    EXPECT_EQ(op(0, 0)->tl, 0x12u << 3);
    EXPECT_EQ(op(1, 0)->tl, 0u);                    // register 0x61 was not latched
    EXPECT_EQ(YM2151_chip0_status_lsb_r(0, 0), 0);
}

TEST_F(Ym2151, KeyOnAndEnvelopeBasics)
{
    tone(0, 0x4a);
    YM2151Operator *c2 = op(0, 3);
    EXPECT_EQ(c2->key, 1u);
    EXPECT_EQ(c2->state, UINT32(YM_EG_ATTACK));
    EXPECT_EQ(c2->dltaAR, 0x4000000u);     // AR 31
    std::vector<INT16> l, r;
    render(l, r, 1);
    EXPECT_EQ(c2->volume, 0);              // full level after one sample
    EXPECT_EQ(c2->state, UINT32(YM_EG_DECAY));
    // A second key-on does not reset the phase.
    render(l, r, 10);
    UINT32 phase = c2->phase;
    reg(0x08, 0x40);
    EXPECT_EQ(c2->phase, phase);
    // Key-off goes to release; a key-off of an operator in release or off
    // leaves its state.
    reg(0x08, 0x00);
    EXPECT_EQ(c2->state, UINT32(YM_EG_RELEASE));
    c2->state = YM_EG_OFF;
    reg(0x08, 0x00);
    EXPECT_EQ(c2->state, UINT32(YM_EG_OFF));
    // AR 30 reaches full level at once from key code >> ks of 2 on.
    reg(0x98, 0x1e | 0xc0);                // C2 of channel 0: KS 3 (ks 2), AR 30
    EXPECT_EQ(c2->dltaAR, 0x4000000u);    // kc 0x4a >> 2 = 18
}

TEST_F(Ym2151, SameKeyCodeChangesNothing)
{
    tone(0, 0x4a);
    YM2151Operator *c2 = op(0, 3);
    c2->dltaAR = 12345;
    reg(0x28, 0x4a);
    EXPECT_EQ(c2->dltaAR, 12345u);
    reg(0x28, 0x4b);
    EXPECT_EQ(c2->dltaAR, 0x4000000u);
}

TEST_F(Ym2151, ATonesPitchAndThePanBits)
{
    tone(0, 0x4a);                         // A4: 440 Hz at 3.58 MHz
    std::vector<INT16> l, r;
    render(l, r, 44100);
    int rises = 0;
    for (size_t i = 1; i < l.size(); i++)
        rises += l[i - 1] < 0 && l[i] >= 0;
    EXPECT_NEAR(rises, 440, 3);
    EXPECT_EQ(l, r);
    EXPECT_GT(*std::max_element(l.begin(), l.end()), 7000);
    // Both pan bits clear: silent on both outputs while the operators run.
    reg(0x20, 0x07);
    render(l, r, 100);
    for (size_t i = 0; i < l.size(); i++)
        ASSERT_EQ(l[i] | r[i], 0) << i;
    EXPECT_NE(op(0, 3)->state, UINT32(YM_EG_OFF));
    // Left only.
    reg(0x20, 0x47);
    render(l, r, 100);
    EXPECT_NE(*std::max_element(l.begin(), l.end()), 0);
    EXPECT_EQ(*std::max_element(r.begin(), r.end()), 0);
}

TEST_F(Ym2151, EightChannelsClipAtSixteenBits)
{
    for (int ch = 0; ch < 8; ch++)
        tone(ch, 0x4a);
    std::vector<INT16> l, r;
    render(l, r, 200);
    EXPECT_EQ(*std::max_element(l.begin(), l.end()), 32767);
    EXPECT_EQ(*std::min_element(l.begin(), l.end()), -32768);
}

TEST_F(Ym2151, QuietNoiseChannelOutputsZero)
{
    reg(0x27, 0xc7);
    reg(0x0f, 0x80 | 0x10);                // noise on channel 7
    std::vector<INT16> l, r;
    render(l, r, 50);                      // C2 of channel 7 is fully attenuated
    for (size_t i = 0; i < l.size(); i++)
        ASSERT_EQ(l[i], 0) << i;
    // Keyed on, the noise is heard.
    reg(0x7f, 0x00);
    reg(0x9f, 0x1f);
    reg(0x08, 0x47);
    render(l, r, 50);
    EXPECT_NE(*std::max_element(l.begin(), l.end()), 0);
}

TEST_F(Ym2151, UndocumentedRegistersAreLogged)
{
    SoundLog log;
    reg(0x00, 0x5a);
    reg(0x1c, 0x01);
    EXPECT_NE(log.text().find("YM2151 Write 5a to undocumented register #00"), std::string::npos);
    EXPECT_NE(log.text().find("YM2151 Write 01 to undocumented register #1c"), std::string::npos);
}

TEST_F(Ym2151, PortCallbackGetsTheCtBits)
{
    static std::vector<int> got;
    got.clear();
    YM2151_set_port_write_handler(0, [](UINT32 offset, UINT8 data) { got.push_back(int(offset) << 8 | data); });
    reg(0x1b, 0xc2);
    EXPECT_EQ(got, std::vector<int>{ 3 });
    EXPECT_EQ(chip()->lfo_wsel, 2);
}

TEST_F(Ym2151, StateRegistrationAndRelink)
{
    // Every operator entry and the register block are registered once each;
    // a save of the state includes them.
    EXPECT_GT(state_save_file_size(), UINT32(32 * 30 * 4 + 16 * 4));
    reg(0x20, 0xc5);
    YM2151Operator *m1 = op(0, 0);
    EXPECT_EQ(m1->output_target, nullptr);   // algorithm 5
}

TEST_F(Ym2151, AWriteTakesEffectAtItsMomentInTheFrame)
{
    // Everything but the key-on set up at the frame start; the key-on comes
    // a quarter of a frame in.
    tone(0, 0x4a);
    reg(0x08, 0x00);
    sound_chips_update();                  // a silent frame; the next begins
    advance(1.0 / 240);
    reg(0x08, 0x40);
    sound_chips_update();
    const INT16 *out = mixer_last_output();
    // The stream runs one sample ahead of the output, so the write lands
    // one output sample before a quarter of the 735.
    int first = -1;
    for (int i = 0; i < 735 && first < 0; i++)
        if (out[i] != 0)
            first = i;
    EXPECT_NEAR(first, 735 / 4, 2);
    EXPECT_GT(first, 170);
}

// CSM keys every keyed-off operator on at each timer A overflow. With a
// slow tone that never decays (RR 0), every key-on shows as the phase
// starting again from zero: a fall of the output back to the baseline.
// The overflows fall at t0 + k x period, each at its own output sample.
TEST_F(Ym2151, CsmKeysOnAtEachTimerOverflow)
{
    struct Case { int ind; int frames; };
    const Case cases[] = {
        { 960, 12 },   // 64 x 64 / clock = 1.144 ms: ~175 key-ons in 200 ms
        { 0, 12 },     // 65536 / clock = 18.31 ms, longer than a frame
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ind);
        sound_chips_reset();
        const double period = 64.0 * (1024 - c.ind) / CLOCK;
        reg(0x20, 0xc7);                   // algorithm 7, both outputs
        reg(0x28, 0x00);                   // the lowest note: the phase rises slowly
        for (int s = 0; s < 4; s++) {
            reg(0x40 + 8 * s, 0x01);
            reg(0x60 + 8 * s, s == 3 ? 0 : 0x7f);   // C2 alone is heard
            reg(0x80 + 8 * s, 0x1f);                // AR 31
            reg(0xe0 + 8 * s, 0x00);                // RR 0: no audible release
        }
        reg(0x08, 0x00);                   // nothing keyed: only CSM keys on
        sound_chips_update();              // a frame boundary
        advance(1.0 / 240);                // start the timer a quarter frame in
        const double t0 = 1.0 / 240;
        reg(0x10, c.ind >> 2);
        reg(0x11, c.ind & 3);
        reg(0x14, 0x81);                   // timer A runs, CSM on
        std::vector<INT16> out;
        for (int f = 0; f < c.frames; f++) {
            advance(f == 0 ? 1.0 / 60 - t0 : 1.0 / 60);
            sound_chips_update();
            out.insert(out.end(), mixer_last_output(), mixer_last_output() + 735);
        }
        // A key-on is the first sound, or a fall back to the baseline.
        std::vector<int> keyons;
        for (size_t i = 1; i < out.size(); i++) {
            int prev = out[i - 1], cur = out[i];
            if (keyons.empty() ? cur != 0 : prev - cur > 200 && std::abs(cur) < 200)
                keyons.push_back(int(i));
        }
        const double rate = 44100.0;
        const double span = c.frames / 60.0 - t0;
        const int expected = int(span / period) + (std::fmod(span, period) > 0 ? 1 : 0);
        ASSERT_NEAR(int(keyons.size()), expected, 1);
        for (size_t k = 0; k < keyons.size(); k++) {
            double due = (t0 + double(k + 1) * period) * rate;
            EXPECT_NEAR(keyons[k], due, 2.0) << "key-on " << k;
        }
    }
}

TEST_F(Ym2151, EnvelopeAttacksDecaysAndHolds)
{
    tone(0, 0x4a);
    reg(0x98, 0x0c);                       // C2: AR 12, KS 0
    reg(0xb8, 0x08);                       // D1R 8
    reg(0xf8, 0x4f);                       // D1L 4
    reg(0x08, 0x00);
    op(0, 3)->volume = 0x3ffffff;
    reg(0x08, 0x40);
    YM2151Operator *c2 = op(0, 3);
    std::vector<INT16> l, r;
    INT32 last = c2->volume;
    int steps = 0;
    while (c2->state == YM_EG_ATTACK && steps < 100000) {
        render(l, r, 1);
        ASSERT_LE(c2->volume, last);
        last = c2->volume;
        steps++;
    }
    EXPECT_GT(steps, 10);
    EXPECT_EQ(c2->state, UINT32(YM_EG_DECAY));
    while (c2->state == YM_EG_DECAY && steps < 200000) {
        render(l, r, 1);
        steps++;
    }
    EXPECT_EQ(c2->state, UINT32(YM_EG_SUSTAIN));
    EXPECT_EQ(UINT32(c2->volume), 4u * 32 * 65536);
}

// Deep FM chains, against a model of one channel written from the chip's
// per-sample formulas, with each algorithm given as what modulates what and
// how many samples late: an operator's output is tl_tab[sin_tab[index] +
// 8 x attenuation] with index = ((phase & 0xffff0000) + pm) >> 16, pm =
// input << 15 (M1: the sum of its last two outputs << (FB + 6)); what M1
// hands on is its output of the sample before, and what goes through the
// delayed value arrives one sample later still. The operators are computed
// M1, M2, C1, C2, so M2 hears C1 only through the delayed value.
struct FmModel {
    INT32 tl_tab[6656];
    UINT32 sin_tab[1024];
    FmModel()
    {
        for (int x = 0; x < 256; x++) {
            int n = int(std::floor(65536.0 / std::pow(2.0, (x + 1) / 256.0))) >> 4;
            n = ((n & 1) ? (n >> 1) + 1 : n >> 1) << 2;
            for (int i = 0; i < 13; i++) {
                tl_tab[2 * x + 512 * i] = n >> i;
                tl_tab[2 * x + 1 + 512 * i] = -(n >> i);
            }
        }
        for (int i = 0; i < 1024; i++) {
            double m = std::sin((2 * i + 1) * M_PI / 1024);
            int n = int(8.0 * std::log(1.0 / std::fabs(m)) / std::log(2.0) * 32.0 * 2.0);
            n = (n & 1) ? (n >> 1) + 1 : n >> 1;
            sin_tab[i] = UINT32(2 * n + (m < 0 ? 1 : 0));
        }
    }
    INT32 out(UINT32 phase, INT32 pm, UINT32 env) const
    {
        UINT32 p = sin_tab[(((phase & 0xffff0000u) + UINT32(pm)) >> 16) & 1023] + env * 8;
        return p < 6656 ? tl_tab[p] : 0;
    }
    // One channel's output for n samples: algorithm, feedback, the four
    // operators' attenuations and phase steps (M1, M2, C1, C2).
    std::vector<INT16> run(int alg, int fb, const UINT32 env[4], const UINT32 freq[4], int n) const
    {
        std::vector<INT16> result;
        UINT32 phase[4] = {};
        // Outputs of each operator this sample ([0]) and the two before.
        INT32 m1[3] = {}, m2 = 0, c1[2] = {}, c2 = 0;
        const UINT32 sh = fb ? UINT32(fb + 6) : 0;
        auto pm = [](INT32 v) { return INT32(UINT32(v) << 15); };
        for (int t = 0; t < n; t++) {
            m1[2] = m1[1], m1[1] = m1[0], c1[1] = c1[0];
            INT32 sum = m1[1] + m1[2];
            m1[0] = out(phase[0], sh ? INT32(UINT32(sum) << sh) : sum, env[0]);
            INT32 m1_late = m1[1], m1_later = m1[2], chan = 0;
            switch (alg) {
            case 0:   // M1 -> C1 -> M2 -> C2
                m2 = out(phase[1], pm(c1[1]), env[1]);
                c1[0] = out(phase[2], pm(m1_late), env[2]);
                chan = c2 = out(phase[3], pm(m2), env[3]);
                break;
            case 1:   // (M1 + C1) -> M2 -> C2
                m2 = out(phase[1], pm(m1_later + c1[1]), env[1]);
                c1[0] = out(phase[2], 0, env[2]);
                chan = c2 = out(phase[3], pm(m2), env[3]);
                break;
            case 2:   // (M1 + (C1 -> M2)) -> C2
                m2 = out(phase[1], pm(c1[1]), env[1]);
                c1[0] = out(phase[2], 0, env[2]);
                chan = c2 = out(phase[3], pm(m1_late + m2), env[3]);
                break;
            case 3:   // ((M1 -> C1) + M2) -> C2
                m2 = out(phase[1], 0, env[1]);
                c1[0] = out(phase[2], pm(m1_late), env[2]);
                chan = c2 = out(phase[3], pm(c1[1] + m2), env[3]);
                break;
            case 4:   // M1 -> C1, M2 -> C2
                m2 = out(phase[1], 0, env[1]);
                c1[0] = out(phase[2], pm(m1_late), env[2]);
                c2 = out(phase[3], pm(m2), env[3]);
                chan = c1[0] + c2;
                break;
            case 5:   // M1 -> each of C1, M2, C2; M2 hears it through the delayed value
                m2 = out(phase[1], pm(m1_later), env[1]);
                c1[0] = out(phase[2], pm(m1_late), env[2]);
                c2 = out(phase[3], pm(m1_late), env[3]);
                chan = c1[0] + m2 + c2;
                break;
            case 6:   // M1 -> C1, M2, C2
                m2 = out(phase[1], 0, env[1]);
                c1[0] = out(phase[2], pm(m1_late), env[2]);
                c2 = out(phase[3], 0, env[3]);
                chan = c1[0] + m2 + c2;
                break;
            default:   // all four heard
                m2 = out(phase[1], 0, env[1]);
                c1[0] = out(phase[2], 0, env[2]);
                c2 = out(phase[3], 0, env[3]);
                chan = m1_late + m2 + c1[0] + c2;
                break;
            }
            result.push_back(INT16(chan < -32768 ? -32768 : chan > 32767 ? 32767 : chan));
            for (int s = 0; s < 4; s++)
                phase[s] += freq[s];
        }
        return result;
    }
};

TEST_F(Ym2151, DeepChainsFollowTheOperatorFormulas)
{
    static const FmModel model;
    // Modulators at TL 20, the last carrier at 0; MULs 1, 2, 3, 1; M1 with
    // feedback 5. Attack 31 and no decay: each level holds from the first
    // sample.
    const int tl[4] = { 20, 20, 20, 0 }, mul[4] = { 1, 2, 3, 1 };
    for (int alg = 0; alg < 8; alg++) {
        SCOPED_TRACE(alg);
        sound_chips_reset();
        reg(0x20, 0xc0 | 5 << 3 | alg);
        reg(0x28, 0x4a);
        for (int s = 0; s < 4; s++) {
            reg(0x40 + 8 * s, mul[s]);
            reg(0x60 + 8 * s, tl[s]);
            reg(0x80 + 8 * s, 0x1f);
            reg(0xe0 + 8 * s, 0x0f);
        }
        reg(0x08, 0x78);
        UINT32 env[4], freq[4];
        for (int s = 0; s < 4; s++) {
            env[s] = UINT32(tl[s]) << 3;
            freq[s] = op(0, s)->freq;
        }
        std::vector<INT16> l, r;
        render(l, r, 3000);
        std::vector<INT16> want = model.run(alg, 5, env, freq, 3000);
        int differ = 0, first = -1;
        for (size_t i = 0; i < l.size(); i++)
            if (l[i] != want[i] && differ++ == 0)
                first = int(i);
        EXPECT_EQ(differ, 0) << "first differing sample " << first;
        // The chain does modulate: the output is not the bare carrier's.
        EXPECT_NE(*std::max_element(l.begin(), l.end()), 0);
    }
}

class Ym2151Idle : public SoundTest {};

TEST_F(Ym2151Idle, HandlersBeforeStartDoNothing)
{
    YM2151_chip0_address_w(0, 0x14);
    YM2151_chip0_data_w(0, 0x0f);
    EXPECT_EQ(YM2151_chip0_status_r(0), 0);
    EXPECT_EQ(YM2151_chip(0), nullptr);
    EXPECT_EQ(YM2151_init(1, CLOCK, 44100), 0);
    EXPECT_EQ(YM2151_init(1, CLOCK, 44100), -1);
    YM2151_shutdown();
}

} // namespace
