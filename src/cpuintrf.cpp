// The CPU interface layer: the type table, one instance per CPU, the active
// CPU with its push stack, and the activecpu_/cpunum_/cputype_ families.
//
// CPUs whose types share a core file form a family: the core holds one set
// of live registers, so switching between two CPUs of a family saves the
// registers of the one into its context buffer and loads the other's (a
// core that keeps its live registers in the CPU's own context buffer, as the
// 68000 does, moves a pointer instead). A switch to a CPU whose registers
// are still live costs nothing, and a CPU that can only wait out its slice
// (stopped, halted) is not switched to at all: its core works the slice out
// where its registers are.
#include "cpuintrf.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "core_hooks.h"
#include "base/errorlog.h"
#include "base/profiler.h"
#include "base/guardalloc.h"
#include "base/reset.h"

int activecpu = -1;
int cpu_count = 0;

// What a switch and a slice read of a CPU, taken from its instance at
// cpunum_init and packed into one cache line: the scheduler switches twice
// per slice, and the instances' records spread these over four.
struct alignas(64) CpuSwitchRecord {
    int (*execute)(int cycles);
    int (*get_context)(void *buffer);
    void (*set_context)(void *buffer);
    UINT32 (*get_reg)(int id);
    void (*set_op_base)(UINT32 byte_address);
    int (*idle_slice)(int cpu, void *context, int live, int cycles);
    void *context;
    UINT32 pc_byte_offset;
    INT16 address_shift;
    INT16 family;
};
static_assert(sizeof(CpuSwitchRecord) == 64);

// The module's state, back to its start by cpuintrf_reset_state (with
// activecpu and cpu_count). The replaced type rows are kept: a test program
// puts its own rows in once, for all the machines it builds.
struct CpuIntrfState {
    CpuSwitchRecord switching[MAX_CPU];
    // The switch's own state, from here in one cache line.
    alignas(64) int family_live[CPU_TYPE_COUNT];   // CPU whose registers are live
    // The CPU whose registers would be live had every slice switched: a
    // waiting slice makes its CPU the shown one without loading it.
    int family_shown[CPU_TYPE_COUNT];
    int stack[CPU_STACK_DEPTH];
    int stack_depth;
    int stack_refused;                 // pushes refused for depth
    CpuInstance instances[MAX_CPU];
    const CpuTypeRecord *type_replaced[CPU_TYPE_COUNT];
    char dump_buffer[2][1024];         // [0] the active CPU's dump, [1] a numbered one's
    int nocpu_icount;                  // the no-CPU type's cycle counter
};
static CpuIntrfState ci;

// ---- The "no CPU" core -------------------------------------------------------

static void nocpu_nothing() {}
static void nocpu_reset(void *) {}
static int nocpu_execute(int cycles) { return cycles; }
static int nocpu_get_context(void *) { return 0; }
static void nocpu_set_context(void *) {}
static UINT32 nocpu_get_reg(int) { return 0; }
static void nocpu_set_reg(int, UINT32) {}
static void nocpu_set_irq_line(int, int) {}
static void nocpu_set_irq_ack_callback(irq_ack_callback) {}

static const char *nocpu_info(void *, int which)
{
    switch (which) {
    case CPU_INFO_FAMILY: return "no CPU";
    case CPU_INFO_VERSION: return "0.0";
    case CPU_INFO_FILE: return "src/cpuintrf";
    case CPU_INFO_CREDITS: return "The ZYLA team";
    default: return "";
    }
}

static int nocpu_dasm(char *buffer, UINT32)
{
    strcpy(buffer, "???");
    return 1;
}

// The no-CPU type reaches a 16-bit address, 8-bit bus.
static UINT8 nocpu_memory_read(UINT32 address) { return core_services.mem_read_byte_a16d8(address); }
static void nocpu_memory_write(UINT32 address, UINT8 data) { core_services.mem_write_byte_a16d8(address, data); }
static void nocpu_set_op_base(UINT32 pc) { core_services.mem_set_opcode_base_a16d8(pc); }

static constexpr CpuTypeRecord nocpu_record(int id)
{
    return CpuTypeRecord{
        .id = id,
        .init = nocpu_nothing,
        .reset = nocpu_reset,
        .exit = nocpu_nothing,
        .execute = nocpu_execute,
        .get_context = nocpu_get_context,
        .set_context = nocpu_set_context,
        .get_reg = nocpu_get_reg,
        .set_reg = nocpu_set_reg,
        .set_irq_line = nocpu_set_irq_line,
        .set_irq_ack_callback = nocpu_set_irq_ack_callback,
        .info = nocpu_info,
        .dasm = nocpu_dasm,
        .irq_line_count = 1,
        .default_irq_vector = 0,
        .icount = &ci.nocpu_icount,
        .clock_scale = 1.0,
        .databus_width = 8,
        .memory_read = nocpu_memory_read,
        .memory_write = nocpu_memory_write,
        .pc_byte_offset = 0,
        .set_op_base = nocpu_set_op_base,
        .address_shift = 0,
        .address_bits = 16,
        .endianess = 0,
        .align_unit = 1,
        .max_inst_len = 1,
    };
}

static const CpuTypeRecord nocpu_type = nocpu_record(CPU_TYPE_NONE);

static const CpuTypeRecord *type_row(UINT32 type)
{
    if (ci.type_replaced[type])
        return ci.type_replaced[type];
    switch (type) {
    case CPU_TYPE_Z80: return &z80_cpu_type;
    case CPU_TYPE_KONAMI: return &konami_cpu_type;
    case CPU_TYPE_M68000: return &m68000_cpu_type;
    default: return &nocpu_type;
    }
}

void cpuintrf_set_type_record(int type, const CpuTypeRecord *record)
{
    if (type >= 0 && type < CPU_TYPE_COUNT)
        ci.type_replaced[type] = record;
}

const CpuTypeRecord *cputype_record(UINT32 type)
{
    type = cpu_type_of(type);
    return type < CPU_TYPE_COUNT ? type_row(type) : nullptr;
}

static const char *info_text(const CpuTypeRecord *intf, int which)
{
    const char *text = intf->info ? intf->info(nullptr, which) : nullptr;
    return text ? text : "";
}

// ---- Context switching -------------------------------------------------------

// Makes `cpu` active: the family's live registers are saved when they belong
// to another CPU, the memory system follows, and the CPU's own registers are
// loaded unless they are still live. Inlined into every push and pop: the
// scheduler switches twice per slice.
static inline __attribute__((always_inline)) void cpu_switch_to(int cpu)
{
    if (cpu == activecpu)
        return;
    if (cpu < 0) {
        activecpu = -1;
        return;
    }
    const CpuSwitchRecord &to = ci.switching[cpu];
    int &live = ci.family_live[to.family];
    int was_live = live;
    ci.family_shown[to.family] = cpu;
    if (was_live >= 0 && was_live != cpu) {
        const CpuSwitchRecord &other = ci.switching[was_live];
        other.get_context(other.context);
    }
    activecpu = cpu;
    core_services.memory_set_context(cpu);
    if (was_live != cpu) {
        to.set_context(to.context);
        live = cpu;
    }
}

static void __attribute__((noinline, cold)) context_push_refused(int cpu)
{
    errorlog_printf("cpu_push_context(%d): context stack full (%d deep), push refused\n", cpu,
                    CPU_STACK_DEPTH);
    ci.stack_refused++;
}

// The pop that pairs with a refused push has nothing to undo.
static void __attribute__((noinline, cold)) context_pop_unpaired()
{
    if (ci.stack_refused > 0)
        ci.stack_refused--;
    else
        errorlog_printf("cpu_pop_context(): context stack empty\n");
}

static inline __attribute__((always_inline)) void context_push(int cpu)
{
    if (ci.stack_depth >= CPU_STACK_DEPTH) [[unlikely]] {
        context_push_refused(cpu);
        return;
    }
    ci.stack[ci.stack_depth++] = activecpu;
    cpu_switch_to(cpu);
}

static inline __attribute__((always_inline)) void context_pop()
{
    if (ci.stack_refused > 0 || ci.stack_depth == 0) [[unlikely]] {
        context_pop_unpaired();
        return;
    }
    cpu_switch_to(ci.stack[--ci.stack_depth]);
}

void cpu_push_context(int cpu) { context_push(cpu); }
void cpu_pop_context() { context_pop(); }

// ---- Set-up and teardown -----------------------------------------------------

int cpuintrf_init()
{
    for (UINT32 i = 0; i < CPU_TYPE_COUNT; i++) {
        const CpuTypeRecord *row = type_row(i);
        if (row->id != (int)i) {
            printf("CPU #%d [%s] wrong ID %d: check enum CPU_... in src/cpuintrf.h!\n", (int)i,
                   cputype_name(i), row->id);
            exit(1);
        }
    }
    cpuintrf_reset_state();
    return 0;
}

void cpuintrf_reset_state()
{
    const CpuTypeRecord *replaced[CPU_TYPE_COUNT];
    memcpy(replaced, ci.type_replaced, sizeof replaced);
    ci = {};
    memcpy(ci.type_replaced, replaced, sizeof replaced);
    for (int &live : ci.family_live)
        live = -1;
    for (int &shown : ci.family_shown)
        shown = -1;
    for (int &entry : ci.stack)
        entry = -1;
    cpu_count = 0;
    activecpu = -1;
}
MODULE_RESET(cpuintrf_reset_state);

int cpunum_init(int cpu, int type)
{
    if (cpu < 0 || cpu >= MAX_CPU || (UINT32)type >= CPU_TYPE_COUNT) {
        errorlog_printf("CPU #%d has invalid type %d!\n", cpu, type);
        return 1;
    }
    CpuInstance *inst = &ci.instances[cpu];
    inst->intf = *type_row(type);
    inst->cputype = type;
    const char *file = info_text(&inst->intf, CPU_INFO_FILE);
    inst->family = type;
    for (int t = 0; t < type; t++) {
        if (strcmp(info_text(type_row(t), CPU_INFO_FILE), file) == 0) {
            inst->family = t;
            break;
        }
    }

    // The switch record follows the instance from here on, a failed start
    // included (a switch to it then calls what the instance holds).
    ci.switching[cpu] = CpuSwitchRecord{
        .execute = inst->intf.execute,
        .get_context = inst->intf.get_context,
        .set_context = inst->intf.set_context,
        .get_reg = inst->intf.get_reg,
        .set_op_base = inst->intf.set_op_base,
        .idle_slice = inst->intf.idle_slice,
        .context = inst->context,
        .pc_byte_offset = inst->intf.pc_byte_offset,
        .address_shift = (INT16)inst->intf.address_shift,
        .family = (INT16)inst->family,
    };

    int size = inst->intf.get_context ? inst->intf.get_context(nullptr) : 0;
    if (size <= 0) {
        errorlog_printf("CPU #%d claims to need no context buffer!\n", cpu);
        return 1;
    }
    inst->context = guarded_malloc((size_t)size);
    if (!inst->context) {
        errorlog_printf("CPU #%d failed to allocate context buffer (%d bytes)!\n", cpu, size);
        return 1;
    }
    memset(inst->context, 0, (size_t)size);
    ci.switching[cpu].context = inst->context;

    activecpu = cpu;
    if (inst->intf.init)
        inst->intf.init();
    inst->intf.get_context(inst->context);
    activecpu = -1;
    ci.family_live[inst->family] = -1;
    ci.family_shown[inst->family] = -1;
    cpu_count = cpu + 1;
    return 0;
}

void cpunum_exit(int cpu)
{
    if (cpu < 0 || cpu >= MAX_CPU)
        return;
    CpuInstance *inst = &ci.instances[cpu];
    if (inst->intf.exit)
        inst->intf.exit();
    guarded_free(inst->context);
    inst->context = nullptr;
    ci.switching[cpu].context = nullptr;
}

// ---- Validity checks ---------------------------------------------------------

static inline CpuInstance *active_instance(const char *name)
{
    if (activecpu < 0) {
        errorlog_printf("%s() called with no active cpu!\n", name);
        return nullptr;
    }
    return &ci.instances[activecpu];
}

static inline CpuInstance *cpunum_instance(int cpu, const char *name)
{
    if (cpu < 0 || cpu >= cpu_count) {
        errorlog_printf("%s() called for invalid cpu num!\n", name);
        return nullptr;
    }
    return &ci.instances[cpu];
}

static inline const CpuTypeRecord *cputype_row(UINT32 type, const char *name)
{
    type = cpu_type_of(type);
    if (type >= CPU_TYPE_COUNT) {
        errorlog_printf("%s() called with invalid cpu type!\n", name);
        return nullptr;
    }
    return type_row(type);
}

// The active CPU's record, or `fallback` returned from the caller.
#define ACTIVE_OR(fallback)                                  \
    CpuInstance *inst = active_instance(__func__);           \
    if (!inst)                                               \
        return fallback;                                     \
    const CpuTypeRecord &intf = inst->intf

#define CPUNUM_OR(cpu, fallback)                             \
    CpuInstance *inst = cpunum_instance(cpu, __func__);      \
    if (!inst)                                               \
        return fallback;                                     \
    const CpuTypeRecord &intf = inst->intf

#define CPUTYPE_OR(type, fallback)                           \
    const CpuTypeRecord *row = cputype_row(type, __func__);  \
    if (!row)                                                \
        return fallback;                                     \
    const CpuTypeRecord &intf = *row

// Runs `body` with CPU `cpu` active and returns its value.
template <typename Body> static inline auto with_cpu(int cpu, Body body)
{
    cpu_push_context(cpu);
    if constexpr (std::is_void_v<decltype(body())>) {
        body();
        cpu_pop_context();
    } else {
        auto result = body();
        cpu_pop_context();
        return result;
    }
}

// ---- Execution ---------------------------------------------------------------

static inline UINT32 pc_to_byte(const CpuTypeRecord &intf, UINT32 pc)
{
    int shift = intf.address_shift;
    UINT32 byte = shift >= 0 ? pc >> shift : pc << -shift;
    return intf.pc_byte_offset + byte;
}

static void __attribute__((noinline, cold)) cpunum_execute_refused()
{
    errorlog_printf("cpunum_execute() called for invalid cpu num!\n");
}

// The slice of a CPU made active for it.
static CPU_SLICE_PATH __attribute__((noinline)) int cpunum_execute_active(int cpu, int cycles)
{
    const CpuSwitchRecord &s = ci.switching[cpu];
    context_push(cpu);
    if (s.set_op_base) {
        UINT32 pc = s.get_reg(REG_PC);
        int shift = s.address_shift;
        s.set_op_base(s.pc_byte_offset + (shift >= 0 ? pc >> shift : pc << -shift));
    }
    profiler_mark(PROFILER_CPU1 + cpu);   // cpu < MAX_CPU = 8: a CPU's own category
    int ran = s.execute(cycles);
    profiler_mark(PROFILER_END);
    context_pop();
    return ran;
}

CPU_SLICE_PATH int cpunum_execute(int cpu, int cycles)
{
    if (cpu < 0 || cpu >= cpu_count) [[unlikely]] {
        cpunum_execute_refused();
        return 0;
    }
    // A CPU that can only wait the slice out is not switched to; what a
    // switch would show of it is shown all the same: the CPU whose registers
    // count as live, and its profiler stretch (a switch and the slice's
    // time).
    const CpuSwitchRecord &s = ci.switching[cpu];
    if (s.idle_slice) {
        int ran = s.idle_slice(cpu, s.context, ci.family_live[s.family] == cpu, cycles);
        if (ran >= 0) {
            ci.family_shown[s.family] = cpu;
            if (profiler.on) [[unlikely]] {
                profiler_mark_on(PROFILER_CPU1 + cpu);
                profiler_mark_on(PROFILER_END);
            }
            return ran;
        }
    }
    return cpunum_execute_active(cpu, cycles);
}

void cpunum_reset(int cpu, void *param, irq_ack_callback ack)
{
    CPUNUM_OR(cpu, );
    (void)inst;
    with_cpu(cpu, [&] {
        if (intf.set_op_base)
            intf.set_op_base(0);
        if (intf.reset)
            intf.reset(param);
        if (ack && intf.set_irq_ack_callback)
            intf.set_irq_ack_callback(ack);
    });
}

void cpu_dump_states()
{
    for (int cpu = 0; cpu < cpu_count; cpu++)
        puts(cpunum_dump_state(cpu));
    fflush(stdout);
}

void cpunum_set_m68k_reset_callback(int cpu, void (*callback)())
{
    if (cpu < 0 || cpu >= cpu_count || ci.instances[cpu].cputype != CPU_TYPE_M68000) {
        errorlog_printf("Trying to set m68k reset vector on non-68k cpu\n");
        exit(1);
    }
    with_cpu(cpu, [&] { core_services.m68k_set_reset_callback(callback); });
}

// ---- The active CPU ----------------------------------------------------------

void activecpu_adjust_icount(int delta)
{
    ACTIVE_OR();
    *intf.icount += delta;
}

int activecpu_get_icount()
{
    ACTIVE_OR(0);
    return *intf.icount;
}

void activecpu_reset_banking()
{
    ACTIVE_OR();
    if (intf.set_op_base)
        intf.set_op_base(pc_to_byte(intf, intf.get_reg(REG_PC)));
}

void activecpu_set_irq_line(int line, int state)
{
    ACTIVE_OR();
    if (state != INTERNAL_CLEAR_LINE && state != INTERNAL_ASSERT_LINE) {
        errorlog_printf("activecpu_set_irq_line called when cpu_set_irq_line should have been used!\n");
        return;
    }
    intf.set_irq_line(line, state - INTERNAL_CLEAR_LINE);
}

const void *activecpu_get_cycle_table(int which)
{
    ACTIVE_OR(nullptr);
    return intf.get_cycle_table ? intf.get_cycle_table(which) : nullptr;
}

void activecpu_set_cycle_tbl(int which, const void *table)
{
    ACTIVE_OR();
    if (intf.set_cycle_tbl)
        intf.set_cycle_tbl(which, table);
}

UINT32 activecpu_get_reg(int id)
{
    ACTIVE_OR(0);
    return intf.get_reg(id);
}

void activecpu_set_reg(int id, UINT32 value)
{
    ACTIVE_OR();
    intf.set_reg(id, value);
}

UINT32 activecpu_get_pc_byte()
{
    ACTIVE_OR(0);
    return pc_to_byte(intf, intf.get_reg(REG_PC));
}

void activecpu_set_op_base(UINT32 pc)
{
    ACTIVE_OR();
    if (intf.set_op_base)
        intf.set_op_base(pc);
}

int activecpu_dasm(char *buffer, UINT32 pc)
{
    ACTIVE_OR(1);
    return intf.dasm ? intf.dasm(buffer, pc) : 1;
}

const char *activecpu_flags()
{
    ACTIVE_OR("");
    return info_text(&intf, CPU_INFO_FLAGS);
}

const char *activecpu_dump_reg(int id)
{
    ACTIVE_OR("");
    return info_text(&intf, id);
}

static inline UINT32 address_mask_of(UINT32 bits)
{
    return bits == 0 ? 0 : 0xffffffffu >> (32 - (bits > 32 ? 32 : bits));
}

// The record's values and texts, by active CPU, CPU number and type.
#define CPU_VALUES(X)                                            \
    X(int, default_irq_vector, intf.default_irq_vector, 0)       \
    X(UINT32, address_bits, intf.address_bits, 0)                \
    X(UINT32, address_mask, address_mask_of(intf.address_bits), 0) \
    X(int, address_shift, intf.address_shift, 0)                 \
    X(UINT32, endianess, intf.endianess, 0)                      \
    X(int, databus_width, intf.databus_width, 0)                 \
    X(UINT32, align_unit, intf.align_unit, 0)                    \
    X(UINT32, max_inst_len, intf.max_inst_len, 0)                \
    X(const char *, name, info_text(&intf, CPU_INFO_NAME), "")   \
    X(const char *, core_family, info_text(&intf, CPU_INFO_FAMILY), "") \
    X(const char *, core_version, info_text(&intf, CPU_INFO_VERSION), "") \
    X(const char *, core_file, info_text(&intf, CPU_INFO_FILE), "") \
    X(const char *, core_credits, info_text(&intf, CPU_INFO_CREDITS), "") \
    X(const char *, reg_layout, info_text(&intf, CPU_INFO_REG_LAYOUT), "") \
    X(const char *, win_layout, info_text(&intf, CPU_INFO_WIN_LAYOUT), "")

#define ACTIVECPU_VALUE(type, name, value, fallback) \
    type activecpu_##name()                          \
    {                                                \
        ACTIVE_OR(fallback);                         \
        return value;                                \
    }
#define CPUNUM_VALUE(type, name, value, fallback) \
    type cpunum_##name(int cpu)                   \
    {                                             \
        CPUNUM_OR(cpu, fallback);                 \
        (void)inst;                               \
        return value;                             \
    }
#define CPUTYPE_VALUE(type, name, value, fallback) \
    type cputype_##name(UINT32 cputype)            \
    {                                              \
        CPUTYPE_OR(cputype, fallback);             \
        return value;                              \
    }

CPU_VALUES(ACTIVECPU_VALUE)
CPU_VALUES(CPUNUM_VALUE)
CPU_VALUES(CPUTYPE_VALUE)

// Appends formatted text to the dump, cutting it at the buffer's end.
static void dump_append(size_t *used, const char *format, ...) __attribute__((format(printf, 2, 3)));
static void dump_append(size_t *used, const char *format, ...)
{
    const size_t size = sizeof(ci.dump_buffer[0]);
    if (*used + 1 >= size)
        return;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(ci.dump_buffer[0] + *used, size - *used, format, args);
    va_end(args);
    if (n > 0)
        *used += (size_t)n < size - *used ? (size_t)n : size - *used - 1;
}

const char *activecpu_dump_state()
{
    ACTIVE_OR("");
    size_t used = 0;
    auto append = [&](const char *format, auto... args) { dump_append(&used, format, args...); };

    append("CPU #%d [%s]\n", activecpu, info_text(&intf, CPU_INFO_NAME));
    const UINT8 *layout = (const UINT8 *)info_text(&intf, CPU_INFO_REG_LAYOUT);
    int column = 0;
    for (; *layout; layout++) {
        if (*layout == 0xff) {
            append("\n");
            column = 0;
            continue;
        }
        const char *text = info_text(&intf, *layout);
        int length = (int)strlen(text);
        if (length == 0)
            continue;
        if (column + length + 1 > 79) {
            append("\n");
            column = 0;
        }
        append("%s ", text);
        column += length + 1;
    }
    char dasm[256];
    dasm[0] = 0;
    UINT32 pc = intf.get_reg(REG_PC);
    if (intf.dasm)
        intf.dasm(dasm, pc);
    append("\n%0*X: ", (int)(intf.address_bits + 3) / 4, pc);
    append("%s", dasm);
    append("\n\n");
    (void)inst;
    return ci.dump_buffer[0];
}

// ---- A CPU by number ---------------------------------------------------------

UINT8 cpunum_read_byte(int cpu, UINT32 address)
{
    CPUNUM_OR(cpu, 0);
    (void)inst;
    return with_cpu(cpu, [&] { return intf.memory_read ? intf.memory_read(address) : (UINT8)0; });
}

void cpunum_write_byte(int cpu, UINT32 address, UINT32 data)
{
    CPUNUM_OR(cpu, );
    (void)inst;
    with_cpu(cpu, [&] {
        if (intf.memory_write)
            intf.memory_write(address, (UINT8)(data & 0xff));
    });
}

// cpunum_ forms of the active-CPU operations: the CPU is made active around
// the call.
#define CPUNUM_VIA_ACTIVE(type, name, fallback, params, args) \
    type cpunum_##name(int cpu PARAMS_##params)               \
    {                                                         \
        CPUNUM_OR(cpu, fallback);                             \
        (void)inst;                                           \
        (void)intf;                                           \
        return with_cpu(cpu, [&] { return activecpu_##name args; }); \
    }
#define PARAMS_none
#define PARAMS_which , int which
#define PARAMS_which_table , int which, const void *table
#define PARAMS_id , int id
#define PARAMS_id_value , int id, UINT32 value
#define PARAMS_pc , UINT32 pc
#define PARAMS_dasm , char *buffer, UINT32 pc

CPUNUM_VIA_ACTIVE(const void *, get_cycle_table, nullptr, which, (which))
CPUNUM_VIA_ACTIVE(void, set_cycle_tbl, , which_table, (which, table))
CPUNUM_VIA_ACTIVE(UINT32, get_reg, 0, id, (id))
CPUNUM_VIA_ACTIVE(void, set_reg, , id_value, (id, value))
CPUNUM_VIA_ACTIVE(UINT32, get_pc_byte, 0, none, ())
CPUNUM_VIA_ACTIVE(void, set_op_base, , pc, (pc))
CPUNUM_VIA_ACTIVE(int, dasm, 1, dasm, (buffer, pc))
CPUNUM_VIA_ACTIVE(const char *, flags, "", none, ())
CPUNUM_VIA_ACTIVE(const char *, dump_reg, "", id, (id))

const char *cpunum_dump_state(int cpu)
{
    CPUNUM_OR(cpu, "");
    (void)inst;
    (void)intf;
    return with_cpu(cpu, [&] {
        strcpy(ci.dump_buffer[1], activecpu_dump_state());
        return (const char *)ci.dump_buffer[1];
    });
}

// Answered as if every slice had switched. A CPU that counts as not live
// while its registers are live (a CPU of its family has waited a slice
// since) gets them saved into its buffer first.
void *cpunum_get_context_ptr(int cpu)
{
    CPUNUM_OR(cpu, nullptr);
    if (ci.family_shown[inst->family] == cpu)
        return nullptr;
    if (ci.family_live[inst->family] == cpu && intf.get_context)
        intf.get_context(inst->context);
    return inst->context;
}

// Asked by a core's set_context at every switch: read from the line the
// switch has just read.
CPU_SLICE_PATH void *cpunum_context_buffer(int cpu)
{
    return cpu >= 0 && cpu < cpu_count ? ci.switching[cpu].context : nullptr;
}

int cpunum_get_type(int cpu)
{
    CPUNUM_OR(cpu, -1);
    (void)intf;
    return inst->cputype;
}

const CpuTypeRecord *cpunum_type_record(int cpu)
{
    CPUNUM_OR(cpu, nullptr);
    (void)inst;
    return &intf;
}
