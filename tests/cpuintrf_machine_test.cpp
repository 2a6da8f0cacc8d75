// The CPU interface switching real cores on the real memory system: two
// 68000s and a Z80 take turns as the scheduler runs them, while the memory
// behind one CPU's code changes during another's turn.
#include <cstring>
#include <utility>
#include <vector>

#include "base/profiler.h"
#include "core_hooks.h"
#include "core_test_cpu.h"
#include "cpu/m68000/m68k.h"
#include "cpu/m68000/m68kzyla.h"
#include "cpu/z80/z80.h"
#include "cpuintrf.h"
#include "memory.h"
#include "state.h"
#include "support/fake_memory.h"
#include "support/zyla_test.h"

namespace {

void discard_registration(const char *, int, const char *, void *, int, UINT32) {}
const MemoryStateSink discard_sink = { discard_registration };

// ADDQ.L #q,D1, NOP, BRA.S back: 8 + 4 + 10 cycles a round. The loop spans
// two longs, so that each round fetches from memory again (a loop inside the
// prefetched long would run on what the prefetch holds).
void put_add_loop(UINT8 *at, int q)
{
    const UINT16 words[] = { UINT16(0x5081 | (q & 7) << 9), 0x4E71, 0x60FA };
    std::memcpy(at, words, sizeof words);   // host-order words
}

void put_word(std::vector<UINT8> &mem, UINT32 a, UINT16 w) { std::memcpy(&mem[a], &w, 2); }

// What a write to the handler at 0x300000 does (null: nothing).
void (*handler_call)();
void call_handler_w(UINT32, UINT16, UINT16)
{
    if (handler_call)
        handler_call();
}

UINT8 io_read(UINT32) { return 0; }

// A clock for the profiler that moves 5 ticks at each reading.
UINT32 profiler_ticks;
UINT32 five_ticks_a_reading() { return profiler_ticks += 5; }

// Memory context loads, counted on their way to the memory system.
int memory_loads;
void counted_memory_set_context(int cpu)
{
    memory_loads++;
    memory_set_context(cpu);
}

class CpuIntrfMachine : public ZylaTest {
protected:
    // Built with a 68000 row that has no idle slice: every slice switches.
    bool switch_every_slice = false;
    CpuTypeRecord m68000_switching = m68000_cpu_type;
    CpuTypeRecord z80_switching = z80_cpu_type;

    // The 68000s' regions (vectors and CPU 1's loop) and the Z80's program.
    std::vector<UINT8> rom0 = std::vector<UINT8>(0x10000);
    std::vector<UINT8> rom1 = std::vector<UINT8>(0x10000);
    std::vector<UINT8> decrypted1 = std::vector<UINT8>(0x10000);
    std::vector<UINT8> rom2 = std::vector<UINT8>(0x10000);
    // Two memories for the bank CPU 0 runs its loop from.
    std::vector<UINT8> bank_a = std::vector<UINT8>(0x10000);
    std::vector<UINT8> bank_b = std::vector<UINT8>(0x10000);

    void SetUp() override
    {
        ZylaTest::SetUp();
        memory_state_set_sink(&discard_sink);
        core_services = core_services_default;
        core_services.memory_set_context = counted_memory_set_context;
        static const MemReadEntry reads68[] = {
            MEMORY_READ_MAP16, { 0x000000, 0x00FFFF, MemHandler(MH_ROM) },
            { 0x100000, 0x10FFFF, MemHandler(MH_RAM) },
            { 0x200000, 0x20FFFF, MemHandler(MH_BANK(1)) }, MAP_END,
        };
        static const MemWriteEntry writes68[] = {
            MEMORY_WRITE_MAP16, { 0x100000, 0x10FFFF, MemHandler(MH_RAM) },
            { 0x300000, 0x3000FF, MemHandler(call_handler_w) }, MAP_END,
        };
        static const MemReadEntry reads80[] = { MEMORY_READ_MAP8, { 0x0000, 0xEFFF, MH_ROM },
                                                { 0xF000, 0xF0FF, MemHandler(io_read) }, MAP_END };
        static const MemWriteEntry writes80[] = { MEMORY_WRITE_MAP8, MAP_END };
        // CPU 0 starts in the bank, CPU 1 in its region; both stacks in RAM.
        put_word(rom0, 0, 0x0010), put_word(rom0, 4, 0x0020);
        put_word(rom1, 0, 0x0010), put_word(rom1, 6, 0x0400);
        put_add_loop(&bank_a[0], 4);
        put_add_loop(&bank_b[0], 5);
        put_add_loop(&rom1[0x400], 2);
        decrypted1 = rom1;
        put_add_loop(&decrypted1[0x400], 3);
        rom2[0] = 0x3C;   // INC A
        rom2[1] = 0x18;   // JR back to it: 4 + 12 cycles a round
        rom2[2] = 0xFD;
        ASSERT_EQ(fake_memory_build({ fake_memory_cpu_a24d16be(CPU_TYPE_M68000, reads68, writes68,
                                                               rom0.data(), 0x10000),
                                      fake_memory_cpu_a24d16be(CPU_TYPE_M68000, reads68, writes68,
                                                               rom1.data(), 0x10000),
                                      fake_memory_cpu_a16d8(CPU_TYPE_Z80, reads80, writes80,
                                                            rom2.data(), 0x10000) }),
                  1);
        bank_base[1] = bank_a.data();
        memory_refresh_host_bases();
        state_save_clear_registry();
        m68000_switching.idle_slice = z80_switching.idle_slice = nullptr;
        cpuintrf_set_type_record(CPU_TYPE_M68000, switch_every_slice ? &m68000_switching : nullptr);
        cpuintrf_set_type_record(CPU_TYPE_Z80, switch_every_slice ? &z80_switching : nullptr);
        ASSERT_EQ(cpuintrf_init(), 0);
        for (int cpu = 0; cpu < 3; cpu++) {
            state_save_select_tag(cpu + 1);
            ASSERT_EQ(cpunum_init(cpu, cpu < 2 ? CPU_TYPE_M68000 : CPU_TYPE_Z80), 0);
        }
        state_save_select_tag(0);
        for (int cpu = 0; cpu < 3; cpu++)
            cpunum_reset(cpu, nullptr, nullptr);
        // A reset leaves the data registers as an earlier machine left them.
        for (int cpu = 0; cpu < 2; cpu++)
            cpunum_set_reg(cpu, M68K_D0 + 1, 0);
    }
    void TearDown() override
    {
        handler_call = nullptr;
        for (int cpu = 0; cpu < 3; cpu++)
            cpunum_exit(cpu);
        state_save_clear_registry();
        memory_shutdown();
        memory_state_set_sink(nullptr);
        cpuintrf_set_type_record(CPU_TYPE_M68000, nullptr);
        cpuintrf_set_type_record(CPU_TYPE_Z80, nullptr);
    }

    // Runs `scenario` (it records what it sees) on this machine, then on one
    // built with rows that have no idle slice, and returns both records.
    template <class Scenario>
    std::pair<std::vector<UINT32>, std::vector<UINT32>> idle_and_switched(Scenario scenario)
    {
        std::vector<UINT32> idle, switched;
        scenario(&idle);
        TearDown();
        switch_every_slice = true;
        SetUp();
        scenario(&switched);
        return { idle, switched };
    }
    // An interrupt request line pulsed on one CPU, outside its slices.
    static void pulse_irq_line(int cpu, int line)
    {
        cpu_push_context(cpu);
        activecpu_set_irq_line(line, INTERNAL_ASSERT_LINE);
        activecpu_set_irq_line(line, INTERNAL_CLEAR_LINE);
        cpu_pop_context();
    }

    // CPU 1 runs into STOP #$2700 at `at`; D1 counts nothing after it.
    void stop_cpu1_at(UINT32 at)
    {
        put_word(rom1, at, 0x4E72);
        put_word(rom1, at + 2, 0x2700);
        cpunum_set_reg(1, M68K_PC, at);
    }

    // Ten rounds of each loop, the CPUs in the scheduler's order.
    void run_round()
    {
        EXPECT_EQ(cpunum_execute(0, 220), 220);
        EXPECT_EQ(cpunum_execute(1, 220), 220);
        EXPECT_EQ(cpunum_execute(2, 160), 160);
    }
};

// While the Z80 is active, CPU 0's bank gets other memory and CPU 1's op-code
// fetches move to a decrypted copy: each 68000 runs the new code from its next
// slice on (but for what its prefetch already held), the Z80 runs on, and
// what a debugger reads of the CPU whose registers are not live is current.
TEST_F(CpuIntrfMachine, EachCpuRunsWhatItsMemoryHoldsAcrossSwitches)
{
    auto d1 = [](int cpu) { return cpunum_get_reg(cpu, M68K_D0 + 1); };
    for (int i = 0; i < 2; i++)
        run_round();
    EXPECT_EQ(d1(0), 2 * 10 * 4u);
    EXPECT_EQ(d1(1), 2 * 10 * 2u);

    cpu_push_context(2);
    bank_base[1] = bank_b.data();
    memory_refresh_host_bases();
    memory_set_opcode_base(1, decrypted1.data());
    cpu_pop_context();
    for (int i = 0; i < 2; i++) {
        UINT32 before[2] = { d1(0), d1(1) };
        run_round();
        EXPECT_EQ(d1(0) - before[0], 10 * 5u) << "round " << i;
        EXPECT_EQ(d1(1) - before[1], 10 * 3u) << "round " << i;
    }
    EXPECT_EQ(cpunum_get_reg(2, Z80_AF) >> 8, 4 * 10u);

    // CPU 1 ran last of the 68000s: CPU 0's registers are in its buffer.
    cpu_push_context(2);
    EXPECT_EQ(cpunum_get_context_ptr(1), nullptr);
    const auto *regs0 = static_cast<const M68kRegisterFile *>(cpunum_get_context_ptr(0));
    ASSERT_NE(regs0, nullptr);
    EXPECT_EQ(regs0->dar[1], 80 + 2 * 10 * 5u);
    // The memory contexts of the CPUs not loaded hold their op-code bases.
    EXPECT_EQ(memory_get_context(1)->opcode_base, decrypted1.data());
    EXPECT_EQ(memory_get_context(1)->opcode_arg_base, rom1.data());
    EXPECT_EQ(reinterpret_cast<intptr_t>(memory_get_context(0)->opcode_arg_base),
              reinterpret_cast<intptr_t>(bank_b.data()) - 0x200000);
    EXPECT_EQ(mem_opcode_base, rom2.data());
    cpu_pop_context();
}

// A handler of CPU 0 moves CPU 1's PC (or only reads it) in the middle of
// CPU 0's slice. CPU 1's ROM holds, where CPU 0's loop adds 1 to D1, a loop
// that adds 7: the pop back into CPU 0's slice leaves CPU 0 fetching its own
// code, 14 rounds adding 14.
TEST_F(CpuIntrfMachine, ANestedSwitchLeavesTheSliceFetchingItsOwnCode)
{
    struct Case {
        const char *what;
        void (*call)();
    };
    const Case cases[] = {
        { "set_reg", [] { cpunum_set_reg(1, REG_PC, 0x900); } },
        { "get_reg", [] { (void)cpunum_get_reg(1, REG_PC); } },
    };
    for (const Case &c : cases) {
        // ADDQ.L #q,D1; MOVE.W D0,$300000; NOP; BRA.S back: 38 cycles a round.
        auto put_loop = [](std::vector<UINT8> &rom, int q) {
            const UINT16 words[] = { UINT16(0x5081 | (q & 7) << 9), 0x33C0, 0x0030, 0x0000,
                                     0x4E71, 0x60F4 };
            std::memcpy(&rom[0x800], words, sizeof words);
        };
        put_loop(rom0, 1);
        put_loop(rom1, 7);
        cpunum_set_reg(0, M68K_PC, 0x800);
        cpunum_set_reg(0, M68K_D0 + 1, 0);
        cpunum_execute(1, 100);            // CPU 1 has run: its view was set
        handler_call = c.call;
        EXPECT_EQ(cpunum_execute(0, 14 * 38), 14 * 38) << c.what;
        handler_call = nullptr;
        EXPECT_EQ(cpunum_get_reg(0, M68K_D0 + 1), 14u) << c.what;
        EXPECT_EQ(cpunum_get_reg(0, M68K_PC), 0x800u) << c.what;
    }
}

// CPU 1 stops (STOP #$2000) until a level-2 interrupt, whose handler
// returns to the add loop behind the STOP. Its slices while it waits load
// nothing (no CPU made active, no memory context loaded) and run as the
// execute loop runs them: every slice's cycles, the interrupt's charge and
// the registers come out as with a switch for every slice.
TEST_F(CpuIntrfMachine, AStoppedCpuWaitsItsSlicesOutWithoutASwitch)
{
    auto scenario = [&](std::vector<UINT32> *seen) {
        const UINT16 program[] = { 0x4E72, 0x2000 };   // STOP #$2000, then the loop
        std::memcpy(&rom1[0x600], program, sizeof program);
        put_add_loop(&rom1[0x604], 2);
        put_word(rom1, 0x6A, 0x0500);                  // level 2 autovector
        put_word(rom1, 0x500, 0x4E73);                 // RTE
        cpunum_set_reg(1, M68K_PC, 0x600);
        cpunum_set_reg(1, M68K_SP, 0x108000);
        for (int round = 0; round < 6; round++) {
            if (round == 3)
                pulse_irq_line(1, 2);
            seen->push_back((UINT32)cpunum_execute(0, 220));
            seen->push_back((UINT32)cpunum_execute(2, 160));
            int loads = memory_loads;
            seen->push_back((UINT32)cpunum_execute(1, 215 + round));
            bool waiting = round > 0 && round < 3;   // stopped as the slice begins
            if (waiting && !switch_every_slice) {
                EXPECT_EQ(memory_loads, loads) << "round " << round;
                EXPECT_EQ(active_memory.context_cpu, 2) << "round " << round;
            }
        }
        for (int id : { (int)M68K_PC, (int)M68K_SR, M68K_D0 + 1 })
            seen->push_back(cpunum_get_reg(1, id));
        seen->push_back((UINT32)m68k_remaining_cycles);
    };
    auto [idle, switched] = idle_and_switched(scenario);
    EXPECT_EQ(idle, switched);
    // A waiting slice runs its whole budget; the handler returned to the
    // loop after the STOP, which counted.
    for (int round = 1; round < 3; round++)   // (round 3 takes the interrupt)
        EXPECT_EQ(idle[(size_t)round * 3 + 2], 215u + (UINT32)round) << "round " << round;
    EXPECT_GT(cpunum_get_reg(1, M68K_D0 + 1), 0u);
    EXPECT_GE(cpunum_get_reg(1, M68K_PC), 0x604u);
    EXPECT_LT(cpunum_get_reg(1, M68K_PC), 0x60Au);
}

// What a waiting slice shows, against the same machine switching for every
// slice.

// STOP in the last long of CPU 1's ROM leaves its PC in unmapped space: the
// op-code base update that begins each of its slices logs that PC each time.
TEST_F(CpuIntrfMachine, AWaitingSliceLogsAnUnmappedPcAsASwitchedOneDoes)
{
    std::string logs[2];
    auto scenario = [&](std::vector<UINT32> *seen) {
        testcpu::LogCapture log;
        stop_cpu1_at(0xFFFC);
        for (int round = 0; round < 10; round++) {
            seen->push_back((UINT32)cpunum_execute(0, 220));
            seen->push_back((UINT32)cpunum_execute(2, 160));
            seen->push_back((UINT32)cpunum_execute(1, 220));
        }
        seen->push_back(cpunum_get_reg(1, M68K_PC));
        logs[switch_every_slice] = log.text();
    };
    auto [idle, switched] = idle_and_switched(scenario);
    EXPECT_EQ(idle, switched);
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_NE(logs[1].find("cpu #1 (PC=00010000): warning - op-code execute on mapped I/O"),
              std::string::npos)
        << logs[1];
}

// CPU 1 stops, CPU 0 runs, CPU 1 waits: CPU 1's registers count as the
// live ones, CPU 0's are in its buffer, as after a switch to CPU 1.
TEST_F(CpuIntrfMachine, AWaitingSliceLeavesTheContextPointersOfASwitch)
{
    auto scenario = [&](std::vector<UINT32> *seen) {
        stop_cpu1_at(0x600);
        auto pointers = [&] {
            cpu_push_context(2);
            for (int cpu = 0; cpu < 3; cpu++) {
                const void *p = cpunum_get_context_ptr(cpu);
                seen->push_back(p != nullptr);
                if (cpu < 2 && p)
                    seen->push_back(static_cast<const M68kRegisterFile *>(p)->dar[1]);
            }
            cpu_pop_context();
        };
        for (int round = 0; round < 3; round++) {
            cpunum_execute(1, 220);
            pointers();
            cpunum_execute(0, 220);
            pointers();
        }
    };
    auto [idle, switched] = idle_and_switched(scenario);
    EXPECT_EQ(idle, switched);
    // After CPU 1's last slice CPU 0's buffer holds its count; after CPU 0's
    // CPU 1's buffer holds its own (0: it stopped at once).
    ASSERT_GE(switched.size(), 8u);
    EXPECT_EQ(std::vector<UINT32>(switched.end() - 8, switched.end()),
              (std::vector<UINT32>{ 1, 2 * 10 * 4, 0, 0, 0, 1, 0, 0 }));
}

// 20 waiting slices in the profiler: each counts a CPU switch and the ticks
// between its two marks, for the waiting CPU.
TEST_F(CpuIntrfMachine, AWaitingSliceShowsInTheProfilerAsASwitchedOne)
{
    auto scenario = [&](std::vector<UINT32> *seen) {
        stop_cpu1_at(0x600);
        cpunum_execute(1, 220);
        profiler_ticks = 0;
        profiler_set_clock(five_ticks_a_reading);
        profiler_start();
        for (int round = 0; round < 20; round++) {
            cpunum_execute(0, 220);
            cpunum_execute(1, 220);
        }
        const ProfilerState &p = *profiler_state();
        seen->push_back((UINT32)p.cpu_switches[p.slot]);
        for (int cpu = 0; cpu < 3; cpu++)
            seen->push_back((UINT32)p.sums[p.slot][PROFILER_CPU1 + cpu]);
        profiler_stop();
        profiler_set_clock(nullptr);
    };
    auto [idle, switched] = idle_and_switched(scenario);
    EXPECT_EQ(idle, switched);
    EXPECT_EQ(switched[0], 40u);
    EXPECT_EQ(switched[2], 20 * 5u) << "CPU 1's ticks";
}

// A halted Z80 whose PC was put on I/O (the op-code bases left on its ROM,
// where a NOP stands): the slice's update logs the PC once, as a switched
// slice does, and the Z80 runs on as that slice runs it. Its memory context
// then tells the update's entry code, whether a waiting 68000's slice
// loaded another memory context since or not.
TEST_F(CpuIntrfMachine, AHaltedZ80WithItsPcOnIoLogsItOnceASlice)
{
    std::string logs[2];
    auto scenario = [&](std::vector<UINT32> *seen) {
        testcpu::LogCapture log;
        stop_cpu1_at(0x600);
        cpunum_execute(1, 220);
        cpunum_execute(2, 160);
        cpunum_set_reg(2, Z80_PC, 0xF000);
        cpunum_set_reg(2, Z80_HALT, 1);
        for (int round = 0; round < 4; round++) {
            seen->push_back((UINT32)cpunum_execute(2, 160));
            for (int id : { (int)Z80_PC, (int)Z80_R, (int)Z80_HALT })
                seen->push_back(cpunum_get_reg(2, id));
        }
        cpunum_execute(1, 220);
        const MemoryContext *z80 = memory_get_context(2);
        seen->push_back(z80->last_opcode_entry);
        seen->push_back(z80->opcode_base == rom2.data());
        logs[switch_every_slice] = log.text();
    };
    auto [idle, switched] = idle_and_switched(scenario);
    EXPECT_EQ(idle, switched);
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_NE(logs[1].find("cpu #2 (PC=0000F000): warning - op-code execute on mapped I/O"),
              std::string::npos)
        << logs[1];
}

// The Z80 halts with interrupts on (EI, IM 1, HALT) until an interrupt
// whose handler jumps to the loop behind the HALT; then it halts with them
// off, and the HALT byte is overwritten while it waits (the fetch again
// takes the new op-code). Halted slices with its memory loaded load nothing
// and leave cycles, refresh counter, PC and A as slices that switch.
TEST_F(CpuIntrfMachine, AHaltedZ80WaitsItsSlicesOutAsItWouldRunThem)
{
    auto scenario = [&](std::vector<UINT32> *seen) {
        const UINT8 first[] = { 0xFB, 0xED, 0x56, 0x76, 0x3C, 0x18, 0xFD };  // EI IM1 HALT; INC A, JR
        const UINT8 second[] = { 0xF3, 0x76, 0x3C, 0x18, 0xFD };             // DI HALT; INC A, JR
        const UINT8 handler[] = { 0xC3, 0x04, 0x01 };                        // JP 0x0104
        std::memcpy(&rom2[0x100], first, sizeof first);
        std::memcpy(&rom2[0x110], second, sizeof second);
        std::memcpy(&rom2[0x38], handler, sizeof handler);
        cpunum_set_reg(2, Z80_PC, 0x100);
        cpunum_set_reg(2, Z80_AF, 0);
        for (int round = 0; round < 10; round++) {
            if (round == 3)
                pulse_irq_line(2, 0);
            if (round == 5)
                cpunum_set_reg(2, Z80_PC, 0x110);
            if (round == 8)
                rom2[0x111] = 0x3C;
            int loads = memory_loads;
            seen->push_back((UINT32)cpunum_execute(2, 157 + round));
            bool waiting = round == 1 || round == 2 || round == 6 || round == 7;
            if (waiting && !switch_every_slice) {
                EXPECT_EQ(memory_loads, loads) << "round " << round;
            }
            for (int id : { (int)Z80_PC, (int)Z80_R, (int)Z80_AF, (int)Z80_HALT })
                seen->push_back(cpunum_get_reg(2, id));
        }
    };
    auto [idle, switched] = idle_and_switched(scenario);
    EXPECT_EQ(idle, switched);
    EXPECT_EQ(idle[5 * 1 + 0], 158u + 2) << "a halted slice burns in steps of 4";
    EXPECT_GT(cpunum_get_reg(2, Z80_AF) >> 8, 0u);
}

} // namespace
