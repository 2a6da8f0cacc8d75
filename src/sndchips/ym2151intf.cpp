// YM2151 interface: chip creation, memory handlers, timers A and B with
// their status flags and interrupt output, save-state registration.
#include "sndchips/ym2151intf.h"

#include <cstdio>

#include "driver.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "sndchips/streams.h"
#include "sndchips/ym2151.h"
#include "sndintrf.h"
#include "state.h"
#include "timer.h"
#include "zyla.h"

// Connects up to two YM2151 cores to the rest of the emulator through the shared state in ym.
// Sound start creates one two-channel stream per chip, then YM2151_init allocates the chips,
// registers their saved fields, creates their timers and resets them, and only then are the host's
// handlers attached. A CPU write latches a register number and a later data write sends a value to
// it, after the stream has been rendered up to that moment. Timers A and B re-arm themselves on
// expiry and raise status flags, and the interrupt handler hears only of changes between no flag
// and some flag.
enum { YM_HANDLER_CHIPS = 3 };

// The chips are owned (guarded allocation, freed by YM2151_shutdown).
struct YM2151IntfState {
    // Borrowed from the machine's sound slot; shutdown does not free it.
    const YM2151Params *params;
    int driven;                      // set once the sound start has run
    // -1 means no stream has been created; YM2151_reset_state restores that value through this
    // initializer.
    int stream[YM_HANDLER_CHIPS] = { -1, -1, -1 };
    // Keeps its value after a data write, so several data writes in a row reach the same register.
    UINT8 latched_reg[YM_HANDLER_CHIPS];
    YM2151Chip *chips;
    // Counts the entries of chips and goes back to 0 when they are freed.
    int num;
};
static YM2151IntfState ym;

// Gives null before YM2151_init, after shutdown and for a number out of range, which is why the
// setters and timer callbacks below test the result and do nothing on null.
YM2151Chip *YM2151_chip(int n) { return ym.chips && n >= 0 && n < ym.num ? &ym.chips[n] : nullptr; }
int YM2151_chip_total() { return ym.chips ? ym.num : 0; }

void YM2151_reset_state()
{
    // The chips must be freed before the assignment below, which overwrites the pointer that owns
    // them.
    YM2151_shutdown();
    ym = {};
}
MODULE_RESET(YM2151_reset_state);

// ---- Sound-chip type functions ----------------------------------------------

static const YM2151Params *ym_params_of(const SoundChipSlot *slot)
{
    // The slot's interface pointer must refer to a YM2151Params; the cast itself checks nothing.
    return static_cast<const YM2151Params *>(slot->interface);
}

int YM2151_chip_count(const SoundChipSlot *slot) { return ym_params_of(slot)->num; }
int YM2151_input_clock(const SoundChipSlot *slot) { return ym_params_of(slot)->clock; }

// Returns 0 on success and 1 on failure, which ends the walk over the sound chips in
// sound_chips_start.
int YM2151_sound_start(const SoundChipSlot *slot)
{
    ym.driven = 1;
    ym.params = ym_params_of(slot);
    int num = ym.params->num;
    // Tested here as well as in YM2151_init, because the loop below already indexes the stream and
    // level arrays by chip.
    if (num < 1 || num > YM2151_MAX_CHIPS)
        return 1;
    // The stream needs a rate even when the machine runs with a sample rate of 0. YM2151_init gets
    // the unchanged value and makes its own choice for that case.
    int rate = Machine->sample_rate ? Machine->sample_rate : 1000;
    for (int i = 0; i < num; i++) {
        char name[2][40];
        const char *names[2] = { name[0], name[1] };
        for (int j = 0; j < 2; j++)
            std::snprintf(name[j], sizeof(name[j]), "%s #%d Ch%d", sound_chip_name(slot), i, j + 1);
        // One level word holds both channels: 0x40003000 gives 0x3000 to Ch1 and 0x4000 to Ch2.
        int words[2] = { ym.params->mixing_level[i] & 0xffff, ym.params->mixing_level[i] >> 16 };
        // The chip number i is handed over with the callback and matches the first parameter of
        // YM2151_stream_fill.
        ym.stream[i] = stream_init_multi(2, names, words, rate, i, YM2151_stream_fill);
        // A chip without its stream could not be brought up to date.
        if (ym.stream[i] < 0)
            return 1;
    }
    // Any non-zero result counts as failure, including the -1 for chips that already exist.
    if (YM2151_init(num, ym.params->clock, Machine->sample_rate) != 0)
        return 1;
    // The handlers can be set only now: before YM2151_init there is no chip to hold them, and
    // YM2151_init itself sets both to null.
    for (int i = 0; i < num; i++) {
        YM2151_set_irq_handler(i, ym.params->irq_handler[i]);
        YM2151_set_port_write_handler(i, ym.params->port_write_handler[i]);
    }
    return 0;
}

// Leaves the streams alone; sound_chips_stop ends them after the chips have been stopped.
void YM2151_sound_stop() { YM2151_shutdown(); }

void YM2151_sound_reset()
{
    for (int i = 0; i < YM2151_chip_total(); i++)
        YM2151_reset_chip(i);
}

// ---- Life cycle -------------------------------------------------------------

// Why a loaded chip cannot run, or NULL: every value its code uses as a
// shift count, table index or enumeration must lie where register writes
// put it, and the feedback values must be operator outputs, whose sums the
// channel forms.
static const char *YM2151_state_fault(const YM2151Chip *c, int *op_index)
{
    const INT32 out_limit = 1 << 16;
    // Signed values need a test on both sides, whereas the unsigned fields below need only an
    // upper limit.
    auto big = [out_limit](INT32 v) { return v > out_limit || v < -out_limit; };
    for (int j = 0; j < 32; j++) {
        // The index is stored before the tests, so on a fault it names the operator concerned. It
        // counts in array order, channel x 4 + slot, not in the order of the saved module names.
        const YM2151Operator &op = c->oper[j];
        *op_index = j;
        if (op.ams > 3) return "ams";
        if (op.pms > 7) return "pms";
        if (op.fb_sh > 13) return "fb_sh";
        if (op.ks > 5) return "ks";
        if (op.kc > 0x7f) return "kc";
        // The bound is the size of freq_tab, 8448 entries, so 8447 is the last index accepted.
        if (op.kc_i >= 768 + 10 * 768) return "kc_i";
        // The limit is 224, the last multiple of 32 within the 256 entries of dt1_freq; a full row
        // of 32 still fits after it.
        if (op.dt1_i > 0x70 * 2) return "dt1_i";
        if (op.dt2 > 608) return "dt2";
        if (op.mul > 30) return "mul";
        if (op.state > YM_EG_ATTACK) return "state";
        // The shift binds tighter than the comparison, so the limit is 0x7f x 8 = 1016.
        if (op.tl > 0x7f << 3) return "tl";
        if (op.volume < 0 || op.volume > 0x3ffffff) return "volume";
        if (op.ar > 94 || op.d1r > 94 || op.d2r > 94 || op.rr > 94) return "rate";
        if (big(op.mem_v) || big(op.fb_c) || big(op.fb_p)) return "feedback";
    }
    *op_index = -1;
    if (c->lfo_phas > 255) return "lfo_phas";
    if (c->lfo_wsel > 3) return "lfo_wsel";
    if (c->lfo_ctr > 15) return "lfo_ctr";
    if (c->lfa > 255) return "lfa";
    if (c->lfp > 256 || c->lfp < -256) return "lfp";
    if (c->csm_req > 2) return "csm_req";
    if (c->TimAind > 1023) return "TimAind";
    if (c->TimBind > 255) return "TimBind";
    if (c->noise_p > 0xffff) return "noise_p";
    // noise_tab is not part of the saved state, so the loaded noise_f is measured against the
    // largest entry this chip's own table holds.
    UINT32 fastest = 0;
    for (UINT32 f : c->noise_tab)
        fastest = f > fastest ? f : fastest;
    if (c->noise_f > fastest) return "noise_f";
    for (UINT8 algorithm : c->connect)
        if (algorithm > 7) return "connect";
    return nullptr;
}

// Runs as the load hook. The first loop checks every chip before the second relinks any, so a
// fault in chip 1 leaves the links of chip 0 untouched. Only the first fault found is reported.
static void YM2151_relink_after_load()
{
    for (int i = 0; i < YM2151_chip_total(); i++) {
        int op = -1;
        if (const char *fault = YM2151_state_fault(&ym.chips[i], &op)) {
            if (op >= 0)
                state_save_refuse("YM2151 #%d operator %d %s out of range", i, op, fault);
            else
                state_save_refuse("YM2151 #%d %s out of range", i, fault);
            return;
        }
    }
    for (int i = 0; i < YM2151_chip_total(); i++)
        for (int ch = 0; ch < 8; ch++)
            YM2151_set_connect(&ym.chips[i], ch, ym.chips[i].connect[ch]);
}

// Hands the addresses of the chip's fields to the state code, so the chip array must be allocated
// before this is called. Tables, timers and handlers are left out, because YM2151_init and the
// sound start set them up.
static void YM2151_register_state(int n)
{
    YM2151Chip *c = &ym.chips[n];
    for (int j = 0; j < 32; j++) {
        char module[24];
        std::snprintf(module, sizeof(module), "YM2151.op%02i", j);
        // The module names count slot by slot while the array counts channel by channel. For j = 9
        // the channel is 1 and the slot is 1, so YM2151.op09 is oper[5]. Changing this mapping
        // would load existing states into the wrong operators.
        YM2151Operator *op = &c->oper[(j & 7) * 4 + (j >> 3)];
        state_save_add_u32(module, n, "phase", &op->phase, 1);
        state_save_add_u32(module, n, "freq", &op->freq, 1);
        state_save_add_s32(module, n, "dt1", &op->dt1, 1);
        state_save_add_u32(module, n, "mul", &op->mul, 1);
        state_save_add_u32(module, n, "dt1_i", &op->dt1_i, 1);
        state_save_add_u32(module, n, "dt2", &op->dt2, 1);
        state_save_add_s32(module, n, "mem_v", &op->mem_v, 1);
        state_save_add_u32(module, n, "fb_sh", &op->fb_sh, 1);
        state_save_add_s32(module, n, "fb_c", &op->fb_c, 1);
        state_save_add_s32(module, n, "fb_p", &op->fb_p, 1);
        state_save_add_u32(module, n, "kc", &op->kc, 1);
        state_save_add_u32(module, n, "kc_i", &op->kc_i, 1);
        state_save_add_u32(module, n, "pms", &op->pms, 1);
        state_save_add_u32(module, n, "ams", &op->ams, 1);
        state_save_add_u32(module, n, "AMmask", &op->AMmask, 1);
        state_save_add_u32(module, n, "state", &op->state, 1);
        state_save_add_u32(module, n, "dltaAR", &op->dltaAR, 1);
        state_save_add_u32(module, n, "tl", &op->tl, 1);
        state_save_add_s32(module, n, "volume", &op->volume, 1);
        state_save_add_u32(module, n, "dltaD1", &op->dltaD1, 1);
        state_save_add_u32(module, n, "d1l", &op->d1l, 1);
        state_save_add_u32(module, n, "dltaD2", &op->dltaD2, 1);
        state_save_add_u32(module, n, "dltaRR", &op->dltaRR, 1);
        state_save_add_u32(module, n, "key", &op->key, 1);
        state_save_add_u32(module, n, "ks", &op->ks, 1);
        state_save_add_u32(module, n, "ar", &op->ar, 1);
        state_save_add_u32(module, n, "d1r", &op->d1r, 1);
        state_save_add_u32(module, n, "d2r", &op->d2r, 1);
        state_save_add_u32(module, n, "rr", &op->rr, 1);
        state_save_add_u32(module, n, "rsrvd0", &op->rsrvd0, 1);
    }
    const char *m = "YM2151.registers";
    state_save_add_u32(m, n, "pan", c->pan, 16);
    state_save_add_u32(m, n, "lfo_phas", &c->lfo_phas, 1);
    state_save_add_u32(m, n, "lfo_tmr", &c->lfo_tmr, 1);
    state_save_add_u32(m, n, "lfo_tmra", &c->lfo_tmra, 1);
    state_save_add_u32(m, n, "lfo_ovr", &c->lfo_ovr, 1);
    state_save_add_u32(m, n, "lfo_ctr", &c->lfo_ctr, 1);
    state_save_add_u32(m, n, "lfo_ctra", &c->lfo_ctra, 1);
    state_save_add_u8(m, n, "lfo_wsel", &c->lfo_wsel, 1);
    state_save_add_u8(m, n, "amd", &c->amd, 1);
    state_save_add_s8(m, n, "pmd", &c->pmd, 1);
    state_save_add_u32(m, n, "lfa", &c->lfa, 1);
    state_save_add_s32(m, n, "lfp", &c->lfp, 1);
    state_save_add_u8(m, n, "test", &c->test, 1);
    state_save_add_u8(m, n, "ct", &c->ct, 1);
    state_save_add_u32(m, n, "noise", &c->noise, 1);
    state_save_add_u32(m, n, "noiseRNG", &c->noiseRNG, 1);
    state_save_add_u32(m, n, "noise_p", &c->noise_p, 1);
    state_save_add_u32(m, n, "noise_f", &c->noise_f, 1);
    state_save_add_u32(m, n, "csm_req", &c->csm_req, 1);
    state_save_add_u32(m, n, "irq_ena", &c->irq_ena, 1);
    state_save_add_u32(m, n, "status", &c->status, 1);
    state_save_add_u32(m, n, "TimAind", &c->TimAind, 1);
    state_save_add_u32(m, n, "TimBind", &c->TimBind, 1);
    state_save_add_u32(m, n, "TimAold", &c->TimAold, 1);
    state_save_add_u32(m, n, "TimBold", &c->TimBold, 1);
    state_save_add_u8(m, n, "connect", c->connect, 8);
    // The register the next data write goes to.
    if (n < YM_HANDLER_CHIPS)
        state_save_add_u8("YM2151.interface", n, "latched_reg", &ym.latched_reg[n], 1);
}

int YM2151_init(int num, int clock, int rate)
{
    // Existing chips are kept as they are; YM2151_shutdown has to come before a second start.
    if (ym.chips)
        return -1;
    if (num < 1 || num > YM2151_MAX_CHIPS)
        return 1;
    // The zeroed memory matters: fields that nothing below sets start at 0, and null timers are
    // skipped by the timer code.
    ym.chips = static_cast<YM2151Chip *>(guarded_calloc(size_t(num), sizeof(YM2151Chip)));
    if (!ym.chips)
        return 1;
    ym.num = num;
    // The chips belong to no CPU: their state goes with the common modules.
    state_save_select_tag(0);
    for (int i = 0; i < num; i++)
        YM2151_register_state(i);
    state_save_add_load_hook(YM2151_relink_after_load);
    YM2151_init_tables();
    for (int i = 0; i < num; i++) {
        YM2151Chip *c = &ym.chips[i];
        // Clock and rate are stored before YM2151_init_chip_tables, which receives nothing but the
        // chip.
        c->clock = UINT32(clock);
        c->sampfreq = rate ? UINT32(rate) : 44100u;
        // With no handler set, ym_set_flag and ym_clear_flag change the status without calling
        // out, so flag changes during the reset below stay inside the chip.
        c->irqhandler = nullptr;
        c->porthandler = nullptr;
        YM2151_init_chip_tables(c);
        c->lfo_ctr = 0;
        c->timer_A = timer_new(YM2151_timer_a_expired);
        c->timer_B = timer_new(YM2151_timer_b_expired);
        YM2151_reset_chip(i);
    }
    return 0;
}

// Frees the chips but keeps driven, the stream numbers and the latched registers; only
// YM2151_reset_state clears those.
void YM2151_shutdown()
{
    guarded_free(ym.chips);
    ym.chips = nullptr;
    ym.num = 0;
}

void YM2151_reset_chip(int n)
{
    if (YM2151Chip *c = YM2151_chip(n))
        YM2151_core_reset(c);
}

void YM2151_set_irq_handler(int n, void (*handler)(int))
{
    if (YM2151Chip *c = YM2151_chip(n))
        c->irqhandler = handler;
}

void YM2151_set_port_write_handler(int n, void (*handler)(UINT32, UINT8))
{
    if (YM2151Chip *c = YM2151_chip(n))
        c->porthandler = handler;
}

void YM2151_update_request(int n)
{
    // The bound is that of the stream array, not the number of chips created.
    if (n >= 0 && n < YM_HANDLER_CHIPS)
        stream_update(ym.stream[n], 0);
}

// ---- Timers -----------------------------------------------------------------

void YM2151_disable_timers(YM2151Chip *chip)
{
    if (chip->timer_A)
        timer_set_enabled(chip->timer_A, 0);
    if (chip->timer_B)
        timer_set_enabled(chip->timer_B, 0);
}

// Clears status bit `bit`; the interrupt output falls when the
// cleared flag was the only one set.
static void ym_clear_flag(YM2151Chip *chip, UINT32 bit)
{
    UINT32 old = chip->status;
    chip->status &= ~bit;
    // With status 3, clearing bit 2 leaves 1 and the output stays up; clearing bit 1 next finds it
    // alone and calls the handler with 0. Clearing a flag that is not set never calls it.
    if (old == bit && chip->irqhandler)
        chip->irqhandler(0);
}

// Starts or stops one timer. old_ind receives the index the timer was armed with, and any non-zero
// value of on counts as on.
static void ym_timer_enable(Timer *timer, double period, UINT32 ind,
                            UINT32 *old_ind, int chipnum, int on)
{
    if (!timer)
        return;
    if (!on) {
        timer_set_enabled(timer, 0);
        return;
    }
    // The timer is armed only when this call returns 0. Otherwise its current count goes on, so
    // repeating a control write does not start the period anew.
    if (!timer_set_enabled(timer, 1)) {
        timer_arm(timer, period, chipnum, 0.0);
        *old_ind = ind;
    }
}

// Bits 0 and 1 run timers A and B, bits 2 and 3 let them set their flags, bits 4 and 5 clear those
// flags, and bit 7 requests a key-on from timer A. For example, 0x35 clears both flags, stops B,
// runs A and lets A set its flag.
void YM2151_write_timer_control(YM2151Chip *chip, int chipnum, int v)
{
    // The whole value is kept because the expiry callbacks test bits 2, 3 and 7 later.
    chip->irq_ena = UINT32(v);
    if (v & 0x20)
        ym_clear_flag(chip, 2);
    if (v & 0x10)
        ym_clear_flag(chip, 1);
    ym_timer_enable(chip->timer_B, chip->timer_B_time[chip->TimBind & 0xff], chip->TimBind,
                    &chip->TimBold, chipnum, v & 2);
    ym_timer_enable(chip->timer_A, chip->timer_A_time[chip->TimAind & 0x3ff], chip->TimAind,
                    &chip->TimAold, chipnum, v & 1);
}

static void ym_set_flag(YM2151Chip *chip, UINT32 bit)
{
    UINT32 old = chip->status;
    chip->status |= bit;
    // Only the first flag raises the output; a second one set while the first is pending makes no
    // further call.
    if (old == 0 && chip->irqhandler)
        chip->irqhandler(1);
}

void YM2151_timer_a_expired(int n)
{
    YM2151Chip *chip = YM2151_chip(n);
    if (!chip)
        return;
    // Re-arms with the index as it is now, so a period changed while the timer ran takes effect
    // from this expiry.
    timer_arm(chip->timer_A, chip->timer_A_time[chip->TimAind & 0x3ff], n, 0.0);
    chip->TimAold = chip->TimAind;
    if (chip->irq_ena & 0x04)
        ym_set_flag(chip, 1);
    // Tested apart from bit 2, so the key-on is requested even when timer A sets no flag.
    if (chip->irq_ena & 0x80) {
        // Render up to the overflow first, so the key-on lands at its own
        // sample rather than at the stream's last catch-up point.
        if (n < YM_HANDLER_CHIPS)
            stream_update(ym.stream[n], 0);
        chip->csm_req = 2;
    }
}

// Works as timer A does, with flag 2 and enable bit 3, but has no key-on request.
void YM2151_timer_b_expired(int n)
{
    YM2151Chip *chip = YM2151_chip(n);
    if (!chip)
        return;
    timer_arm(chip->timer_B, chip->timer_B_time[chip->TimBind & 0xff], n, 0.0);
    chip->TimBold = chip->TimBind;
    if (chip->irq_ena & 0x08)
        ym_set_flag(chip, 2);
}

// ---- Memory handlers --------------------------------------------------------

static UINT8 ym_status(int n)
{
    // Reads as 0 until the sound start has run.
    return ym.driven ? UINT8(YM2151_read_status(n) & 0xff) : 0;
}

static void ym_address(int n, UINT8 data)
{
    if (ym.driven)
        ym.latched_reg[n] = data;
}

static void ym_data(int n, UINT8 data)
{
    if (!ym.driven)
        return;
    // Samples up to this moment must be rendered with the old register values, so the stream is
    // updated before the write.
    stream_update(ym.stream[n], 0);
    YM2151_write_reg(n, ym.latched_reg[n], data);
}

// Defines the six handlers of one chip. In the 16-bit writes a set mask bit marks a bit that is
// not written: with mask 0xff00 the low byte goes through, with 0x00ff the write is ignored.
#define YM2151_HANDLERS(n)                                                                        \
    UINT8 YM2151_chip##n##_status_r(UINT32) { return ym_status(n); }                             \
    void YM2151_chip##n##_address_w(UINT32, UINT8 data) { ym_address(n, data); }                 \
    void YM2151_chip##n##_data_w(UINT32, UINT8 data) { ym_data(n, data); }                       \
    UINT16 YM2151_chip##n##_status_lsb_r(UINT32, UINT16) { return ym_status(n); }                \
    void YM2151_chip##n##_address_lsb_w(UINT32, UINT16 data, UINT16 mem_mask)                    \
    {                                                                                             \
        if (!(mem_mask & 0x00ff))                                                                 \
            ym_address(n, UINT8(data));                                                           \
    }                                                                                             \
    void YM2151_chip##n##_data_lsb_w(UINT32, UINT16 data, UINT16 mem_mask)                       \
    {                                                                                             \
        if (!(mem_mask & 0x00ff))                                                                 \
            ym_data(n, UINT8(data));                                                              \
    }

YM2151_HANDLERS(0)
YM2151_HANDLERS(1)
YM2151_HANDLERS(2)
