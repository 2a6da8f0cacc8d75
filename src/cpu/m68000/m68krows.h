// 68000 core: the row generator. A family describes each of its forms once
// (the variants, the addressing modes with a row, the base cycles and the
// few cells that differ from base + effective-address cost) and the
// generator produces the rows at compile time:
//
//     struct M68kAdda {
//         template <int P, int M> static constexpr auto handler()
//         { return m68k_op_adda<P, M>; }
//         static constexpr UINT32 modes = M68K_MODES_ALL;
//         static constexpr M68kVariant variants[] = {
//             // param, match, mask, size, register cost, memory base
//             {2, 0xD0C0, 0xF1C0, 2, {8, 8, 2}, {8, 8, 2}}, ...
//         };
//         static constexpr M68kRowException exceptions[] = {{2, M68K_EA_IMM, {14, 12, 4}}, ...};
//     };
//     M68K_GENERATED_ROW_SET(add, M68kEaDnForm<M68kAdd, 0xD000, M68K_MODES_ALL>, M68kAdda, ...);
//
// A variant is one value of the form's template parameter P (an operand
// size, a condition, a destination mode) with its opcode bits: match, and
// mask, the bits fixed besides the six of the effective address. A row is
// made for every variant and every mode of `modes`, except An for a byte
// and the (A7)+ / -(A7) rows for anything but a byte. Its mask adds 0x38
// (register field free) or 0x3F (register fixed: A7, mode 7) to the
// variant's. Its cycles, per model: the register cost for Dn and An, else
// the memory base plus the cost of the effective address for the size (a
// base of 0, a form the model does not have, stays 0); a form whose costs
// follow no such sum gives them by mode (`by_mode`) or by variant and mode
// (`cost`); an exception replaces one cell. Irregular rows join as a form
// with a `rows` array. Shared forms and shapes follow the generator.
#pragma once

#include "cpu/m68000/m68kshapes.h"

#include <array>
#include <cstddef>
#include <functional>
#include <type_traits>

struct M68kCost {
    UINT8 c000, c010, c020;
};

struct M68kVariant {
    int param;       // the handler's first template argument
    UINT16 match;    // opcode bits of the variant, effective address 0
    UINT16 mask;     // bits the variant fixes, effective address bits aside; 0: none
                     // (a size the form does not have)
    int size;        // operand size 1, 2, 4 (0: no operand, no mode cost)
    M68kCost reg;    // the whole cost with a Dn or An operand
    M68kCost mem;    // the base of every other mode
};

struct M68kRowException {
    int param, mode;
    M68kCost cost;
};

template <int M> constexpr UINT32 m68k_mode = 1u << M;

constexpr UINT32 M68K_MODES_MEMORY_ALTERABLE =
    m68k_mode<M68K_EA_AI> | m68k_mode<M68K_EA_PI> | m68k_mode<M68K_EA_PI7> | m68k_mode<M68K_EA_PD> |
    m68k_mode<M68K_EA_PD7> | m68k_mode<M68K_EA_DI> | m68k_mode<M68K_EA_IX> | m68k_mode<M68K_EA_AW> |
    m68k_mode<M68K_EA_AL>;
constexpr UINT32 M68K_MODES_DATA_ALTERABLE = m68k_mode<M68K_EA_DN> | M68K_MODES_MEMORY_ALTERABLE;
constexpr UINT32 M68K_MODES_ALTERABLE = M68K_MODES_DATA_ALTERABLE | m68k_mode<M68K_EA_AN>;
constexpr UINT32 M68K_MODES_PC = m68k_mode<M68K_EA_PCDI> | m68k_mode<M68K_EA_PCIX>;
constexpr UINT32 M68K_MODES_DATA = M68K_MODES_DATA_ALTERABLE | M68K_MODES_PC | m68k_mode<M68K_EA_IMM>;
constexpr UINT32 M68K_MODES_ALL = M68K_MODES_DATA | m68k_mode<M68K_EA_AN>;
constexpr UINT32 M68K_MODES_CONTROL = m68k_mode<M68K_EA_AI> | m68k_mode<M68K_EA_DI> |
                                      m68k_mode<M68K_EA_IX> | m68k_mode<M68K_EA_AW> |
                                      m68k_mode<M68K_EA_AL> | M68K_MODES_PC;

// The effective-address bits (0-5) of each mode, and whether its register
// field is fixed (A7, or a mode-7 form).
constexpr UINT16 m68k_mode_bits[14] = {0x00, 0x08, 0x10, 0x18, 0x1F, 0x20, 0x27,
                                       0x28, 0x30, 0x38, 0x39, 0x3A, 0x3B, 0x3C};
constexpr bool m68k_mode_fixed(int m)
{
    return m == M68K_EA_PI7 || m == M68K_EA_PD7 || m >= M68K_EA_AW;
}

// Cost of the effective address, by mode: byte and word, then long, for
// the 68000 and 68010 columns, and the 68020's.
constexpr UINT8 m68k_ea_cost_000[2][14] = {
    {0, 0, 4, 4, 4, 6, 6, 8, 10, 8, 12, 8, 10, 4},
    {0, 0, 8, 8, 8, 10, 10, 12, 14, 12, 16, 12, 14, 8},
};
constexpr UINT8 m68k_ea_cost_020[2][14] = {
    {0, 0, 4, 4, 4, 5, 5, 5, 7, 4, 4, 5, 7, 2},
    {0, 0, 4, 4, 4, 5, 5, 5, 7, 4, 4, 5, 7, 4},
};

template <class F> constexpr bool m68k_form_has(std::size_t v, int m)
{
    const M68kVariant &var = F::variants[v];
    if (!var.mask || !(F::modes & (1u << m))) return false;
    if (var.size != 1 && (m == M68K_EA_PI7 || m == M68K_EA_PD7)) return false;
    if (var.size == 1 && m == M68K_EA_AN) return false;
    return true;
}

template <class F> constexpr M68kCost m68k_form_cost(const M68kVariant &var, int m)
{
    if constexpr (requires { F::exceptions; })
        for (const M68kRowException &e : F::exceptions)
            if (e.param == var.param && e.mode == m) return e.cost;
    if constexpr (requires { F::by_mode; }) return F::by_mode[m];
    if constexpr (requires { F::cost(var.param, m); }) return F::cost(var.param, m);
    if (m == M68K_EA_DN || m == M68K_EA_AN) return var.reg;
    if (var.size == 0) return var.mem;
    // A base of 0: not an instruction of that model, the cell stays 0.
    auto add = [](UINT8 base, UINT8 ea) { return (UINT8)(base ? base + ea : 0); };
    int l = var.size == 4;
    return {add(var.mem.c000, m68k_ea_cost_000[l][m]), add(var.mem.c010, m68k_ea_cost_000[l][m]),
            add(var.mem.c020, m68k_ea_cost_020[l][m])};
}

template <class F, std::size_t V, int M> constexpr M68kOpcodeEntry m68k_form_row()
{
    constexpr const M68kVariant &var = F::variants[V];
    constexpr M68kCost c = m68k_form_cost<F>(var, M);
    return m68k_row<F::template handler<var.param, M>()>((UINT32)(var.mask | (m68k_mode_fixed(M) ? 0x3F : 0x38)),
                                                        (UINT32)(var.match | m68k_mode_bits[M]), c.c000,
                                                        c.c010, c.c020);
}

template <class F> constexpr std::size_t m68k_form_row_count()
{
    if constexpr (requires { F::rows; }) {
        return std::size(F::rows);
    } else {
        std::size_t n = 0;
        for (std::size_t v = 0; v < std::size(F::variants); v++)
            for (int m = 0; m < 14; m++) n += m68k_form_has<F>(v, m);
        return n;
    }
}

template <class F, std::size_t V, int M, std::size_t N>
constexpr void m68k_form_put(std::array<M68kOpcodeEntry, N> &out, std::size_t &i)
{
    if constexpr (m68k_form_has<F>(V, M)) out[i++] = m68k_form_row<F, V, M>();
}

template <class F, std::size_t N, std::size_t... V>
constexpr void m68k_form_put_all(std::array<M68kOpcodeEntry, N> &out, std::size_t &i,
                                 std::index_sequence<V...>)
{
    auto variant = [&]<std::size_t W, int... M>(std::integer_sequence<int, M...>) {
        (m68k_form_put<F, W, M>(out, i), ...);
    };
    (variant.template operator()<V>(std::make_integer_sequence<int, 14>{}), ...);
}

template <class F, std::size_t N>
constexpr void m68k_form_rows(std::array<M68kOpcodeEntry, N> &out, std::size_t &i)
{
    if constexpr (requires { F::rows; }) {
        for (const M68kOpcodeEntry &r : F::rows) out[i++] = r;
    } else {
        m68k_form_put_all<F>(out, i, std::make_index_sequence<std::size(F::variants)>{});
    }
}

// The rows of the forms, in order, closed by the all-zero row.
template <class... F> constexpr auto m68k_generate_rows()
{
    std::array<M68kOpcodeEntry, (m68k_form_row_count<F>() + ... + 1)> out{};
    std::size_t i = 0;
    (m68k_form_rows<F>(out, i), ...);
    return out;
}

// Defines the family's row set from its forms.
#define M68K_GENERATED_ROW_SET(family, ...)                                          \
    namespace {                                                                      \
    constexpr auto m68k_generated_##family = m68k_generate_rows<__VA_ARGS__>();      \
    }                                                                                \
    M68K_ROW_SET_POINTER(family, m68k_generated_##family.data())

// ---------------------------------------------------------------------------
// Forms by operand size: one variant per size (b, w, l) with its opcode
// bits and costs, shared by the families of one operand shape.
// ---------------------------------------------------------------------------

constexpr UINT16 M68K_NO_SIZE = 0xFFFF;

struct M68kSizeShape {
    UINT16 bits[3];      // size bits of b, w, l (M68K_NO_SIZE: no row)
    M68kCost reg[3];
    M68kCost mem[3];
};

constexpr M68kRowException m68k_no_exceptions[] = {{-1, -1, {0, 0, 0}}};

template <class H, UINT16 Base, UINT16 Mask, UINT32 Modes, const M68kSizeShape &Shape,
          const auto &Exceptions = m68k_no_exceptions>
struct M68kSizedForm : H {
    static constexpr UINT32 modes = Modes;
    static constexpr const auto &exceptions = Exceptions;
    static constexpr M68kVariant variant(int i)
    {
        constexpr int sizes[3] = {1, 2, 4};
        if (Shape.bits[i] == M68K_NO_SIZE) return {sizes[i], 0, 0, sizes[i], {}, {}};
        return {sizes[i], (UINT16)(Base | Shape.bits[i]), Mask, sizes[i], Shape.reg[i], Shape.mem[i]};
    }
    static constexpr M68kVariant variants[] = {variant(0), variant(1), variant(2)};
};

// <ea>,Dn (ADD, SUB, AND, OR, CMP): size in bits 6-7.
constexpr M68kSizeShape m68k_shape_ea_dn = {
    {0x00, 0x40, 0x80}, {{4, 4, 2}, {4, 4, 2}, {6, 6, 2}}, {{4, 4, 2}, {4, 4, 2}, {6, 6, 2}}};
// Dn,<ea> read-modify-write (ADD, SUB, AND, OR, EOR): opmode bit 8 set.
constexpr M68kSizeShape m68k_shape_dn_ea = {
    {0x100, 0x140, 0x180}, {{4, 4, 2}, {4, 4, 2}, {8, 6, 2}}, {{8, 8, 4}, {8, 8, 4}, {12, 12, 4}}};
// #imm,<ea> (ADDI, SUBI, ANDI, ORI, EORI).
constexpr M68kSizeShape m68k_shape_imm_ea = {
    {0x00, 0x40, 0x80}, {{8, 8, 2}, {8, 8, 2}, {16, 14, 2}}, {{12, 12, 4}, {12, 12, 4}, {20, 20, 4}}};
// #q,<ea> (ADDQ, SUBQ).
constexpr M68kSizeShape m68k_shape_quick = {
    {0x00, 0x40, 0x80}, {{4, 4, 2}, {4, 4, 2}, {8, 8, 2}}, {{8, 8, 4}, {8, 8, 4}, {12, 12, 4}}};
// <ea>,An (ADDA, SUBA): word bits 6-8 = 011, long 111.
constexpr M68kSizeShape m68k_shape_ea_an = {
    {M68K_NO_SIZE, 0xC0, 0x1C0}, {{}, {8, 8, 2}, {6, 6, 2}}, {{}, {8, 8, 2}, {6, 6, 2}}};

// ADDA and SUBA with an immediate word or long cost 2 more on the 68000.
constexpr M68kRowException m68k_ea_an_imm_exceptions[] = {{2, M68K_EA_IMM, {14, 12, 4}},
                                                          {4, M68K_EA_IMM, {16, 14, 6}}};

// The handler providers of the two-operand shapes of m68kops.h.
template <class Op> struct M68kEaDn {
    template <int S, int M> static constexpr auto handler() { return m68k_op_ea_dn<Op, S, M>; }
};
template <class Op> struct M68kDnEa {
    template <int S, int M> static constexpr auto handler() { return m68k_op_dn_ea<Op, S, M>; }
};
template <class Op> struct M68kImmEa {
    template <int S, int M> static constexpr auto handler() { return m68k_op_imm_ea<Op, S, M>; }
};

// ADD, SUB, AND and OR <ea>,Dn with an immediate source cost 2 more on the
// 68000 than the 68010 (and than CMP).
constexpr M68kRowException m68k_imm_source_exceptions[] = {
    {1, M68K_EA_IMM, {10, 8, 4}}, {2, M68K_EA_IMM, {10, 8, 4}}, {4, M68K_EA_IMM, {16, 14, 6}}};

// Register and memory pairs (ADDX, SUBX, ABCD, SBCD, CMPM): Dy,Dx with the
// handler of Reg (none when void) and the memory pair in mode M, bit 3
// set, by the two-operand shape of Op (void: the illegal instruction); a
// byte form has its A7 rows on either side (mode M7).
template <class Op, UINT16 Base, int M, int M7, const M68kSizeShape &Shape, class Reg = void>
struct M68kPairForm {
    template <int S, int MY, int MX> static constexpr auto mem()
    {
        if constexpr (std::is_void_v<Op>) return m68k_raise_illegal_instruction;
        else return m68k_op_mem_mem<Op, S, MY, MX>;
    }

    static constexpr int per_size(int i) { return Shape.bits[i] == M68K_NO_SIZE ? 0 : (i ? 1 : 4) + !std::is_void_v<Reg>; }

    template <int S, int I, std::size_t N> static constexpr void put(std::array<M68kOpcodeEntry, N> &out, std::size_t &n)
    {
        if constexpr (Shape.bits[I] != M68K_NO_SIZE) {
            constexpr UINT32 op = Base | Shape.bits[I];
            constexpr M68kCost r = Shape.reg[I], m = Shape.mem[I];
            if constexpr (!std::is_void_v<Reg>)
                out[n++] = m68k_row<Reg::template handler<S, M68K_EA_DN>()>(0xF1F8, op, r.c000, r.c010, r.c020);
            out[n++] = m68k_row<mem<S, M, M>()>(0xF1F8, op | 0x08, m.c000, m.c010, m.c020);
            if constexpr (S == 1) {
                out[n++] = m68k_row<mem<1, M7, M>()>(0xF1FF, op | 0x0F, m.c000, m.c010, m.c020);
                out[n++] = m68k_row<mem<1, M, M7>()>(0xFFF8, op | 0x0E08, m.c000, m.c010, m.c020);
                out[n++] = m68k_row<mem<1, M7, M7>()>(0xFFFF, op | 0x0E0F, m.c000, m.c010, m.c020);
            }
        }
    }

    static constexpr auto make()
    {
        std::array<M68kOpcodeEntry, per_size(0) + per_size(1) + per_size(2)> out{};
        std::size_t n = 0;
        put<1, 0>(out, n);
        put<2, 1>(out, n);
        put<4, 2>(out, n);
        return out;
    }
    static constexpr auto rows = make();
};

// Dy,Dx and -(Ay),-(Ax) of ADDX and SUBX.
constexpr M68kSizeShape m68k_shape_extend = {
    {0x100, 0x140, 0x180}, {{4, 4, 2}, {4, 4, 2}, {8, 6, 2}}, {{18, 18, 12}, {18, 18, 12}, {30, 30, 12}}};
// ABCD and SBCD: bytes only.
constexpr M68kSizeShape m68k_shape_decimal = {
    {0x100, M68K_NO_SIZE, M68K_NO_SIZE}, {{6, 6, 4}, {}, {}}, {{18, 18, 16}, {}, {}}};

// A handler template over the mode alone.
#define M68K_MODE_HANDLER(name, handler_template)                                     \
    struct name {                                                                     \
        template <int P, int M> static constexpr auto handler() { return handler_template<M>; } \
    }

// A form of one variant: the opcode bits, the operand size, the modes and
// the two costs.
template <class H, UINT16 Match, UINT16 Mask, int Size, UINT32 Modes, M68kCost Reg, M68kCost Mem>
struct M68kSingleForm : H {
    static constexpr UINT32 modes = Modes;
    static constexpr M68kVariant variants[] = {{0, Match, Mask, Size, Reg, Mem}};
};

// Shifts and rotates of Dy (bits 3-4 the kind, bit 5 set: the count in Dx,
// bit 8 the direction), by H::reg_handler<S, RegisterCount>: 6 cycles for
// byte and word, 8 for long (the builder adds the immediate count's), the
// 68020's for each count form. A memory word by one, H::handler<P, M>.
template <class H, UINT16 Base, UINT8 Imm020, UINT8 Reg020> struct M68kShiftRegForm {
    static constexpr M68kOpcodeEntry rows[] = {
        m68k_row<H::template reg_handler<1, false>()>(0xF1F8, Base | 0x00u, 6, 6, Imm020),
        m68k_row<H::template reg_handler<1, true>()>(0xF1F8, Base | 0x20u, 6, 6, Reg020),
        m68k_row<H::template reg_handler<2, false>()>(0xF1F8, Base | 0x40u, 6, 6, Imm020),
        m68k_row<H::template reg_handler<2, true>()>(0xF1F8, Base | 0x60u, 6, 6, Reg020),
        m68k_row<H::template reg_handler<4, false>()>(0xF1F8, Base | 0x80u, 8, 8, Imm020),
        m68k_row<H::template reg_handler<4, true>()>(0xF1F8, Base | 0xA0u, 8, 8, Reg020),
    };
};
template <class H, UINT16 Base, UINT8 Base020>
using M68kShiftMemForm = M68kSingleForm<H, Base, 0xFFC0, 2, M68K_MODES_MEMORY_ALTERABLE, M68kCost{},
                                        M68kCost{8, 8, Base020}>;

template <class Op> struct M68kShiftOf {
    template <int S, bool RegisterCount> static constexpr auto reg_handler()
    {
        if constexpr (RegisterCount) return m68k_op_shift_reg<Op, S>;
        else return m68k_op_shift_imm<Op, S>;
    }
    template <int P, int M> static constexpr auto handler() { return m68k_op_shift_mem<Op, M>; }
};

// One row per condition (bits 8-11) by H::handler<CC>(); an exception's
// param is the condition.
template <class H, UINT16 Base, UINT16 Mask, M68kCost Cost, const auto &Exceptions = m68k_no_exceptions>
struct M68kConditionForm {
    template <int CC> static constexpr M68kOpcodeEntry row()
    {
        M68kCost c = Cost;
        for (const M68kRowException &e : Exceptions)
            if (e.param == CC) c = e.cost;
        return m68k_row<H::template handler<CC>()>(Mask, (UINT32)(Base | CC << 8), c.c000, c.c010, c.c020);
    }
    template <int... CC> static constexpr std::array<M68kOpcodeEntry, 16> make(std::integer_sequence<int, CC...>)
    {
        return {row<CC>()...};
    }
    static constexpr auto rows = make(std::make_integer_sequence<int, 16>{});
};

// A handler template over the condition alone.
#define M68K_CONDITION_HANDLER(name, handler_template)                                \
    struct name {                                                                     \
        template <int CC> static constexpr auto handler() { return handler_template<CC>; } \
    }

// The forms the arithmetic and logic families share: <ea>,Dn from line
// Line with the modes Modes (the immediate source 2 dearer on the 68000),
// Dn,<ea> to memory, and #imm,<ea> from Imm.
template <class Op, UINT16 Line, UINT32 Modes>
using M68kEaDnForm = M68kSizedForm<M68kEaDn<Op>, Line, 0xF1C0, Modes, m68k_shape_ea_dn, m68k_imm_source_exceptions>;
template <class Op, UINT16 Line>
using M68kDnEaForm = M68kSizedForm<M68kDnEa<Op>, Line, 0xF1C0, M68K_MODES_MEMORY_ALTERABLE, m68k_shape_dn_ea>;
template <class Op, UINT16 Imm, const auto &Exceptions = m68k_no_exceptions>
using M68kImmForm =
    M68kSizedForm<M68kImmEa<Op>, Imm, 0xFFC0, M68K_MODES_DATA_ALTERABLE, m68k_shape_imm_ea, Exceptions>;

// #imm to CCR and to SR of ANDI, EORI and ORI (Imm | 0x3C, Imm | 0x7C) by
// the bit operation Bits (std::bit_and, ...). The SR form is privileged: in
// user mode the word is left unread; its write ends with the
// pending-interrupt service.
// ANDI and ORI to CCR store only the flags that an immediate bit clears or
// sets and read none: the flag words were stored a moment before, often
// packed into one wide store that a narrow load cannot take its value from.
template <class Bits> M68K_ALWAYS_INLINE void m68k_op_imm_ccr(M68kHot &h)
{
    UINT32 imm = m68k_fetch_imm16(h);
    if constexpr (std::is_same_v<Bits, std::bit_and<UINT32>>) {
        if (!(imm & 0x10)) h.flag_X = 0;
        if (!(imm & 8)) h.flag_N = 0;
        if (!(imm & 4)) h.flag_not_Z = 1;
        if (!(imm & 2)) h.flag_V = 0;
        if (!(imm & 1)) h.flag_C = 0;
    } else if constexpr (std::is_same_v<Bits, std::bit_or<UINT32>>) {
        if (imm & 0x10) h.flag_X = 0x100;
        if (imm & 8) h.flag_N = 0x80;
        if (imm & 4) h.flag_not_Z = 0;
        if (imm & 2) h.flag_V = 0x80;
        if (imm & 1) h.flag_C = 0x100;
    } else {
        m68k_put_ccr(h, Bits{}(m68k_get_ccr(h), imm));
    }
}
template <class Bits> M68K_ALWAYS_INLINE void m68k_op_imm_sr(M68kHot &h)
{
    if (!m68k_check_supervisor(h)) return;
    UINT32 imm = m68k_fetch_imm16(h);
    m68k_outside<m68k_set_sr>(h, Bits{}(m68k_outside<m68k_get_sr>(h), imm));
}
template <class Bits, UINT16 Imm> struct M68kStatusImmForm {
    static constexpr M68kOpcodeEntry rows[] = {
        m68k_row<m68k_op_imm_ccr<Bits>>(0xFFFF, Imm | 0x3Cu, 20, 16, 12),
        m68k_row<m68k_op_imm_sr<Bits>>(0xFFFF, Imm | 0x7Cu, 20, 16, 12),
    };
};

// Forms whose cost is listed by mode (the control modes of JMP, JSR, LEA
// and PEA: no operand is read).
template <class H, UINT16 Match, UINT16 Mask, const M68kCost (&Costs)[14]> struct M68kControlForm : H {
    static constexpr UINT32 modes = M68K_MODES_CONTROL;
    static constexpr M68kVariant variants[] = {{0, Match, Mask, 0, {}, {}}};
    static constexpr const M68kCost (&by_mode)[14] = Costs;
};
