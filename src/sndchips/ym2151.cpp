// YM2151 core: register writes, tables and sample generation.
#include "sndchips/ym2151.h"

#include <cmath>
#include <cstring>

#include "base/errorlog.h"
#include "base/reset.h"

// Turns register writes into cached per-operator values and renders stereo samples from eight
// four-operator FM channels per chip. The shared tables have to be built first, then the chip's
// rate-dependent tables, then the core reset, since each reads what the earlier ones filled. For
// each sample the envelopes step, the channels are computed and mixed, and then the LFO, noise,
// CSM and phases move on. Operators are joined through pointers into one static set of signals
// shared by the chips, so two chips cannot be rendered at the same time.
enum { TL_TAB_LEN = 13 * 2 * 256, ENV_QUIET = 831, FREQ_TAB_LEN = 768 + 10 * 768 };

// Tables computed once by YM2151_init_tables and kept across resets.
struct YmTables {
    // Linear output by attenuation: entries come in pairs of a value and its negative, and each
    // block of 512 holds half the values of the block before.
    INT32 tl_tab[TL_TAB_LEN];
    // Sine as attenuation, with the sign in bit 0. The envelope is added in multiples of 8, so the
    // sign bit survives and picks the right half of a tl_tab pair.
    UINT32 sin_tab[1024];
    UINT32 d1l_tab[16];
    UINT16 phaseinc_rom[768];
    UINT8 lfo_noise_waveform[256];
    int built;
};
static YmTables tab;

// Offsets in 1/64 semitone, the step of freq_tab: 384 is 6 semitones, 608 is 9.5.
static const UINT32 dt2_tab[4] = { 0, 384, 500, 608 };

// Four rows of 32 by key code / 4; the negative detunes are derived from the same rows in
// YM2151_init_chip_tables.
static const UINT8 dt1_tab[4 * 32] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2,
    2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8,
    1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5,
    5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16,
    2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7,
    8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22,
};

// The first 16 bytes of the chip's recorded LFO noise waveform.
static const UINT8 lfo_noise_head[16] = { 255, 238, 211, 128, 88,  218, 127, 148,
                                          158, 227, 250, 0,   77,  250, 255, 106 };

// Signals of the channel being computed; the operators' routing points here.
struct YmSignals {
    // Kept per channel because the pan masks are applied only after the channels have been
    // computed.
    INT32 chanout[8];
    INT32 m2, c1, c2, mem;
};
static YmSignals sig;

// Clears the values only. The struct stays where it is, so routing pointers already held by
// operators remain valid.
static void ym2151_reset_signals() { sig = {}; }
MODULE_RESET(ym2151_reset_signals);

void YM2151_init_tables()
{
    if (tab.built)
        return;
    for (int x = 0; x < 256; x++) {
        // For x = 0, m is 65358, shifted to 4084, halved to 2042 and scaled to 8168, the loudest
        // value an operator can give.
        double m = std::floor(65536.0 / std::pow(2.0, (x + 1) / 256.0));
        int n = int(m) >> 4;
        n = (n & 1) ? (n >> 1) + 1 : n >> 1;
        n <<= 2;
        for (int i = 0; i < 13; i++) {
            tab.tl_tab[2 * x + 512 * i] = n >> i;
            tab.tl_tab[2 * x + 1 + 512 * i] = -(n >> i);
        }
    }
    for (int i = 0; i < 1024; i++) {
        // Sampling at odd half steps keeps the sine away from zero, so the logarithm below stays
        // finite.
        double m = std::sin((2 * i + 1) * M_PI / 1024.0);
        double o = 8.0 * std::log(1.0 / std::fabs(m)) / std::log(2.0);
        int n = int(o * 32.0 * 2.0);
        n = (n & 1) ? (n >> 1) + 1 : n >> 1;
        tab.sin_tab[i] = UINT32(2 * n + (m < 0.0 ? 1 : 0));
    }
    // Levels sit in the upper 16 bits, as in an operator's volume. Steps are 32 levels apart
    // except the last, which jumps from 448 to 992.
    for (int i = 0; i < 15; i++)
        tab.d1l_tab[i] = UINT32(i) * 32u * 65536u;
    tab.d1l_tab[15] = 992u * 65536u;
    // Phase increments of the reference octave: the exponential curve from
    // 1299, each semitone's steps falling up to 3 below the nearest integer.
    for (int i = 0; i < 768; i++)
        tab.phaseinc_rom[i] = UINT16(std::lround(1299.0 * std::pow(2.0, i / 768.0)) - (i % 64) * 3 / 63);
    // LFO noise: the recorded head, then a 16-bit maximal-length sequence.
    std::memcpy(tab.lfo_noise_waveform, lfo_noise_head, sizeof(lfo_noise_head));
    // The seed must not be zero, or the shift register would give zeros for ever.
    UINT16 lfsr = 0xace1;
    for (int i = 16; i < 256; i++) {
        for (int b = 0; b < 8; b++)
            lfsr = UINT16((lfsr >> 1) | (((lfsr ^ (lfsr >> 2) ^ (lfsr >> 3) ^ (lfsr >> 5)) & 1) << 15));
        tab.lfo_noise_waveform[i] = UINT8(lfsr);
    }
    tab.built = 1;
}

// Needs clock and sampfreq set and YM2151_init_tables done. Every increment is scaled by the ratio
// of the chip's own sample rate, clock / 64, to the output rate.
void YM2151_init_chip_tables(YM2151Chip *chip)
{
    const double clock = chip->clock, rate = chip->sampfreq;
    const double scale = (clock / 64.0) / rate;
    for (int i = 0; i < 768; i++) {
        // This is octave 2. The others are shifted from it, and the low six bits are cleared after
        // each right shift as well.
        UINT32 ref = UINT32(tab.phaseinc_rom[i] * scale * 64.0) & ~63u;
        chip->freq_tab[768 + 2 * 768 + i] = ref;
        for (int o = 0; o < 2; o++)
            chip->freq_tab[768 + o * 768 + i] = (ref >> (2 - o)) & ~63u;
        for (int o = 3; o < 8; o++)
            chip->freq_tab[768 + o * 768 + i] = ref << (o - 2);
    }
    // A guard octave below the lowest note, so that downward vibrato, at most 508 steps, still
    // indexes the table.
    for (int i = 0; i < 768; i++)
        chip->freq_tab[i] = chip->freq_tab[768];
    // Two guard octaves above the highest note. The largest index is 6975 from key code and
    // fraction, plus 608 from dt2 and 508 from vibrato: 8091, below the 8448 entries.
    for (int i = 768 + 8 * 768; i < FREQ_TAB_LEN; i++)
        chip->freq_tab[i] = chip->freq_tab[768 + 8 * 768 - 1];

    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 32; i++) {
            // Converts a table step, a fraction of 2^20 per cycle, into the 16.16 phase format
            // with 1024 sine steps per cycle.
            double v = dt1_tab[32 * j + i] * (clock / 64.0) / double(1 << 20) * 1024.0 / rate * 65536.0;
            chip->dt1_freq[32 * j + i] = INT32(v);
            chip->dt1_freq[32 * (j + 4) + i] = -INT32(v);
        }

    // A rate of 0 plus the largest key scaling, 127 >> 2 = 31, still falls among these zeros, so
    // rate 0 freezes the envelope for every note.
    for (int i = 0; i < 34; i++)
        chip->eg_tab[i] = 0;
    for (int i = 2; i < 64; i++) {
        double r = clock / rate;
        // Four rates share an octave in steps of a quarter; from 60 on the quarter steps are
        // dropped.
        if (i < 60)
            r *= 1.0 + (i & 3) * 0.25;
        r *= double(1 << (i >> 2)) / 786432.0;
        chip->eg_tab[32 + i] = UINT32(r * 65536.0);
    }
    // Rate 94 plus key scaling 31 reaches 125, so the fastest entry is repeated up to the end.
    for (int i = 96; i < 128; i++)
        chip->eg_tab[i] = chip->eg_tab[95];

    for (int i = 0; i < 32; i++) {
        // Setting 31 runs at the same speed as 30. For setting 0, j is 32 and k * 64 is 4096, one
        // shift in 16 chip samples; for 30 it is 65536, one shift per chip sample.
        int j = 32 - (i == 31 ? 30 : i);
        UINT32 k = UINT32(65536 / (j * 32));
        chip->noise_tab[i] = UINT32(k * 64 * scale);
    }
    // Seconds until overflow; the counter runs upwards, so a larger register value means a shorter
    // time.
    for (int i = 0; i < 1024; i++)
        chip->timer_A_time[i] = 64.0 * (1024 - i) / clock;
    for (int i = 0; i < 256; i++)
        chip->timer_B_time[i] = 1024.0 * (256 - i) / clock;
    // Chip samples per output sample with 10 fraction bits, matching the factor 1024 in lfo_ovr.
    chip->lfo_tmra = UINT32(clock / 64.0 * 1024.0 / rate);
}

// ---- Register writes --------------------------------------------------------

static inline UINT32 ym_freq_of(const YM2151Chip *chip, const YM2151Operator *op, UINT32 kc_i)
{
    // kc_i is passed in rather than read from the operator so that ym_phase_step can ask for a
    // vibrato-shifted pitch without touching the stored one.
    UINT32 idx = kc_i + op->dt2;
    if (idx >= FREQ_TAB_LEN)
        idx = FREQ_TAB_LEN - 1;
    // mul holds twice the multiple, which lets setting 0 mean one half; the final shift takes the
    // doubling out. A negative dt1 works through unsigned wraparound.
    return ((chip->freq_tab[idx] + UINT32(op->dt1)) * op->mul) >> 1;
}

static inline void ym_update_freq(const YM2151Chip *chip, YM2151Operator *op)
{
    op->freq = ym_freq_of(chip, op, op->kc_i);
}

static inline UINT32 ym_rate(const YM2151Chip *chip, const YM2151Operator *op, UINT32 rate)
{
    // Higher notes run their envelopes faster: with kc 64 and ks 2 the rate rises by 16, with ks 5
    // only by 2.
    UINT32 idx = (op->kc >> op->ks) + rate;
    return chip->eg_tab[idx < 128 ? idx : 127];
}

static inline void ym_update_ar(const YM2151Chip *chip, YM2151Operator *op)
{
    UINT32 idx = (op->kc >> op->ks) + op->ar;
    // This increment exceeds the full volume range of 0x3ffffff, so the attack ends in a single
    // step. Attack rate 31 gives 94 and gets here for every note.
    op->dltaAR = idx > 93 ? 0x4000000u : ym_rate(chip, op, op->ar);
}

static inline void ym_update_decays(const YM2151Chip *chip, YM2151Operator *op)
{
    op->dltaD1 = ym_rate(chip, op, op->d1r);
    op->dltaD2 = ym_rate(chip, op, op->d2r);
    op->dltaRR = ym_rate(chip, op, op->rr);
}

// Points each operator's output at the input of the operator it modulates, or at the channel
// output. mem_target receives the value M1 holds back from the previous sample, needed where a
// modulator is computed after the operator it feeds. C2 has no target, as it goes straight to
// chanout.
void YM2151_set_connect(YM2151Chip *chip, int ch, int algorithm)
{
    YM2151Operator *om1 = &chip->oper[ch * 4], *om2 = om1 + 1, *oc1 = om1 + 2;
    INT32 *out = &sig.chanout[ch];
    switch (algorithm & 7) {
    case 0: om1->output_target = &sig.c1; oc1->output_target = &sig.mem; om2->output_target = &sig.c2; om1->mem_target = &sig.m2; break;
    case 1: om1->output_target = &sig.mem; oc1->output_target = &sig.mem; om2->output_target = &sig.c2; om1->mem_target = &sig.m2; break;
    case 2: om1->output_target = &sig.c2; oc1->output_target = &sig.mem; om2->output_target = &sig.c2; om1->mem_target = &sig.m2; break;
    case 3: om1->output_target = &sig.c1; oc1->output_target = &sig.mem; om2->output_target = &sig.c2; om1->mem_target = &sig.c2; break;
    case 4: om1->output_target = &sig.c1; oc1->output_target = out; om2->output_target = &sig.c2; om1->mem_target = &sig.mem; break;
    // A null target tells ym_channel to send M1 to all three other operators.
    case 5: om1->output_target = nullptr; oc1->output_target = out; om2->output_target = out; om1->mem_target = &sig.m2; break;
    case 6: om1->output_target = &sig.c1; oc1->output_target = out; om2->output_target = out; om1->mem_target = &sig.mem; break;
    default: om1->output_target = out; oc1->output_target = out; om2->output_target = out; om1->mem_target = &sig.mem; break;
    }
}

// Key-on bits of register 0x08 by operator slot (M1, M2, C1, C2).
static const int key_bits[4] = { 0x08, 0x20, 0x10, 0x40 };

// Stores each value in the form rendering needs. Pitch and envelope increments depend on several
// registers, so each write that changes one of their inputs has to recompute them.
void YM2151_core_write(YM2151Chip *chip, int r, int v)
{
    r &= 0xff;
    v &= 0xff;
    if (r >= 0x40) {
        // The low three bits choose the channel and the next two the slot, in the order M1, M2,
        // C1, C2 in which the operators are stored.
        YM2151Operator *op = &chip->oper[(r & 7) * 4 + ((r >> 3) & 3)];
        switch (r & 0xe0) {
        case 0x40: {
            // Gives the row offset in dt1_freq directly: 0x50 becomes 160, row 5, the negative of
            // row 1.
            UINT32 dt1_i = UINT32(v & 0x70) * 2;
            UINT32 mul = (v & 15) ? UINT32(v & 15) * 2 : 1;
            if (dt1_i != op->dt1_i) {
                op->dt1_i = dt1_i;
                op->mul = mul;
                op->dt1 = chip->dt1_freq[dt1_i + (op->kc >> 2)];
                ym_update_freq(chip, op);
            } else if (mul != op->mul) {
                op->mul = mul;
                ym_update_freq(chip, op);
            }
            break;
        }
        case 0x60:
            op->tl = UINT32(v & 0x7f) << 3;
            break;
        case 0x80: {
            UINT32 ks = 5 - UINT32(v >> 6);
            // Rates become 34 to 94 in steps of 2, with 0 kept apart so that it stays within the
            // zero entries of eg_tab.
            UINT32 ar = (v & 0x1f) ? 32 + 2 * UINT32(v & 0x1f) : 0;
            UINT32 old_ks = op->ks, old_ar = op->ar;
            op->ks = ks;
            op->ar = ar;
            if (ar != old_ar || ks != old_ks)
                ym_update_ar(chip, op);
            // Key scaling enters the decay and release rates too, so they must follow a change of
            // ks.
            if (ks != old_ks)
                ym_update_decays(chip, op);
            break;
        }
        case 0xa0:
            op->AMmask = (v & 0x80) ? ~0u : 0u;
            op->d1r = (v & 0x1f) ? 32 + 2 * UINT32(v & 0x1f) : 0;
            op->dltaD1 = ym_rate(chip, op, op->d1r);
            break;
        case 0xc0: {
            UINT32 dt2 = dt2_tab[v >> 6];
            if (dt2 != op->dt2) {
                op->dt2 = dt2;
                ym_update_freq(chip, op);
            }
            op->d2r = (v & 0x1f) ? 32 + 2 * UINT32(v & 0x1f) : 0;
            op->dltaD2 = ym_rate(chip, op, op->d2r);
            break;
        }
        default: // 0xe0
            op->d1l = tab.d1l_tab[v >> 4];
            // The smallest rate, 34, lies just past the zero entries of eg_tab, so unlike the
            // decays, release has no frozen setting.
            op->rr = 34 + 4 * UINT32(v & 15);
            op->dltaRR = ym_rate(chip, op, op->rr);
            break;
        }
        return;
    }
    if (r >= 0x20) {
        int ch = r & 7;
        YM2151Operator *m1 = &chip->oper[ch * 4];
        switch (r & 0x38) {
        case 0x20: {
            int fb = (v >> 3) & 7;
            m1->fb_sh = fb ? UINT32(fb + 6) : 0;
            chip->pan[2 * ch] = (v & 0x40) ? ~0u : 0u;
            chip->pan[2 * ch + 1] = (v & 0x80) ? ~0u : 0u;
            chip->connect[ch] = UINT8(v & 7);
            YM2151_set_connect(chip, ch, v & 7);
            break;
        }
        case 0x28: {
            UINT32 kc = UINT32(v & 0x7f);
            // The four operators of a channel share one key code, so checking M1 is enough.
            if (kc == m1->kc)
                break;
            for (int s = 0; s < 4; s++) {
                YM2151Operator *op = m1 + s;
                op->kc = kc;
                // Sixteen codes per octave hold 12 semitones, so every fourth is squeezed out: 74
                // gives 74 - 18 = 56, times 64 plus 768 = 4352, semitone 8 of octave 4. The
                // fraction in the low six bits is kept.
                op->kc_i = ((kc - (kc >> 2)) * 64 + 768) | (op->kc_i & 0x3f);
                op->dt1 = chip->dt1_freq[op->dt1_i + (kc >> 2)];
                ym_update_freq(chip, op);
                ym_update_ar(chip, op);
                ym_update_decays(chip, op);
            }
            break;
        }
        case 0x30: {
            UINT32 kf = UINT32(v >> 2);
            if (kf == (m1->kc_i & 0x3f))
                break;
            for (int s = 0; s < 4; s++) {
                m1[s].kc_i = (m1[s].kc_i & ~0x3fu) | kf;
                ym_update_freq(chip, m1 + s);
            }
            break;
        }
        default: // 0x38
            m1->pms = UINT32(v >> 4) & 7;
            m1->ams = UINT32(v) & 3;
            break;
        }
        return;
    }
    switch (r) {
    case 0x01:
        chip->test = UINT8(v);
        if (v & 2)
            chip->lfo_phas = 0;
        break;
    case 0x08: {
        YM2151Operator *ops = &chip->oper[(v & 7) * 4];
        for (int s = 0; s < 4; s++) {
            YM2151Operator *op = ops + s;
            if (v & key_bits[s]) {
                // Writing key-on again while the key is held does not restart the note. The volume
                // is left alone, so a new attack starts from the current level.
                if (!op->key) {
                    op->key = 1;
                    op->phase = 0;
                    op->state = YM_EG_ATTACK;
                }
            } else if (op->key) {
                op->key = 0;
                // Relies on attack, decay and sustain being numbered above release; an operator
                // already releasing or off is not disturbed.
                if (op->state > YM_EG_RELEASE)
                    op->state = YM_EG_RELEASE;
            }
        }
        break;
    }
    case 0x0f:
        chip->noise = UINT32(v);
        chip->noise_f = chip->noise_tab[v & 0x1f];
        break;
    case 0x10:
        // Timer A has 10 bits: the upper eight come from here, the lower two from register 0x11.
        chip->TimAind = (UINT32(v) << 2) | (chip->TimAind & 3);
        break;
    case 0x11:
        chip->TimAind = (chip->TimAind & 0x3fc) | UINT32(v & 3);
        break;
    case 0x12:
        chip->TimBind = UINT32(v);
        break;
    case 0x14:
        // The index is found by pointer difference, so chips must lie in one array starting at
        // chip 0.
        YM2151_write_timer_control(chip, int(chip - YM2151_chip(0)), v);
        break;
    case 0x18:
        chip->lfo_tmr = 0;
        // Each step up in the high nibble halves the period, from 2^18 chip samples at 0 down to 8
        // at 15.
        chip->lfo_ovr = 1024u << (18 - (v >> 4));
        // Phase advance in sixteenths: a low nibble of 8 gives 24, so the phase moves by 1 and 2
        // in turn.
        chip->lfo_ctra = 16 + UINT32(v & 15);
        break;
    case 0x19:
        // One register serves both depths, with bit 7 choosing which is written.
        if (v & 0x80)
            chip->pmd = INT8(v & 0x7f);
        else
            chip->amd = UINT8(v & 0x7f);
        break;
    case 0x1b:
        chip->ct = UINT8(v >> 6);
        chip->lfo_wsel = UINT8(v & 3);
        if (chip->porthandler)
            chip->porthandler(0, chip->ct);
        break;
    default:
        errorlog_printf("YM2151 Write %02x to undocumented register #%02x\n", v, r);
        break;
    }
}

// Needs the chip's tables filled already, as it reads noise_tab and recomputes increments through
// the register writes.
void YM2151_core_reset(YM2151Chip *chip)
{
    for (YM2151Operator &op : chip->oper) {
        op = YM2151Operator{};
        // Full attenuation, so that an operator begins silent.
        op.volume = 0x3ffffff;
    }
    chip->lfo_phas = 0;
    chip->lfo_wsel = 0;
    chip->pmd = 0;
    chip->amd = 0;
    chip->lfa = 0;
    chip->lfp = 0;
    chip->test = 0;
    chip->irq_ena = 0;
    YM2151_disable_timers(chip);
    chip->TimAind = chip->TimBind = chip->TimAold = chip->TimBold = 0;
    chip->noise = chip->noiseRNG = chip->noise_p = 0;
    chip->noise_f = chip->noise_tab[0];
    chip->csm_req = 0;
    chip->status = 0;
    // This also calls the port handler, if one is set, with 0.
    YM2151_core_write(chip, 0x1b, 0);
    YM2151_core_write(chip, 0x18, 0);
    // Writing zeros rebuilds what is derived from the registers, above all the routing pointers,
    // which were lost when the operators were cleared and which ym_channel dereferences.
    for (int r = 0x20; r < 0x100; r++)
        YM2151_core_write(chip, r, 0);
}

// ---- Sample generation ------------------------------------------------------

static inline void ym_envelope_step(YM2151Operator *op)
{
    switch (op->state) {
    case YM_EG_ATTACK: {
        INT32 old = op->volume;
        INT32 v = INT32(UINT32(old) - op->dltaAR);
        // Counts the whole levels crossed. If v went below zero its unsigned upper half is huge, n
        // turns negative and the loop is skipped, leaving the clamp below to finish the attack.
        INT32 n = (old >> 16) - INT32(UINT32(v) >> 16);
        if (n > 0) {
            // Puts the crossed levels back but keeps the new fraction; the loop then takes a
            // larger drop for each of them.
            v = INT32(UINT32(v) + (UINT32(n) << 16));
            for (INT32 k = 0; k < n && v > 0xffff; k++)
                v -= INT32(((UINT32(v) >> 4) & 0xffff0000u) + 0x10000u);
        }
        op->volume = v;
        if (op->volume <= 0xffff) {
            if (op->volume < 0)
                op->volume = 0;
            op->state = YM_EG_DECAY;
        }
        break;
    }
    case YM_EG_DECAY:
        op->volume = INT32(UINT32(op->volume) + op->dltaD1);
        // Attenuation grows during decay, so the level is reached from below and then set exactly.
        if (UINT32(op->volume) >= op->d1l) {
            op->volume = INT32(op->d1l);
            op->state = YM_EG_SUSTAIN;
        }
        break;
    case YM_EG_SUSTAIN:
    case YM_EG_RELEASE: {
        UINT32 v = UINT32(op->volume) + (op->state == YM_EG_SUSTAIN ? op->dltaD2 : op->dltaRR);
        // Also ends a held note whose second decay has run out, not just a released one.
        if (v > 0x3ffffffu) {
            v = 0x3ffffffu;
            op->state = YM_EG_OFF;
        }
        op->volume = INT32(v);
        break;
    }
    default:
        break;
    }
}

static inline INT32 ym_op_out(const YM2151Operator *op, UINT32 env, INT32 pm)
{
    // The phase fraction is cut off before modulation is added, and the mask wraps the result into
    // one cycle of 1024 steps.
    UINT32 index = (((op->phase & 0xffff0000u) + UINT32(pm)) >> 16) & 1023;
    UINT32 p = tab.sin_tab[index] + env * 8;
    // An envelope of 832 would give 832 * 8 = 6656, the table length; that is why levels above
    // ENV_QUIET need no lookup.
    return p < TL_TAB_LEN ? tab.tl_tab[p] : 0;
}

static inline UINT32 ym_env(const YM2151Operator *op, UINT32 am)
{
    return UINT32(op->volume >> 16) + op->tl + (am & op->AMmask);
}

// Computes M1, M2, C1, C2 in that order, and the delays depend on it. An operator's modulation
// input must be complete before its turn, while anything later in the order has to wait in mem for
// the next sample.
static void ym_channel(YM2151Chip *chip, int ch)
{
    YM2151Operator *m1 = &chip->oper[ch * 4], *m2 = m1 + 1, *c1 = m1 + 2, *c2 = m1 + 3;
    sig.m2 = sig.c1 = sig.c2 = sig.mem = 0;
    sig.chanout[ch] = 0;
    *m1->mem_target = m1->mem_v;
    UINT32 am = m1->ams ? chip->lfa << (m1->ams - 1) : 0;

    INT32 out = m1->fb_c + m1->fb_p;
    m1->fb_p = m1->fb_c;
    // What goes out is M1's result from the previous sample; the new one is only stored in fb_c.
    if (m1->output_target)
        *m1->output_target += m1->fb_p;
    else
        sig.mem = sig.c1 = sig.c2 = m1->fb_p;
    m1->fb_c = 0;
    UINT32 env = ym_env(m1, am);
    if (env <= ENV_QUIET)
        m1->fb_c = ym_op_out(m1, env, m1->fb_sh ? INT32(UINT32(out) << m1->fb_sh) : out);

    env = ym_env(m2, am);
    // The shift by 15 means that a modulator value of 2 moves the phase one sine step, so the peak
    // of 8168 shifts it by 4084 steps, almost four cycles.
    if (env <= ENV_QUIET)
        *m2->output_target += ym_op_out(m2, env, INT32(UINT32(sig.m2) << 15));
    env = ym_env(c1, am);
    if (env <= ENV_QUIET)
        *c1->output_target += ym_op_out(c1, env, INT32(UINT32(sig.c1) << 15));
    env = ym_env(c2, am);
    // Noise replaces the sine of C2 on the last channel only, and uses the envelope linearly:
    // level 0 gives 2046, level 1022 gives 2.
    if (ch == 7 && (chip->noise & 0x80)) {
        INT32 noiseout = env <= 1022 ? INT32((env ^ 0x3ff) * 2) : 0;
        sig.chanout[7] += (chip->noiseRNG & 0x10000) ? noiseout : -noiseout;
    } else if (env <= ENV_QUIET) {
        sig.chanout[ch] += ym_op_out(c2, env, INT32(UINT32(sig.c2) << 15));
    }
    // Handed to mem_target at the start of the next sample.
    m1->mem_v = sig.mem;
}

static void ym_lfo_step(YM2151Chip *chip)
{
    if (chip->test & 2) {
        chip->lfo_phas = 0;
    } else {
        chip->lfo_tmr += chip->lfo_tmra;
        if (chip->lfo_tmr >= chip->lfo_ovr) {
            // The remainder is kept, so the LFO rate stays exact on average when periods do not
            // fit whole output samples.
            chip->lfo_tmr -= chip->lfo_ovr;
            UINT32 t = chip->lfo_ctr + chip->lfo_ctra;
            chip->lfo_phas = (chip->lfo_phas + (t >> 4)) & 255;
            chip->lfo_ctr = t & 15;
        }
    }
    int i = int(chip->lfo_phas), a, p;
    switch (chip->lfo_wsel) {
    case 0:
        a = 255 - i;
        // The pitch wave swings around 0 while the amplitude wave a stays within 0 to 255.
        p = i < 128 ? i : i - 255;
        break;
    case 1:
        a = i < 128 ? 255 : 0;
        p = i < 128 ? 128 : -128;
        break;
    case 2:
        a = i < 128 ? 255 - 2 * i : 2 * i - 256;
        p = i < 64 ? 2 * i : i < 128 ? 255 - 2 * i : i < 192 ? 256 - 2 * i : 2 * i - 511;
        break;
    default:
        a = tab.lfo_noise_waveform[i];
        p = a - 128;
        break;
    }
    // A depth of 127 scales an amplitude of 255 to 253.
    chip->lfa = UINT32(a * chip->amd / 128);
    chip->lfp = p * chip->pmd / 128;
}

static void ym_noise_step(YM2151Chip *chip)
{
    // The upper half of the sum is the number of shifts due in this sample, the lower half carries
    // over.
    UINT32 t = chip->noise_p + chip->noise_f;
    chip->noise_p = t & 0xffff;
    for (UINT32 k = t >> 16; k; k--) {
        UINT32 rng = chip->noiseRNG;
        // A 17-bit register whose feedback is inverted, so it starts from the zero that reset
        // leaves in it.
        chip->noiseRNG = (rng >> 1) | ((((rng ^ (rng >> 3)) & 1) ^ 1) << 16);
    }
}

static void ym_csm_step(YM2151Chip *chip)
{
    // A request lasts two samples: at 2 the operators not held by a key are started, at 1 they are
    // released again. Held keys are not touched.
    if (chip->csm_req == 2) {
        for (YM2151Operator &op : chip->oper)
            if (!op.key) {
                op.phase = 0;
                op.state = YM_EG_ATTACK;
            }
        chip->csm_req = 1;
    } else if (chip->csm_req == 1) {
        for (YM2151Operator &op : chip->oper)
            if (!op.key && op.state > YM_EG_RELEASE)
                op.state = YM_EG_RELEASE;
        chip->csm_req = 0;
    }
}

static void ym_phase_step(YM2151Chip *chip, unsigned channels)
{
    for (int ch = 0; ch < 8; ch++) {
        if (!(channels & (1u << ch)))
            continue;
        YM2151Operator *m1 = &chip->oper[ch * 4];
        INT32 mod = 0;
        // Vibrato in 1/64 semitone: with lfp at 127, sensitivity 5 gives 63, about one semitone,
        // and 7 gives 508, about eight.
        if (m1->pms)
            mod = m1->pms <= 5 ? chip->lfp >> (6 - m1->pms) : INT32(UINT32(chip->lfp) << (m1->pms - 5));
        if (mod) {
            // The offset applies to this step only; kc_i and freq stay unmodulated.
            UINT32 base = UINT32(INT32(m1->kc_i) + mod);
            for (int s = 0; s < 4; s++)
                m1[s].phase += ym_freq_of(chip, m1 + s, base);
        } else {
            for (int s = 0; s < 4; s++)
                m1[s].phase += m1[s].freq;
        }
    }
}

// A channel whose four operators are off and quiet, with nothing left in its
// feedback and memory, gives 0 and changes nothing: it is not computed.
static inline bool ym_channel_silent(const YM2151Chip *chip, int ch)
{
    const YM2151Operator *m1 = &chip->oper[ch * 4];
    // Volume alone must already exceed ENV_QUIET, since total level and tremolo can only add
    // attenuation.
    for (int s = 0; s < 4; s++)
        if (m1[s].state != YM_EG_OFF || m1[s].volume < INT32((ENV_QUIET + 1) << 16))
            return false;
    return !m1->fb_c && !m1->fb_p && !m1->mem_v && !(ch == 7 && (chip->noise & 0x80));
}

static inline INT16 ym_clip(INT32 v) { return INT16(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// One output sample from `ops` operators and `chans` channels that can sound.
static inline void ym_sample(YM2151Chip *chip, INT16 **buffers, int i, const UINT8 *ops, int nops,
                             const UINT8 *chans, int nchans, unsigned phase_channels)
{
    for (int k = 0; k < nops; k++)
        ym_envelope_step(&chip->oper[ops[k]]);
    for (int k = 0; k < nchans; k++)
        ym_channel(chip, chans[k]);
    INT32 left = 0, right = 0;
    // Sums all eight channels, including those not computed, so the latter must have chanout at 0.
    // The pan masks are all ones or all zeros.
    for (int ch = 0; ch < 8; ch++) {
        left += INT32(UINT32(sig.chanout[ch]) & chip->pan[2 * ch]);
        right += INT32(UINT32(sig.chanout[ch]) & chip->pan[2 * ch + 1]);
    }
    buffers[0][i] = ym_clip(left);
    buffers[1][i] = ym_clip(right);
    // These steps follow the output, so their results take effect from the next sample. CSM comes
    // before the phases, so a restarted operator has advanced one step when it is first heard.
    ym_lfo_step(chip);
    ym_noise_step(chip);
    ym_csm_step(chip);
    ym_phase_step(chip, phase_channels);
}

// Within one call nothing writes the registers, and only the CSM key-on
// (the first sample after a timer A overflow) can wake an operator that is
// off: without one pending, operators off at the start stay off (their
// envelope step does nothing) and silent channels stay silent, so both are
// passed over for the whole call.
void YM2151_render(YM2151Chip *chip, INT16 **buffers, int length)
{
    static const UINT8 all_ops[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                      11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                      22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
    int i = 0;
    // The sample that serves a request may wake operators, so the lists below can be built only
    // once none is pending.
    while (i < length && chip->csm_req)
        ym_sample(chip, buffers, i++, all_ops, 32, all_ops, 8, 0xff);
    if (i >= length)
        return;
    UINT8 ops[32], chans[8];
    int nops = 0, nchans = 0;
    for (int n = 0; n < 32; n++)
        if (chip->oper[n].state != YM_EG_OFF)
            ops[nops++] = UINT8(n);
    // A silent channel's phases are read by nobody during the call; when no
    // vibrato can reach them (no sensitivity, or no depth and none left)
    // each advances by the same step every sample, so all at once at the end.
    const bool no_vibrato = chip->pmd == 0 && chip->lfp == 0;
    unsigned stepped = 0xff, bulk = 0;
    for (int ch = 0; ch < 8; ch++) {
        if (ym_channel_silent(chip, ch)) {
            // The signals are shared between chips and calls, so an old value here would otherwise
            // be mixed into every sample.
            sig.chanout[ch] = 0;
            if (no_vibrato || chip->oper[ch * 4].pms == 0) {
                stepped &= ~(1u << ch);
                bulk |= 1u << ch;
            }
        } else {
            chans[nchans++] = UINT8(ch);
        }
    }
    const UINT32 n = UINT32(length - i);
    for (; i < length; i++)
        ym_sample(chip, buffers, i, ops, nops, chans, nchans, stepped);
    // Multiplication wraps modulo 2^32 just as repeated addition would, so the phase ends up
    // identical.
    for (int ch = 0; ch < 8; ch++)
        if (bulk & (1u << ch))
            for (int s = 0; s < 4; s++)
                chip->oper[ch * 4 + s].phase += chip->oper[ch * 4 + s].freq * n;
}

void YM2151_write_reg(int n, int r, int v)
{
    YM2151Chip *chip = YM2151_chip(n);
    if (chip)
        YM2151_core_write(chip, r, v);
}

// A chip number without a chip yields silence rather than leaving the buffers unfilled.
void YM2151_stream_fill(int n, INT16 **buffers, int length)
{
    YM2151Chip *chip = YM2151_chip(n);
    if (chip) {
        YM2151_render(chip, buffers, length);
        return;
    }
    for (int i = 0; i < length; i++)
        buffers[0][i] = buffers[1][i] = 0;
}

int YM2151_read_status(int n)
{
    YM2151Chip *chip = YM2151_chip(n);
    return chip ? int(chip->status) : 0;
}
