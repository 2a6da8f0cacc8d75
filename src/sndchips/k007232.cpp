// Konami 007232: two PCM channels rendered into a two-output stream at the
// machine's output rate.
#include "sndchips/k007232.h"

#include <cstdint>
#include <cstdio>

#include "base/reset.h"
#include "driver.h"
#include "romload.h"
#include "sndchips/streams.h"
#include "sndintrf.h"
#include "state.h"
#include "zyla.h"

enum { K007232_MAX_CHIPS = 3 };

struct K007232Chip {
    UINT8 vol[2][2];        // vol[channel][output]
    UINT32 addr[2];         // position in 1/4096 samples from the start
    UINT32 start[2];
    UINT32 step[2];
    INT32 play[2];
    INT32 loop[2];
    UINT8 wreg[16];
    const UINT8 *pcmbuf[2];
    UINT32 pcmlimit[2];     // bytes readable from pcmbuf (0 = unknown)
    const UINT8 *region;    // the chip's sample ROM region and its size
    UINT32 region_size;
    // For a state: where pcmbuf points into the region (K007232_NOT_IN_REGION
    // for a view elsewhere, which no state can hold), and whether the pitch
    // registers have been written (step stays 0 until they are).
    UINT32 bank[2];
    UINT8 pitch_written[2];
};

constexpr UINT32 K007232_NOT_IN_REGION = 0xFFFFFFFF;

struct K007232State {
    const K007232Params *params = nullptr;
    K007232Chip chips[K007232_MAX_CHIPS];
    int stream[K007232_MAX_CHIPS] = { -1, -1, -1 };
    float fncode[512];
};
static K007232State k7;

static void K007232_reset_state() { k7 = {}; }
MODULE_RESET(K007232_reset_state);

int K007232_chip_count(const SoundChipSlot *slot)
{
    return static_cast<const K007232Params *>(slot->interface)->num;
}

static void k7_set_step(K007232Chip *c, int ch)
{
    const int base = ch * 6;
    c->pitch_written[ch] = 1;
    const int index = ((c->wreg[base + 1] & 1) << 8) | c->wreg[base];
    const double f = double(0.895f);
    c->step[ch] = UINT32((7850.0 / Machine->sample_rate) * (double(k7.fncode[index]) / 220.0) * f * 4096.0);
}

static void k7_set_start(K007232Chip *c, int ch)
{
    const int base = ch * 6;
    c->start[ch] = UINT32((c->wreg[base + 4] & 1) << 16) | UINT32(c->wreg[base + 3] << 8) | c->wreg[base + 2];
}

// Points a channel at its view of sample ROM.
static void k7_set_view(K007232Chip *c, int ch, const UINT8 *view);

// A loaded state whose flags or bank hold values no register write or bank
// switch gives is refused; otherwise each channel's start and step follow
// from the loaded registers, as after their last writes (the step at this
// run's rate, and 0 while the pitch has never been written), and its view
// from the loaded bank (a view outside the region stays as it is).
static void k7_check_after_load()
{
    const int num = k7.params ? k7.params->num < K007232_MAX_CHIPS ? k7.params->num : K007232_MAX_CHIPS : 0;
    for (int i = 0; i < num; i++) {
        const K007232Chip *c = &k7.chips[i];
        for (int ch = 0; ch < 2; ch++) {
            const char *fault =
                c->play[ch] != 0 && c->play[ch] != 1                                      ? "play"
                : c->loop[ch] != 0 && c->loop[ch] != (ch == 0 ? 1 : 2)                    ? "loop"
                : c->pitch_written[ch] > 1                                               ? "pitch_written"
                : c->bank[ch] != K007232_NOT_IN_REGION && c->bank[ch] >= c->region_size ? "bank"
                                                                                         : nullptr;
            if (fault) {
                state_save_refuse("K007232 #%d channel %c %s out of range", i, 'A' + ch, fault);
                return;
            }
        }
    }
    for (int i = 0; i < num; i++)
        for (int ch = 0; ch < 2; ch++) {
            K007232Chip *c = &k7.chips[i];
            k7_set_start(c, ch);
            if (c->pitch_written[ch] && Machine->sample_rate)
                k7_set_step(c, ch);
            else
                c->step[ch] = 0;
            if (c->bank[ch] != K007232_NOT_IN_REGION)
                k7_set_view(c, ch, c->region + c->bank[ch]);
        }
}

// What plays on across frames: the levels, the registers, each channel's
// position and flags, so that a sample playing at a save plays on from the
// same place after a load.
static void k7_register_state(int i)
{
    K007232Chip *c = &k7.chips[i];
    const char *m = "K007232";
    state_save_add_u8(m, i, "vol", &c->vol[0][0], 4);
    state_save_add_u32(m, i, "addr", c->addr, 2);
    state_save_add_s32(m, i, "play", c->play, 2);
    state_save_add_s32(m, i, "loop", c->loop, 2);
    state_save_add_u8(m, i, "wreg", c->wreg, 16);
    state_save_add_u8(m, i, "pitch_written", c->pitch_written, 2);
    state_save_add_u32(m, i, "bank", c->bank, 2);
}

int K007232_sound_start(const SoundChipSlot *slot)
{
    k7.params = static_cast<const K007232Params *>(slot->interface);
    int num = k7.params->num;
    if (num > K007232_MAX_CHIPS)
        num = K007232_MAX_CHIPS;
    for (int i = 0; i < num; i++) {
        K007232Chip *c = &k7.chips[i];
        const UINT8 *rom = region_data(k7.params->bank[i]);
        UINT32 size = rom ? region_length(k7.params->bank[i]) : 0;
        c->region = rom;
        c->region_size = size;
        for (int ch = 0; ch < 2; ch++) {
            k7_set_view(c, ch, rom);
            c->start[ch] = c->step[ch] = 0;
            c->play[ch] = c->loop[ch] = 0;
            c->pitch_written[ch] = 0;
        }
        c->vol[0][0] = 255;
        c->vol[0][1] = 0;
        c->vol[1][0] = 0;
        c->vol[1][1] = 255;
        for (UINT8 &r : c->wreg)
            r = 0;
        char name[2][40];
        const char *names[2] = { name[0], name[1] };
        for (int j = 0; j < 2; j++)
            std::snprintf(name[j], sizeof(name[j]), "007232 #%d Ch %c", i, 'A' + j);
        int words[2] = { k7.params->mixing_level[i] & 0xffff, k7.params->mixing_level[i] >> 16 };
        k7.stream[i] = stream_init_multi(2, names, words, Machine->sample_rate, i, K007232_stream_fill);
    }
    for (int i = 0; i < 512; i++)
        k7.fncode[i] = float(28160 / (512 - i));
    // The chips belong to no CPU: their state goes with the common modules.
    state_save_select_tag(0);
    for (int i = 0; i < num; i++)
        k7_register_state(i);
    state_save_add_load_hook(k7_check_after_load);
    return 0;
}

static void k7_key_on(K007232Chip *c, int ch)
{
    if (c->start[ch] <= 0x1ffff) {
        c->play[ch] = 1;
        c->addr[ch] = 0;
    }
}

void K007232_write_reg(int r, int v, int chip)
{
    if (Machine->sample_rate == 0 || chip < 0 || chip >= K007232_MAX_CHIPS || r < 0 || r > 15)
        return;
    K007232Chip *c = &k7.chips[chip];
    stream_update(k7.stream[chip], 0);
    c->wreg[r] = UINT8(v);
    if (r == 5 || r == 11) {
        k7_key_on(c, r == 5 ? 0 : 1);
        return;
    }
    if (r == 13) {
        c->loop[0] = v & 1;
        c->loop[1] = v & 2;
        return;
    }
    if (r == 12) {
        if (k7.params && k7.params->port_write_handler[chip])
            k7.params->port_write_handler[chip](v);
        return;
    }
    int ch = r <= 5 ? 0 : 1;
    int k = r - ch * 6;
    if (k == 0 || k == 1)
        k7_set_step(c, ch);
    else if (k >= 2 && k <= 4)
        k7_set_start(c, ch);
}

void K007232_stream_fill(int chip, INT16 **buffers, int length)
{
    for (int j = 0; j < length; j++)
        buffers[0][j] = buffers[1][j] = 0;
    if (chip < 0 || chip >= K007232_MAX_CHIPS)
        return;
    K007232Chip *c = &k7.chips[chip];
    for (int ch = 0; ch < 2; ch++) {
        if (!c->play[ch])
            continue;
        const UINT8 *rom = c->pcmbuf[ch];
        const UINT32 limit = c->pcmlimit[ch];
        if (!rom) {
            c->play[ch] = 0;
            continue;
        }
        // Bytes past the sample ROM read as end markers.
        auto rom_at = [rom, limit](UINT32 a) -> UINT8 { return limit && a >= limit ? 0x80 : rom[a]; };
        UINT32 address = c->start[ch] + (c->addr[ch] >> 12);
        const int ga = c->vol[ch][0] * 2, gb = c->vol[ch][1] * 2;
        for (int j = 0; j < length; j++) {
            UINT32 previous = address;
            address = c->start[ch] + (c->addr[ch] >> 12);
            if (previous <= address) {
                for (UINT32 a = previous; a <= address; a++) {
                    if (rom_at(a) & 0x80) {
                        if (c->loop[ch]) {
                            address = c->start[ch];
                            c->addr[ch] = 0;
                        } else {
                            c->play[ch] = 0;
                        }
                        break;
                    }
                }
            }
            if (!c->play[ch])
                break;
            c->addr[ch] += c->step[ch];
            int value = (rom_at(address) & 0x7f) - 0x40;
            buffers[0][j] = INT16(UINT16(buffers[0][j] + value * ga));
            buffers[1][j] = INT16(UINT16(buffers[1][j] + value * gb));
        }
    }
}

void K007232_set_channel_levels(int chip, int channel, int level0, int level1)
{
    if (chip < 0 || chip >= K007232_MAX_CHIPS || channel < 0 || channel > 1)
        return;
    k7.chips[chip].vol[channel][0] = UINT8(level0);
    k7.chips[chip].vol[channel][1] = UINT8(level1);
}

// A view into the chip's region is read up to the region's end; a view
// elsewhere has no bound known (limit 0).
static void k7_set_view(K007232Chip *c, int ch, const UINT8 *view)
{
    const uintptr_t base = reinterpret_cast<uintptr_t>(c->region), at = reinterpret_cast<uintptr_t>(view);
    const bool inside = c->region && view && at >= base && at - base < c->region_size;
    c->pcmbuf[ch] = view;
    c->pcmlimit[ch] = inside ? UINT32(c->region_size - (at - base)) : 0;
    c->bank[ch] = inside ? UINT32(at - base) : K007232_NOT_IN_REGION;
}

void K007232_bankswitch(int chip, const UINT8 *rom_a, const UINT8 *rom_b)
{
    if (chip < 0 || chip >= K007232_MAX_CHIPS)
        return;
    K007232Chip *c = &k7.chips[chip];
    k7_set_view(c, 0, rom_a);
    k7_set_view(c, 1, rom_b);
}

static UINT8 k7_read(int chip, UINT32 offset)
{
    if (offset == 5 || offset == 11) {
        // The key-on takes effect at this moment, as a register write does.
        stream_update(k7.stream[chip], 0);
        k7_key_on(&k7.chips[chip], offset == 5 ? 0 : 1);
    }
    return 0;
}

#define K007232_HANDLERS(n)                                                                       \
    void K007232_chip##n##_w(UINT32 offset, UINT8 data) { K007232_write_reg(int(offset), data, n); } \
    UINT8 K007232_chip##n##_r(UINT32 offset) { return k7_read(n, offset); }

K007232_HANDLERS(0)
K007232_HANDLERS(1)
K007232_HANDLERS(2)

int K007232_channel_playing(int chip, int channel) { return k7.chips[chip].play[channel]; }
UINT32 K007232_channel_step(int chip, int channel) { return k7.chips[chip].step[channel]; }
