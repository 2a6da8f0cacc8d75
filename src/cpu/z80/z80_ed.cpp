// Z80 core: the ED-prefixed opcodes and their handler table.
#include "cpu/z80/z80_core.h"

#include "base/errorlog.h"

namespace z80core {
namespace {

// Parity helpers of the block input and output instructions.
constexpr UINT8 blockio_inc_table[16] = {0,0,1,0, 0,1,0,1, 1,0,1,1, 0,1,1,0};
// Both tables are indexed by the low two bits of C times 4 plus the low two bits of the
// transferred byte: C = 0x0A and byte 0x07 give 2 * 4 + 3 = 11.
constexpr UINT8 blockio_dec_table[16] = {0,1,0,0, 1,0,0,1, 0,0,1,0, 0,1,0,1};
// Indexed by B after its decrement, 16 values of B per row.
constexpr UINT8 blockio_b_table[256] = {
    0,0,1,1,0,1,0,0,1,1,0,0,1,0,1,1,
    0,1,0,0,1,0,1,1,0,0,1,1,0,1,0,0,
    1,1,0,0,1,0,1,1,0,0,1,1,0,1,0,0,
    1,0,1,1,0,1,0,0,1,1,0,0,1,0,1,1,
    0,1,0,0,1,0,1,1,0,0,1,1,0,1,0,0,
    1,0,1,1,0,1,0,0,1,1,0,0,1,0,1,1,
    0,0,1,1,0,1,0,0,1,1,0,0,1,0,1,1,
    0,1,0,0,1,0,1,1,0,0,1,1,0,1,0,0,
    1,1,0,0,1,0,1,1,0,0,1,1,0,1,0,0,
    1,0,1,1,0,1,0,0,1,1,0,0,1,0,1,1,
    0,0,1,1,0,1,0,0,1,1,0,0,1,0,1,1,
    0,1,0,0,1,0,1,1,0,0,1,1,0,1,0,0,
    1,0,1,1,0,1,0,0,1,1,0,0,1,0,1,1,
    0,1,0,0,1,0,1,1,0,0,1,1,0,1,0,0,
    1,1,0,0,1,0,1,1,0,0,1,1,0,1,0,0,
    1,0,1,1,0,1,0,0,1,1,0,0,1,0,1,1,
};


void op_retn_reti(bool reti)
{
    // Taken once, before the pop and the daisy callback, so the range test and the calls below use
    // the same index. A negative value skips the callback.
    int serving = Z.service_irq;
    ZPC = (UINT16)pop();
    recheck_opcode_base();
    if (reti) {
        if (serving >= 0 && serving < Z.irq_max && Z.daisy[serving].return_from_interrupt)
            Z.daisy[serving].return_from_interrupt(Z.daisy[serving].param);
    } else if (!Z.IFF1 && Z.IFF2) {
        // RETN turns interrupts back on here, so a request already waiting is taken at once. ZPC
        // holds the popped return address by now, which the interrupt must see.
        Z.IFF1 = 1;
        if (Z.irq_state || Z.request_irq >= 0) z80_take_interrupt();
    } else {
        Z.IFF1 = Z.IFF2;
    }
}

// Flags of the block input and output instructions; cdelta is +1 or -1.
template <int cdelta> Z80_INLINE void blockio_flags(UINT32 v)
{
    UINT32 c = ZC;
    UINT8 f = flags_sz[ZB] | (UINT8)((v >> 6) & FN);
    // Needs B already decremented and C unchanged. The sum uses C moved by one and cut to 8 bits:
    // C = 0x10, +1 and byte 0xF0 give 0x101, which sets H and C.
    if (((c + cdelta) & 0xFF) + v > 0xFF) f |= FH | FC;
    const UINT8 *t = cdelta > 0 ? blockio_inc_table : blockio_dec_table;
    if ((t[(c & 3) * 4 + (v & 3)] ^ blockio_b_table[ZB] ^ (c >> 2) ^ (v >> 2)) & 1) f |= FPV;
    ZF = f;
}

// LDI LDD LDIR LDDR, CPI ..., INI ..., OUTI ...: y 4 inc, 5 dec, 6 inc
// repeat, 7 dec repeat; z 0 LD, 1 CP, 2 IN, 3 OUT.
template <int y, int z> Z80_INLINE void block()
{
    constexpr int step = (y & 1) ? -1 : 1;
    constexpr bool repeat = y >= 6;
    // Rebuilds the second opcode byte to look up the repeat cost: y = 6, z = 0 gives 0xB0.
    constexpr int op = 0x80 | (y << 3) | z;
    bool again;
    if constexpr (z == 0) {
        UINT8 v = rd(ZHL);
        wr(ZDE, v);
        // Bits 1 and 3 of A plus the byte become F5 and F3; the shift by 4 moves bit 1 up to bit
        // 5.
        UINT32 n = ZA + v;
        ZHL += step;
        ZDE += step;
        ZBC--;
        ZF = (ZF & (FS | FZ | FC)) | ((n << 4) & F5) | (n & F3) | (ZBC ? FPV : 0);
        again = ZBC != 0;
    } else if constexpr (z == 1) {
        UINT32 v = rd(ZHL), r = (ZA - v) & 0xFF;
        ZHL += step;
        ZBC--;
        UINT8 f = (ZF & FC) | (flags_sz[r] & ~(F5 | F3)) | ((ZA ^ v ^ r) & FH) | FN;
        // The half borrow is taken off before F5 and F3 are picked: A = 0x10 and byte 0x01 give r
        // = 0x0F, then n = 0x0E, which sets both.
        UINT32 n = r - ((f & FH) >> 4);
        ZF = f | ((n << 4) & F5) | (n & F3) | (ZBC ? FPV : 0);
        again = ZBC != 0 && !(f & FZ);
    } else if constexpr (z == 2) {
        UINT32 v = in(ZBC);
        // Input puts the old B on the port address; output decrements B first, so its port address
        // carries the new one.
        ZB--;
        wr(ZHL, v);
        ZHL += step;
        blockio_flags<step>(v);
        again = ZB != 0;
    } else {
        UINT32 v = rd(ZHL);
        ZB--;
        out(ZBC, v);
        ZHL += step;
        blockio_flags<step>(v);
        again = ZB != 0;
    }
    if (repeat && again) {
        // Steps back over both opcode bytes, so the next pass is a fresh instruction and the cycle
        // count can end the slice between passes.
        ZPC -= 2;
        z80_cycles_left -= CC_EX[op];
    }
}

template <int OP> void ed_handler()
{
    // The fields are compile-time constants, so an instantiation keeps one branch. 0x5A splits
    // into x 1, y 3, z 2, p 1, q 1: ADC HL,DE.
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1 && z == 0) {                        // IN r,(C) / IN (C)
        UINT8 v = in(ZBC);
        ZF = (ZF & FC) | flags_szp[v];
        if constexpr (y != 6) r8<y, 0>() = v;
    } else if constexpr (x == 1 && z == 1) {                 // OUT (C),r / OUT (C),0
        if constexpr (y == 6) out(ZBC, 0);
        else out(ZBC, r8<y, 0>());
    } else if constexpr (x == 1 && z == 2) {                 // SBC HL,rr / ADC HL,rr
        UINT32 a = ZHL, v = rp<p, 0>().w.l, c = ZF & FC;
        // Worked in 32 bits so that bit 16 is the carry or borrow. ADC of 0x7FFF and 1 without
        // carry gives 0x8000: S, H and overflow set, C clear.
        UINT32 r = q ? a + v + c : a - v - c;
        UINT32 ov = q ? (a ^ r) & (v ^ r) : (a ^ v) & (a ^ r);
        ZF = (UINT8)(((r >> 8) & (FS | F5 | F3)) | ((r & 0xFFFF) ? 0 : FZ) |
                     (((a ^ v ^ r) >> 8) & FH) | ((ov >> 13) & FPV) | (q ? 0 : FN) |
                     ((r >> 16) & FC));
        ZHL = (UINT16)r;
    } else if constexpr (x == 1 && z == 3) {                 // LD (nn),rr / LD rr,(nn)
        effective_address = arg16();
        if constexpr (q == 0) wr16(effective_address, rp<p, 0>().w.l);
        else rp<p, 0>().w.l = (UINT16)rd16(effective_address);
    } else if constexpr (x == 1 && z == 4) {                 // NEG
        UINT32 v = ZA;
        ZA = 0;
        alu<2>(v);
    } else if constexpr (x == 1 && z == 5) {                 // RETN / RETI
        op_retn_reti(q == 1);
    } else if constexpr (x == 1 && z == 6) {                 // IM 0 / 1 / 2
        constexpr UINT8 mode[8] = {0, 0, 1, 2, 0, 0, 1, 2};
        Z.IM = mode[y];
    } else if constexpr (OP == 0x47) {                       // LD I,A
        Z.I = ZA;
    } else if constexpr (OP == 0x4F) {                       // LD R,A
        Z.R = ZA;
        // Bit 7 of R is kept apart because counting fetches in Z.R would disturb it; LD A,R joins
        // the two again.
        Z.R2 = ZA & 0x80;
    } else if constexpr (OP == 0x57 || OP == 0x5F) {         // LD A,I / LD A,R
        ZA = OP == 0x57 ? Z.I : (UINT8)((Z.R & 0x7F) | (Z.R2 & 0x80));
        ZF = (ZF & FC) | flags_sz[ZA] | (Z.IFF2 ? FPV : 0);
    } else if constexpr (OP == 0x67 || OP == 0x6F) {         // RRD / RLD
        // With A = 0x12 and memory 0x34, RRD leaves 0x23 in memory and A = 0x14; RLD leaves 0x42
        // and A = 0x13.
        UINT32 v = rd(ZHL), a = ZA;
        if constexpr (OP == 0x67) {
            wr(ZHL, ((v >> 4) | (a << 4)) & 0xFF);
            ZA = (UINT8)((a & 0xF0) | (v & 0x0F));
        } else {
            wr(ZHL, ((v << 4) | (a & 0x0F)) & 0xFF);
            ZA = (UINT8)((a & 0xF0) | (v >> 4));
        }
        ZF = (ZF & FC) | flags_szp[ZA];
    } else if constexpr (x == 2 && y >= 4 && z <= 3) {
        block<y, z>();
    } else {
        // An opcode without a branch above is logged and changes no register here.
        errorlog_printf("Z80 #%d ill. opcode $ed $%02x\n", cpu_getactivecpu(), OP);
    }
}

struct EdFamily { template <int N> static void fn() { ed_handler<N>(); } };

} // namespace

const std::array<z80_handler, 256> Tables::ed = handler_table<EdFamily>(all_opcodes);

} // namespace z80core
