// 68000 core speed: the MicroCore Labs opcode test program (mcl68/
// Test_Suite.bin) run again and again through the core, with a flat RAM map
// of the real memory system. Reports instructions and cycles per second.
// The checks that this core's rules define otherwise are patched out as in
// the whole-program test, so that every run goes to the end.
#include "../tests/cpu/m68000/m68k_mcl68_patches.h"
#include "../tests/support/fake_memory.h"
#include "cpu/m68000/m68kbus.h"
#include "cpu/m68000/m68kops.h"
#include "memory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UINT32 RAM_SIZE = 0x100000;
constexpr UINT32 SUCCESS_PC = MCL68_DONE;
constexpr INT64 CYCLE_CAP = 200000000;   // a run that never ends is cut here

std::vector<UINT8> program;   // the file, bytes in memory order
std::vector<UINT8> ram;       // the CPU region: host-order words

bool load_program()
{
    if (!program.empty()) return true;
    std::string path = std::string(ZYLA_TESTDATA_DIR) + "/mcl68/Test_Suite.bin";
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    UINT8 buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) program.insert(program.end(), buf, buf + n);
    std::fclose(f);
    return !program.empty() && program.size() <= RAM_SIZE && mcl68_apply_patches(&program);
}

bool setup_memory()
{
    static const MemReadEntry reads[] = {
        MEMORY_READ_MAP16,
        {0x000000, RAM_SIZE - 1, MemHandler(MH_RAM)},
        MAP_END,
    };
    static const MemWriteEntry writes[] = {
        MEMORY_WRITE_MAP16,
        {0x000000, RAM_SIZE - 1, MemHandler(MH_RAM)},
        MAP_END,
    };
    ram.assign(RAM_SIZE, 0);
    // Type 3: the 68000.
    if (!fake_memory_build({ fake_memory_cpu_a24d16be(3, reads, writes, ram.data(), RAM_SIZE) }))
        return false;
    memory_set_context(0);
    std::memset(&m68k_regs(), 0, sizeof m68k_regs());
    m68k_core_init();
    m68k_select_model(1);
    m68k_live_adapter = m68k_bus_a24d16be;
    m68k_opview_forget();
    return true;
}

// Loads the program into RAM as host-order words and resets the core.
void restart()
{
    std::memset(ram.data(), 0, ram.size());
    for (size_t i = 0; i + 1 < program.size(); i += 2) {
        UINT16 w = (UINT16)((program[i] << 8) | program[i + 1]);
        std::memcpy(&ram[i], &w, 2);
    }
    m68k_reset_core();
}

// One whole run of the program; cycles used, or -1 when cut at the cap.
INT64 run_program()
{
    restart();
    INT64 cycles = 0;
    while (m68k_regs().pc != SUCCESS_PC) {
        cycles += m68k_run_cycles(100000);
        if (cycles > CYCLE_CAP) return -1;
    }
    return cycles;
}

// Instructions of one run, counted by stepping as the loop does.
INT64 count_instructions()
{
    restart();
    INT64 count = 0, cycles = 0;
    while (m68k_regs().pc != SUCCESS_PC && cycles <= CYCLE_CAP) {
        m68k_remaining_cycles = 0;
        m68k_execute_one();
        cycles -= m68k_remaining_cycles;
        count++;
    }
    return count;
}

void BM_m68000_test_suite(benchmark::State &state)
{
    if (!load_program()) {
        state.SkipWithError("mcl68/Test_Suite.bin not found");
        return;
    }
    if (!setup_memory()) {
        state.SkipWithError("memory system setup failed");
        return;
    }
    INT64 instructions = count_instructions();
    INT64 total_cycles = 0, total_instructions = 0, completed = 0;
    for (auto _ : state) {
        INT64 c = run_program();
        if (c >= 0) completed++;
        total_cycles += c >= 0 ? c : CYCLE_CAP;
        total_instructions += instructions;
    }
    state.counters["instructions"] = benchmark::Counter((double)total_instructions, benchmark::Counter::kIsRate);
    state.counters["cycles"] = benchmark::Counter((double)total_cycles, benchmark::Counter::kIsRate);
    state.counters["completed"] = (double)completed;
    state.counters["per_run"] = (double)instructions;
    memory_shutdown();
}

BENCHMARK(BM_m68000_test_suite)->Unit(benchmark::kMillisecond);

// The frame alone: fetch, dispatch and charge of one-word instructions
// whose handler does nothing, through the real memory system's opcode view.
// RAM from 0x400 holds such opcodes; the last word, another empty opcode,
// jumps back to 0x400.
constexpr UINT16 BENCH_EMPTY = 0x4E71, BENCH_WRAP = 0x4AFB;
void bench_empty_handler() {}
void bench_wrap_handler() { m68k_jump(0x400); }

void BM_m68000_dispatch(benchmark::State &state)
{
    if (!setup_memory()) {
        state.SkipWithError("memory system setup failed");
        return;
    }
    for (UINT32 a = 0; a < RAM_SIZE; a += 2) std::memcpy(&ram[a], &BENCH_EMPTY, 2);
    std::memcpy(&ram[RAM_SIZE - 2], &BENCH_WRAP, 2);
    const UINT16 vectors[] = {0x0000, 0x3F0, 0x0000, 0x0400};
    for (int i = 0; i < 4; i++) std::memcpy(&ram[2 * i], &vectors[i], 2);
    const UINT16 ops[] = {BENCH_EMPTY, BENCH_WRAP};
    const m68k_handler handlers[] = {bench_empty_handler, bench_wrap_handler};
    m68k_handler saved[2];
    UINT8 saved_cycles[2];
    for (int i = 0; i < 2; i++) {
        saved[i] = m68k_jump_table[ops[i]];
        saved_cycles[i] = m68k_cycle_tables[0][ops[i]];
        m68k_jump_table[ops[i]] = handlers[i];
        m68k_cycle_tables[0][ops[i]] = 4;
    }
    m68k_build_loop_cases();   // the two opcodes take the table's call
    m68k_reset_core();
    INT64 cycles = 0;
    for (auto _ : state) cycles += m68k_run_cycles(400000);
    for (int i = 0; i < 2; i++) {
        m68k_jump_table[ops[i]] = saved[i];
        m68k_cycle_tables[0][ops[i]] = saved_cycles[i];
    }
    m68k_build_loop_cases();
    state.counters["instructions"] = benchmark::Counter((double)cycles / 4, benchmark::Counter::kIsRate);
    state.counters["cycles"] = benchmark::Counter((double)cycles, benchmark::Counter::kIsRate);
    memory_shutdown();
}

BENCHMARK(BM_m68000_dispatch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
