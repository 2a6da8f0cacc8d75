// Every chip module with a chip number: an access to a number out of range,
// or to a chip never set up, is ignored with an error-log line.
#include <functional>
#include <string>

#include "device_fixture.h"
#include "devices/flipflop.h"
#include "devices/pia6821.h"
#include "devices/ppi8255.h"
#include "devices/via6522.h"
#include "devices/volctl.h"
#include "devices/z80ctc.h"

namespace {

// Calls one access function after another on PIA, VIA, CTC, 8255, volume and flip-flop chips that
// are out of range or not set up, and checks that each call leaves its line in the error log.
// SetUp() clears the state of every module first, because that state is global and a valid number
// such as PIA 0 counts as unconfigured only after the reset. The test itself is a table of calls
// walked by one loop.
class ChipNumbers : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        pia_clear_all();
        via_reset_state();
        ctc_reset_state();
        ppi_reset_state();
        volctl_reset_state();
        flipflop_reset_state();
    }
};

UINT8 read_ff(UINT32) { return 0xff; }

TEST_F(ChipNumbers, BadOrUnconfiguredChipsAreIgnoredAndLogged)
{
    struct Case {
        const char *what;
        std::function<void()> access;
        const char *logged;
    };
    // Reads also check their result inside the lambda, since an ignored read has to give 0. The
    // expected text is only a fragment of the log line; where the number comes from a MAX constant
    // it stops before the number, so changing the limit does not break the case.
    const Case cases[] = {
        {"PIA never set up", [] { EXPECT_EQ(pia_register_r(0, 1), 0); }, "pia_register_r: PIA 0"},
        {"PIA out of range", [] { pia_register_w(PIA_MAX_CHIPS, 0, 1); }, "pia_register_w: PIA"},
        {"PIA negative", [] { pia_ca1_set(-1, 1); }, "pia_ca1_set: PIA -1"},
        {"PIA input", [] { pia_input_b_set(PIA_MAX_CHIPS + 3, 1); }, "pia_input_b_set: PIA"},
        {"VIA never set up", [] { EXPECT_EQ(via_register_r(1, 0), 0); }, "via_register_r: VIA 1"},
        {"VIA out of range", [] { via_register_w(VIA_MAX_CHIPS, 4, 1); }, "via_register_w: VIA"},
        {"VIA line", [] { via_cb2_set(-5, 1); }, "via_cb2_set: VIA -5"},
        {"VIA shift", [] { via_shift_in_set(VIA_MAX_CHIPS, 1); }, "via_shift_in_set: VIA"},
        {"CTC never started", [] { ctc_register_w(0, 0, 0x85); }, "ctc_register_w: CTC 0"},
        {"CTC counter", [] { EXPECT_EQ(ctc_counter_r(7, 0), 0); }, "ctc_counter_r: CTC 7"},
        {"CTC daisy", [] { ctc_daisy_ack(-1); }, "ctc_daisy_ack: CTC -1"},
        {"8255 handler", [] { ppi_set_port_a_r(9, read_ff); }, "unmapped 8255 chip"},
        {"volume controller", [] { volctl_w(0, 1, 1); }, "volctl_w: volume controller 0"},
        {"volume level", [] { EXPECT_EQ(volctl_percent_get(99, 0), 0); }, "volctl_percent_get"},
        {"flip-flop", [] { flipflop_update(FLIPFLOP_MAX, 1, 0, -1, -1); }, "flipflop_update: no flip-flop"},
        {"flip-flop output", [] { EXPECT_EQ(flipflop_q_r(-1), 0); }, "flipflop_q_r: no flip-flop -1"},
    };
    for (const Case &c : cases) {
        // A fresh capture for each case keeps a line logged by an earlier case from satisfying
        // this one.
        DeviceLog log;
        c.access();
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.what << ": " << log.text();
    }
}

}  // namespace
