// Konami CPU core speed: a loop of loads, ALU operations, indexed stores,
// 16-bit arithmetic, a shift of D and a counted branch, on a flat RAM map
// of the real memory system, in millions of cycles per second of host time.
#include "../tests/cpu/konami/konami_testbus.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

const UINT8 program[] = {
    0x44, 0x20, 0x00,        // 1000: LDY #0x2000
    0x42, 0x30, 0x00,        // 1003: LDX #0x3000
    0x46, 0x10, 0x00,        // 1006: LDU #0x1000
    0x12, 0x26,              // 1009: LDA ,X
    0x14, 0x03,              //       ADDA #3
    0x3A, 0x20,              //       STA ,X+
    0x41, 0x36,              //       LDD ,Y
    0x54, 0x12, 0x34,        //       ADDD #0x1234
    0x58, 0x36,              //       STD ,Y
    0xBE, 0x02,              //       ASLD #2
    0x0A, 0x54, 0xFF,        //       LEAU -1,U
    0x50, 0x00, 0x00,        //       CMPU #0
    0x63, 0xE9,              //       BNE 0x1009
    0x60, 0xDE,              //       BRA 0x1000
};

void BM_KonamiLoop(benchmark::State &state)
{
    if (!kont_machine_start(0x1000)) {
        state.SkipWithError("the memory system refused the flat map");
        return;
    }
    std::memcpy(kont_ram + 0x1000, program, sizeof program);
    konami_cpu_set_reg(KONAMI_PC, 0x1000);
    UINT64 cycles = 0;
    for (auto _ : state) cycles += (UINT64)konami_cpu_execute(1000000);
    state.counters["MCycles/s"] = benchmark::Counter((double)cycles / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KonamiLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
