// NEC uPD7759 ADPCM speech chip, standalone and slave modes.
#include "sndchips/upd7759.h"

#include <cstdio>
#include <cstring>

#include "driver.h"
#include "base/errorlog.h"
#include "base/reset.h"
#include "romload.h"
#include "sndchips/streams.h"
#include "sndintrf.h"
#include "state.h"
#include "timer.h"
#include "zyla.h"

// Decodes 4-bit ADPCM speech into a sound stream, fed in one of two ways. In standalone mode
// UPD7759_start_w looks a sample up in ROM, and UPD7759_process_byte walks its commands from one
// data block to the next. In slave mode UPD7759_port_w passes written bytes through the same
// parser into a FIFO, while a timer asks the driver for more. UPD7759_stream_fill draws on either
// source and clears playing when it ends. The operations that start or stop a sample bring the
// stream up to date first, so that samples already due are made from the old state.
enum { UPD7759_MAX_CHIPS = 2, UPD7759_FIFO_SIZE = 512 };

struct UPD7759Chip {
    int stream;
    const UINT8 *rom_base;
    const UINT8 *rom;           // rom_base + bank offset
    UINT32 rom_base_size;       // bytes of the region
    UINT32 rom_size;            // bytes readable from rom
    UINT32 bank_offset;         // rom - rom_base
    UINT8 reset_line, start_line, port, playing;
    UINT8 fifo[UPD7759_FIFO_SIZE];
    int fifo_count;
    // Relative to rom: the next command byte, the exclusive limit of the sample, and the next data
    // byte of the current block.
    UINT32 address, end, data_offset;
    // Standalone: data bytes of the block not yet decoded. Slave: data bytes still to be written
    // before the next command.
    int remaining;
    Timer *request_timer;
    int param_mode;
    // 16.16 fixed point: nibbles per output sample, and the fraction reached so far.
    UINT32 step, counter;
    INT32 signal;
    int adpcm_state;
    int nibble_toggle;
    int odd_block, odd_pending, seen_ff, requesting;
    int unknown_logged;         // standalone: an unknown command of this sample was logged
};

struct UPD7759State {
    const UPD7759Params *params;
    UPD7759Chip chips[UPD7759_MAX_CHIPS];
    int num;   // 0 = no chip (sound off or not started)
};
static UPD7759State upd;

// Indexed by state, then nibble; bit 3 of the nibble negates the change. State 0 and nibble 7 add
// 10 to the signal.
static const int step_table[16][16] = {
    { 0, 0, 1, 2, 3, 5, 7, 10, 0, 0, -1, -2, -3, -5, -7, -10 },
    { 0, 1, 2, 3, 4, 6, 8, 13, 0, -1, -2, -3, -4, -6, -8, -13 },
    { 0, 1, 2, 4, 5, 7, 10, 15, 0, -1, -2, -4, -5, -7, -10, -15 },
    { 0, 1, 3, 4, 6, 9, 13, 19, 0, -1, -3, -4, -6, -9, -13, -19 },
    { 0, 2, 3, 5, 8, 11, 15, 23, 0, -2, -3, -5, -8, -11, -15, -23 },
    { 0, 2, 4, 7, 10, 14, 19, 29, 0, -2, -4, -7, -10, -14, -19, -29 },
    { 0, 3, 5, 8, 12, 16, 22, 33, 0, -3, -5, -8, -12, -16, -22, -33 },
    { 1, 4, 7, 10, 15, 20, 29, 43, -1, -4, -7, -10, -15, -20, -29, -43 },
    { 1, 4, 8, 13, 18, 25, 35, 53, -1, -4, -8, -13, -18, -25, -35, -53 },
    { 1, 6, 10, 16, 22, 31, 43, 64, -1, -6, -10, -16, -22, -31, -43, -64 },
    { 2, 7, 12, 19, 27, 37, 51, 76, -2, -7, -12, -19, -27, -37, -51, -76 },
    { 2, 9, 16, 24, 34, 46, 64, 96, -2, -9, -16, -24, -34, -46, -64, -96 },
    { 3, 11, 19, 29, 41, 57, 79, 117, -3, -11, -19, -29, -41, -57, -79, -117 },
    { 4, 13, 24, 36, 50, 69, 96, 143, -4, -13, -24, -36, -50, -69, -96, -143 },
    { 4, 16, 29, 44, 62, 85, 118, 175, -4, -16, -29, -44, -62, -85, -118, -175 },
    { 6, 20, 36, 54, 76, 104, 144, 214, -6, -20, -36, -54, -76, -104, -144, -214 },
};

static const int state_table[16] = { -1, -1, 0, 0, 1, 2, 2, 3, -1, -1, 0, 0, 1, 2, 2, 3 };

void UPD7759_reset_state()
{
    upd = {};
}
MODULE_RESET(UPD7759_reset_state);

// params is null until the start, so callers check num first, by themselves or through upd_chip.
static bool upd_standalone() { return upd.params->mode == UPD7759_STANDALONE_MODE; }

// ROM bytes past the region read as 0.
static inline UINT8 upd_rom(const UPD7759Chip *c, UINT32 a)
{
    return c->rom && a < c->rom_size ? c->rom[a] : 0;
}

static inline UINT32 upd_rom_word(const UPD7759Chip *c, UINT32 a)
{
    return (UINT32(upd_rom(c, a)) << 8) | upd_rom(c, a + 1);
}

// A loaded state whose values the decoder would use out of range (a table
// row, a count, an offset, a step that would loop for long) is refused;
// otherwise the ROM is pointed at the saved bank.
static void upd_check_after_load()
{
    // The largest step upd_set_rate can give, with a divider of 1; at 44100 Hz it is 237772. The
    // rate is not 0 here, as the hook is only installed when sound is on.
    const UINT32 max_step = UINT32((UINT64(160000) * 65536) / UINT64(Machine->sample_rate));
    for (int i = 0; i < upd.num; i++) {
        const UPD7759Chip *c = &upd.chips[i];
        // The first bad value is named. end is compared with the whole region, since the bank may
        // have changed after the sample began; data_offset needs no test because upd_rom returns 0
        // past the ROM.
        const char *fault = c->bank_offset > c->rom_base_size               ? "bank_offset"
                            : c->adpcm_state < 0 || c->adpcm_state > 15       ? "adpcm_state"
                            : c->fifo_count < 0 || c->fifo_count > UPD7759_FIFO_SIZE ? "fifo_count"
                            : c->remaining < 0                                ? "remaining"
                            : c->step > max_step                              ? "step"
                            : c->nibble_toggle < 0 || c->nibble_toggle > 1    ? "nibble_toggle"
                            : c->playing > 1                                  ? "playing"
                            : c->end > c->rom_base_size                       ? "end"
                            : c->address > c->end                             ? "address"
                                                                              : nullptr;
        if (fault) {
            state_save_refuse("UPD7759 #%d %s out of range", i, fault);
            return;
        }
    }
    // Pointers change only after every chip has passed, so a refusal above leaves them alone.
    for (int i = 0; i < upd.num; i++) {
        UPD7759Chip *c = &upd.chips[i];
        c->rom = c->rom_base ? c->rom_base + c->bank_offset : nullptr;
        c->rom_size = c->rom_base_size - c->bank_offset;
    }
}

// Everything that plays on across frames goes into a save state, so that a
// sample playing when the state was saved plays on from the same place
// after a load, and one not playing stays silent.
static void upd_register_state(int i)
{
    // rom and rom_size are left out: upd_check_after_load works them out from bank_offset, as an
    // address from another run would mean nothing.
    UPD7759Chip *c = &upd.chips[i];
    const char *m = "UPD7759";
    state_save_add_u32(m, i, "bank_offset", &c->bank_offset, 1);
    state_save_add_u8(m, i, "reset_line", &c->reset_line, 1);
    state_save_add_u8(m, i, "start_line", &c->start_line, 1);
    state_save_add_u8(m, i, "port", &c->port, 1);
    state_save_add_u8(m, i, "playing", &c->playing, 1);
    state_save_add_u8(m, i, "fifo", c->fifo, UPD7759_FIFO_SIZE);
    state_save_add_int(m, i, "fifo_count", &c->fifo_count);
    state_save_add_u32(m, i, "address", &c->address, 1);
    state_save_add_u32(m, i, "end", &c->end, 1);
    state_save_add_u32(m, i, "data_offset", &c->data_offset, 1);
    state_save_add_int(m, i, "remaining", &c->remaining);
    state_save_add_int(m, i, "param_mode", &c->param_mode);
    state_save_add_u32(m, i, "step", &c->step, 1);
    state_save_add_u32(m, i, "counter", &c->counter, 1);
    state_save_add_s32(m, i, "signal", &c->signal, 1);
    state_save_add_int(m, i, "adpcm_state", &c->adpcm_state);
    state_save_add_int(m, i, "nibble_toggle", &c->nibble_toggle);
    state_save_add_int(m, i, "odd_block", &c->odd_block);
    state_save_add_int(m, i, "odd_pending", &c->odd_pending);
    state_save_add_int(m, i, "seen_ff", &c->seen_ff);
    state_save_add_int(m, i, "requesting", &c->requesting);
}

int UPD7759_sound_start(const SoundChipSlot *slot)
{
    if (Machine->sample_rate == 0)
        return 0;
    UPD7759_reset_state();
    upd.params = static_cast<const UPD7759Params *>(slot->interface);
    int num = upd.params->num;
    if (num > UPD7759_MAX_CHIPS)
        num = UPD7759_MAX_CHIPS;
    for (int i = 0; i < num; i++) {
        UPD7759Chip *c = &upd.chips[i];
        c->rom_base = c->rom = region_data(upd.params->region[i]);
        c->rom_base_size = c->rom_size = c->rom ? region_length(upd.params->region[i]) : 0;
        // Both lines start at 1, so a sample needs the start line written 0 and then non-zero.
        c->reset_line = c->start_line = 1;
        c->request_timer = timer_new(UPD7759_data_request_tick);
        char name[40];
        std::snprintf(name, sizeof(name), "uPD7759 #%d", i);
        c->stream = stream_init(name, upd.params->mixing_level[i], Machine->sample_rate, i,
                                UPD7759_stream_fill);
    }
    upd.num = num;
    // The chips belong to no CPU: their state goes with the common modules.
    state_save_select_tag(0);
    for (int i = 0; i < num; i++)
        upd_register_state(i);
    state_save_add_load_hook(upd_check_after_load);
    return 0;
}

// The chip for an operation, or none (logged when the number is bad).
static UPD7759Chip *upd_chip(int chip, const char *op)
{
    if (Machine->sample_rate == 0 || upd.num == 0)
        return nullptr;
    if (chip < 0 || chip >= upd.num) {
        errorlog_printf("%s() called with channel = %d, but only %d channels allocated\n", op, chip,
                        upd.num);
        return nullptr;
    }
    return &upd.chips[chip];
}

static void upd_set_rate(UPD7759Chip *c, int byte)
{
    // Divides 160000 Hz by 1 to 32. Byte 0x53 has low bits 19, so n is 20 and the nibble rate 8000
    // Hz; at an output rate of 44100 the step is 11888. The product 160000 * 65536 needs 64 bits.
    UINT64 n = UINT64(byte & 0x1f) + 1;
    c->step = UINT32((UINT64(160000) * 65536) / (n * UINT64(Machine->sample_rate)));
}

// A standalone data block starts at the current address; it is cut at the
// sample's end address.
static void upd_take_block(UPD7759Chip *c)
{
    // The command byte is already behind address: after a 0x53 at 0x100 the data starts at 0x101
    // and address moves on to 0x181, the next command.
    c->data_offset = c->address;
    c->address += UINT32(c->remaining);
    if (c->address > c->end) {
        // A block reaching past end gives no data, and address at end stops the search for
        // another.
        c->address = c->end;
        c->remaining = 0;
    }
}

static void UPD7759_process_byte(int chip, UPD7759Chip *c, int byte)
{
    const bool standalone = upd_standalone();
    if (!standalone && c->remaining > 0) {
        // Bytes beyond a full FIFO are dropped.
        if (c->fifo_count < UPD7759_FIFO_SIZE) {
            // The last block ended half-way through a byte, so the new nibbles are shifted to
            // close the gap: after 0xA0, a byte 0x3C makes 0xA3 and 0xC0.
            if (c->odd_block && c->fifo_count > 0) {
                c->fifo[c->fifo_count - 1] = UINT8((c->fifo[c->fifo_count - 1] & 0xf0) | (byte >> 4));
                c->fifo[c->fifo_count] = UINT8(byte << 4);
            } else {
                c->fifo[c->fifo_count] = UINT8(byte);
            }
            c->fifo_count++;
        }
        if (--c->remaining == 0) {
            // Two odd blocks joined make whole bytes, so the last byte holds nothing but the
            // unused nibble and goes.
            if (c->odd_block && c->odd_pending && c->fifo_count > 0)
                c->fifo_count--;
            c->odd_block ^= c->odd_pending;
            c->odd_pending = 0;
        }
        return;
    }
    if (c->param_mode) {
        c->param_mode = 0;
        // The byte stands for itself plus 3 nibbles: 6 means 9 nibbles, so 5 bytes of which the
        // last is half used.
        c->remaining = (byte + 4) >> 1;
        if (standalone) {
            c->odd_block = (byte + 3) & 1;
            upd_take_block(c);
        } else {
            // Kept aside until the block is complete, since odd_block still tells how its bytes
            // join the previous block.
            c->odd_pending = (byte + 3) & 1;
        }
        return;
    }
    // Top bits 01: a rate and a block of fixed length, 128 bytes or 256 nibbles. Top bits 10 set
    // the rate too, but the next byte gives the length.
    if ((byte & 0xc0) == 0x40) {
        upd_set_rate(c, byte);
        c->remaining = 128;
        if (standalone) {
            c->odd_block = 0;
            upd_take_block(c);
        } else {
            c->odd_pending = 0;
        }
    } else if ((byte & 0xc0) == 0x80) {
        upd_set_rate(c, byte);
        c->param_mode = 1;
    } else if (byte == 0xff && !standalone) {
        // The second 0xff, adjacent or not, ends the requests. The chip plays on until
        // UPD7759_stream_fill finds the FIFO empty; the stream is updated first so that an earlier
        // gap still counts as an underrun and not as the end.
        if (c->seen_ff) {
            stream_update(c->stream, 0);
            c->requesting = 0;
            timer_arm(c->request_timer, TIME_NEVER, 0, 0.0);
        } else {
            c->seen_ff = 1;
        }
    } else if (!standalone || !c->unknown_logged) {
        // A sample read from ROM data tells its first unknown command only:
        // a table pointing into empty or foreign data would log every byte.
        c->unknown_logged = standalone;
        errorlog_printf("UPD7759.%d unknown command %02x\n", chip, byte);
    }
}

// Standalone: reads commands until a data block is found or the sample ends.
// The address only grows and stops at end, which lies within the ROM, so
// the walk takes at most the ROM's size in steps.
static void upd_fetch_block(int chip, UPD7759Chip *c)
{
    while (c->playing && c->remaining == 0 && c->address < c->end)
        UPD7759_process_byte(chip, c, upd_rom(c, c->address++));
}

// Called when a block is used up. The last commands of a sample may carry no data, so remaining is
// tested again after the search.
static void UPD7759_next_block(int chip, UPD7759Chip *c)
{
    if (c->address >= c->end) {
        c->playing = 0;
    } else if (c->playing && c->remaining == 0) {
        upd_fetch_block(chip, c);
    }
    if (c->remaining == 0)
        c->playing = 0;
}

void UPD7759_port_w(int chip, int data)
{
    UPD7759Chip *c = upd_chip(chip, "UPD7759_port_w");
    if (!c)
        return;
    c->port = UINT8(data);
    if (upd_standalone())
        return;
    // The first byte to an idle chip only wakes it and is not decoded. From then on the timer
    // ticks every 25 microseconds.
    if (!c->playing) {
        stream_update(c->stream, 0);
        c->playing = 1;
        c->requesting = 1;
        c->adpcm_state = c->signal = c->nibble_toggle = 0;
        c->counter = 0;
        c->fifo_count = 0;
        c->seen_ff = 0;
        timer_arm(c->request_timer, 0.000025, chip, 0.000025);
    } else if (c->requesting) {
        UPD7759_process_byte(chip, c, data & 0xff);
    }
}

int UPD7759_busy_r(int chip)
{
    UPD7759Chip *c = upd_chip(chip, "UPD7759_busy_r");
    if (!c)
        return 0;
    // The sample may have ended since the stream last caught up.
    stream_update(c->stream, 0);
    return c->playing ? 0 : 1;
}

void UPD7759_start_w(int chip, int data)
{
    UPD7759Chip *c = upd_chip(chip, "UPD7759_start_w");
    if (!c)
        return;
    UINT8 previous = c->start_line;
    c->start_line = UINT8(data);
    // Only a change from 0 to non-zero starts a sample, and not while one plays; start_line is
    // kept up in any case.
    if (previous != 0 || data == 0 || c->playing || !upd_standalone())
        return;
    // A bad header is logged, but the sample is still tried.
    if (upd_rom(c, 1) != 0x5a || upd_rom(c, 2) != 0xa5 || upd_rom(c, 3) != 0x69 || upd_rom(c, 4) != 0x55)
        errorlog_printf("UPD7759.%d: Header check failure on sample start\n", chip);
    UINT32 s = c->port;
    UINT32 last = upd_rom(c, 0);
    if (s > last) {
        errorlog_printf("UPD7759.%d: Sample number %x is higher than rom sample number (%x)\n", chip,
                        s, last);
        return;
    }
    // The table starts at byte 5 with two bytes per sample, counted in 16-bit words. For sample 1
    // the bytes at 7 and 8 hold the start: 0x0123 gives 0x246. The next entry is its end; the last
    // sample has none and runs to 0x20000 or the ROM's end.
    c->address = 2 * upd_rom_word(c, 5 + 2 * s);
    c->end = s == last ? 0x20000 : 2 * upd_rom_word(c, 7 + 2 * s);
    // A sample running past the ROM's end plays up to it; one whose table
    // runs backwards (or starts past the ROM) plays nothing, told once.
    if (c->end > c->rom_size)
        c->end = c->rom_size;
    // Must come before playing is set, so that the time up to now is filled with silence.
    stream_update(c->stream, 0);
    c->playing = 1;
    c->adpcm_state = c->signal = c->nibble_toggle = 0;
    c->counter = 0;
    c->unknown_logged = 0;
    if (c->address >= c->end) {
        if (c->address > c->end)
            errorlog_printf("UPD7759.%d: Sample %x runs from %05x back to %05x, not played\n", chip,
                            s, c->address, c->end);
        c->playing = 0;
        return;
    }
    upd_fetch_block(chip, c);
    if (c->remaining == 0)
        c->playing = 0;
}

void UPD7759_reset_w(int chip, int data)
{
    UPD7759Chip *c = upd_chip(chip, "UPD7759_reset_w");
    if (!c)
        return;
    c->reset_line = UINT8(data);
    // Only 0 resets; other values are just stored. The request timer is left running, but its tick
    // does nothing while playing is 0.
    if (data == 0) {
        stream_update(c->stream, 0);
        c->playing = 0;
        c->data_offset = 0;
        c->remaining = 0;
        c->address = 0;
        c->param_mode = 0;
    }
}

void UPD7759_set_bank_base(int chip, UINT32 offset)
{
    UPD7759Chip *c = upd_chip(chip, "UPD7759_set_bank_base");
    if (!c)
        return;
    // An offset past the region leaves rom_size at 0, and all reads then give 0.
    if (offset > c->rom_base_size)
        offset = c->rom_base_size;
    c->bank_offset = offset;
    c->rom = c->rom_base ? c->rom_base + offset : nullptr;
    c->rom_size = c->rom_base_size - offset;
}

void UPD7759_data_request_tick(int chip)
{
    if (chip < 0 || chip >= upd.num)
        return;
    UPD7759Chip *c = &upd.chips[chip];
    if (c->playing && c->fifo_count != UPD7759_FIFO_SIZE && upd.params->drq_callback[chip])
        upd.params->drq_callback[chip](chip);
}

// Keeps the low 16 bits: 10 gives 1280, while 256 wraps to -32768. The shift is unsigned because
// signal can be negative.
static inline INT16 upd_out(INT32 signal) { return INT16(UINT16(UINT32(signal) << 7)); }

void UPD7759_stream_fill(int chip, INT16 *buffer, int length)
{
    if (chip < 0 || chip >= upd.num || !upd.chips[chip].playing) {
        for (int i = 0; i < length; i++)
            buffer[i] = 0;
        return;
    }
    UPD7759Chip *c = &upd.chips[chip];
    const bool standalone = upd_standalone();
    // The source: ROM bytes from data_offset, or the FIFO.
    UINT32 src = standalone ? c->data_offset : 0;
    int count = standalone ? c->remaining : c->fifo_count;
    auto byte_at = [c, standalone](UINT32 p) -> UINT8 {
        return standalone ? upd_rom(c, p) : p < UPD7759_FIFO_SIZE ? c->fifo[p] : 0;
    };
    // Local copies, stored back at done. The returns that end a sample skip this, as the next
    // start clears them.
    INT32 signal = c->signal;
    int state = c->adpcm_state;
    UINT32 counter = c->counter;
    int toggle = c->nibble_toggle;

    for (int i = 0; i < length; i++) {
        counter += c->step;
        // One nibble for each whole 0x10000. With a step of 11888 the first falls due at the sixth
        // output sample, where the counter reaches 71328 and keeps 5792.
        while (counter >= 0x10000) {
            int nibble;
            bool refill = false;
            if (toggle == 0) {
                if (count == 0)
                    refill = true;
                else
                    nibble = byte_at(src) >> 4;
            } else {
                nibble = byte_at(src) & 15;
                src++;
                if (--count == 0 && c->odd_block)
                    refill = true;
            }
            if (refill) {
                if (standalone) {
                    // UPD7759_next_block looks for more only when this is 0, and the loop has been
                    // counting in its local copy.
                    c->remaining = 0;
                    UPD7759_next_block(chip, c);
                    if (!c->playing) {
                        for (; i < length; i++)
                            buffer[i] = 0;
                        return;
                    }
                    src = c->data_offset;
                    count = c->remaining;
                    nibble = byte_at(src) >> 4;
                } else {
                    // An empty FIFO is the end only after the requests have stopped; otherwise the
                    // driver is late.
                    if (!c->requesting) {
                        c->playing = 0;
                        for (; i < length; i++)
                            buffer[i] = 0;
                        return;
                    }
                    // The last level is held for the rest of the buffer. The counter keeps its
                    // overflow, so the next call tries for the nibble at once.
                    errorlog_printf("UPD7759.%d underrun %d\n", chip, length - i);
                    for (; i < length; i++)
                        buffer[i] = upd_out(signal);
                    c->odd_block = 0;
                    goto done;
                }
            }
            toggle ^= 1;
            // The change is read with the old state, then the state moves. From 0, nibble 7 twice
            // gives 10 and state 3, then 29 and state 6.
            signal += step_table[state][nibble];
            state += state_table[nibble];
            state = state < 0 ? 0 : state > 15 ? 15 : state;
            counter -= 0x10000;
        }
        buffer[i] = upd_out(signal);
    }
done:
    c->signal = signal;
    c->adpcm_state = state;
    c->counter = counter;
    c->nibble_toggle = toggle;
    if (standalone) {
        c->data_offset = src;
        c->remaining = count;
    } else {
        // Moves the unplayed bytes to the front: after 4 of 10 are used, 6 are moved down. The
        // ranges can overlap, hence memmove.
        if (count > 0 && src > 0)
            std::memmove(c->fifo, c->fifo + src, size_t(count));
        c->fifo_count = count;
    }
}

// Memory write handlers for chip 0; the address argument is ignored.
#define UPD7759_CHIP0_HANDLER(op) \
    void UPD7759_chip0_##op##_w(UINT32, UINT8 data) { UPD7759_##op##_w(0, data & 0xff); }
UPD7759_CHIP0_HANDLER(port)
UPD7759_CHIP0_HANDLER(start)
UPD7759_CHIP0_HANDLER(reset)

UINT8 UPD7759_chip0_busy_r(UINT32) { return UINT8(UPD7759_busy_r(0)); }
