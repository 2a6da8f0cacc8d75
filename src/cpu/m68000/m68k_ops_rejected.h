// 68000 core: the instruction forms the core rejects. Later processors'
// forms (bit fields, CAS, CAS2, CHK2/CMP2, CALLM, RTM, long multiply and
// divide, EXTB.L, LINK.L, PACK, UNPK, TRAPcc, long branches, the 68020
// addressing forms of CMPI and TST), BKPT and the coprocessor forms. Every
// row takes the illegal-instruction exception on every model (the
// coprocessor rows the line-F exception); the 68020 column is kept as
// data only, the raise functions charging the exception's own cycles.
#include "cpu/m68000/m68krows.h"

namespace {

// Every form, every mode, every condition: the illegal-instruction
// exception.
struct M68kIllegal {
    template <int P, int M> static constexpr auto handler() { return m68k_raise_illegal_instruction; }
    template <int CC> static constexpr auto handler() { return m68k_raise_illegal_instruction; }
};

// A 68020 form: its register cost and its memory base, the 68020 column
// alone.
constexpr M68kVariant m68k_020(int param, UINT16 match, UINT16 mask, int size, UINT8 reg, UINT8 mem)
{
    return {param, match, mask, size, {0, 0, reg}, {0, 0, mem}};
}

template <UINT32 Modes, const auto &Variants> struct M68kRejectedForm : M68kIllegal {
    static constexpr UINT32 modes = Modes;
    static constexpr const auto &variants = Variants;
};

constexpr UINT32 M68K_MODES_CONTROL_ALTERABLE = M68K_MODES_CONTROL & ~M68K_MODES_PC;

// Bit fields (0xE8C0-0xEFC0): the ones that only read take the
// PC-relative modes too.
constexpr M68kVariant m68k_bitfield_read[] = {
    m68k_020(0, 0xE8C0, 0xFFC0, 4, 6, 13),  m68k_020(1, 0xE9C0, 0xFFC0, 4, 8, 15),    // BFTST, BFEXTU
    m68k_020(3, 0xEBC0, 0xFFC0, 4, 8, 15),  m68k_020(5, 0xEDC0, 0xFFC0, 4, 18, 28)};  // BFEXTS, BFFFO
constexpr M68kVariant m68k_bitfield_write[] = {
    m68k_020(2, 0xEAC0, 0xFFC0, 4, 12, 20), m68k_020(4, 0xECC0, 0xFFC0, 4, 12, 20),   // BFCHG, BFCLR
    m68k_020(6, 0xEEC0, 0xFFC0, 4, 12, 20), m68k_020(7, 0xEFC0, 0xFFC0, 4, 10, 17)};  // BFSET, BFINS
// CALLM, CHK2/CMP2 by size (control modes); CAS by size (memory
// alterable); MULS.L/MULU.L and DIVS.L/DIVU.L (data modes).
constexpr M68kVariant m68k_control_020[] = {
    m68k_020(0, 0x06C0, 0xFFC0, 4, 0, 60),  m68k_020(1, 0x00C0, 0xFFC0, 4, 0, 18),
    m68k_020(2, 0x02C0, 0xFFC0, 4, 0, 18),  m68k_020(3, 0x04C0, 0xFFC0, 4, 0, 18)};
// CHK2/CMP2 (d8,PC,Xn) costs as (d16,PC).
struct M68kControl020 : M68kRejectedForm<M68K_MODES_CONTROL, m68k_control_020> {
    static constexpr M68kRowException exceptions[] = {
        {1, M68K_EA_PCIX, {0, 0, 23}}, {2, M68K_EA_PCIX, {0, 0, 23}}, {3, M68K_EA_PCIX, {0, 0, 23}}};
};
constexpr M68kVariant m68k_cas[] = {m68k_020(1, 0x0AC0, 0xFFC0, 1, 0, 12), m68k_020(2, 0x0CC0, 0xFFC0, 2, 0, 12),
                                    m68k_020(4, 0x0EC0, 0xFFC0, 4, 0, 12)};
constexpr M68kVariant m68k_long_muldiv[] = {m68k_020(0, 0x4C00, 0xFFC0, 4, 43, 43),
                                            m68k_020(1, 0x4C40, 0xFFC0, 4, 84, 84)};
// TST of An, a PC-relative operand or an immediate; CMPI to a PC-relative
// operand.
constexpr M68kVariant m68k_tst_020[] = {m68k_020(1, 0x4A00, 0xFFC0, 1, 2, 2), m68k_020(2, 0x4A40, 0xFFC0, 2, 2, 2),
                                        m68k_020(4, 0x4A80, 0xFFC0, 4, 2, 2)};
constexpr M68kVariant m68k_cmpi_020[] = {m68k_020(1, 0x0C00, 0xFFC0, 1, 0, 2), m68k_020(2, 0x0C40, 0xFFC0, 2, 0, 2),
                                         m68k_020(4, 0x0C80, 0xFFC0, 4, 0, 2)};
struct M68kTst020 : M68kRejectedForm<m68k_mode<M68K_EA_AN> | M68K_MODES_PC | m68k_mode<M68K_EA_IMM>, m68k_tst_020> {
    static constexpr M68kRowException exceptions[] = {{1, M68K_EA_IMM, {0, 0, 6}}, {2, M68K_EA_IMM, {0, 0, 6}}};
};

// PACK (0x8140) and UNPK (0x8180): Dy,Dx and -(Ay),-(Ax).
constexpr M68kSizeShape m68k_shape_pack = {{0x140, M68K_NO_SIZE, M68K_NO_SIZE}, {{0, 0, 6}, {}, {}}, {{0, 0, 13}, {}, {}}};
constexpr M68kSizeShape m68k_shape_unpk = {{0x180, M68K_NO_SIZE, M68K_NO_SIZE}, {{0, 0, 8}, {}, {}}, {{0, 0, 13}, {}, {}}};

// TRAPcc with no operand, a word and a long; Bcc, BRA and BSR with a long
// displacement.
constexpr M68kRowException m68k_bra_bsr_long[] = {{0, 0, {0, 0, 10}}, {1, 0, {0, 0, 7}}};

// The coprocessor forms (line F), RTM, BKPT, LINK.L, CAS2 and EXTB.L.
struct M68kRejectedRows {
    static constexpr M68kOpcodeEntry rows[] = {
        M68K_ROW(m68k_raise_line_f, 0xF180, 0xF080, 0, 0, 4),                // cpBcc
        M68K_ROW(m68k_raise_line_f, 0xF1C0, 0xF000, 0, 0, 4),                // cpGEN
        M68K_ROW(m68k_raise_line_f, 0xF1C0, 0xF040, 0, 0, 4),                // cpScc
        M68K_ROW(m68k_raise_line_f, 0xF1F8, 0xF048, 0, 0, 4),                // cpDBcc
        M68K_ROW(m68k_raise_line_f, 0xF1F8, 0xF078, 0, 0, 4),                // cpTRAPcc
        M68K_ROW(m68k_raise_illegal_instruction, 0xFFF0, 0x06C0, 0, 0, 19),  // RTM Rn
        M68K_ROW(m68k_raise_illegal_instruction, 0xFFF8, 0x4848, 0, 10, 10), // BKPT #n
        M68K_ROW(m68k_raise_illegal_instruction, 0xFFF8, 0x4808, 0, 0, 6),   // LINK.L An
        M68K_ROW(m68k_raise_illegal_instruction, 0xFFFF, 0x480F, 0, 0, 6),   // LINK.L A7
        M68K_ROW(m68k_raise_illegal_instruction, 0xFFFF, 0x0CFC, 0, 0, 12),  // CAS2.W
        M68K_ROW(m68k_raise_illegal_instruction, 0xFFFF, 0x0EFC, 0, 0, 12),  // CAS2.L
        M68K_ROW(m68k_raise_illegal_instruction, 0xFFF8, 0x49C0, 0, 0, 4),   // EXTB.L Dn
    };
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(rejected,
    M68kRejectedRows,
    M68kRejectedForm<m68k_mode<M68K_EA_DN> | M68K_MODES_CONTROL, m68k_bitfield_read>,
    M68kRejectedForm<m68k_mode<M68K_EA_DN> | M68K_MODES_CONTROL_ALTERABLE, m68k_bitfield_write>,
    M68kControl020,
    M68kRejectedForm<M68K_MODES_MEMORY_ALTERABLE, m68k_cas>,
    M68kRejectedForm<M68K_MODES_DATA, m68k_long_muldiv>,
    M68kTst020,
    M68kRejectedForm<M68K_MODES_PC, m68k_cmpi_020>,
    M68kPairForm<void, 0x8000, M68K_EA_PD, M68K_EA_PD7, m68k_shape_pack, M68kIllegal>,
    M68kPairForm<void, 0x8000, M68K_EA_PD, M68K_EA_PD7, m68k_shape_unpk, M68kIllegal>,
    M68kConditionForm<M68kIllegal, 0x50FC, 0xFFFF, M68kCost{0, 0, 4}>,
    M68kConditionForm<M68kIllegal, 0x50FA, 0xFFFF, M68kCost{0, 0, 6}>,
    M68kConditionForm<M68kIllegal, 0x50FB, 0xFFFF, M68kCost{0, 0, 8}>,
    M68kConditionForm<M68kIllegal, 0x60FF, 0xFFFF, M68kCost{0, 0, 6}, m68k_bra_bsr_long>);
