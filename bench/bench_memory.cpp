// Memory accessor speed: reads and writes per second through RAM and through
// a handler, on the 24-bit big-endian 16-bit bus of the 68000 and the
// 16-bit-address 8-bit bus of the Z80.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "../tests/support/fake_memory.h"
#include "memory.h"

namespace {

UINT16 latch16;
UINT8 latch8;
UINT16 dev_r16(UINT32 offset, UINT16) { return UINT16(latch16 + offset); }
void dev_w16(UINT32, UINT16 data, UINT16 mem_mask)
{
    latch16 = UINT16((latch16 & mem_mask) | (data & ~mem_mask));
}
UINT8 dev_r8(UINT32 offset) { return UINT8(latch8 + offset); }
void dev_w8(UINT32, UINT8 data) { latch8 = data; }

const MemReadEntry m68k_read[] = { MEMORY_READ_MAP16, { 0x000000, 0x03ffff, MH_ROM },
                                   { 0x060000, 0x063fff, MH_RAM },
                                   { 0x0a0000, 0x0a3fff, dev_r16 }, MAP_END };
const MemWriteEntry m68k_write[] = { MEMORY_WRITE_MAP16, { 0x000000, 0x03ffff, MH_ROM },
                                     { 0x060000, 0x063fff, MH_RAM },
                                     { 0x0a0000, 0x0a3fff, dev_w16 }, MAP_END };
const MemReadEntry z80_read[] = { MEMORY_READ_MAP8, { 0x0000, 0x7fff, MH_ROM },
                                  { 0x8000, 0x8fff, MH_RAM }, { 0xa000, 0xafff, dev_r8 }, MAP_END };
const MemWriteEntry z80_write[] = { MEMORY_WRITE_MAP8, { 0x0000, 0x7fff, MH_ROM },
                                    { 0x8000, 0x8fff, MH_RAM }, { 0xa000, 0xafff, dev_w8 },
                                    MAP_END };

std::vector<UINT8> region68(0x40000), regionz80(0x10000);

void setup()
{
    memory_state_set_sink(nullptr);
    fake_memory_build({ fake_memory_cpu_a24d16be(3, m68k_read, m68k_write, region68.data(),
                                                 UINT32(region68.size())),
                        fake_memory_cpu_a16d8(1, z80_read, z80_write, regionz80.data(),
                                              UINT32(regionz80.size())) });
}

// Addresses walk a window of 4 KB with a stride that touches every unit. A
// batch of 1024 accesses runs through the window in passes that never wrap:
// each address is the pass's first address plus the access's index times the
// stride (no chain through the previous address), and the pass is unrolled so
// that the loop's own counting stays out of the way. Reads are summed in a
// local handed out once per batch rather than stored to memory on every
// access. Every access still goes through the accessor named by the case;
// within the unrolled run the compiler may keep the active address mask and
// table pointers in registers (it reloads them after any call), which a CPU
// core's stores between accesses do not always allow.
template <UINT32 STEP, typename Fn> void run(benchmark::State &state, int cpu, UINT32 base, Fn fn)
{
    constexpr UINT32 window = 0x1000, batch = 1024;
    constexpr UINT32 pass = std::min(batch, window / STEP);   // accesses per pass
    constexpr UINT32 unroll = 8;
    static_assert(batch % pass == 0 && pass % unroll == 0 && window % (pass * STEP) == 0);
    setup();
    memory_set_context(cpu);
    UINT32 start = 0, sum = 0;
    for (auto _ : state) {
        for (UINT32 p = 0; p < batch / pass; p++) {
            UINT32 first = base + (start & (window - 1));
            for (UINT32 i = 0; i < pass; i += unroll) {
                UINT32 a = first + i * STEP;
                [&]<UINT32... k>(std::integer_sequence<UINT32, k...>) {
                    ((sum += fn(a + k * STEP)), ...);
                }(std::make_integer_sequence<UINT32, unroll>{});
            }
            start += pass * STEP;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    memory_shutdown();
}

void BM_m68k_read_word_ram(benchmark::State &s)
{
    run<2>(s, 0, 0x060000, [](UINT32 a) -> UINT32 { return mem_read_word_a24d16be(a); });
}
void BM_m68k_read_word_rom(benchmark::State &s)
{
    run<2>(s, 0, 0x001000, [](UINT32 a) -> UINT32 { return mem_read_word_a24d16be(a); });
}
void BM_m68k_read_byte_ram(benchmark::State &s)
{
    run<1>(s, 0, 0x060000, [](UINT32 a) -> UINT32 { return mem_read_byte_a24d16be(a); });
}
void BM_m68k_write_word_ram(benchmark::State &s)
{
    run<2>(s, 0, 0x060000, [](UINT32 a) -> UINT32 {
        mem_write_word_a24d16be(a, UINT16(a));
        return 0;
    });
}
void BM_m68k_read_word_handler(benchmark::State &s)
{
    run<2>(s, 0, 0x0a0000, [](UINT32 a) -> UINT32 { return mem_read_word_a24d16be(a); });
}
void BM_m68k_write_word_handler(benchmark::State &s)
{
    run<2>(s, 0, 0x0a0000, [](UINT32 a) -> UINT32 {
        mem_write_word_a24d16be(a, UINT16(a));
        return 0;
    });
}
void BM_m68k_read_byte_handler(benchmark::State &s)
{
    run<1>(s, 0, 0x0a0000, [](UINT32 a) -> UINT32 { return mem_read_byte_a24d16be(a); });
}
void BM_z80_read_ram(benchmark::State &s)
{
    run<1>(s, 1, 0x8000, [](UINT32 a) -> UINT32 { return mem_read_byte_a16d8(a); });
}
void BM_z80_read_rom(benchmark::State &s)
{
    run<1>(s, 1, 0x1000, [](UINT32 a) -> UINT32 { return mem_read_byte_a16d8(a); });
}
void BM_z80_write_ram(benchmark::State &s)
{
    run<1>(s, 1, 0x8000, [](UINT32 a) -> UINT32 {
        mem_write_byte_a16d8(a, UINT8(a));
        return 0;
    });
}
void BM_z80_read_handler(benchmark::State &s)
{
    run<1>(s, 1, 0xa000, [](UINT32 a) -> UINT32 { return mem_read_byte_a16d8(a); });
}
void BM_z80_write_handler(benchmark::State &s)
{
    run<1>(s, 1, 0xa000, [](UINT32 a) -> UINT32 {
        mem_write_byte_a16d8(a, UINT8(a));
        return 0;
    });
}
// The inline forms the Z80 core uses: RAM and ROM without a call (the ROM
// rows of the read table hold the RAM code).
void BM_z80_read_ram_inline(benchmark::State &s)
{
    run<1>(s, 1, 0x8000, [](UINT32 a) -> UINT32 { return mem_read_byte_a16d8_inline(a); });
}
void BM_z80_read_rom_inline(benchmark::State &s)
{
    run<1>(s, 1, 0x1000, [](UINT32 a) -> UINT32 { return mem_read_byte_a16d8_inline(a); });
}
void BM_z80_write_ram_inline(benchmark::State &s)
{
    run<1>(s, 1, 0x8000, [](UINT32 a) -> UINT32 {
        mem_write_byte_a16d8_inline(a, UINT8(a));
        return 0;
    });
}
void BM_z80_read_handler_inline(benchmark::State &s)
{
    run<1>(s, 1, 0xa000, [](UINT32 a) -> UINT32 { return mem_read_byte_a16d8_inline(a); });
}
void BM_z80_opcode_base(benchmark::State &s)
{
    run<0x10>(s, 1, 0x0000, [](UINT32 a) -> UINT32 {
        mem_set_opcode_base_a16d8(a);
        return 0;
    });
}

BENCHMARK(BM_m68k_read_word_ram);
BENCHMARK(BM_m68k_read_word_rom);
BENCHMARK(BM_m68k_read_byte_ram);
BENCHMARK(BM_m68k_write_word_ram);
BENCHMARK(BM_m68k_read_word_handler);
BENCHMARK(BM_m68k_write_word_handler);
BENCHMARK(BM_m68k_read_byte_handler);
BENCHMARK(BM_z80_read_ram);
BENCHMARK(BM_z80_write_ram);
BENCHMARK(BM_z80_read_handler);
BENCHMARK(BM_z80_write_handler);
BENCHMARK(BM_z80_read_rom);
BENCHMARK(BM_z80_read_ram_inline);
BENCHMARK(BM_z80_read_rom_inline);
BENCHMARK(BM_z80_write_ram_inline);
BENCHMARK(BM_z80_read_handler_inline);
BENCHMARK(BM_z80_opcode_base);

} // namespace

BENCHMARK_MAIN();
