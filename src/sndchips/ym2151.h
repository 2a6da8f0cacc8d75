// The YM2151 (OPM) FM synthesiser core: 8 channels of 4 operators, 8
// connection algorithms, envelope generators, LFO, noise, stereo output,
// rendered directly at the output rate.
#pragma once

#include "zytypes.h"

struct Timer;

struct YM2151Operator {
    UINT32 phase;        // 16.16; bits 16-25 index the sine table
    UINT32 freq;         // phase increment per sample
    INT32 dt1;
    UINT32 mul;          // multiplier x 2
    UINT32 dt1_i;        // DT1 x 32
    UINT32 dt2;
    INT32 *output_target; // none on M1 marks algorithm 5
    INT32 *mem_target;    // M1: where the delayed value goes
    INT32 mem_v;
    UINT32 fb_sh;
    INT32 fb_c, fb_p;
    UINT32 kc, kc_i;
    UINT32 pms, ams;
    UINT32 AMmask;
    UINT32 state;        // 4 attack, 3 decay, 2 sustain, 1 release, 0 off
    UINT32 dltaAR;
    UINT32 tl;
    INT32 volume;        // attenuation 16.16; 0 loudest, 0x3FFFFFF silent
    UINT32 dltaD1, d1l, dltaD2, dltaRR;
    UINT32 key;
    UINT32 ks;
    UINT32 ar, d1r, d2r, rr;
    UINT32 rsrvd0;
};

enum { YM_EG_OFF = 0, YM_EG_RELEASE = 1, YM_EG_SUSTAIN = 2, YM_EG_DECAY = 3, YM_EG_ATTACK = 4 };
enum { YM2151_MAX_CHIPS = 2 };

struct YM2151Chip {
    YM2151Operator oper[32];   // channel x 4 + slot (M1, M2, C1, C2)
    UINT32 pan[16];            // 2c left, 2c + 1 right: all ones when on
    UINT32 lfo_phas, lfo_tmr, lfo_tmra, lfo_ovr, lfo_ctr, lfo_ctra;
    UINT8 lfo_wsel, amd;
    INT8 pmd;
    UINT32 lfa;
    INT32 lfp;
    UINT8 test, ct;
    UINT32 noise, noiseRNG, noise_p, noise_f;
    UINT32 csm_req, irq_ena, status;
    UINT8 connect[8];
    Timer *timer_A, *timer_B;
    double timer_A_time[1024];
    double timer_B_time[256];
    UINT32 TimAind, TimBind, TimAold, TimBold;
    UINT32 freq_tab[768 + 10 * 768];
    INT32 dt1_freq[256];
    UINT32 eg_tab[128];
    UINT32 noise_tab[32];
    void (*irqhandler)(int state);
    void (*porthandler)(UINT32 offset, UINT8 data);
    UINT32 clock, sampfreq;
};

// Core (ym2151.cpp).
void YM2151_init_tables();
void YM2151_init_chip_tables(YM2151Chip *chip);
void YM2151_core_reset(YM2151Chip *chip);
void YM2151_core_write(YM2151Chip *chip, int r, int v);
void YM2151_set_connect(YM2151Chip *chip, int channel, int algorithm);
void YM2151_render(YM2151Chip *chip, INT16 **buffers, int length);
// Register 0x14, served by the interface (ym2151intf.cpp).
void YM2151_write_timer_control(YM2151Chip *chip, int chipnum, int v);
void YM2151_disable_timers(YM2151Chip *chip);

// Chip array of the interface.
YM2151Chip *YM2151_chip(int n);
int YM2151_chip_total();

// The documented entry points.
void YM2151_write_reg(int chip, int r, int v);
void YM2151_stream_fill(int chip, INT16 **buffers, int length);
int YM2151_read_status(int chip);
