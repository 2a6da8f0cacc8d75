// The CPU interface layer. Every CPU core plugs in by filling one constant
// CpuTypeRecord; the layer keeps one CpuInstance per CPU of the running
// machine, makes one of them active at a time and switches register contexts
// between CPUs that share a core.
#pragma once

#include "zytypes.h"

// What every time slice runs through outside the cores' own loops (the
// scheduler, the switch, the slice's start) is placed together: between two
// slices the cores push it out of the caches, and held in adjacent lines of
// one page it comes back in few fetches.
#define CPU_SLICE_PATH __attribute__((hot))

// CPU type numbers: the index of a core's row in the type table.
enum {
    CPU_TYPE_NONE = 0,
    CPU_TYPE_Z80 = 1,
    CPU_TYPE_KONAMI = 2,
    CPU_TYPE_M68000 = 3,
    CPU_TYPE_COUNT = 4
};

constexpr int MAX_CPU = 8;
constexpr int MAX_IRQ_LINES = 16;   // interrupt lines with per-line state
constexpr int CPU_STACK_DEPTH = 4;  // depth of the context push stack

// Bits 8-15 of a CPU slot's type word hold flags; the type is the word with
// them cleared.
constexpr UINT32 CPU_FLAG_BYTE = 0xff00;
inline UINT32 cpu_type_of(UINT32 type_word) { return type_word & ~CPU_FLAG_BYTE; }

// Interrupt line states as drivers request them (cpu_set_irq_line).
enum { CLEAR_LINE = 0, ASSERT_LINE = 1, HOLD_LINE = 2, PULSE_LINE = 3 };
// States accepted by activecpu_set_irq_line; the core receives state - 100.
enum { INTERNAL_CLEAR_LINE = 100, INTERNAL_ASSERT_LINE = 101 };
// The NMI line number.
constexpr int IRQ_LINE_NMI = 127;

// Register ids shared by every core; a core's own ids start at 1.
enum { REG_PREVIOUSPC = -1, REG_PC = -2, REG_SP = -3, REG_SP_CONTENTS = -4 };

// Info codes; any code below 128 asks for the text of that register.
enum {
    CPU_INFO_FLAGS = 128,
    CPU_INFO_NAME = 129,
    CPU_INFO_FAMILY = 130,
    CPU_INFO_VERSION = 131,
    CPU_INFO_FILE = 132,
    CPU_INFO_CREDITS = 133,
    CPU_INFO_REG_LAYOUT = 134,
    CPU_INFO_WIN_LAYOUT = 135
};

// The interrupt acknowledge callback: the core calls it with the line it
// takes and receives the vector.
typedef int (*irq_ack_callback)(int line);

// Byte access on a CPU's bus, and its internal memory handlers.
typedef UINT8 (*cpu_read_byte_fn)(UINT32 address);
typedef void (*cpu_write_byte_fn)(UINT32 address, UINT8 data);

// One CPU core. NULL operations are not called.
struct CpuTypeRecord {
    int id;                                      // must equal the row index
    void (*init)();                              // once per CPU, with it active
    void (*reset)(void *param);                  // the slot's reset_param
    void (*exit)();
    int (*execute)(int cycles);                  // returns the cycles run
    void (*burn_cycles)(int cycles);
    int (*get_context)(void *buffer);            // NULL buffer: only the size
    void (*set_context)(void *buffer);
    const void *(*get_cycle_table)(int which);
    void (*set_cycle_tbl)(int which, const void *table);
    UINT32 (*get_reg)(int id);
    void (*set_reg)(int id, UINT32 value);
    void (*set_irq_line)(int line, int state);   // state 0 clear, 1 assert
    void (*set_irq_ack_callback)(irq_ack_callback callback);
    const char *(*info)(void *context, int which);
    int (*dasm)(char *buffer, UINT32 pc);        // returns the length
    UINT32 irq_line_count;
    int default_irq_vector;
    int *icount;                                 // cycles left in the slice
    double clock_scale;                          // 1.0 for every core
    int databus_width;                           // 8, 16 or 32
    cpu_read_byte_fn memory_read;
    cpu_write_byte_fn memory_write;
    cpu_read_byte_fn onchip_read;
    cpu_write_byte_fn onchip_write;
    UINT32 pc_byte_offset;
    void (*set_op_base)(UINT32 byte_address);
    int address_shift;   // > 0: PC >> shift is the byte address; < 0: PC << -shift
    UINT32 address_bits;
    UINT32 endianess;    // 0 little-endian, 1 big-endian
    UINT32 align_unit;
    UINT32 max_inst_len;
    // Optional: the slice of a CPU that can only wait it out (stopped or
    // halted, say), run without making the CPU active: `live` says its
    // registers are the core's live ones, else its context buffer holds them.
    // Returns the cycles run, exactly as execute would, or -1 when the slice
    // needs the CPU active after all. It must leave everything as the switch,
    // the slice's op-code base update and execute would (memory, registers,
    // log lines), or return -1 having changed nothing.
    int (*idle_slice)(int cpu, void *context, int live, int cycles);
};

// The rows the cores define (src/cpu/...). The Konami core is optional: a
// program without it leaves its row an empty placeholder that cannot be
// initialised.
extern const CpuTypeRecord z80_cpu_type;
extern const CpuTypeRecord konami_cpu_type;
extern const CpuTypeRecord m68000_cpu_type;

// One CPU of the running machine.
struct CpuInstance {
    CpuTypeRecord intf;  // copy of its type's record
    int cputype;
    int family;          // lowest type number with the same core file
    void *context;       // its saved registers
};

// The CPU whose context is live (-1 = none) and the CPUs initialised.
// Read them; only this layer changes them.
extern int activecpu;
extern int cpu_count;

inline int cpu_getactivecpu() { return activecpu; }
inline int cpu_gettotalcpu() { return cpu_count; }

// Replaces one row of the type table (NULL restores the built-in row); a row
// changed this way takes effect at the next cpuintrf_init. Used to plug in
// cores that are not in the fixed table, such as the tests' own.
void cpuintrf_set_type_record(int type, const CpuTypeRecord *record);

// Context switching.
void cpu_push_context(int cpu);
void cpu_pop_context();

// Set-up and teardown.
int cpuintrf_init();
// Every CPU slot empty, no CPU active (registered as a module reset).
void cpuintrf_reset_state();
int cpunum_init(int cpu, int type);
void cpunum_exit(int cpu);
void cpu_dump_states();
void cpunum_set_m68k_reset_callback(int cpu, void (*callback)());

// The active CPU.
void activecpu_adjust_icount(int delta);
int activecpu_get_icount();
void activecpu_reset_banking();
void activecpu_set_irq_line(int line, int state);
const void *activecpu_get_cycle_table(int which);
void activecpu_set_cycle_tbl(int which, const void *table);
UINT32 activecpu_get_reg(int id);
void activecpu_set_reg(int id, UINT32 value);
UINT32 activecpu_get_pc_byte();
void activecpu_set_op_base(UINT32 pc);
int activecpu_dasm(char *buffer, UINT32 pc);
const char *activecpu_flags();
const char *activecpu_dump_reg(int id);
int activecpu_default_irq_vector();
UINT32 activecpu_address_bits();
UINT32 activecpu_address_mask();
int activecpu_address_shift();
UINT32 activecpu_endianess();
int activecpu_databus_width();
UINT32 activecpu_align_unit();
UINT32 activecpu_max_inst_len();
const char *activecpu_name();
const char *activecpu_core_family();
const char *activecpu_core_version();
const char *activecpu_core_file();
const char *activecpu_core_credits();
const char *activecpu_reg_layout();
const char *activecpu_win_layout();
const char *activecpu_dump_state();

// A CPU by number.
void cpunum_reset(int cpu, void *param, irq_ack_callback ack);
int cpunum_execute(int cpu, int cycles);
UINT8 cpunum_read_byte(int cpu, UINT32 address);
void cpunum_write_byte(int cpu, UINT32 address, UINT32 data);
const void *cpunum_get_cycle_table(int cpu, int which);
void cpunum_set_cycle_tbl(int cpu, int which, const void *table);
UINT32 cpunum_get_reg(int cpu, int id);
void cpunum_set_reg(int cpu, int id, UINT32 value);
UINT32 cpunum_get_pc_byte(int cpu);
void cpunum_set_op_base(int cpu, UINT32 pc);
int cpunum_dasm(int cpu, char *buffer, UINT32 pc);
const char *cpunum_flags(int cpu);
const char *cpunum_dump_reg(int cpu, int id);
const char *cpunum_dump_state(int cpu);
int cpunum_default_irq_vector(int cpu);
UINT32 cpunum_address_bits(int cpu);
UINT32 cpunum_address_mask(int cpu);
int cpunum_address_shift(int cpu);
UINT32 cpunum_endianess(int cpu);
int cpunum_databus_width(int cpu);
UINT32 cpunum_align_unit(int cpu);
UINT32 cpunum_max_inst_len(int cpu);
const char *cpunum_name(int cpu);
const char *cpunum_core_family(int cpu);
const char *cpunum_core_version(int cpu);
const char *cpunum_core_file(int cpu);
const char *cpunum_core_credits(int cpu);
const char *cpunum_reg_layout(int cpu);
const char *cpunum_win_layout(int cpu);
void *cpunum_get_context_ptr(int cpu);
// The CPU's own context buffer, live or not; null for a CPU number without
// one. A core may keep its live registers in it: it lives until cpunum_exit.
void *cpunum_context_buffer(int cpu);
// The type number of CPU cpu (its instance's cputype); -1 for an invalid number.
int cpunum_get_type(int cpu);
// The record of CPU cpu's type as copied into its instance; NULL when invalid.
const CpuTypeRecord *cpunum_type_record(int cpu);

// A CPU type (the type word; bits 8-15 are ignored).
// The type table's row; NULL for a type number of 4 or more.
const CpuTypeRecord *cputype_record(UINT32 type);
int cputype_default_irq_vector(UINT32 type);
UINT32 cputype_address_bits(UINT32 type);
UINT32 cputype_address_mask(UINT32 type);
int cputype_address_shift(UINT32 type);
UINT32 cputype_endianess(UINT32 type);
int cputype_databus_width(UINT32 type);
UINT32 cputype_align_unit(UINT32 type);
UINT32 cputype_max_inst_len(UINT32 type);
const char *cputype_name(UINT32 type);
const char *cputype_core_family(UINT32 type);
const char *cputype_core_version(UINT32 type);
const char *cputype_core_file(UINT32 type);
const char *cputype_core_credits(UINT32 type);
const char *cputype_reg_layout(UINT32 type);
const char *cputype_win_layout(UINT32 type);
