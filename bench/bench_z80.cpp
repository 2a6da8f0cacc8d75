// Z80 core speed: the zexdoc exerciser through the core on a flat RAM map of
// the real memory system, in millions of T-states and instructions per
// second of host time.
#include "../tests/cpu/z80/z80_cpm.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string zexdoc_path = std::string(ZYLA_TESTDATA_DIR) + "/zex/zexdoc.com";

// T-states of the measured stretch of zexdoc (its first groups).
constexpr UINT64 stretch = 2000000000ull;

// Instructions in the stretch, counted once by running it one instruction
// per execute call (an EI and the instruction after it count as one).
UINT64 stretch_instructions()
{
    static UINT64 count = 0;
    if (count || !z80t_cpm_load(zexdoc_path.c_str())) return count;
    UINT64 used = 0;
    while (!z80t_cpm.done && used < stretch) {
        used += (UINT64)z80_cpu_execute(1);
        count++;
    }
    return count;
}

void BM_ZexdocStretch(benchmark::State &state)
{
    UINT64 instructions = stretch_instructions();
    if (!instructions) {
        state.SkipWithError("zexdoc.com not found in the test data");
        return;
    }
    UINT64 tstates = 0, runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        z80t_cpm_load(zexdoc_path.c_str());
        state.ResumeTiming();
        tstates += z80t_cpm_run(stretch);
        runs++;
    }
    state.counters["MTstates/s"] = benchmark::Counter((double)tstates / 1e6, benchmark::Counter::kIsRate);
    state.counters["MInstr/s"] =
        benchmark::Counter((double)(instructions * runs) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ZexdocStretch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole exerciser once (about 46.7 G T-states).
void BM_ZexdocWhole(benchmark::State &state)
{
    UINT64 tstates = 0;
    bool passed = true;
    for (auto _ : state) {
        state.PauseTiming();
        bool loaded = z80t_cpm_load(zexdoc_path.c_str());
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError("zexdoc.com not found in the test data");
            return;
        }
        tstates += z80t_cpm_run(100000000000ull);
        passed = passed && z80t_cpm.done && z80t_cpm_passed();
    }
    state.counters["MTstates/s"] = benchmark::Counter((double)tstates / 1e6, benchmark::Counter::kIsRate);
    state.SetLabel(passed ? "zexdoc passed" : "zexdoc FAILED");
}
BENCHMARK(BM_ZexdocWhole)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
