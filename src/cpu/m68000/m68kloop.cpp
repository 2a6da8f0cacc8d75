// 68000 core: the execute loop. The bodies of the rows the test programs
// run most (m68kloop_hot.h) are in this unit, so that the loop runs them
// inline: PC, the flag words, IR, PREF_ADDR and the cycle count stay in
// locals for the whole slice (M68kHot, m68kops.h), written back only around
// what runs outside the bodies. Every other opcode, and one whose handler or
// cycles were set in the tables by hand, is the jump table's call. The loop
// dispatches through one table of case addresses per opcode, filled from
// the jump table, and each case charges its row's cycles.
//
// The families' row sets and handlers are compiled in their own units
// (m68k_ops_<family>.cpp); here the headers only lend the bodies.
#define M68K_ROWS_ELSEWHERE
#include "cpu/m68000/m68k_ops_abcd_addx.h"
#include "cpu/m68000/m68k_ops_add.h"
#include "cpu/m68000/m68k_ops_and.h"
#include "cpu/m68000/m68k_ops_asl_asr.h"
#include "cpu/m68000/m68k_ops_bcc.h"
#include "cpu/m68000/m68k_ops_bit.h"
#include "cpu/m68000/m68k_ops_chk.h"
#include "cpu/m68000/m68k_ops_clr.h"
#include "cpu/m68000/m68k_ops_cmp.h"
#include "cpu/m68000/m68k_ops_control.h"
#include "cpu/m68000/m68k_ops_dbcc.h"
#include "cpu/m68000/m68k_ops_div.h"
#include "cpu/m68000/m68k_ops_eor.h"
#include "cpu/m68000/m68k_ops_exg_ext.h"
#include "cpu/m68000/m68k_ops_jmp_lea.h"
#include "cpu/m68000/m68k_ops_link.h"
#include "cpu/m68000/m68k_ops_lsl_lsr.h"
#include "cpu/m68000/m68k_ops_move_b.h"
#include "cpu/m68000/m68k_ops_move_bx.h"
#include "cpu/m68000/m68k_ops_move_l.h"
#include "cpu/m68000/m68k_ops_move_w.h"
#include "cpu/m68000/m68k_ops_move_sr.h"
#include "cpu/m68000/m68k_ops_movea.h"
#include "cpu/m68000/m68k_ops_movec_moves.h"
#include "cpu/m68000/m68k_ops_movem.h"
#include "cpu/m68000/m68k_ops_movep.h"
#include "cpu/m68000/m68k_ops_mul.h"
#include "cpu/m68000/m68k_ops_nbcd_sbcd.h"
#include "cpu/m68000/m68k_ops_neg_not.h"
#include "cpu/m68000/m68k_ops_or.h"
#include "cpu/m68000/m68k_ops_pea_swap_unlk_nop.h"
#include "cpu/m68000/m68k_ops_rejected.h"
#include "cpu/m68000/m68k_ops_returns_traps.h"
#include "cpu/m68000/m68k_ops_rotate.h"
#include "cpu/m68000/m68k_ops_scc.h"
#include "cpu/m68000/m68k_ops_sub.h"
#include "cpu/m68000/m68k_ops_suba_subx.h"
#include "cpu/m68000/m68k_ops_tst_tas.h"

#include "base/reset.h"
#include "cpu/m68000/m68kloop_hot.h"
#include "platform/plat.h"

#include <array>
#include <unordered_map>

namespace {

// How many of the hot rows the loop runs inline. Each inline body costs the
// unit compile time and memory; the sanitizer builds, whose compile of a
// body takes many times as long, run fewer inline (the rest take the
// table's call: the same handlers' code, one call away).
#if defined(__SANITIZE_ADDRESS__)
#define M68K_LOOP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define M68K_LOOP_SANITIZED 1
#endif
#endif
#ifndef M68K_LOOP_SANITIZED
#define M68K_LOOP_SANITIZED 0
#endif
constexpr std::size_t m68k_loop_inline_rows = M68K_LOOP_SANITIZED ? M68K_HOT_ROWS_SANITIZED : std::size(m68k_hot_rows);

constexpr bool m68k_row_inline(const M68kOpcodeEntry &row)
{
    if (!row.has_body) return false;
    for (std::size_t i = 0; i < m68k_loop_inline_rows; i++)
        if (m68k_hot_rows[i].mask == row.mask && m68k_hot_rows[i].match == row.match) return true;
    return false;
}

// An inline row: its body, and where its handler is (family set and row)
// in m68k_row_sets, so that the loop can tell its opcodes in the jump table.
struct M68kLoopRow {
    m68k_body body;
    UINT32 mask, match;
    UINT16 family, index;
};

template <class... Sets> constexpr std::size_t m68k_body_row_count(const Sets *...sets)
{
    std::size_t n = 0;
    auto count = [&n](const M68kOpcodeEntry *row) {
        for (; row->mask; row++)   // the closing row is all zero
            if (m68k_row_inline(*row)) n++;
    };
    (count(sets), ...);
    return n;
}

template <std::size_t N, class... Sets> constexpr std::array<M68kLoopRow, N> m68k_body_rows(const Sets *...sets)
{
    std::array<M68kLoopRow, N> out{};
    std::size_t i = 0;
    UINT16 family = 0;
    auto put = [&](const M68kOpcodeEntry *rows) {
        for (const M68kOpcodeEntry *row = rows; row->mask; row++)
            if (m68k_row_inline(*row))
                out[i++] = {row->body, row->mask, row->match, family, (UINT16)(row - rows)};
        family++;
    };
    (put(sets), ...);
    return out;
}

// The family sets in the order of m68k_row_sets (m68ktable.cpp).
#define M68K_FAMILY_SETS \
    &m68k_generated_control[0], \
    &m68k_generated_abcd_addx[0], \
    &m68k_generated_add[0], \
    &m68k_generated_and[0], \
    &m68k_generated_asl_asr[0], \
    &m68k_generated_clr[0], \
    &m68k_generated_bcc[0], \
    &m68k_generated_bit[0], \
    &m68k_generated_chk[0], \
    &m68k_generated_cmp[0], \
    &m68k_generated_dbcc[0], \
    &m68k_generated_div[0], \
    &m68k_generated_eor[0], \
    &m68k_generated_jmp_lea[0], \
    &m68k_generated_link[0], \
    &m68k_generated_lsl_lsr[0], \
    &m68k_generated_move_b[0], \
    &m68k_generated_move_bx[0], \
    &m68k_generated_move_w[0], \
    &m68k_generated_move_l[0], \
    &m68k_generated_movea[0], \
    &m68k_generated_move_sr[0], \
    &m68k_generated_movec_moves[0], \
    &m68k_generated_movem[0], \
    &m68k_generated_movep[0], \
    &m68k_generated_mul[0], \
    &m68k_generated_exg_ext[0], \
    &m68k_generated_sub[0], \
    &m68k_generated_suba_subx[0], \
    &m68k_generated_or[0], \
    &m68k_generated_neg_not[0], \
    &m68k_generated_scc[0], \
    &m68k_generated_rotate[0], \
    &m68k_generated_tst_tas[0], \
    &m68k_generated_nbcd_sbcd[0], \
    &m68k_generated_returns_traps[0], \
    &m68k_generated_pea_swap_unlk_nop[0], \
    &m68k_generated_rejected[0]

constexpr std::size_t m68k_loop_body_count = m68k_body_row_count(M68K_FAMILY_SETS);
constexpr auto m68k_loop_rows = m68k_body_rows<m68k_loop_body_count>(M68K_FAMILY_SETS);

constexpr int M68K_LOOP_CASES = 512;
static_assert(m68k_loop_body_count < M68K_LOOP_CASES, "more bodies than loop cases");

// The loop's case of each opcode (0 the jump table's call), and each case's
// cycles by model (m68k_cycle_tables' columns): a case charges a constant,
// so an opcode whose table cycles differ from its case's in any column is
// the table's call. The rows of shifts and rotates by an immediate count
// (whose cycles the builder sets by the count) charge the table's byte.
UINT16 m68k_loop_case_of[0x10000];
UINT8 m68k_loop_case_cycles[3][M68K_LOOP_CASES];

constexpr bool m68k_loop_table_cycles(const M68kLoopRow &l)
{
    return l.mask == 0xF1F8 && (l.match & 0xF020) == 0xE000;
}

// What the running loop reads: the case address of every opcode (in
// m68k_loop_targets) and the cycles of every case for the model whose
// cycle table they were filled for. The loop hands over its case addresses
// at its first run; until then nothing is filled.
void *const *m68k_loop_case_address;
bool m68k_loop_targets_advised;
INT32 m68k_loop_cycles[M68K_LOOP_CASES];
const UINT8 *m68k_loop_cycles_for;
bool m68k_loop_all_by_table;   // m68k_set_table_dispatch

void m68k_loop_fill_targets()
{
    if (!m68k_loop_targets_advised) {
        plat_page_advise_large(m68k_loop_targets, sizeof m68k_loop_targets);
        m68k_loop_targets_advised = true;
    }
    for (UINT32 op = 0; op < 0x10000; op++)
        m68k_loop_targets[op] = m68k_loop_case_address[m68k_loop_all_by_table ? 0 : m68k_loop_case_of[op]];
}

// The cases' cycles for the model of cycle table t; a table that is none of
// m68k_cycle_tables sends every opcode to the table's call.
void m68k_loop_fill_cycles(const UINT8 *t)
{
    m68k_loop_cycles_for = t;
    for (int m = 0; m < 3; m++)
        if (t == m68k_cycle_tables[m]) {
            for (int n = 0; n < M68K_LOOP_CASES; n++) m68k_loop_cycles[n] = m68k_loop_case_cycles[m][n];
            m68k_loop_fill_targets();
            return;
        }
    for (UINT32 op = 0; op < 0x10000; op++) m68k_loop_targets[op] = m68k_loop_case_address[0];
}

template <int N> M68K_ALWAYS_INLINE void m68k_loop_case(M68kHot &h)
{
    if constexpr (N >= 1 && N <= (int)m68k_loop_body_count)
        m68k_loop_rows[N - 1].body(h);
    else
        __builtin_unreachable();
}

// The charge of case N after its body.
template <int N> M68K_ALWAYS_INLINE void m68k_loop_charge(M68kHot &h, UINT32 ir)
{
    if constexpr (N == 0 || (N <= (int)m68k_loop_body_count && m68k_loop_table_cycles(m68k_loop_rows[N - 1])))
        h.cycles -= (INT32)m68k_regs().cycle_table[ir];
    else
        h.cycles -= m68k_loop_cycles[N];
}

} // namespace

// Read once per instruction at opcodes all over it: on a large page of its
// own where the system offers it.
alignas(PLAT_LARGE_PAGE) void *m68k_loop_targets[0x10000];

void m68k_set_table_dispatch(bool all)
{
    m68k_loop_all_by_table = all;
    // Before the loop's first run nothing is filled; that run fills it.
    if (m68k_loop_case_address) m68k_loop_fill_cycles(m68k_loop_cycles_for);
}

static void m68k_loop_dispatch_reset()
{
    if (m68k_loop_all_by_table) m68k_set_table_dispatch(false);
}
MODULE_RESET(m68k_loop_dispatch_reset);

void m68k_build_loop_cases()
{
    std::unordered_map<m68k_handler, UINT16> case_of;
    for (std::size_t i = m68k_loop_rows.size(); i-- > 0;) {
        const M68kLoopRow &l = m68k_loop_rows[i];
        const M68kOpcodeEntry &row = m68k_row_sets[l.family].rows[l.index];
        if (row.mask == l.mask && row.match == l.match) case_of[row.handler] = (UINT16)(i + 1);
    }
    bool seen[M68K_LOOP_CASES] = {};
    for (UINT32 op = 0; op < 0x10000; op++) {
        auto c = case_of.find(m68k_jump_table[op]);
        UINT16 n = c == case_of.end() ? 0 : c->second;
        if (n && !m68k_loop_table_cycles(m68k_loop_rows[n - 1])) {
            if (!seen[n]) {
                seen[n] = true;
                for (int m = 0; m < 3; m++) m68k_loop_case_cycles[m][n] = m68k_cycle_tables[m][op];
            }
            for (int m = 0; m < 3; m++)
                if (m68k_cycle_tables[m][op] != m68k_loop_case_cycles[m][n]) n = 0;
        }
        m68k_loop_case_of[op] = n;
    }
    if (m68k_loop_case_address) m68k_loop_fill_cycles(m68k_regs().cycle_table);
}

// The loop's cases by binary number (0b...: the labels' names are pasted
// from its digits): M68K_CASES9(0b, X) is X of every case from 0 to 511.
#define M68K_CASES1(p, X) X(p##0) X(p##1)
#define M68K_CASES2(p, X) M68K_CASES1(p##0, X) M68K_CASES1(p##1, X)
#define M68K_CASES3(p, X) M68K_CASES2(p##0, X) M68K_CASES2(p##1, X)
#define M68K_CASES4(p, X) M68K_CASES3(p##0, X) M68K_CASES3(p##1, X)
#define M68K_CASES5(p, X) M68K_CASES4(p##0, X) M68K_CASES4(p##1, X)
#define M68K_CASES6(p, X) M68K_CASES5(p##0, X) M68K_CASES5(p##1, X)
#define M68K_CASES7(p, X) M68K_CASES6(p##0, X) M68K_CASES6(p##1, X)
#define M68K_CASES8(p, X) M68K_CASES7(p##0, X) M68K_CASES7(p##1, X)
#define M68K_CASES9(p, X) M68K_CASES8(p##0, X) M68K_CASES8(p##1, X)
#define M68K_LOOP_ALL_CASES(X) M68K_CASES9(0b, X)

#define M68K_CASE_ADDRESS(n) &&m68k_case_##n,

// The end of every case: the charge, and the next opcode's fetch and
// dispatch, from a jump of the case's own (the processor predicts each
// case's successor apart).
#define M68K_NEXT                                      \
    if (h.cycles <= 0) [[unlikely]]                    \
        goto slice_end;                                \
    ir = m68k_fetch_opcode(h);                         \
    goto *m68k_loop_targets[ir];

#define M68K_CASE(n)                                   \
    m68k_case_##n:                                     \
    if constexpr (n == 0) {                            \
        m68k_hot_spill(h);                             \
        m68k_jump_table[ir]();                         \
        m68k_hot_fill(h);                              \
    } else {                                           \
        m68k_loop_case<n>(h);                          \
    }                                                  \
    m68k_loop_charge<n>(h, ir);                        \
    M68K_NEXT

int m68k_run_cycles(int budget)
{
    M68kRegisterFile &r = m68k_regs();
    if (r.stop_bits) {
        m68k_remaining_cycles = 0;
        r.int_cycles = 0;
        return budget;
    }
    static void *const m68k_case_address[M68K_LOOP_CASES] = {M68K_LOOP_ALL_CASES(M68K_CASE_ADDRESS)};
    if (r.cycle_table != m68k_loop_cycles_for) [[unlikely]] {
        m68k_loop_case_address = m68k_case_address;
        m68k_loop_fill_cycles(r.cycle_table);
    }
    m68k_slice_budget = budget;
    m68k_remaining_cycles = budget - (INT32)r.int_cycles;
    r.int_cycles = 0;
    m68k_slice_open();
    // Each case charges its opcode's cycles after it: no handler changes IR
    // or the model's cycle table.
    M68kHot h;
    m68k_hot_fill(h);
    UINT32 ir = m68k_fetch_opcode(h);
    goto *m68k_loop_targets[ir];
    M68K_LOOP_ALL_CASES(M68K_CASE)
slice_end:
    m68k_hot_spill(h);
    m68k_slice_close();
    r.ppc = r.pc;
    m68k_remaining_cycles -= (INT32)r.int_cycles;
    r.int_cycles = 0;
    return m68k_slice_budget - m68k_remaining_cycles;
}
