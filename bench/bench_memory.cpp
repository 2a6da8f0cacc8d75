// Memory accessor speed: reads and writes per second through RAM and through
// a handler, on the 24-bit big-endian 16-bit bus of the 68000 and the
// 16-bit-address 8-bit bus of the Z80.
#include <benchmark/benchmark.h>

#include <vector>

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
    MemoryMachineConfig m = {};
    m.cpu_count = 2;
    m.cpu[0] = { 3, 16, mem_read_byte_a24d16be, m68k_read, m68k_write, nullptr, nullptr,
                 region68.data(), UINT32(region68.size()) };
    m.cpu[1] = { 1, 8, mem_read_byte_a16d8, z80_read, z80_write, nullptr, nullptr,
                 regionz80.data(), UINT32(regionz80.size()) };
    memory_state_set_sink(nullptr);
    memory_init_config(&m);
}

// Addresses walk a window of 4 KB with a stride that touches every unit.
// The loop itself stays out of the way: each address comes from the batch's
// start and the access's index (no chain through the previous address), and
// reads are summed in a local handed out once per batch rather than stored
// to memory on every access.
template <typename Fn> void run(benchmark::State &state, int cpu, UINT32 base, UINT32 step, Fn fn)
{
    setup();
    memory_set_context(cpu);
    UINT32 start = 0, sum = 0;
    for (auto _ : state) {
        for (UINT32 i = 0; i < 1024; i++)
            sum += fn(base + ((start + i * step) & 0xfff));
        start += 1024 * step;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
    memory_shutdown();
}

void BM_m68k_read_word_ram(benchmark::State &s)
{
    run(s, 0, 0x060000, 2, [](UINT32 a) -> UINT32 { return mem_read_word_a24d16be(a); });
}
void BM_m68k_read_word_rom(benchmark::State &s)
{
    run(s, 0, 0x001000, 2, [](UINT32 a) -> UINT32 { return mem_read_word_a24d16be(a); });
}
void BM_m68k_read_byte_ram(benchmark::State &s)
{
    run(s, 0, 0x060000, 1, [](UINT32 a) -> UINT32 { return mem_read_byte_a24d16be(a); });
}
void BM_m68k_write_word_ram(benchmark::State &s)
{
    run(s, 0, 0x060000, 2, [](UINT32 a) -> UINT32 {
        mem_write_word_a24d16be(a, UINT16(a));
        return 0;
    });
}
void BM_m68k_read_word_handler(benchmark::State &s)
{
    run(s, 0, 0x0a0000, 2, [](UINT32 a) -> UINT32 { return mem_read_word_a24d16be(a); });
}
void BM_m68k_write_word_handler(benchmark::State &s)
{
    run(s, 0, 0x0a0000, 2, [](UINT32 a) -> UINT32 {
        mem_write_word_a24d16be(a, UINT16(a));
        return 0;
    });
}
void BM_m68k_read_byte_handler(benchmark::State &s)
{
    run(s, 0, 0x0a0000, 1, [](UINT32 a) -> UINT32 { return mem_read_byte_a24d16be(a); });
}
void BM_z80_read_ram(benchmark::State &s)
{
    run(s, 1, 0x8000, 1, [](UINT32 a) -> UINT32 { return mem_read_byte_a16d8(a); });
}
void BM_z80_read_rom(benchmark::State &s)
{
    run(s, 1, 0x1000, 1, [](UINT32 a) -> UINT32 { return mem_read_byte_a16d8(a); });
}
void BM_z80_write_ram(benchmark::State &s)
{
    run(s, 1, 0x8000, 1, [](UINT32 a) -> UINT32 {
        mem_write_byte_a16d8(a, UINT8(a));
        return 0;
    });
}
void BM_z80_read_handler(benchmark::State &s)
{
    run(s, 1, 0xa000, 1, [](UINT32 a) -> UINT32 { return mem_read_byte_a16d8(a); });
}
void BM_z80_write_handler(benchmark::State &s)
{
    run(s, 1, 0xa000, 1, [](UINT32 a) -> UINT32 {
        mem_write_byte_a16d8(a, UINT8(a));
        return 0;
    });
}
// The inline forms the Z80 core uses: RAM and ROM without a call (the ROM
// rows of the read table hold the RAM code).
void BM_z80_read_ram_inline(benchmark::State &s)
{
    run(s, 1, 0x8000, 1, [](UINT32 a) -> UINT32 { return mem_read_byte_a16d8_inline(a); });
}
void BM_z80_read_rom_inline(benchmark::State &s)
{
    run(s, 1, 0x1000, 1, [](UINT32 a) -> UINT32 { return mem_read_byte_a16d8_inline(a); });
}
void BM_z80_write_ram_inline(benchmark::State &s)
{
    run(s, 1, 0x8000, 1, [](UINT32 a) -> UINT32 {
        mem_write_byte_a16d8_inline(a, UINT8(a));
        return 0;
    });
}
void BM_z80_read_handler_inline(benchmark::State &s)
{
    run(s, 1, 0xa000, 1, [](UINT32 a) -> UINT32 { return mem_read_byte_a16d8_inline(a); });
}
void BM_z80_opcode_base(benchmark::State &s)
{
    run(s, 1, 0x0000, 0x10, [](UINT32 a) -> UINT32 {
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
