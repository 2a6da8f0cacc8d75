// 68000 core: register file, models, status register, registers by number,
// callbacks, the execute loop, exceptions, interrupts and reset.
#include "cpu/m68000/m68kops.h"

#include "base/reset.h"

#include <cstring>

// Holds the live 68000 register file and the operations that act on the processor as a whole:
// model choice, status register, stack banking, exceptions, interrupts and reset. State is reached
// through m68k_live_regs, which points at the core's own file or at a caller's buffer, so each
// operation works on whichever CPU is live. Exceptions and interrupts share one path: save SR,
// enter supervisor mode, push the frame, jump through the vector. An SR write can lead straight
// into that path when it unmasks a pending request. A model must be selected before exceptions
// run, because they read its cycle tables.
static M68kRegisterFile m68k_own_regs;
M68kRegisterFile *m68k_live_regs = &m68k_own_regs;
// Cycles used are always m68k_slice_budget minus this, so a change meant to leave the used count
// alone must move both.
INT32 m68k_remaining_cycles;
INT32 m68k_slice_budget;

// ---------------------------------------------------------------------------
// Models
// ---------------------------------------------------------------------------

namespace {

// One row per CPU model. Rows may share a cycle table: the last two differ only in model bit and
// address mask.
struct M68kModel {
    UINT32 model_bit;
    UINT32 address_mask;
    UINT32 sr_mask;
    int table;            // cycle and exception-cycle table index
    // Positional: the order must match the pointer list in m68k_select_model, where for example
    // the last entry, 132 in the first row, lands in reset_instruction_cycles.
    INT32 adj[9];
};

const M68kModel m68k_models[4] = {
    {M68K_MODEL_68000, 0xFFFFFF, 0xA71F, 0, {-2, 2, -2, 2, 2, 2, 3, 1, 132}},
    {M68K_MODEL_68010, 0xFFFFFF, 0xA71F, 1, {-4, 0, 0, 6, 0, 2, 3, 1, 130}},
    {M68K_MODEL_68EC020, 0xFFFFFF, 0xF71F, 2, {-2, 0, 0, 4, 0, 2, 2, 0, 518}},
    {M68K_MODEL_68020, 0xFFFFFFFF, 0xF71F, 2, {-2, 0, 0, 4, 0, 2, 2, 0, 518}},
};

// Exception cycles by vector: every vector not listed costs 4.
struct ExceptionCycles {
    // Indexed by M68kModel::table first, then by vector, so one row can be handed out as a plain
    // 256-entry table.
    UINT8 v[3][256];
};

constexpr ExceptionCycles m68k_make_exception_cycles()
{
    ExceptionCycles t{};
    struct Span { int first, last; UINT8 c[3]; };
    const Span spans[] = {
        {2, 3, {50, 126, 50}}, {4, 4, {34, 38, 20}}, {5, 5, {38, 44, 38}},
        {6, 6, {40, 44, 40}}, {7, 7, {34, 34, 20}}, {8, 8, {34, 38, 34}},
        {9, 9, {34, 38, 25}}, {10, 11, {4, 4, 20}}, {15, 15, {44, 44, 30}},
        {24, 31, {44, 46, 30}}, {32, 47, {34, 38, 20}},
    };
    // The default goes in first because the spans then overwrite it; vector 14, which no span
    // covers, keeps 4 in each table.
    for (int m = 0; m < 3; m++)
        for (int v = 0; v < 256; v++) t.v[m][v] = 4;
    for (const Span &s : spans)
        for (int v = s.first; v <= s.last; v++)
            for (int m = 0; m < 3; m++) t.v[m][v] = s.c[m];
    // Vector 28, for instance, falls in the span 24 to 31 and ends up as 44, 46 and 30 in tables
    // 0, 1 and 2.
    return t;
}

constexpr ExceptionCycles m68k_exc_cycles = m68k_make_exception_cycles();

} // namespace

const UINT8 (&m68k_exception_cycle_tables)[3][256] = m68k_exc_cycles.v;

// Takes the public model numbers 1 to 4, the ones m68k_get_register reports; another number leaves
// the live file as it was. Only model-dependent fields are written: the flags and the stack banks
// stay, and a new sr_mask takes effect at the next SR write.
void m68k_select_model(int model)
{
    if (model < 1 || model > 4) return;
    const M68kModel &m = m68k_models[model - 1];
    M68kRegisterFile &r = m68k_regs();
    r.cpu_model = m.model_bit;
    r.address_mask = m.address_mask;
    r.sr_mask = m.sr_mask;
    r.cycle_table = m68k_cycle_tables[m.table];
    r.exception_cycle_table = m68k_exc_cycles.v[m.table];
    INT32 *adj[9] = {&r.adj_short_branch_fallthrough, &r.adj_word_branch_fallthrough,
                     &r.adj_dbcc_branch, &r.adj_dbcc_exhausted, &r.adj_scc_true,
                     &r.movem_word_cycle_shift, &r.movem_long_cycle_shift,
                     &r.shift_count_cycle_shift, &r.reset_instruction_cycles};
    for (int i = 0; i < 9; i++) *adj[i] = m.adj[i];
}

// ---------------------------------------------------------------------------
// Status register and flags
// ---------------------------------------------------------------------------

UINT32 m68k_get_sr_of(const M68kRegisterFile *r)
{
    // The flags are stored in the form the handlers produce them, so each is shifted to its SR
    // place: S is 0 or 4 and M is 0 or 2, giving 0x2000 and 0x1000; X and C sit in bit 8, N and V
    // in bit 7. Z is kept inverted, so a zero flag_not_Z sets bit 2.
    return r->flag_T1 | r->flag_T0 | (r->flag_S << 11) | (r->flag_M << 11) | r->int_mask |
           ((r->flag_X & 0x100) >> 4) | ((r->flag_N & 0x80) >> 4) | (r->flag_not_Z ? 0 : 4) |
           ((r->flag_V & 0x80) >> 6) | ((r->flag_C & 0x100) >> 8);
}

UINT32 m68k_get_sr() { return m68k_get_sr_of(&m68k_regs()); }

void m68k_set_ccr(UINT32 value) { m68k_on_registers<m68k_put_ccr>(value); }

// Gives 0 for user mode whatever M is, 4 for supervisor with M clear and 6 for supervisor with M
// set. This relies on s being 0 or 4 and m being 0 or 2.
static inline UINT32 m68k_bank_slot(UINT32 s, UINT32 m) { return s | ((s >> 1) & m); }

void m68k_set_supervisor(UINT32 s, UINT32 m)
{
    M68kRegisterFile &r = m68k_regs();
    // A7 must be saved under the old S and M before they change; afterwards the slot would be the
    // new mode's and the outgoing stack pointer would overwrite the incoming one. With an
    // unchanged mode the value is stored and read back as it was.
    r.stack_bank[m68k_bank_slot(r.flag_S, r.flag_M)] = r.dar[15];
    r.flag_S = s;
    r.flag_M = m;
    r.dar[15] = r.stack_bank[m68k_bank_slot(s, m)];
}

void m68k_set_sr_no_service(UINT32 value)
{
    M68kRegisterFile &r = m68k_regs();
    // Drops the bits the model lacks: mask 0xA71F removes T0 and M, so M stays 0 and slot 6 is not
    // chosen on the first two models.
    value &= r.sr_mask;
    r.flag_T1 = value & 0x8000;
    r.flag_T0 = value & 0x4000;
    r.int_mask = value & 0x700;
    m68k_set_ccr(value);
    // Moves SR bits 13 and 12 down to the stored forms 4 and 2: 0x2700 gives S = 4, M = 0 and an
    // interrupt mask of 0x700.
    m68k_set_supervisor((value >> 11) & 4, (value >> 11) & 2);
}

void m68k_set_sr(UINT32 value)
{
    // The whole SR, stack switch included, must be in place before the check, since an accepted
    // interrupt stacks this SR and pushes on the stack it selects.
    m68k_set_sr_no_service(value);
    m68k_service_pending_interrupt();
}

bool m68k_condition_true(int cc)
{
    // m68k_cond takes its condition as a template argument, so a number known only at run time
    // needs one case each; bits above the low four are ignored.
    switch (cc & 15) {
    case 0: return m68k_cond<0>();
    case 1: return m68k_cond<1>();
    case 2: return m68k_cond<2>();
    case 3: return m68k_cond<3>();
    case 4: return m68k_cond<4>();
    case 5: return m68k_cond<5>();
    case 6: return m68k_cond<6>();
    case 7: return m68k_cond<7>();
    case 8: return m68k_cond<8>();
    case 9: return m68k_cond<9>();
    case 10: return m68k_cond<10>();
    case 11: return m68k_cond<11>();
    case 12: return m68k_cond<12>();
    case 13: return m68k_cond<13>();
    case 14: return m68k_cond<14>();
    default: return m68k_cond<15>();
    }
}

// ---------------------------------------------------------------------------
// Registers by number
// ---------------------------------------------------------------------------

// The live A7 or the bank slot, for a stack that may be the active one.
static bool m68k_stack_is_active(const M68kRegisterFile *r, int n)
{
    switch (n) {
    // M plays no part here, as user mode uses slot 0 whether or not M is set.
    case M68K_REG_USP: return r->flag_S == 0;
    case M68K_REG_ISP: return r->flag_S && !r->flag_M;
    default: return r->flag_S && r->flag_M;   // MSP
    }
}

// The same slot numbers as m68k_bank_slot yields; the two must agree.
static int m68k_stack_slot(int n) { return n == M68K_REG_USP ? 0 : n == M68K_REG_ISP ? 4 : 6; }

UINT32 m68k_get_register(const M68kRegisterFile *r, int n)
{
    // A null file means the live one.
    if (!r) r = &m68k_regs();
    if (n >= 0 && n < 16) return r->dar[n];
    switch (n) {
    case M68K_REG_PC: return r->pc;
    case M68K_REG_SR: return m68k_get_sr_of(r);
    case M68K_REG_SP: return r->dar[15];
    case M68K_REG_USP:
    case M68K_REG_ISP:
    case M68K_REG_MSP:
        // While a stack is active its bank slot is out of date, because A7 is written back only
        // when the mode switches.
        return m68k_stack_is_active(r, n) ? r->dar[15] : r->stack_bank[m68k_stack_slot(n)];
    case M68K_REG_SFC: return r->sfc;
    case M68K_REG_DFC: return r->dfc;
    case M68K_REG_VBR: return r->vbr;
    case M68K_REG_CACR: return r->cacr;
    case M68K_REG_CAAR: return r->caar;
    case M68K_REG_PREF_ADDR: return r->pref_addr;
    case M68K_REG_PREF_DATA: return r->pref_data;
    case M68K_REG_PPC: return r->ppc;
    case M68K_REG_IR: return r->ir;
    case M68K_REG_CPU_MODEL:
        switch (r->cpu_model) {
        case M68K_MODEL_68000: return 1;
        case M68K_MODEL_68010: return 2;
        case M68K_MODEL_68EC020: return 3;
        case M68K_MODEL_68020: return 4;
        default: return 0;
        }
    default: return 0;
    }
}

// Works on the live file and can do more than store: PC goes through m68k_jump, and SR may switch
// A7 and take a pending interrupt before returning.
void m68k_set_register(int n, UINT32 value)
{
    M68kRegisterFile &r = m68k_regs();
    if (n >= 0 && n < 16) { r.dar[n] = value; return; }
    switch (n) {
    case M68K_REG_PC: m68k_jump(value); break;
    case M68K_REG_SR: m68k_set_sr(value); break;
    case M68K_REG_SP: r.dar[15] = value; break;
    case M68K_REG_USP:
    case M68K_REG_ISP:
    case M68K_REG_MSP:
        if (m68k_stack_is_active(&r, n)) r.dar[15] = value;
        else r.stack_bank[m68k_stack_slot(n)] = value;
        break;
    case M68K_REG_SFC: r.sfc = value & 7; break;
    case M68K_REG_DFC: r.dfc = value & 7; break;
    case M68K_REG_VBR: r.vbr = value; break;
    case M68K_REG_CACR: r.cacr = value; break;
    case M68K_REG_CAAR: r.caar = value; break;
    case M68K_REG_PPC: r.ppc = value; break;
    case M68K_REG_IR: r.ir = value & 0xFFFF; break;
    case M68K_REG_CPU_MODEL: m68k_select_model((int)value); break;
    default: break;   // PREF_ADDR, PREF_DATA and unknown numbers
    }
}

size_t m68k_register_file_size() { return sizeof(M68kRegisterFile); }

// Returns the size even for a null buffer, so a caller can ask for it before allocating.
size_t m68k_copy_registers_out(void *buffer)
{
    if (buffer && buffer != m68k_live_regs) std::memcpy(buffer, m68k_live_regs, sizeof(M68kRegisterFile));
    return sizeof(M68kRegisterFile);
}

void m68k_copy_registers_in(const void *buffer)
{
    // The whole file is replaced, callback and cycle table pointers included, so a saved copy is
    // meaningful only within the same run of the program.
    if (buffer && buffer != m68k_live_regs) std::memcpy(m68k_live_regs, buffer, sizeof(M68kRegisterFile));
}

// The buffer is used in place and stays the caller's: it must hold a complete register file and
// outlive its use as the live one.
void m68k_use_registers(void *buffer)
{
    if (buffer) m68k_live_regs = static_cast<M68kRegisterFile *>(buffer);
}

void m68k_release_registers()
{
    if (m68k_live_regs == &m68k_own_regs) return;
    // The state is copied before the pointer moves, so the CPU carries on unchanged and the
    // caller's buffer is no longer referred to.
    m68k_own_regs = *m68k_live_regs;
    m68k_live_regs = &m68k_own_regs;
}

// A machine's context buffers go with it: the core's own file is live again.
static void m68k_reset_live_registers() { m68k_live_regs = &m68k_own_regs; }
MODULE_RESET(m68k_reset_live_registers);

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------

int m68k_autovector_ack(int)
{
    // Dropping the request here means one raised level is taken once; otherwise the next SR write
    // that lowers the mask would take it again.
    m68k_regs().int_level = 0;
    return -1;
}

void m68k_ignore_reset_instruction() {}
static void m68k_ignore_arg(UINT32) {}
static void m68k_ignore_void() {}

// A null function is replaced by a default in each of these setters, so the places that call back
// need no null test. The callbacks live in the register file, so they belong to the CPU that is
// live now.
void m68k_set_interrupt_ack_callback(m68k_int_ack_fn fn) { m68k_regs().int_ack_callback = fn ? fn : m68k_autovector_ack; }
void m68k_set_spare_callback_1(m68k_arg_fn fn) { m68k_regs().spare_callback_1 = fn ? fn : m68k_ignore_arg; }
void m68k_set_reset_callback(m68k_void_fn fn) { m68k_regs().reset_instruction_callback = fn ? fn : m68k_ignore_reset_instruction; }
void m68k_set_spare_callback_2(m68k_arg_fn fn) { m68k_regs().spare_callback_2 = fn ? fn : m68k_ignore_arg; }
void m68k_set_spare_callback_3(m68k_arg_fn fn) { m68k_regs().spare_callback_3 = fn ? fn : m68k_ignore_arg; }
void m68k_set_spare_callback_4(m68k_void_fn fn) { m68k_regs().spare_callback_4 = fn ? fn : m68k_ignore_void; }

void m68k_core_init()
{
    // The jump table is shared and built once, while the callbacks below are set on each call for
    // the live file.
    if (!m68k_tables_built) {
        m68k_build_jump_table();
        m68k_tables_built = true;
    }
    m68k_set_interrupt_ack_callback(nullptr);
    m68k_set_spare_callback_1(nullptr);
    m68k_set_reset_callback(nullptr);
    m68k_set_spare_callback_2(nullptr);
    m68k_set_spare_callback_3(nullptr);
    m68k_set_spare_callback_4(nullptr);
}

// ---------------------------------------------------------------------------
// Execute loop
// ---------------------------------------------------------------------------

// The execute loop, m68k_run_cycles, is in m68kloop.cpp.

int m68k_slice_cycles_used() { return m68k_slice_budget - m68k_remaining_cycles; }
int m68k_slice_cycles_left() { return m68k_remaining_cycles; }

// Both counters move together, so the cycles used stay the same: a budget of 1000 with 400 left
// has used 600, and after adding 100 it is 1100 less 500, still 600.
void m68k_extend_slice(int count)
{
    m68k_slice_budget += count;
    m68k_remaining_cycles += count;
}

// Ends the slice after the current instruction; the budget is left alone,
// so the return of m68k_run_cycles stays the cycles consumed.
void m68k_cut_slice() { m68k_remaining_cycles = 0; }

// An interrupt does not lift this bit, as m68k_accept_interrupt clears only the stopped one;
// m68k_reset_core clears both.
void m68k_enter_halt() { m68k_regs().stop_bits |= M68K_STOP_HALTED; }

// ---------------------------------------------------------------------------
// Exceptions
// ---------------------------------------------------------------------------

// Composes SR, clears trace, enters supervisor mode with M unchanged.
static UINT32 m68k_enter_exception()
{
    // Taken before the flags change, so the stacked SR carries the interrupted code's trace bits
    // and mode.
    UINT32 sr = m68k_get_sr();
    m68k_regs().flag_T1 = 0;
    m68k_regs().flag_T0 = 0;
    m68k_set_supervisor(4, m68k_regs().flag_M);
    return sr;
}

// Pushes run from the highest address down, so SR is pushed last and lies at the top of the stack
// in each frame. The handler's address is fetched after the pushes, from vbr + 4 * vector.
void m68k_raise_exception(int vector, UINT32 stacked_pc, int format)
{
    M68kRegisterFile &r = m68k_regs();
    UINT32 sr = m68k_enter_exception();
    if (r.cpu_model == M68K_MODEL_68000) {
        m68k_push32(stacked_pc);
        m68k_push16(sr);
    } else if (format == 2 && (r.cpu_model & (M68K_MODEL_68EC020 | M68K_MODEL_68020))) {
        // The longer frame adds the address of the instruction itself beneath the usual words;
        // vector 5 gives the format word 0x2014. A request for format 2 on the 68010 falls to the
        // short frame below.
        m68k_push32(r.ppc);
        m68k_push16(0x2000 | ((UINT32)vector << 2));
        m68k_push32(stacked_pc);
        m68k_push16(sr);
    } else {
        // The format number in the top four bits is 0, leaving just the vector offset: vector 8
        // gives 0x0020.
        m68k_push16((UINT32)vector << 2);
        m68k_push32(stacked_pc);
        m68k_push16(sr);
    }
    m68k_jump(m68k_bus_read32(r.vbr + ((UINT32)vector << 2)));
}

// An exception in place of the instruction costs exactly its own cycles.
static void m68k_raise_replacing(int vector, UINT32 stacked_pc)
{
    m68k_raise_exception(vector, stacked_pc, 0);
    // Only the difference is taken, because the opcode's own table cost is charged as well; the
    // two add up to the exception's cost. The difference may be negative and then gives cycles
    // back.
    m68k_remaining_cycles -= (INT32)m68k_regs().exception_cycle_table[vector] -
                             (INT32)m68k_regs().cycle_table[m68k_regs().ir];
}

// Illegal instruction and privilege violation stack the opcode's own
// address, as the processor does.
void m68k_raise_illegal_instruction() { m68k_raise_replacing(4, m68k_regs().ppc); }
void m68k_raise_privilege_violation() { m68k_raise_replacing(8, m68k_regs().ppc); }
// PC has already stepped past the opcode word, so pc - 2 is the opcode's address.
void m68k_raise_line_a() { m68k_raise_replacing(10, m68k_regs().pc - 2); }
void m68k_raise_line_f() { m68k_raise_replacing(11, m68k_regs().pc - 2); }
void m68k_raise_format_error() { m68k_raise_replacing(14, m68k_regs().ppc); }

void m68k_raise_trap(int vector)
{
    // Stacks the PC after the instruction, so a return continues behind it; vectors 5 to 7 ask for
    // the longer frame. The exception's full cost comes on top of the instruction's.
    m68k_raise_exception(vector, m68k_regs().pc, (vector >= 5 && vector <= 7) ? 2 : 0);
    m68k_remaining_cycles -= m68k_regs().exception_cycle_table[vector];
}

// ---------------------------------------------------------------------------
// Interrupts
// ---------------------------------------------------------------------------

void m68k_accept_interrupt(int level, int new_mask)
{
    M68kRegisterFile &r = m68k_regs();
    // An interrupt ends the stopped state even if the acknowledge answer is then rejected; with
    // another stop bit left, such as halted, nothing further happens and the request stays
    // pending.
    r.stop_bits &= ~M68K_STOP_STOPPED;
    if (r.stop_bits) return;
    m68k_prefetch_hold();   // the acknowledge may write anywhere
    int answer = r.int_ack_callback(level);
    UINT32 vector;
    // Answer -1 selects the autovector, so level 4 gives vector 28; -2 selects the spurious vector
    // 24. The unsigned compare turns away other negative answers together with those above 255.
    if (answer == -1) vector = 24 + (UINT32)level;
    else if (answer == -2) vector = 24;
    else if ((UINT32)answer > 255) return;
    else vector = (UINT32)answer;
    UINT32 sr = m68k_enter_exception();
    r.int_mask = (UINT32)new_mask << 8;
    UINT32 new_pc = m68k_bus_read32(r.vbr + (vector << 2));
    // A zero vector entry falls back to vector 15, the uninitialized interrupt, at offset 60. The
    // stacked format word and the cycles still follow the original vector.
    if (new_pc == 0) new_pc = m68k_bus_read32(r.vbr + 60);
    if (r.cpu_model != M68K_MODEL_68000) m68k_push16(vector << 2);
    m68k_push32(r.pc);
    m68k_push16(sr);
    m68k_jump(new_pc);
    // The cost is gathered in int_cycles rather than taken from the remaining cycles here.
    r.int_cycles += r.exception_cycle_table[vector];
}

void m68k_set_interrupt_level(int level)
{
    M68kRegisterFile &r = m68k_regs();
    UINT32 old = r.int_level;
    r.int_level = (UINT32)level << 8;
    // Level 7 is taken on its rising edge whatever the mask, since 0x700 can never exceed a mask
    // of 0x700. Holding it at 7 does not take it again while the mask is 7; it must drop first,
    // which the default acknowledge does.
    if (old != 0x700 && r.int_level == 0x700) m68k_accept_interrupt(7, 7);
    else if (r.int_level > r.int_mask) m68k_accept_interrupt(level, level);
}

void m68k_service_pending_interrupt()
{
    M68kRegisterFile &r = m68k_regs();
    // Strictly greater: a request equal to the mask waits. Both sides are kept in SR position,
    // level times 0x100, so they compare directly.
    if (r.int_level > r.int_mask) {
        int level = (int)(r.int_level >> 8);
        m68k_accept_interrupt(level, level);
    }
}

// ---------------------------------------------------------------------------
// Reset
// ---------------------------------------------------------------------------

void m68k_reset_core()
{
    M68kRegisterFile &r = m68k_regs();
    r.stop_bits = 0;
    r.flag_T1 = 0;
    r.flag_T0 = 0;
    r.int_mask = 0x700;
    r.vbr = 0;
    // Saves A7 under the mode that was active, so it must come before S and M are set below; slot
    // 4 is the stack that matches the mode set there.
    r.stack_bank[m68k_bank_slot(r.flag_S, r.flag_M)] = r.dar[15];
    r.dar[15] = r.stack_bank[4];
    // Leaves a running slice no cycles, so it ends rather than spending the old budget after the
    // reset.
    m68k_remaining_cycles = 0;
    r.flag_S = 4;
    r.flag_M = 0;
    m68k_prefetch_hold();   // inside a slice: PREF_ADDR is set by hand below
    // A long other than the one at address 0, so the first vector fetch cannot be answered from
    // old prefetch data.
    r.pref_addr = 0x1000;
    r.pc = 0;
    // The adapter must be moved to address 0 before the fetches below, which read the vectors
    // through the opcode path.
    m68k_live_adapter.change_pc(0);
    // The order of the two fetches matters: each steps PC by 4, so the long at 0 becomes the stack
    // pointer and the long at 4 the start address.
    r.dar[15] = m68k_fetch_imm32();
    m68k_jump(m68k_fetch_imm32());
    // The vectors' long stays the prefetch, stored: a reset from a handler
    // returns into a slice whose loop must not take it as kept lazily.
    m68k_prefetch_hold();
}
