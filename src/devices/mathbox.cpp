// Math box commands. Registers wrap at 16 bits; products of two signed
// 16-bit registers are taken as 32-bit values split into halves.
#include "devices/mathbox.h"

#include "base/errorlog.h"
#include "base/reset.h"

namespace {

// Runs the commands of a fixed-point arithmetic unit on sixteen shared 16-bit registers.
// mathbox_go_w either loads part of a register or starts a routine, and the value left in result
// is then read back as two bytes. The routines hand operands and counters to each other through R,
// so the order of commands matters, and R12 to R15 double as scratch space.
struct MathBoxState {
    INT16 R[16];
    INT16 result;
};
MathBoxState mb;

INT16 wrap(int value) { return (INT16)value; }
int hi(INT32 p) { return (INT16)((UINT32)p >> 16); }
int lo(INT32 p) { return (UINT16)p; }
bool bit15(int value) { return (value & 0x8000) != 0; }
// -32768 has no positive counterpart in 16 bits and wraps back to itself.
INT16 abs16(INT16 value) { return value < 0 ? wrap(-value) : value; }

void set_low(int r, UINT8 data) { mb.R[r] = wrap((mb.R[r] & 0xff00) | data); }
void set_high(int r, UINT8 data) { mb.R[r] = wrap((mb.R[r] & 0x00ff) | (data << 8)); }

// Divides the 32-bit value H:L by R7 in R6 + 1 rounds.
INT16 mathbox_divide(INT16 h, INT16 l)
{
    mb.R[12] = l;
    // The top bit of divisor XOR dividend is the sign of the quotient, applied only at the return.
    mb.R[14] = wrap(mb.R[7] ^ h);
    mb.R[13] = h;
    INT16 q;
    if (h < 0) {
        q = wrap(-l);
        UINT16 ul = (UINT16)l;
        mb.R[13] = (ul >= 1 && ul <= 0x7fff) ? wrap(-h) : wrap(~h);
    } else {
        q = l;
    }
    mb.R[12] = abs16(mb.R[7]);
    mb.R[15] = mb.R[6];
    // Restoring division: a subtraction that goes negative is added back, and each round shifts a
    // quotient bit into q as a bit of the low word leaves at the top. With H:L = 1:0, R7 = 2 and
    // R6 = 1, round one fails and doubles the remainder to 2, round two fits, and q ends as 1.
    do {
        mb.R[13] = wrap(mb.R[13] - mb.R[12]);
        int b = bit15(q) ? 1 : 0;
        q = wrap((UINT16)q << 1);
        if (mb.R[13] >= 0)
            q = wrap(q + 1);
        else
            mb.R[13] = wrap(mb.R[13] + mb.R[12]);
        mb.R[13] = wrap(2 * mb.R[13] + b);
        mb.R[15] = wrap(mb.R[15] - 1);
    } while (mb.R[15] >= 0);
    return mb.R[14] >= 0 ? q : wrap(-q);
}

// The Y part of the rotation, then, while R15 allows, the division.
INT16 mathbox_rotate_y()
{
    INT32 p = (INT32)mb.R[1] * mb.R[4];
    INT32 q = (INT32)mb.R[0] * mb.R[5];
    mb.R[12] = wrap(lo(q) >> 1);
    // Halving both low words first keeps their sum within 16 bits, so bit 15 is the carry into the
    // high half: 0x8000 and 0x8000 give 0x4000 + 0x4000 = 0x8000, carry 1.
    int s = ((lo(p) >> 1) + (UINT16)mb.R[12]) & 0xffff;
    mb.R[8] = wrap(hi(p) + hi(q) + (bit15(s) ? 1 : 0));
    mb.R[9] = wrap(2 * s);
    if (mb.R[15] < 0)
        return mb.R[8];
    mb.R[8] = wrap(mb.R[8] + mb.R[3]);
    mb.R[9] = wrap(mb.R[9] & 0xff00);
    return mathbox_divide(mb.R[8], mb.R[9]);
}

// Leaves the X part in R7, which the division reached through mathbox_rotate_y uses as divisor. A
// negative R15 stops before the offset in R2 is added and before the Y part runs.
INT16 mathbox_rotate_x()
{
    INT32 p = (INT32)mb.R[0] * mb.R[4];
    INT32 q = -((INT32)mb.R[1] * mb.R[5]);
    mb.R[14] = wrap(lo(p) >> 1);
    mb.R[12] = wrap(lo(q) >> 1);
    mb.R[7] = wrap(hi(p) + hi(q) + (bit15((UINT16)mb.R[14] + (UINT16)mb.R[12]) ? 1 : 0));
    if (mb.R[15] < 0)
        return mb.R[7];
    mb.R[7] = wrap(mb.R[7] + mb.R[2]);
    return mathbox_rotate_y();
}

INT16 mathbox_distance()
{
    INT16 mn, mx;
    if (mb.R[2] < mb.R[3]) {
        mn = mb.R[2];
        mx = mb.R[3];
    } else if (mb.R[2] > mb.R[3]) {
        mn = mb.R[3];
        mx = mb.R[2];
    } else {
        mn = mb.R[2];
        mx = mb.R[3];
    }
    mb.R[12] = mn;
    mb.R[13] = mx;
    int quarter = mn >> 2;
    // Estimates the length as max + min/4 + min/8: for 40 and 100 this is 100 + 10 + 5 = 115.
    mb.R[13] = wrap(mx + quarter + (quarter >> 1));
    mb.R[12] = wrap(quarter >> 1);
    return mb.R[13];
}

// Halves the segment from (R4, R5) to (R7, R8), replacing one end by the midpoint in each of R6 +
// 1 rounds. R6 is used up, so it must be loaded again before the next search or division.
INT16 mathbox_bisect()
{
    do {
        mb.R[14] = wrap(((int)mb.R[4] + mb.R[7]) >> 1);
        mb.R[15] = wrap(((int)mb.R[5] + mb.R[8]) >> 1);
        if (mb.R[11] < mb.R[14] && mb.R[15] < mb.R[14] && (int)mb.R[14] + mb.R[15] >= 0) {
            mb.R[7] = mb.R[14];
            mb.R[8] = mb.R[15];
        } else {
            mb.R[4] = mb.R[14];
            mb.R[5] = mb.R[15];
        }
        mb.R[6] = wrap(mb.R[6] - 1);
    } while (mb.R[6] >= 0);
    return mb.R[8];
}

}  // namespace

void mathbox_reset_state()
{
    mb = {};
}
MODULE_RESET(mathbox_reset_state);

INT16 mathbox_reg(int n)
{
    return mb.R[n & 15];
}

void mathbox_go_w(UINT32 offset, UINT8 data)
{
    // Byte loads: command -> register and which half.
    static const struct { INT8 reg, high; } loads[32] = {
        {0, 0},  {0, 1},  {1, 0},  {1, 1},  {2, 0},  {2, 1},  {3, 0},  {3, 1},
        {4, 0},  {4, 1},  {5, 0},  {-1, 0}, {-1, 0}, {10, 0}, {10, 1}, {11, 0},
        {11, 1}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {7, 0},  {7, 1},  {-1, 0},
        {-1, 0}, {-1, 0}, {8, 0},  {8, 1},  {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0},
    };
    int cmd = (int)(offset & 31);
    if (loads[cmd].reg >= 0) {
        int r = loads[cmd].reg;
        if (loads[cmd].high)
            set_high(r, data);
        else
            set_low(r, data);
        mb.result = mb.R[r];
        return;
    }
    switch (cmd) {
    case 12:
        mb.R[6] = data;
        mb.result = mb.R[6];
        break;
    case 11:
        set_high(5, data);
        mb.R[4] = wrap(mb.R[4] - mb.R[2]);
        mb.R[5] = wrap(mb.R[5] - mb.R[3]);
        mb.R[15] = -1;
        mb.result = mathbox_rotate_x();
        break;
    case 17:
        set_high(5, data);
        mb.R[15] = 0;
        mb.result = mathbox_rotate_x();
        break;
    case 18:
        // Runs with whatever R15 holds: after command 11 or a division it is negative, so only the
        // rotated Y part comes back.
        mb.result = mathbox_rotate_y();
        break;
    case 19:
        mb.result = mathbox_divide(mb.R[8], mb.R[9]);
        break;
    case 20:
        mb.result = mathbox_divide(mb.R[11], mb.R[10]);
        break;
    case 23:
        mb.result = mb.R[7];
        break;
    case 24:
        mb.result = mb.R[9];
        break;
    case 25:
        mb.result = mb.R[8];
        break;
    case 28:
        set_high(5, data);
        mb.result = mathbox_bisect();
        break;
    case 29:
        set_high(3, data);
        mb.R[2] = abs16(wrap(mb.R[2] - mb.R[0]));
        mb.R[3] = abs16(wrap(mb.R[3] - mb.R[1]));
        mb.result = mathbox_distance();
        break;
    case 30:
        mb.result = mathbox_distance();
        break;
    default:  // 31
        errorlog_printf("math box function 0x1f\n");
        break;
    }
}

UINT8 mathbox_status_r(UINT32) { return 0; }
UINT8 mathbox_lo_r(UINT32) { return (UINT8)(mb.result & 0xff); }
UINT8 mathbox_hi_r(UINT32) { return (UINT8)((UINT16)mb.result >> 8); }
