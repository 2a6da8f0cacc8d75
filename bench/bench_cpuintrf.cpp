// CPU switches through the CPU interface: two 68000s and a Z80 on the real
// memory system and the real cores, made active in the scheduler's order (a
// push and a pop each), with and without the slice's op-code base update
// (cpunum_execute of 0 cycles: the 68000s are stopped, so that no
// instruction runs). The caches stay warm here: the figures are the path's
// own cost, not what a slice's work between two switches adds to it.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/support/fake_memory.h"
#include "cpu/m68000/m68k.h"
#include "cpuintrf.h"
#include "memory.h"
#include "state.h"

namespace {

const MemReadEntry reads68[] = { MEMORY_READ_MAP16, { 0x000000, 0x00ffff, MH_ROM },
                                 { 0x100000, 0x10ffff, MH_RAM }, MAP_END };
const MemWriteEntry writes68[] = { MEMORY_WRITE_MAP16, { 0x100000, 0x10ffff, MH_RAM }, MAP_END };
const MemReadEntry reads80[] = { MEMORY_READ_MAP8, { 0x0000, 0xffff, MH_ROM }, MAP_END };
const MemWriteEntry writes80[] = { MEMORY_WRITE_MAP8, MAP_END };

std::vector<UINT8> rom0(0x10000), rom1(0x10000), rom2(0x10000);

void discard_registration(const char *, int, const char *, void *, int, UINT32) {}
const MemoryStateSink discard_sink = { discard_registration };

void setup()
{
    memory_state_set_sink(&discard_sink);
    fake_memory_build({ fake_memory_cpu_a24d16be(CPU_TYPE_M68000, reads68, writes68, rom0.data(),
                                                 0x10000),
                        fake_memory_cpu_a24d16be(CPU_TYPE_M68000, reads68, writes68, rom1.data(),
                                                 0x10000),
                        fake_memory_cpu_a16d8(CPU_TYPE_Z80, reads80, writes80, rom2.data(),
                                              0x10000) });
    state_save_clear_registry();
    cpuintrf_init();
    for (int cpu = 0; cpu < 3; cpu++) {
        state_save_select_tag(cpu + 1);
        cpunum_init(cpu, cpu < 2 ? CPU_TYPE_M68000 : CPU_TYPE_Z80);
    }
    state_save_select_tag(0);
    for (int cpu = 0; cpu < 3; cpu++)
        cpunum_reset(cpu, nullptr, nullptr);
    for (int cpu = 0; cpu < 2; cpu++) {
        cpu_push_context(cpu);
        m68k_regs().stop_bits = M68K_STOP_STOPPED;
        cpu_pop_context();
    }
}

void teardown()
{
    for (int cpu = 0; cpu < 3; cpu++)
        cpunum_exit(cpu);
    state_save_clear_registry();
    memory_shutdown();
    memory_state_set_sink(nullptr);
}

// One switch per iteration: the next CPU pushed, then popped.
void BM_switch_push_pop(benchmark::State &state)
{
    setup();
    int cpu = 0;
    for (auto _ : state) {
        cpu_push_context(cpu);
        cpu_pop_context();
        cpu = cpu == 2 ? 0 : cpu + 1;
    }
    teardown();
}

// One slice of nothing per iteration: the switch, the op-code base update
// and the core's execute slot.
void BM_switch_slice(benchmark::State &state)
{
    setup();
    int cpu = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cpunum_execute(cpu, cpu == 2 ? 0 : 100));
        cpu = cpu == 2 ? 0 : cpu + 1;
    }
    teardown();
}

} // namespace

BENCHMARK(BM_switch_push_pop);
BENCHMARK(BM_switch_slice);

BENCHMARK_MAIN();
