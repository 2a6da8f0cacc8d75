// 68000 core: the execute loop's fast paths at their edges. Each case is a
// short program for one or two 68000s on the real memory system, run in
// slices through the CPU interface three ways: the loop's fast paths, the
// fetch window kept shut (every fetch takes the whole prefetch rule), and
// every opcode through the jump table. Every slice's end and every byte of
// memory agree between the three, and the case's expected values hold.
#include "cpu/m68000/m68k.h"
#include "cpu/m68000/m68kzyla.h"
#include "cpuintrf.h"
#include "memory.h"
#include "state.h"
#include "support/fake_memory.h"
#include "support/zyla_test.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Every CPU's memory is one RAM region from address 0, code and stack
// alike, so that a program can write anywhere in it; a write handler sits
// at PATH_IO. Vectors: SSP 0x8000, PC 0x400.
constexpr UINT32 PATH_IO = 0x200000;

// What CPU 0's write to PATH_IO makes the handler do (CPU 1's writes there
// do nothing).
enum class PathAction {
    none,
    reset_other,          // cpunum_reset of CPU 1
    sr_of_other,          // cpunum_set_reg(1, SR, 0x2000)
    irq_of_other,         // CPU 1's level-2 line asserted
    pc_of_other,          // cpunum_set_reg(1, PC, 0x600)
    read_other,           // cpunum_get_reg of CPU 1's PC, PPC and D1 into CPU 0's D5-D7
    move_opcode_base,     // memory_set_opcode_base(0, copy of the region with other code)
    write_next_long,      // the word at 0x40C in CPU 0's region becomes ADDQ.L #4,D2
    write_same_long,      // the word at 0x40A becomes ADDQ.L #4,D1
    reset_self,           // cpunum_reset of CPU 0 twice; its PC and A7 then into its D5 and D6
    dasm_self,            // by cpunum_dasm, the opcode word at CPU 0's PC into its D4, and at
                          // PC + 0x10000 into D5 with the address the op-code base hook saw into D6
    execute_other,        // a slice of 40 cycles of CPU 1; what it used into CPU 0's D5
};

struct PathPoke {
    int cpu;
    UINT32 address;
    std::vector<UINT16> words;
};

struct PathSlice {
    int cpu;
    int budget;
};

// A register of a CPU by CPU-interface id, after slice `slice` (-1: after
// the last).
struct PathExpect {
    int slice;
    int cpu;
    int id;
    UINT32 value;
};

// A word of a CPU's memory after the last slice.
struct PathWord {
    int cpu;
    UINT32 address;
    UINT16 value;
};

struct PathCase {
    const char *name;
    int cpus;
    UINT32 region;                       // bytes of each CPU's region
    std::vector<PathPoke> pokes;
    PathAction action;
    std::vector<PathSlice> slices;
    std::vector<PathExpect> expect;
    std::vector<PathWord> words;
    int pending_level_of_cpu1 = 0;       // asserted before the first slice
    std::vector<PathPoke> opcode_copy = {};   // what the moved opcode base shows
    std::vector<int> used = {};          // cycles each slice reports used (when given)
};

enum class PathWay { fast, window_shut, by_table };
const char *const path_way_names[] = {"fast paths", "window shut", "every opcode by the table"};

// A CPU's state at a slice's end.
struct PathCpuEnd {
    std::array<UINT32, 21> regs;   // D0-D7, A0-A7, PC, PPC, SR, PREF_ADDR, PREF_DATA
    bool operator==(const PathCpuEnd &) const = default;
};

struct PathSliceEnd {
    int used;
    std::vector<PathCpuEnd> cpu;
    bool operator==(const PathSliceEnd &) const = default;
};

struct PathRun {
    std::vector<PathSliceEnd> slices;
    std::vector<std::vector<UINT8>> memory;
};

const int path_reg_ids[21] = {
    M68K_D0, M68K_D0 + 1, M68K_D0 + 2, M68K_D0 + 3, M68K_D0 + 4, M68K_D0 + 5, M68K_D0 + 6, M68K_D0 + 7,
    M68K_A0, M68K_A0 + 1, M68K_A0 + 2, M68K_A0 + 3, M68K_A0 + 4, M68K_A0 + 5, M68K_A0 + 6, M68K_A0 + 7,
    M68K_PC, REG_PREVIOUSPC, M68K_SR, M68K_PREF_ADDR, M68K_PREF_DATA,
};
const char *const path_reg_names[21] = {
    "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7",
    "PC", "PPC", "SR", "PREF_ADDR", "PREF_DATA",
};

// The running case's handler state.
PathAction path_action;
std::vector<UINT8> *path_opcode_copy;
std::vector<UINT8> *path_region0;

UINT32 path_opbase_seen;

UINT32 path_opbase_hook(UINT32 pc)
{
    path_opbase_seen = pc;
    return pc;
}

void path_store_word(std::vector<UINT8> &region, UINT32 a, UINT16 w) { std::memcpy(&region[a], &w, 2); }

void path_io_write(UINT32, UINT16, UINT16)
{
    if (cpu_getactivecpu() != 0) return;
    switch (path_action) {
    case PathAction::none: break;
    case PathAction::reset_other: cpunum_reset(1, nullptr, nullptr); break;
    case PathAction::sr_of_other: cpunum_set_reg(1, M68K_SR, 0x2000); break;
    case PathAction::irq_of_other:
        cpu_push_context(1);
        activecpu_set_irq_line(2, INTERNAL_ASSERT_LINE);
        cpu_pop_context();
        break;
    case PathAction::pc_of_other: cpunum_set_reg(1, M68K_PC, 0x600); break;
    case PathAction::read_other: {
        UINT32 pc = cpunum_get_reg(1, M68K_PC), ppc = cpunum_get_reg(1, REG_PREVIOUSPC);
        UINT32 d1 = cpunum_get_reg(1, M68K_D0 + 1);
        cpunum_set_reg(0, M68K_D0 + 5, pc);
        cpunum_set_reg(0, M68K_D0 + 6, ppc);
        cpunum_set_reg(0, M68K_D0 + 7, d1);
        break;
    }
    case PathAction::move_opcode_base: memory_set_opcode_base(0, path_opcode_copy->data()); break;
    case PathAction::write_next_long: path_store_word(*path_region0, 0x40C, 0x5882); break;
    case PathAction::write_same_long: path_store_word(*path_region0, 0x40A, 0x5881); break;
    case PathAction::reset_self:
        cpunum_reset(0, nullptr, nullptr);
        cpunum_reset(0, nullptr, nullptr);
        cpunum_set_reg(0, M68K_D0 + 5, cpunum_get_reg(0, M68K_PC));
        cpunum_set_reg(0, M68K_D0 + 6, cpunum_get_reg(0, M68K_A0 + 7));
        break;
    case PathAction::dasm_self: {
        char text[16] = {};
        UINT32 pc = cpunum_get_reg(0, M68K_PC);
        cpunum_dasm(0, text, pc);
        cpunum_set_reg(0, M68K_D0 + 4, (UINT32)std::strtoul(text + 1, nullptr, 16));
        path_opbase_seen = 0;
        cpunum_dasm(0, text, pc + 0x10000);
        cpunum_set_reg(0, M68K_D0 + 5, (UINT32)std::strtoul(text + 1, nullptr, 16));
        cpunum_set_reg(0, M68K_D0 + 6, path_opbase_seen);
        break;
    }
    case PathAction::execute_other: cpunum_set_reg(0, M68K_D0 + 5, (UINT32)cpunum_execute(1, 40)); break;
    }
}

void path_poke(std::vector<UINT8> &region, const PathPoke &p)
{
    for (size_t i = 0; i < p.words.size(); i++) path_store_word(region, p.address + 2 * (UINT32)i, p.words[i]);
}

PathRun path_run(const PathCase &c, PathWay way)
{
    PathRun run;
    run.memory.assign(c.cpus, std::vector<UINT8>(c.region));
    for (auto &m : run.memory) {
        const UINT16 vectors[] = {0x0000, 0x8000, 0x0000, 0x0400};
        for (UINT32 i = 0; i < 4; i++) path_store_word(m, 2 * i, vectors[i]);
    }
    for (const PathPoke &p : c.pokes) path_poke(run.memory[p.cpu], p);
    std::vector<UINT8> copy = run.memory[0];
    for (const PathPoke &p : c.opcode_copy) path_poke(copy, p);
    path_action = c.action;
    path_opcode_copy = &copy;
    path_region0 = &run.memory[0];

    const MemReadEntry reads[] = {
        MEMORY_READ_MAP16,
        {0, c.region - 1, MemHandler(MH_RAM)},
        MAP_END,
    };
    const MemWriteEntry writes[] = {
        MEMORY_WRITE_MAP16,
        {0, c.region - 1, MemHandler(MH_RAM)},
        {PATH_IO, PATH_IO + 0xFF, MemHandler(path_io_write)},
        MAP_END,
    };
    std::vector<MemoryCpuConfig> configs;
    for (auto &m : run.memory)
        configs.push_back(fake_memory_cpu_a24d16be(CPU_TYPE_M68000, reads, writes, m.data(), c.region));
    if (fake_memory_build(configs.data(), (int)configs.size()) != 1) {
        ADD_FAILURE() << "memory system not built";
        return run;
    }
    if (c.action == PathAction::dasm_self) memory_set_opbase_handler(0, path_opbase_hook);
    m68k_set_window_shut(way == PathWay::window_shut);
    m68k_set_table_dispatch(way == PathWay::by_table);
    state_save_clear_registry();
    cpuintrf_init();
    for (int cpu = 0; cpu < c.cpus; cpu++) {
        state_save_select_tag(cpu + 1);
        cpunum_init(cpu, CPU_TYPE_M68000);
    }
    state_save_select_tag(0);
    for (int cpu = 0; cpu < c.cpus; cpu++) cpunum_reset(cpu, nullptr, nullptr);
    if (c.pending_level_of_cpu1) {
        cpu_push_context(1);
        activecpu_set_irq_line(c.pending_level_of_cpu1, INTERNAL_ASSERT_LINE);
        cpu_pop_context();
    }
    for (const PathSlice &s : c.slices) {
        PathSliceEnd e;
        e.used = cpunum_execute(s.cpu, s.budget);
        for (int cpu = 0; cpu < c.cpus; cpu++) {
            PathCpuEnd ce;
            for (int i = 0; i < 21; i++) ce.regs[i] = cpunum_get_reg(cpu, path_reg_ids[i]);
            e.cpu.push_back(ce);
        }
        run.slices.push_back(e);
    }
    for (int cpu = c.cpus; cpu-- > 0;) cpunum_exit(cpu);
    state_save_clear_registry();
    memory_shutdown();
    m68k_set_window_shut(false);
    m68k_set_table_dispatch(false);
    return run;
}

// The first difference between two runs, or an empty text.
std::string path_difference(const PathRun &a, const PathRun &b)
{
    char buf[160];
    if (a.slices.size() != b.slices.size()) return "slice counts differ";
    for (size_t s = 0; s < a.slices.size(); s++) {
        if (a.slices[s].used != b.slices[s].used) {
            std::snprintf(buf, sizeof buf, "slice %zu: cycles used %d / %d", s, a.slices[s].used, b.slices[s].used);
            return buf;
        }
        for (size_t cpu = 0; cpu < a.slices[s].cpu.size(); cpu++)
            for (int i = 0; i < 21; i++) {
                UINT32 x = a.slices[s].cpu[cpu].regs[i], y = b.slices[s].cpu[cpu].regs[i];
                if (x != y) {
                    std::snprintf(buf, sizeof buf, "slice %zu: CPU %zu %s %08X / %08X", s, cpu, path_reg_names[i],
                                  (unsigned)x, (unsigned)y);
                    return buf;
                }
            }
    }
    for (size_t cpu = 0; cpu < a.memory.size(); cpu++)
        for (size_t i = 0; i < a.memory[cpu].size(); i++)
            if (a.memory[cpu][i] != b.memory[cpu][i]) {
                std::snprintf(buf, sizeof buf, "CPU %zu memory at %06zX: %02X / %02X", cpu, i ^ 1,
                              a.memory[cpu][i], b.memory[cpu][i]);
                return buf;
            }
    return "";
}

int path_reg_index(int id)
{
    for (int i = 0; i < 21; i++)
        if (path_reg_ids[i] == id) return i;
    return -1;
}

void path_check_expected(const PathCase &c, const PathRun &run)
{
    for (const PathExpect &e : c.expect) {
        size_t s = e.slice < 0 ? run.slices.size() - 1 : (size_t)e.slice;
        ASSERT_LT(s, run.slices.size());
        int i = path_reg_index(e.id);
        ASSERT_GE(i, 0);
        EXPECT_EQ(run.slices[s].cpu[e.cpu].regs[i], e.value)
            << std::hex << "CPU " << e.cpu << " " << path_reg_names[i] << " after slice " << std::dec << s;
    }
    for (const PathWord &w : c.words) {
        UINT16 v;
        std::memcpy(&v, &run.memory[w.cpu][w.address], 2);
        EXPECT_EQ(v, w.value) << std::hex << "CPU " << w.cpu << " word at " << w.address;
    }
    for (size_t s = 0; s < c.used.size() && s < run.slices.size(); s++)
        EXPECT_EQ(run.slices[s].used, c.used[s]) << "cycles used by slice " << s;
}

// Slices of one CPU.
std::vector<PathSlice> path_slices(int cpu, int budget, int count)
{
    return std::vector<PathSlice>(count, PathSlice{cpu, budget});
}

// Slices of two CPUs in turn.
std::vector<PathSlice> path_turns(int budget, int count)
{
    std::vector<PathSlice> s;
    for (int i = 0; i < count; i++) {
        s.push_back({0, budget});
        s.push_back({1, budget});
    }
    return s;
}

constexpr int D0 = M68K_D0, D1 = M68K_D0 + 1, D2 = M68K_D0 + 2, D3 = M68K_D0 + 3, D4 = M68K_D0 + 4,
              D5 = M68K_D0 + 5, D6 = M68K_D0 + 6, D7 = M68K_D0 + 7;

// LEA $200000,A0; NOP; MOVE.W D0,(A0) at 0x408 (the handler); then the
// words at 0x40A and on.
std::vector<UINT16> path_poke_io(std::initializer_list<UINT16> after)
{
    std::vector<UINT16> w = {0x41F9, 0x0020, 0x0000, 0x4E71, 0x3080};
    w.insert(w.end(), after);
    return w;
}

const std::vector<PathCase> &path_cases()
{
    static const std::vector<PathCase> cases = {
        // The top of a 64 KB region: an opcode in the window's last lazily
        // kept long whose extension word lies in the margin (ADDI.W at
        // 0xFFDE), the next opcode in the extension word's long.
        {"window top: the extension word's long", 1, 0x10000,
         {{0, 0x400, {0x4EF9, 0x0000, 0xFFDC}},                           // JMP $FFDC
          {0, 0xFFDC, {0x4E71, 0x0640, 0x0001, 0x5241, 0x5442,            // NOP; ADDI.W #1,D0; ADDQ.W #1,D1; ADDQ.W #2,D2
                       0x4EF9, 0x0000, 0x0400}}},                         // JMP $400
         PathAction::none, path_slices(0, 200, 6),
         {{0, 0, M68K_PC, 0xFFE2}, {0, 0, D0, 5}, {0, 0, D1, 4}, {0, 0, D2, 8}},
         {}},
        // The same region's last bytes: an instruction whose extension
        // words end at the region's end, one whose word lies past it
        // (the view gives 0xFFFF there), and the line-F opcode past it.
        {"window top: words past the region", 1, 0x10000,
         {{0, 0x2C, {0x0000, 0x0600}},                                    // line F: to 0x600
          {0, 0x400, {0x4EF9, 0x0000, 0xFFDC}},
          {0, 0xFFDC, {0x4E71, 0x0640, 0x0001, 0x5241, 0x4E71, 0x4E71, 0x4E71, 0x4E71,
                       0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x4E71,
                       0x283C, 0x1234, 0x5678,                            // MOVE.L #$12345678,D4 at 0xFFF8
                       0x3A3C}},                                          // MOVE.W #?,D5 at 0xFFFE
          {0, 0x600, {0x4E72, 0x2700}}},                                  // STOP #$2700
         PathAction::none, path_slices(0, 60, 8),
         {{-1, 0, D0, 1}, {-1, 0, D1, 1}, {-1, 0, D4, 0x12345678}, {-1, 0, D5, 0xFFFF},
          {-1, 0, M68K_PC, 0x604}},
         {{0, 0x7FFC, 0x0001}, {0, 0x7FFE, 0x0002}}},                     // line F stacked 0x10002
        // An odd PC by a short branch: each fetch takes the word that PC's
        // bit 1 selects in the prefetched long.
        {"odd PC by a branch", 1, 0x10000,
         {{0, 0x400, {0x6001, 0x5241, 0x5442, 0x5643, 0x60FE}}},          // BRA.S *+3; ADDQ x3; BRA *
         PathAction::none, path_slices(0, 100, 3),
         {{-1, 0, D1, 1}, {-1, 0, D2, 2}, {-1, 0, D3, 3}, {-1, 0, M68K_PC, 0x409}},
         {}},
        // An odd PC by DBcc, then back to even by a word branch.
        {"odd PC by DBcc and a word branch", 1, 0x10000,
         {{0, 0x400, {0x7001, 0x51C8, 0x0003,                             // MOVEQ #1,D0; DBF D0,$407
                      0x5241,                                             // ADDQ.W #1,D1 at 0x406
                      0x6600, 0x0003,                                     // BNE.W: from 0x40B to 0x40E
                      0x4E71, 0x5442, 0x60FE}}},                          // NOP; ADDQ.W #2,D2; BRA *
         PathAction::none, path_slices(0, 100, 3),
         {{-1, 0, D0, 0}, {-1, 0, D1, 1}, {-1, 0, D2, 2}, {-1, 0, M68K_PC, 0x410}},
         {}},
        // An odd PC by a jump, with immediates: a word, and a long that
        // begins in the second half of its prefetched long.
        {"odd PC by a jump, immediates", 1, 0x10000,
         {{0, 0x400, {0x41F9, 0x0000, 0x0411, 0x4ED0}},                   // LEA $411,A0; JMP (A0)
          {0, 0x410, {0x383C, 0x1234,                                     // MOVE.W #$1234,D4 at 0x410
                      0x2A3C, 0x1111, 0x2222,                             // MOVE.L #$11112222,D5 at 0x414
                      0x4E71, 0x60FE}}},                                  // NOP; BRA *
         PathAction::none, path_slices(0, 100, 3),
         {{-1, 0, D4, 0x1234}, {-1, 0, D5, 0x11112222}, {-1, 0, M68K_PC, 0x41D}},
         {}},
        // Two CPUs with different code at the same addresses, in turn: each
        // runs its own.
        {"two CPUs in turn", 2, 0x10000,
         {{0, 0x400, {0x5281, 0x60FC}},                                   // ADDQ.L #1,D1; BRA.S back
          {1, 0x400, {0x5E81, 0x60FC}}},                                  // ADDQ.L #7,D1; BRA.S back
         PathAction::none, path_turns(180, 3),
         {{-1, 0, D1, 30}, {-1, 1, D1, 210}},
         {}},
        // A handler of CPU 0 resets CPU 1; the next word of CPU 0 lies in
        // the prefetched long, and CPU 1 has other code there.
        {"a handler resets the other CPU", 2, 0x10000,
         {{0, 0x400, path_poke_io({0x5281, 0x60FE})},                     // ADDQ.L #1,D1; BRA *
          {1, 0x400, path_poke_io({0x5E81, 0x60FE})}},                    // ADDQ.L #7,D1; BRA *
         PathAction::reset_other, {{0, 200}, {1, 200}, {0, 200}},
         {{-1, 0, D1, 1}, {-1, 1, D1, 7}},
         {}},
        // A handler of CPU 0 lowers CPU 1's mask while a level-2 interrupt
        // is pending there: CPU 1 takes it by its own vector, onto its own
        // stack.
        {"a handler lets the other CPU take an interrupt", 2, 0x10000,
         {{0, 0x68, {0x0000, 0x0500}}, {1, 0x68, {0x0000, 0x0700}},       // level-2 autovector
          {0, 0x400, path_poke_io({0x5281, 0x60FE})},
          {1, 0x400, path_poke_io({0x5E81, 0x60FE})},
          {0, 0x500, {0x60FE}}, {1, 0x500, {0x60FE}}, {1, 0x700, {0x60FE}}},
         PathAction::sr_of_other, {{0, 200}, {1, 200}},
         {{0, 1, M68K_PC, 0x700}, {0, 1, M68K_SR, 0x2200}, {-1, 1, M68K_PC, 0x700}, {-1, 0, D1, 1}},
         {{1, 0x7FFA, 0x2000}, {1, 0x7FFC, 0x0000}, {1, 0x7FFE, 0x0400},
          {0, 0x7FFA, 0x0000}, {0, 0x7FFC, 0x0000}, {0, 0x7FFE, 0x0000}},
         2},
        // The same by CPU 1's interrupt line, its mask lowered by its own
        // code.
        {"a handler raises the other CPU's interrupt line", 2, 0x10000,
         {{0, 0x68, {0x0000, 0x0500}}, {1, 0x68, {0x0000, 0x0700}},
          {0, 0x400, path_poke_io({0x5281, 0x60FE})},
          {1, 0x400, {0x46FC, 0x2000, 0x60FE}},                           // MOVE #$2000,SR; BRA *
          {0, 0x500, {0x60FE}}, {1, 0x500, {0x60FE}}, {1, 0x700, {0x60FE}}},
         PathAction::irq_of_other, {{1, 50}, {0, 200}, {1, 50}},
         {{1, 1, M68K_PC, 0x700}, {1, 1, M68K_SR, 0x2200}, {-1, 1, M68K_PC, 0x700}, {-1, 0, D1, 1}},
         {{1, 0x7FFA, 0x2000}, {1, 0x7FFC, 0x0000}, {1, 0x7FFE, 0x0404},
          {0, 0x7FFA, 0x0000}, {0, 0x7FFC, 0x0000}, {0, 0x7FFE, 0x0000}}},
        // A handler of CPU 0 sets CPU 1's PC, and one reads CPU 1's
        // registers.
        {"a handler sets the other CPU's PC", 2, 0x10000,
         {{0, 0x400, path_poke_io({0x5281, 0x60FE})},
          {1, 0x400, path_poke_io({0x5E81, 0x60FE})},
          {1, 0x600, {0x7A05, 0x60FE}}},                                  // MOVEQ #5,D5; BRA *
         PathAction::pc_of_other, {{0, 200}, {1, 200}, {0, 200}},
         {{-1, 0, D1, 1}, {-1, 1, D5, 5}, {-1, 1, M68K_PC, 0x602}, {-1, 1, D1, 0}},
         {}},
        {"a handler reads the other CPU's registers", 2, 0x10000,
         {{0, 0x400, path_poke_io({0x5281, 0x60FE})},
          {1, 0x400, {0x5E81, 0x60FE}}},                                  // ADDQ.L #7,D1; BRA *
         PathAction::read_other, {{1, 30}, {0, 200}, {1, 30}},
         {{-1, 0, D1, 1}, {-1, 0, D5, 0x402}, {-1, 0, D6, 0x402}, {-1, 0, D7, 7}},
         {}},
        // A handler moves CPU 0's opcode base to a copy with other code:
        // the word in the prefetched long is the old one, every long
        // fetched after it comes from the copy.
        {"a handler moves the opcode base", 1, 0x10000,
         {{0, 0x400, path_poke_io({0x5281, 0x5282, 0x5283, 0x60FE})}},   // ADDQ.L #1 to D1, D2, D3
         PathAction::move_opcode_base, path_slices(0, 200, 3),
         {{-1, 0, D1, 1}, {-1, 0, D2, 5}, {-1, 0, D3, 6}},
         {},
         0,
         {{0, 0x40A, {0x5E81, 0x5A82, 0x5C83}}}},                        // ADDQ.L #7/#5/#6
        // A handler writes into the code: the word in the prefetched long
        // is the old one, a word in the next long is the new one.
        {"a handler writes the next long", 1, 0x10000,
         {{0, 0x400, path_poke_io({0x5281, 0x5282, 0x60FE})}},
         PathAction::write_next_long, path_slices(0, 200, 2),
         {{-1, 0, D1, 1}, {-1, 0, D2, 4}},
         {{0, 0x40C, 0x5882}}},
        {"a handler writes the prefetched long", 1, 0x10000,
         {{0, 0x400, path_poke_io({0x5281, 0x5282, 0x60FE})}},
         PathAction::write_same_long, path_slices(0, 200, 2),
         {{-1, 0, D1, 1}, {-1, 0, D2, 1}},
         {{0, 0x40A, 0x5881}}},
        // A handler's reset of the other CPU leaves the running CPU's cycle
        // count as it was; a reset of the running CPU itself ends its slice
        // after the instruction that reached the handler.
        {"the running CPU's cycles across a reset of the other CPU", 2, 0x10000,
         {{0, 0x400, path_poke_io({0x5281, 0x60FE})},
          {1, 0x400, path_poke_io({0x5E81, 0x60FE})}},
         PathAction::reset_other, {{0, 200}, {1, 200}},
         {{0, 0, D1, 1}, {0, 0, M68K_PC, 0x40C}, {-1, 1, D1, 7}},
         {}, 0, {}, {210, 210}},
        {"a handler resets the running CPU", 1, 0x10000,
         {{0, 0x400, path_poke_io({0x5281, 0x60FE})}},
         PathAction::reset_self, {{0, 200}},
         {{0, 0, D1, 0}, {0, 0, M68K_PC, 0x400}, {0, 0, M68K_SR, 0x2704}, {0, 0, D5, 0x400},
          {0, 0, D6, 0x8000}},
         {}, 0, {}, {208}},
        // A handler's slice of the other CPU, nested in the running one's.
        {"a handler runs a slice of the other CPU", 2, 0x10000,
         {{0, 0x400, path_poke_io({0x5281, 0x60FE})},
          {1, 0x400, {0x5E81, 0x60FC}}},                                  // ADDQ.L #7,D1; BRA.S back
         PathAction::execute_other, {{0, 200}, {1, 40}},
         {{0, 0, D1, 1}, {0, 0, D5, 44}, {0, 0, M68K_PC, 0x40C}, {0, 1, D1, 21},
          {1, 1, D1, 35}},
         {}, 0, {}, {210, 46}},
        // The same with both CPUs' PCs above 24 bits.
        {"a handler runs a slice of the other CPU, PCs above 24 bits", 2, 0x10000,
         {{0, 0x4, {0xD300, 0x0400}}, {1, 0x4, {0xD300, 0x0400}},
          {0, 0x400, path_poke_io({0x5281, 0x60FE})},
          {1, 0x400, {0x5E81, 0x60FC}}},
         PathAction::execute_other, {{0, 200}, {1, 40}},
         {{0, 0, D1, 1}, {0, 0, D5, 44}, {0, 0, M68K_PC, 0xD300040C}, {0, 1, D1, 21},
          {1, 1, D1, 35}, {1, 1, M68K_PC, 0xD3000400}},
         {}, 0, {}, {210, 46}},
        // The opcode word at a PC above 24 bits, asked for by a handler of
        // the running CPU: the memory system is asked about the address on
        // the bus (the word past the region reads 0xFFFF).
        {"a handler's disassembly at a PC above 24 bits", 1, 0x10000,
         {{0, 0x4, {0x2B00, 0x0400}},                                     // reset PC $2B000400
          {0, 0x400, path_poke_io({0x5281, 0x60FE})}},
         PathAction::dasm_self, path_slices(0, 200, 2),
         {{-1, 0, D4, 0x5281}, {-1, 0, D5, 0xFFFF}, {-1, 0, D6, 0x01040A}, {-1, 0, D1, 1},
          {-1, 0, M68K_PC, 0x2B00040C}},
         {}},
    };
    return cases;
}

class M68kPaths : public ZylaTest {};

TEST_F(M68kPaths, EveryWayEndsEverySliceAlikeAndByTheRule)
{
    for (const PathCase &c : path_cases()) {
        SCOPED_TRACE(c.name);
        PathRun runs[3];
        for (int w = 0; w < 3; w++) runs[w] = path_run(c, PathWay(w));
        for (int w = 1; w < 3; w++)
            EXPECT_EQ(path_difference(runs[0], runs[w]), "") << path_way_names[0] << " / " << path_way_names[w];
        for (int w = 0; w < 3; w++) {
            SCOPED_TRACE(path_way_names[w]);
            path_check_expected(c, runs[w]);
        }
    }
}

} // namespace
