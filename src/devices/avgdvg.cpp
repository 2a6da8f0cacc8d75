// DVG and AVG interpreters. Coordinates are 16.16 in the visible area's
// units; each go builds one frame's point list.
#include "devices/avgdvg.h"

#include <cstdlib>

#include "devices/vector.h"
#include "graphics/artwork.h"
#include "base/errorlog.h"
#include "base/reset.h"
#include "osd.h"
#include "romload.h"
#include "timer.h"
#include "zyla.h"

// Turns display lists in vector memory into point lists for the vector display module. A write to
// the go handler interprets the whole list at once with one of two interpreters, chosen by the
// type given at start; the vector length summed on the way then sets how long the generator
// reports busy. Banks, visible area, centre and colours outlast a list and sit in one shared
// record. Start must run before the first go and needs the vector memory pointer and size already
// set; it leaves the colours alone, so they may be filled before or after it.
UINT8 *vectorram;
size_t vectorram_size;

namespace {

// Seven calls can nest; the eighth fills the last slot and ends the list.
constexpr int STACK_DEPTH = 8;
// A list that jumps back on itself would never end: stop after this many
// instructions.
constexpr int MAX_INSTRUCTIONS = 1000000;

struct VectorGenerator {
    int type;
    bool big_endian;
    bool busy;
    UINT8 *bank[2];
    UINT32 bank_size[2];
    int xmin, xmax, ymin, ymax;
    int xcenter, ycenter;
    // Packed as 0xRRGGBB. The DVG draws with entry 1, AVG vectors index entries 0-15, and
    // sparkling ones pick from entries 16-31.
    int colour[32];
};

VectorGenerator vg;

// The interpreter's registers for one list.
struct ListState {
    // Counts 16-bit words, not bytes.
    int pc;
    int x, y;
    // A 16.16 factor for the AVG, a power-of-two exponent for the DVG. It starts at 0, so AVG
    // vectors have no extent until the list sets a scale.
    int scale;
    int colour;
    int stat_intensity;
    bool sparkle, xflip;
    int window;
    int stack[STACK_DEPTH];
    int sp;
    int length;
    bool done;
};

// The value must have no bits above the given width. With 12 bits, 0xfff becomes 0x7ff - 0x800 =
// -1.
int sign_extend(int value, int bits)
{
    int sign = 1 << (bits - 1);
    return (value ^ sign) - sign;
}

// The word at pc; banks 2-7 and bytes past a bank's memory read as 0.
int vg_word(int pc)
{
    UINT32 a = (UINT32)pc * 2;
    // Each bank spans 0x1000 words: pc 0x1000 is byte 0x2000, which is bank 1, offset 0.
    UINT32 bank = (a >> 13) & 7, offset = a & 0x1ffe;
    if (bank > 1 || !vg.bank[bank] || offset + 1 >= vg.bank_size[bank])
        return 0;
    const UINT8 *p = vg.bank[bank] + offset;
    return vg.big_endian ? p[0] << 8 | p[1] : p[1] << 8 | p[0];
}

void vg_set_bank1(UINT8 *base, UINT32 size)
{
    vg.bank[1] = base;
    vg.bank_size[1] = size;
}

// Bank 1 of types 6 and 7 lies in the first CPU's region.
void vg_cpu_bank(int page)
{
    UINT8 *cpu = region_data(REGION_CPU1);
    UINT32 length = region_length(REGION_CPU1);
    // Pages 0-3 start at 0x18000, 0x1a000, 0x1c000 and 0x1e000. A region too short for the page
    // leaves the bank empty, so it reads as 0.
    UINT32 at = 0x18000 + (UINT32)page * 0x2000;
    if (cpu && length > at)
        vg_set_bank1(cpu + at, length - at);
    else
        vg_set_bank1(nullptr, 0);
}

// pc has already moved past the call, so it is the return address.
void vg_jsr(ListState *s, int target)
{
    s->stack[s->sp] = s->pc;
    if (s->sp == STACK_DEPTH - 1) {
        errorlog_printf("\n*** Vector generator stack overflow! ***\n");
        s->sp = 0;
        s->done = true;
    } else {
        s->sp++;
    }
    s->pc = target;
}

void vg_rts(ListState *s)
{
    if (s->sp == 0) {
        errorlog_printf("\n*** Vector generator stack underflow! ***\n");
        // The value does not matter for drawing: done stops the loop before another fetch.
        s->pc = s->stack[STACK_DEPTH - 1];
        s->done = true;
    } else {
        s->pc = s->stack[--s->sp];
    }
}

int vg_dvg_intensity(int z)
{
    return z * (vector_translucency_get() ? 12 : 16);
}

int vg_dvg_run()
{
    ListState s{};
    s.length = 1;
    vector_list_clear();
    for (int n = 0; n < MAX_INSTRUCTIONS && !s.done; n++) {
        int w1 = vg_word(s.pc++);
        int op = w1 >> 12;
        // Opcodes 0-10 take two words, the others one; fetching the second here keeps pc right for
        // calls and jumps.
        int w2 = op <= 10 ? vg_word(s.pc++) : 0;
        int dx, dy, z, t;
        switch (op) {
        case 10:
            s.x = (sign_extend(w2 & 0xfff, 12) - vg.xmin) * 65536;
            // List y grows upwards and screen y downwards, hence the subtraction from ymax.
            s.y = (vg.ymax - sign_extend(w1 & 0xfff, 12)) * 65536;
            s.scale = w2 >> 12;
            continue;
        case 11:
            s.done = true;
            continue;
        case 12:
            vg_jsr(&s, w1 & 0xfff);
            continue;
        case 13:
            vg_rts(&s);
            continue;
        case 14:
            s.pc = w1 & 0xfff;
            continue;
        case 15:
            dy = ((w1 >> 8) & 3) * 256;
            if (w1 & 0x400)
                dy = -dy;
            dx = (w1 & 3) * 256;
            if (w1 & 0x4)
                dx = -dx;
            z = (w1 >> 4) & 15;
            // The short form has two exponent bits of its own, giving 2 to 5 before the scale is
            // added.
            t = (2 + ((w1 >> 11) & 1) + 2 * ((w1 >> 3) & 1) + s.scale) & 15;
            break;
        default:
            dy = w1 & 0x3ff;
            if (w1 & 0x400)
                dy = -dy;
            dx = w2 & 0x3ff;
            if (w2 & 0x400)
                dx = -dx;
            z = w2 >> 12;
            t = (s.scale + op) & 15;
            break;
        }
        // Sums 10-15 act as -1, half the size of exponent 0.
        if (t > 9)
            t = -1;
        // Exponent 9 draws at full size and each step below halves it: dx 512 moves 512 units at 9
        // and 1 unit at 0. Multiplying first keeps the fraction.
        s.x += (dx * 65536) >> (9 - t);
        s.y -= (dy * 65536) >> (9 - t);
        s.length += t;
        vector_point_add(s.x, s.y, vg.colour[1], vg_dvg_intensity(z));
    }
    return s.length;
}

UINT32 vg_random_colour()
{
    return (UINT32)vg.colour[16 + ((rand() >> 8) & 15)];
}

int vg_avg_intensity(const ListState *s, int z)
{
    bool translucent = vector_translucency_get() != 0;
    if (vg.type == 8) {
        // Here the status intensity scales z instead of replacing it: z 4 with intensity 128 gives
        // 64, or 42 when translucent.
        int v = z * s->stat_intensity;
        v = translucent ? v / 12 : v / 8;
        return v > 255 ? 255 : v;
    }
    int zz;
    if (vg.type == 7)
        zz = z ? z ^ 0x15 : 0;
    else
        zz = z == 2 ? s->stat_intensity : z;
    return zz * (translucent ? 12 : 16);
}

void vg_avg_vector(ListState *s, int dx, int dy, int z)
{
    int deltax = s->scale * dx, deltay = s->scale * dy;
    if (s->xflip)
        deltax = -deltax;
    s->x += deltax;
    s->y -= deltay;
    int ax = std::abs(deltax), ay = std::abs(deltay);
    // Only the longer axis counts, in whole units: a move of 30 by 40 adds 40.
    s->length += (ax > ay ? ax : ay) >> 16;
    int intensity = vg_avg_intensity(s, z);
    if (s->sparkle)
        vector_point_add_callback(s->x, s->y, vg_random_colour, intensity);
    else
        vector_point_add(s->x, s->y, vg.colour[s->colour], intensity);
}

// Only the top edge varies; the other three stay at the visible area.
void vg_clip(int top)
{
    vector_clip_add(vg.xmin * 65536, top * 65536, vg.xmax * 65536, vg.ymax * 65536);
}

int vg_avg_run()
{
    // Both early exits come before the list is cleared, so the previous points stay, and the
    // result 1 tells the caller that no frame was made.
    if (vg_word(0) == 0 && vg_word(1) == 0) {
        errorlog_printf("VGO with zeroed vector memory\n");
        return 1;
    }
    if ((vg.type == 6 || vg.type == 7) && vg_word(0) == 0xafe2)
        return 1;

    ListState s{};
    s.x = vg.xcenter;
    s.y = vg.ycenter;
    s.window = 1;
    s.length = 1;
    vector_list_clear();
    for (int n = 0; n < MAX_INSTRUCTIONS && !s.done; n++) {
        int w1 = vg_word(s.pc++);
        switch (w1 >> 13) {
        case 0: {
            int w2 = vg_word(s.pc++);
            if (vg.type == 9)
                vg_avg_vector(&s, sign_extend(w2 & 0xfff, 12), sign_extend(w1 & 0xfff, 12),
                              w2 >> 12);
            else
                vg_avg_vector(&s, sign_extend(w2 & 0x1fff, 13), sign_extend(w1 & 0x1fff, 13),
                              (w2 >> 12) & 0xe);
            break;
        }
        case 1:
            s.done = true;
            break;
        case 2:
            // Type 9 skips this one-word short vector. Its 5-bit deltas count in steps of two, so
            // they span -32 to 30.
            if (vg.type != 9)
                vg_avg_vector(&s, 2 * sign_extend(w1 & 0x1f, 5),
                              2 * sign_extend((w1 >> 8) & 0x1f, 5), (w1 >> 4) & 0xe);
            break;
        case 3:
            // Bit 12 tells a status instruction (clear) from a scale instruction (set).
            if (!(w1 & 0x1000)) {
                if (vg.type == 8) {
                    s.colour = (w1 >> 8) & 7;
                    s.stat_intensity = w1 & 0xff;
                } else {
                    s.colour = w1 & 0xf;
                    s.stat_intensity = (w1 >> 4) & 0xf;
                }
                // Bit 11 clear means sparkle for type 5, but set means sparkle for types 6 and 7.
                if (vg.type == 5)
                    s.sparkle = !(w1 & 0x800);
                if (vg.type == 6 || vg.type == 7) {
                    s.sparkle = (w1 & 0x800) != 0;
                    s.xflip = (w1 & 0x400) != 0;
                    // The new page applies from the next fetch on and stays selected for later
                    // lists.
                    vg_cpu_bank((w1 >> 8) & 3);
                }
                if (vg.type == 3)
                    vg_clip(s.colour ? vg.ymin : 0x50);
            } else {
                int b = (w1 >> 8) & 7;
                int l = ~w1 & 0xff;
                // The linear part is stored inverted and the binary part halves it: a low byte of
                // 0 gives 255, so b = 0 yields 65280, just under 1.0, and b = 1 yields 32640.
                s.scale = (l << 16) >> (b + 8);
                if ((vg.type == 6 || vg.type == 7) && (w1 & 0x800)) {
                    errorlog_printf("CLIP %d\n", 2048);
                    s.window ^= 1;
                    // The window flag starts at 1, so the first toggle opens the full height and
                    // the next one lowers the top edge again.
                    vg_clip(s.window == 0 ? vg.ymin : vg.type == 6 ? 0x48 : 0x83);
                }
            }
            break;
        case 4:
            s.x = vg.xcenter;
            s.y = vg.ycenter;
            // Zero intensity makes this a move without a visible line.
            vector_point_add(s.x, s.y, 0, 0);
            break;
        case 5:
            // A call or jump to word 0 ends the list.
            if ((w1 & 0x1fff) == 0)
                s.done = true;
            else
                vg_jsr(&s, w1 & 0x1fff);
            break;
        case 6:
            vg_rts(&s);
            break;
        default:
            if ((w1 & 0x1fff) == 0)
                s.done = true;
            else
                s.pc = w1 & 0x1fff;
            break;
        }
    }
    return s.length;
}

void vg_clear_busy(int)
{
    vg.busy = false;
}

void vg_fill(int colour)
{
    for (int &c : vg.colour)
        c = colour;
}

}  // namespace

void vecgen_reset_state()
{
    vg = VectorGenerator{};
}
MODULE_RESET(vecgen_reset_state);

int vecgen_start(int type)
{
    if (vectorram_size == 0) {
        errorlog_printf("Error: vectorram_size not initialized\n");
        return 1;
    }
    vg.bank[0] = vectorram;
    // Bank 0 takes at most the first 0x2000 bytes; what lies beyond goes to bank 1.
    vg.bank_size[0] = (UINT32)(vectorram_size < 0x2000 ? vectorram_size : 0x2000);
    if (vectorram_size > 0x2000)
        vg_set_bank1(vectorram + 0x2000, (UINT32)(vectorram_size - 0x2000));
    else
        vg_set_bank1(nullptr, 0);
    // Must follow the set-up above, since it replaces bank 1 with CPU memory.
    if (type == 6 || type == 7)
        vg_cpu_bank(0);

    vg.type = type;
    if (type < 1 || type > 10) {
        errorlog_printf("Error: unknown Atari Vector Game Type\n");
        return 1;
    }
    vg.big_endian = type == 8;
    vg.busy = false;
    const ClipRect &vis = Machine->visible_area;
    vg.xmin = vis.min_x;
    vg.xmax = vis.max_x;
    vg.ymin = vis.min_y;
    vg.ymax = vis.max_y;
    vg.xcenter = ((vg.xmin + vg.xmax) / 2) * 65536;
    vg.ycenter = ((vg.ymin + vg.ymax) / 2) * 65536;
    // Matches the 16 fraction bits of the points added here.
    vector_coord_shift_set(16);
    return vector_display_start();
}

int vecgen_start_dvg() { return vecgen_start(1); }
int vecgen_start_type2() { return vecgen_start(2); }
int vecgen_start_type3() { return vecgen_start(3); }
int vecgen_start_type4() { return vecgen_start(4); }
int vecgen_start_type5() { return vecgen_start(5); }
int vecgen_start_type6() { return vecgen_start(6); }
int vecgen_start_type7() { return vecgen_start(7); }
int vecgen_start_type8() { return vecgen_start(8); }
int vecgen_start_type9() { return vecgen_start(9); }

void vecgen_go_w(UINT32, UINT8)
{
    // A go during a running list is dropped, not queued.
    if (vg.busy)
        return;
    vector_updates++;
    vg.busy = true;
    if (vg.type == 1) {
        int length = vg_dvg_run();
        // The points already exist; only the busy time is simulated. A length of 1000 keeps the
        // generator busy for 4.5 ms.
        timer_oneshot(length * 4.5e-6, 0, vg_clear_busy);
        return;
    }
    int length = vg_avg_run();
    if (length > 1) {
        timer_oneshot(length * 1.5e-6, 0, vg_clear_busy);
    } else {
        // Nothing was drawn, so the update count is taken back and the next go is accepted at
        // once.
        vector_updates--;
        vg.busy = false;
    }
}

void vecgen_go16_w(UINT32 offset, UINT16, UINT16) { vecgen_go_w(offset, 0); }
UINT8 vecgen_done_r(UINT32) { return vg.busy ? 0 : 1; }
void vecgen_reset_w(UINT32, UINT8) { vg.busy = false; }
void vecgen_reset16_w(UINT32, UINT16, UINT16) { vg.busy = false; }

void vecgen_colours_white() { vg_fill(0xffffff); }
void vecgen_colours_aqua() { vg_fill(0x44ffff); }

void vecgen_colours_aqua_overlay()
{
    overlay_load("astdelux.png", 0);
    vg_fill(0x44ffff);
}

void vecgen_colours_white_overlay()
{
    overlay_load("bzone.png", 0);
    vg_fill(0xffffff);
}

void vecgen_colours_rgb()
{
    // Index bits 2, 1 and 0 switch red, green and blue, repeating every eight entries: 5 gives
    // 0xff00ff.
    for (int i = 0; i < 32; i++)
        vg.colour[i] = ((i & 4) ? 0xff0000 : 0) | ((i & 2) ? 0x00ff00 : 0) | ((i & 1) ? 0xff : 0);
}

namespace {

int vg_rgb(int r, int g, int b) { return r << 16 | g << 8 | b; }
int bit(int d, int n) { return (d >> n) & 1; }

}  // namespace

void vecgen_colour_ram_a_w(UINT32 offset, UINT8 data)
{
    // The bits are active low: data 0xfd leaves only bit 1 set after inversion, giving red 238.
    int d = ~data & 0xff;
    if (offset < 32)
        vg.colour[offset] = vg_rgb(17 * bit(d, 0) + 238 * bit(d, 1), 238 * bit(d, 3), 238 * bit(d, 2));
}

void vecgen_colour_ram_b_w(UINT32 offset, UINT8 data)
{
    int d = ~data & 0xff;
    if (offset < 32)
        vg.colour[offset] = vg_rgb(238 * bit(d, 3) + 17 * bit(d, 2), 238 * bit(d, 1), 238 * bit(d, 0));
}

void vecgen_colour_ram_c_w(UINT32 offset, UINT16 data, UINT16 mem_mask)
{
    // Set mask bits mark the part not written, so a write that leaves out the low byte changes
    // nothing.
    if (mem_mask & 0x00ff)
        return;
    int d = ~data & 0xff;
    vg.colour[offset & 15] = vg_rgb(238 * bit(d, 3), 238 * bit(d, 1) + 17 * bit(d, 0), 238 * bit(d, 2));
}

int vecgen_colour(int index)
{
    return vg.colour[index & 31];
}
