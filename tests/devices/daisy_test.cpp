// A CTC and a PIO in a real Z80's daisy chain: the board callback hands
// each chip's state to line 0 as position x 256 + state, the Z80 takes the
// mode 2 vector from the acknowledge and RETI ends the service.
#include "cpu/z80/z80_testbus.h"
#include "devices/z80ctc.h"
#include "devices/z80pio.h"
#include "device_fixture.h"

#include <vector>

namespace {

// The board: position 0 the CTC, position 1 the PIO. Reports queue up and
// reach line 0 between slices, as the core's zero-time timer delivers them.
std::vector<int> reports;
int report;
int ack(int) { return report; }
void ctc_interrupt(int state) { reports.push_back(0 * 256 + state); }
void pio_interrupt(int state) { reports.push_back(1 * 256 + state); }

const Z80DaisyDevice chain[] = {
    {ctc_reset, ctc_daisy_ack, ctc_daisy_reti, 0},
    {pio_reset, pio_daisy_ack, pio_daisy_reti, 0},
    {nullptr, nullptr, nullptr, -1},
};

class DaisyTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ctc_reset_state();
        pio_reset_state();
        static CtcInterface ctc{};
        ctc.num = 1;
        ctc.baseclock[0] = 4000000;
        ctc.intr[0] = ctc_interrupt;
        ctc_start(&ctc);
        static const PioInterface pio = {1, pio_interrupt, nullptr, nullptr};
        pio_start(&pio);
        ASSERT_TRUE(z80t_machine_start(chain));
        z80_cpu_set_irq_ack_callback(ack);
        UINT8 *ram = z80t_bus.ram;
        // IM 2, I = 0x90, EI, then an idle loop at 0x0010.
        const UINT8 main[] = {0xed, 0x5e, 0x3e, 0x90, 0xed, 0x47, 0xfb, 0x31, 0x00, 0x20,
                              0xc3, 0x10, 0x00};
        z80t_load(0, main, sizeof main);
        const UINT8 idle[] = {0x00, 0x18, 0xfd};  // NOP; JR -3
        z80t_load(0x10, idle, sizeof idle);
        ram[0x9022] = 0x00; ram[0x9023] = 0x30;   // CTC channel 1 -> 0x3000
        ram[0x9040] = 0x00; ram[0x9041] = 0x31;   // PIO port A -> 0x3100
        const UINT8 ctc_handler[] = {0x3c, 0xfb, 0xed, 0x4d};  // INC A; EI; RETI
        z80t_load(0x3000, ctc_handler, sizeof ctc_handler);
        // INC B; OUT (0),A (new data raises RDY, ending the condition); EI; RETI
        const UINT8 pio_handler[] = {0x04, 0xd3, 0x00, 0xfb, 0xed, 0x4d};
        z80t_bus.port_out = [](UINT32 port, UINT8 data) { pio0_w(port & 3, data); };
        z80t_load(0x3100, pio_handler, sizeof pio_handler);
        reports.clear();
        run(40);  // through the set-up into the idle loop
    }
    static void run(int cycles)
    {
        for (int done = 0; done < cycles; done += 4) {
            std::vector<int> due;
            due.swap(reports);
            for (int r : due) {
                report = r;
                z80_cpu_set_irq_line(0, 1);
            }
            z80_cpu_execute(4);
        }
    }
};

TEST_F(DaisyTest, CtcZeroCountRunsItsHandler)
{
    ctc0_w(0, 0x20);  // vector base
    ctc0_w(1, 0xc5);  // interrupts, counter mode, constant follows
    ctc0_w(1, 1);
    UINT32 a = z80_cpu_get_reg(Z80_AF) >> 8;
    ctc0_trigger1_w(0, 1);
    ctc0_trigger1_w(0, 0);  // falling edge: count runs out
    run(60);
    EXPECT_EQ((z80_cpu_get_reg(Z80_AF) >> 8), a + 1);
    EXPECT_EQ(z80_cpu_get_reg(Z80_DC0), 0u);  // service ended by RETI
    EXPECT_LT(z80_cpu_get_reg(Z80_PC), 0x20u);
}

TEST_F(DaisyTest, PioStrobeRunsItsHandler)
{
    pio0_w(1, 0x40);  // port A vector
    pio0_w(1, 0x0f);  // output mode
    pio0_w(1, 0x83);  // interrupts on
    pio0_w(0, 0x55);  // CPU write raises RDY
    UINT32 b = z80_cpu_get_reg(Z80_BC) >> 8;
    pio_strobe_a_w(0, 1);
    run(60);
    EXPECT_EQ(z80_cpu_get_reg(Z80_BC) >> 8, b + 1);
    EXPECT_EQ(z80_cpu_get_reg(Z80_DC1), 0u);
}

}  // namespace
