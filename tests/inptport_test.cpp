// Input ports: expansion, the per-frame update, analog devices, recording
// and playback of the port values.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common.h"
#include "driver.h"
#include "host/config.h"
#include "host/fileio.h"
#include "host/hostinput.h"
#include "host/hostopts.h"
#include "inptport.h"
#include "input.h"
#include "platform/plat_input.h"
#include "support/file_limit.h"
#include "support/zyla_test.h"
#include "zyla.h"


namespace {

// Number of calls the port code has made to count_pulse(). SetUp() zeroes it, so a test can
// compare it with an absolute number.
int reset_pulses;
void count_pulse() { reset_pulses++; }
// Hands its argument back unscaled, so the analog tests can expect exact steps: a step of 4 moves
// the port by 4.
int whole_frame(int value) { return value; }
const InputPortHooks test_hooks = { count_pulse, whole_frame };

// Fixture that puts a bare machine in the global Machine and works the ports by hand. A test calls
// start() with its port list, sets keys with hold(), and steps with frame(), which returns one
// port's value although the update covers all ports of the list. Any other port can then be read
// with input_port_current() without a further frame.
class InputPorts : public ZylaTest {
protected:
    MachineDescription drv{};
    RunningMachine machine{};
    RunningMachine *saved = nullptr;
    // Owned by the fixture, so the definitions live as long as the test does; a second start()
    // replaces them.
    std::vector<InputPortDef> defs;

    void SetUp() override
    {
        ZylaTest::SetUp();
        ASSERT_EQ(code_init(), 0);
        drv.refresh_rate_hz = 60;
        drv.vblank_duration = 2500;
        machine.drv = &drv;
        saved = Machine;
        Machine = &machine;
        reset_pulses = 0;
        input_port_set_hooks(&test_hooks);
        // Tests change this option and the lockout flags below. Both are globals that outlive the
        // fixture, so they are put back here and no test depends on which one ran before.
        core_options.cheat_enabled = 0;
        for (int i = 0; i < COIN_COUNTERS; i++)
            coin_lockedout[i] = 0;
    }
    void TearDown() override
    {
        // Both lists are null if start() was not reached, or if the test released them itself and
        // cleared the pointers. The global Machine must then go back to its old value, because it
        // points into this fixture object, which is about to be destroyed.
        input_port_release(machine.input_ports);
        input_port_release(machine.input_ports_default);
        input_port_set_hooks(nullptr);
        Machine = saved;
        code_table_free();
    }
    // Tests list just their own rows; the end marker is added here. The list is expanded twice
    // because the live ports and their defaults are separate copies: a test may edit
    // machine.input_ports and leave the defaults as defined. The old lists are not released here,
    // so a test that calls start() again must release them first.
    void start(std::vector<InputPortDef> list)
    {
        defs = std::move(list);
        defs.push_back(ipd_end());
        machine.input_ports = input_port_expand(defs.data());
        machine.input_ports_default = input_port_expand(defs.data());
        ASSERT_NE(machine.input_ports, nullptr);
    }
    // One frame: the start of the vblank, its end, then port n's value.
    UINT16 frame(int port = 0)
    {
        // A vblank bit is in its active state between these two calls. A test that wants to see it
        // there makes the calls itself instead of using frame().
        input_port_frame_update();
        input_port_vblank_restore();
        return input_port_current(port);
    }
    // Sets a level, not an event: the key stays down over later frames until it is released with
    // false or by plat_input_release_all().
    static void hold(InputCodeId c, bool down = true) { plat_input_press(c, down); }
};

// Checks how key overrides are folded into the rows they follow, for buttons, DIP switches and
// analog devices.
TEST_F(InputPorts, ExpansionCopiesRowsAndTakesOverrides)
{
    start({
        ipd_port_start(),
        ipd_bit(0x01, 0x01, IPT_BUTTON1),
        ipd_dip_name(0x04, 0x04, "Service Mode"),
        ipd_codes(KEYCODE_F2, CODE_NONE),
        ipd_dip_setting(0x04, "Off"),
        ipd_dip_setting(0x00, "On"),
        ipd_bit(0x08, 0x08, IPT_BUTTON2),
        ipd_codes(KEYCODE_Q, UINT16(joycode_button(1, 2))),
        ipd_bit(0x10, 0x10, IPT_BUTTON3),
        ipd_codes(CODE_NONE, UINT16(joycode_button(1, 3))),
        ipd_port_start(),
        ipd_analog(0xFF, 0x80, IPT_PADDLE),
        ipd_analog_range(0x10, 0xF0, 100, 4),
        ipd_codes(KEYCODE_Z, CODE_NONE),
        ipd_codes(KEYCODE_X, CODE_NONE),
    });
    const InputPort *p = machine.input_ports;
    // The 15 definitions hold five ipd_codes() rows, which are merged into other rows and take no
    // place of their own: 15 - 5 = 10. The end row is not counted, and stands at p[10].
    ASSERT_EQ(input_port_count(p), 10);
    EXPECT_EQ(p[0].type, UINT32(PORT_START));
    EXPECT_EQ(p[0].seq.code[0], CODE_NONE);
    EXPECT_EQ(p[1].seq.code[0], CODE_DEFAULT);
    EXPECT_EQ(p[1].name, IP_NAME_DEFAULT);
    EXPECT_EQ(p[2].seq.code[0], KEYCODE_F2);   // the DIP switch takes F2 alone
    EXPECT_EQ(p[2].seq.code[1], CODE_NONE);
    EXPECT_EQ(p[3].seq.code[0], CODE_NONE);    // choices have no keys
    EXPECT_EQ(p[5].seq.code[0], KEYCODE_Q);
    // A key and a joystick button given together become alternatives, joined by CODE_OR.
    EXPECT_EQ(p[5].seq.code[1], CODE_OR);
    EXPECT_EQ(p[5].seq.code[2], joycode_button(1, 2));
    // With no key given, the joystick button moves to the front and no CODE_OR is left before it.
    EXPECT_EQ(p[6].seq.code[0], joycode_button(1, 3));
    EXPECT_EQ(p[6].seq.code[1], CODE_NONE);
    // Both overrides of an analog device stay in place.
    EXPECT_EQ(p[8].type, UINT32(IPT_PADDLE));
    // An analog device takes up two rows, each with its own key sequence. The first ipd_codes()
    // goes to the device row, the second to the range row after it.
    EXPECT_EQ(p[8].seq.code[0], KEYCODE_Z);
    // The range row reuses the ordinary fields for its limits: mask holds the minimum, 0x10, and
    // default_value the maximum, 0xF0.
    EXPECT_EQ(p[9].mask, 0x10);
    EXPECT_EQ(p[9].default_value, 0xF0);
    EXPECT_EQ(p[9].seq.code[0], KEYCODE_X);
    EXPECT_EQ(p[10].type, UINT32(IPT_LIST_END));
}

TEST_F(InputPorts, NamesAndDefaultSequences)
{
    start({
        ipd_port_start(),
        ipd_bit(0x01, 0xFF, IPT_BUTTON1 | IPF_PLAYER2),
        ipd_bit(0x02, 0xFF, IPT_START1),
        ipd_bit(0x04, 0xFF, 48),
        ipd_analog(0xFF, 0x80, IPT_PEDAL | IPF_PLAYER3),
        ipd_analog_range(0, 0xFF, 100, 4),
        ipd_dip_name(0x80, 0x80, "Lives"),
    });
    const InputPort *p = machine.input_ports;
    EXPECT_STREQ(port_display_name(&p[1]), "P2 Button 1");
    EXPECT_STREQ(port_display_name(&p[2]), "1 Player Start");
    EXPECT_EQ(port_display_name(&p[3]), nullptr);   // type 48 has no row
    EXPECT_STREQ(port_display_name(&p[4]), "Pedal 3");
    // The range row after a pedal has its own name and key, taken from the default table under the
    // same player as the pedal row.
    EXPECT_STREQ(port_display_name(&p[5]), "P3 Auto Release <Y/N>");
    EXPECT_STREQ(port_display_name(&p[6]), "Lives");

    const CodeSequence *s = port_effective_seq(&p[1]);
    EXPECT_EQ(s->code[0], KEYCODE_A);
    EXPECT_EQ(s->code[1], CODE_OR);
    EXPECT_EQ(s->code[2], joycode_button(2, 1));
    // A type without a row still yields a sequence that can be read, one that starts with
    // CODE_NONE, and not a null pointer. The lookup of type 200 below ends the same way.
    EXPECT_EQ(port_effective_seq(&p[3])->code[0], CODE_NONE);
    EXPECT_EQ(port_effective_seq(&p[4])->code[0], KEYCODE_RCONTROL);
    EXPECT_EQ(port_effective_seq(&p[5])->code[0], KEYCODE_Y);
    EXPECT_EQ(default_seq_for_type(IPT_UI_CONFIGURE)->code[0], KEYCODE_TAB);
    EXPECT_EQ(default_seq_for_type(200)->code[0], CODE_NONE);
}

TEST_F(InputPorts, DefaultTableRows)
{
    const InputPortDefault *t = input_port_default_table();
    // The count leaves out the end row, so t[179] is still a valid element and holds IPT_LIST_END.
    ASSERT_EQ(input_port_default_count(), 179);
    EXPECT_EQ(t[179].type, UINT32(IPT_LIST_END));
    EXPECT_EQ(t[0].type, UINT32(IPT_UI_CONFIGURE));
    EXPECT_EQ(t[28].type, UINT32(IPT_UI_WATCH_VALUE));
    EXPECT_EQ(t[29].type, UINT32(IPT_START1));
    EXPECT_EQ(t[42].type, UINT32(IPT_JOYSTICK_UP));
    EXPECT_STREQ(t[174].name, "UNKNOWN");
    for (int i = 175; i < 179; i++)
        EXPECT_EQ(t[i].type, UINT32(IPT_OSD_RESERVED));
    // Samples from different parts of the table, looked up by the full type with its player bits,
    // so the same button of two players is two rows. An empty list stands for a row that exists
    // but has no keys, as P2 Button 7.
    struct { UINT32 type; const char *name; std::vector<InputCodeId> seq; } rows[] = {
        { IPT_UI_SHOW_FPS, "Show FPS", { KEYCODE_F11, CODE_NOT, KEYCODE_LCONTROL, CODE_NOT, KEYCODE_LSHIFT } },
        { IPT_UI_PAN_LEFT, "Pan Left", { KEYCODE_PGUP, KEYCODE_LSHIFT } },
        { IPT_SERVICE3, "Service 3", { KEYCODE_MINUS } },
        { IPT_JOYSTICKRIGHT_LEFT, "P1 Right/Left", { KEYCODE_J, CODE_OR, joycode_button(1, 1) } },
        { IPT_BUTTON5 | IPF_PLAYER2, "P2 Button 5", { joycode_button(2, 5) } },
        { IPT_BUTTON7 | IPF_PLAYER2, "P2 Button 7", {} },
        { IPT_BUTTON3 | IPF_PLAYER3, "P3 Button 3", { KEYCODE_ENTER, CODE_OR, joycode_button(3, 3) } },
        { IPT_JOYSTICK_LEFT | IPF_PLAYER4, "P4 Left", { joycode(4, JOYCODE_LEFT) } },
        { IPT_DIAL_V | IPF_PLAYER2, "Dial V 2", { KEYCODE_R, CODE_OR, joycode(2, JOYCODE_UP) } },
        { IPT_AD_STICK_X | IPF_PLAYER4, "AD Stick X 4", { joycode(4, JOYCODE_LEFT) } },
    };
    for (const auto &r : rows) {
        const InputPortDefault *d = t;
        // Stopping at the end row lets a missing type fail at the ASSERT below instead of running
        // past the table.
        while (d->type != IPT_LIST_END && d->type != r.type)
            d++;
        ASSERT_NE(d->type, UINT32(IPT_LIST_END)) << r.name;
        EXPECT_STREQ(d->name, r.name);
        std::vector<InputCodeId> got;
        // Copies the used codes alone, so the comparison fails on an extra code as well as on a
        // wrong or missing one.
        for (int i = 0; i < seq_length(&d->seq); i++)
            got.push_back(d->seq.code[i]);
        EXPECT_EQ(got, r.seq) << r.name;
    }
}

// Every type (player and type bits) finds its first row of the live table,
// or the end row, also after the table was handed out and its types changed
// (as the platform layer's adjustment does).
TEST_F(InputPorts, DefaultSequenceOfEachTypeIsItsFirstRowsAlsoAfterAChange)
{
    // Compares the lookup with a plain linear search for all 4 * 256 = 1024 combinations and
    // returns how many differ.
    auto check_all = [] {
        const InputPortDefault *t = input_port_default_table();
        int mismatches = 0;
        for (UINT32 player = 0; player < 4; player++)
            for (UINT32 type = 0; type < 256; type++) {
                // The player sits above bit 15 and the type in the low byte: player 1 with type 5
                // gives 0x10005.
                UINT32 full = player << 16 | type;
                const InputPortDefault *d = t;
                while (d->type != IPT_LIST_END && d->type != full)
                    d++;
                // Addresses are compared, not contents, since two rows may hold equal keys. A type
                // not found leaves d on the end row, whose sequence is then the expected answer.
                mismatches += default_seq_for_type(full) != &d->seq;
            }
        return mismatches;
    };
    EXPECT_EQ(check_all(), 0);
    EXPECT_EQ(default_seq_for_type(IPT_OSD_1), &input_port_default_table()[179].seq);   // the end row
    InputPortDefault *t = input_port_default_table();
    // Two rows get the same type, so the next lookup shows that the earlier one, 176, is chosen.
    t[176].type = IPT_OSD_1;
    t[177].type = IPT_OSD_1;
    EXPECT_EQ(default_seq_for_type(IPT_OSD_1), &t[176].seq);
    // The table is fetched again before it is changed again. A lookup is expected to notice
    // changes made after such a call; the test does not cover writes through a pointer kept from
    // before the last lookup.
    t = input_port_default_table();
    t[3].type = IPT_OSD_1;
    EXPECT_EQ(default_seq_for_type(IPT_OSD_1), &t[3].seq);
    EXPECT_EQ(check_all(), 0);
}

TEST_F(InputPorts, ActiveLowButtonBesideSpareBits)
{
    // The defaults are 0xFFFF but the masks cover only the low byte, so the port rests at 0x01 |
    // 0xFE = 0xFF. Bits that belong to no row read 0.
    start({ ipd_port_start(), ipd_bit(0x01, 0xFFFF, IPT_BUTTON1),
            ipd_bit(0xFE, 0xFFFF, IPT_BUTTON2 | IPF_SPARE) });
    EXPECT_EQ(frame(), 0xFF);
    hold(KEYCODE_LCONTROL);
    hold(KEYCODE_LALT);   // button 2 is spare: never active
    EXPECT_EQ(frame(), 0xFE);
    EXPECT_EQ(port0_read8(0), 0xFE);
    EXPECT_EQ(port0_read16(0, 0), 0xFE);
    // The list defines port 0 alone; reading a port beyond it gives 0.
    EXPECT_EQ(port19_read16(0, 0), 0);
}

TEST_F(InputPorts, ImpulseLastsItsLength)
{
    // The number shifted left by 8 is the length of the impulse in frames, here 3.
    start({ ipd_port_start(), ipd_bit(0x01, 0x00, IPT_COIN1 | IPF_IMPULSE | (3 << 8)) });
    // Key held per frame, and the bit expected.
    const int key[] = { 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0 };
    const int bit[] = { 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0 };
    // The press in frame 1 sets the bit for frames 1 to 3, and holding the key longer does not
    // prolong it. The press in frame 7 lasts until frame 9 although the key is let go in frame 8,
    // and the new press in frame 9, while the impulse still runs, does not start another.
    for (size_t f = 0; f < std::size(key); f++) {
        hold(KEYCODE_5, key[f]);
        EXPECT_EQ(frame() & 1, bit[f]) << "frame " << f;
    }
}

TEST_F(InputPorts, FlipFlopTogglesOncePerPress)
{
    start({ ipd_port_start(), ipd_dip_name(0x04, 0x04, "Service Mode"), ipd_codes(KEYCODE_F2, CODE_NONE),
            ipd_dip_setting(0x04, "Off"), ipd_dip_setting(0x00, "On") });
    // Row 0 is the port start, so row 1 is the DIP switch. The flag is added to the expanded row,
    // since ipd_dip_name() is given no type to carry it.
    machine.input_ports[1].type |= IPF_FLIPFLOP;
    EXPECT_EQ(frame() & 4, 4);
    hold(KEYCODE_F2);
    EXPECT_EQ(frame() & 4, 0);
    EXPECT_EQ(frame() & 4, 0);
    // The toggled state is kept in default_value itself, which is why it survives the release of
    // the key: 4, press 0, release 0, press 4.
    EXPECT_EQ(machine.input_ports[1].default_value & 4, 0);
    hold(KEYCODE_F2, false);
    EXPECT_EQ(frame() & 4, 0);
    hold(KEYCODE_F2);
    EXPECT_EQ(frame() & 4, 4);
    EXPECT_EQ(machine.input_ports[1].default_value & 4, 4);
}

TEST_F(InputPorts, JoystickDirections)
{
    // Both ports listen to the same directions; port 0 is a 4-way stick and port 1 has no such
    // limit, so one frame shows the two rules side by side.
    start({ ipd_port_start(),
            ipd_bit(0x01, 0, IPT_JOYSTICK_UP | IPF_4WAY), ipd_bit(0x02, 0, IPT_JOYSTICK_DOWN | IPF_4WAY),
            ipd_bit(0x04, 0, IPT_JOYSTICK_LEFT | IPF_4WAY), ipd_bit(0x08, 0, IPT_JOYSTICK_RIGHT | IPF_4WAY),
            ipd_port_start(),
            ipd_bit(0x01, 0, IPT_JOYSTICK_UP), ipd_bit(0x02, 0, IPT_JOYSTICK_DOWN),
            ipd_bit(0x04, 0, IPT_JOYSTICK_LEFT), ipd_bit(0x08, 0, IPT_JOYSTICK_RIGHT) });
    hold(KEYCODE_UP);
    hold(KEYCODE_DOWN);
    // Opposite directions held together cancel out on both kinds of stick.
    EXPECT_EQ(frame(0), 0);
    EXPECT_EQ(input_port_current(1), 0);
    hold(KEYCODE_DOWN, false);
    EXPECT_EQ(frame(0), 1);
    hold(KEYCODE_RIGHT);
    EXPECT_EQ(frame(0), 8);   // the newer direction wins on a 4-way stick
    // Without the 4-way flag both directions show: up 1 | right 8 = 9.
    EXPECT_EQ(input_port_current(1), 9);
    EXPECT_EQ(frame(0), 8);
    hold(KEYCODE_RIGHT, false);
    // Up was held all the time, so it comes back once the newer direction is released.
    EXPECT_EQ(frame(0), 1);
    // The joystick itself drives the same rows.
    plat_input_release_all();
    hold(joycode(1, JOYCODE_LEFT));
    EXPECT_EQ(frame(0), 4);
}

TEST_F(InputPorts, VblankBitCoinLockoutResetAndCheat)
{
    start({ ipd_port_start(), ipd_bit(0x80, 0x00, IPT_VBLANK), ipd_bit(0x01, 0x01, IPT_COIN1),
            ipd_bit(0x02, 0x02, IPT_SERVICE1 | IPF_RESETCPU), ipd_bit(0x04, 0x04, IPT_TILT | IPF_CHEAT) });
    input_port_frame_update();
    // The three active-low rows rest at 0x01 | 0x02 | 0x04 = 0x07. The vblank bit rests at 0 and
    // is inverted during the vblank, which adds 0x80.
    EXPECT_EQ(input_port_current(0), 0x87);
    input_port_vblank_restore();
    EXPECT_EQ(input_port_current(0), 0x07);

    hold(KEYCODE_5);
    coin_lockedout[0] = 1;
    EXPECT_EQ(frame(), 0x07);
    coin_lockedout[0] = 0;
    // The coin key is still down from before. Lifting the lockout is enough for it to register:
    // 0x07 without bit 0 is 0x06.
    EXPECT_EQ(frame(), 0x06);

    hold(KEYCODE_9);
    EXPECT_EQ(frame(), 0x04);
    EXPECT_EQ(frame(), 0x04);
    // The line is pulsed when the key goes down, not once for each frame it is held. The release
    // and second press below add one pulse, not two.
    EXPECT_EQ(reset_pulses, 1);
    hold(KEYCODE_9, false);
    frame();
    hold(KEYCODE_9);
    frame();
    EXPECT_EQ(reset_pulses, 2);

    hold(KEYCODE_T);
    EXPECT_EQ(frame() & 4, 4);   // cheat rows work only with the cheat option
    // The option is read as the game runs: the key held since before takes effect in the next
    // frame.
    core_options.cheat_enabled = 1;
    EXPECT_EQ(frame() & 4, 0);
}

TEST_F(InputPorts, ListWithoutPortStartReadsZero)
{
    start({ ipd_bit(0x01, 0x01, IPT_BUTTON1) });
    // The button would rest at 1; a 0 shows that a row before the first port start adds to no
    // port.
    EXPECT_EQ(frame(), 0);
}

TEST_F(InputPorts, PreviousRowSequenceStopsAtTheListStart)
{
    start({ ipd_port_start(), ipd_bit(0x01, 0, IPT_BUTTON1), ipd_codes(KEYCODE_K, CODE_NONE),
            ipd_bit(0x02, 0, IPT_BUTTON2) });
    InputPort *p = machine.input_ports;
    // CODE_PREVIOUS makes a row use the sequence of the row before it, here K.
    p[2].seq.code[0] = CODE_PREVIOUS;
    EXPECT_EQ(port_effective_seq(&p[2])->code[0], KEYCODE_K);
    // As a settings file may leave it: the first row points "back".
    p[0].seq.code[0] = CODE_PREVIOUS;
    p[1].seq.code[0] = CODE_PREVIOUS;
    // Rows 2, 1 and 0 now all point back. The search has to end at row 0 instead of reading before
    // the list, and what it returns is CODE_PREVIOUS itself, which no key satisfies, so holding K
    // leaves the port at 0.
    EXPECT_EQ(port_effective_seq(&p[1])->code[0], CODE_PREVIOUS);
    hold(KEYCODE_K);
    EXPECT_EQ(frame(), 0);
}

// The 1500 settings put the button at row 1501. Its 2-frame impulse needs state kept per row, so a
// right count (1, 1, 0) shows that this state reaches that far down the list.
TEST_F(InputPorts, RowStateGrowsWithTheList)
{
    std::vector<InputPortDef> list = { ipd_port_start() };
    for (int i = 0; i < 1500; i++)
        list.push_back(ipd_dip_setting(0, "x"));
    list.push_back(ipd_bit(0x01, 0, IPT_BUTTON1 | IPF_IMPULSE | (2 << 8)));
    start(list);
    hold(KEYCODE_LCONTROL);
    EXPECT_EQ(frame() & 1, 1);
    EXPECT_EQ(frame() & 1, 1);
    EXPECT_EQ(frame() & 1, 0);
}

// ---- Analog devices ---------------------------------------------------------------

struct AnalogCase {
    // Describes the case and, with its other characters turned into underscores, names the test.
    const char *what;
    UINT32 type;
    UINT16 mask, rest, min, max;
    // Sensitivity is a percentage of step, the move per frame of a held key: step 4 at 50 moves
    // the port by 2.
    int sensitivity, step;
    InputCodeId key;          // held for `held` frames, then released
    int held;
    // Its length also sets how many frames are run, so it must be longer than `held` for the case
    // to show what happens after the release.
    std::vector<int> values;  // port value after each frame
};

class AnalogPorts : public InputPorts, public ::testing::WithParamInterface<AnalogCase> {};

TEST_P(AnalogPorts, FollowKeys)
{
    const AnalogCase &c = GetParam();
    start({ ipd_port_start(), ipd_analog(c.mask, c.rest, c.type),
            ipd_analog_range(c.min, c.max, c.sensitivity, c.step) });
    // Starts the device from its rest value, so the first expected value is one step away: 0xE0 +
    // 4 = 0xE4.
    input_port_analog_reset();
    std::vector<int> got;
    for (size_t f = 0; f < c.values.size(); f++) {
        hold(c.key, int(f) < c.held);
        got.push_back(frame());
    }
    EXPECT_EQ(got, c.values);
}

// Absolute devices stop at their limits, while a dial wraps: 0x04, 0x00, 0xFC. Centring differs
// too. A paddle moves back by 1 a frame after the release, but a dial counts each frame from rest,
// so it reads 0x40 - 8 = 0x38 on both held frames and 0x40 at once afterwards. A released pedal
// falls by its step.
INSTANTIATE_TEST_SUITE_P(
    Table, AnalogPorts,
    ::testing::Values(
        AnalogCase{ "paddle right stops at max", IPT_PADDLE, 0xFF, 0xE0, 0x10, 0xF0, 100, 4, KEYCODE_RIGHT, 9,
                    { 0xE4, 0xE8, 0xEC, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0 } },
        AnalogCase{ "paddle left stops at min", IPT_PADDLE, 0xFF, 0x1C, 0x10, 0xF0, 100, 4, KEYCODE_LEFT, 5,
                    { 0x18, 0x14, 0x10, 0x10, 0x10, 0x10 } },
        AnalogCase{ "reverse", IPT_PADDLE | IPF_REVERSE, 0xFF, 0x80, 0x10, 0xF0, 100, 4, KEYCODE_RIGHT, 2,
                    { 0x7C, 0x78, 0x78 } },
        AnalogCase{ "absolute centring", IPT_PADDLE | IPF_CENTER, 0xFF, 0x80, 0x10, 0xF0, 100, 4, KEYCODE_RIGHT,
                    2, { 0x84, 0x88, 0x87, 0x86, 0x85 } },
        AnalogCase{ "sensitivity 50", IPT_PADDLE, 0xFF, 0x80, 0x10, 0xF0, 50, 4, KEYCODE_RIGHT, 3,
                    { 0x82, 0x84, 0x86, 0x86 } },
        AnalogCase{ "dial, relative, centring", IPT_DIAL | IPF_CENTER, 0xFF, 0x40, 0, 0xFF, 100, 8, KEYCODE_LEFT,
                    2, { 0x38, 0x38, 0x40 } },
        AnalogCase{ "dial wraps", IPT_DIAL, 0xFF, 0x04, 0, 0xFF, 100, 4, KEYCODE_LEFT, 3, { 0x00, 0xFC, 0xF8 } },
        AnalogCase{ "sensitivity 0 from a file", IPT_DIAL, 0xFF, 0x04, 0, 0xFF, 0, 4, KEYCODE_LEFT, 1, { 0x04 } },
        AnalogCase{ "pedal with auto-release", IPT_PEDAL, 0xFF, 0x00, 0x00, 0x20, 100, 8, KEYCODE_LCONTROL, 5,
                    { 0x08, 0x10, 0x18, 0x20, 0x20, 0x18, 0x10, 0x08, 0x00, 0x00 } }),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores here, and the names must differ.
        // Two descriptions that differ in punctuation alone would clash.
        std::string n = info.param.what;
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST_F(InputPorts, AnalogJoystickAndTrackball)
{
    // The trackball has a step of 0, so mouse movement is its only source of change.
    start({ ipd_port_start(), ipd_analog(0xFF, 0x80, IPT_AD_STICK_X), ipd_analog_range(0x00, 0xFF, 100, 4),
            ipd_port_start(), ipd_analog(0xFF, 0x00, IPT_TRACKBALL_Y | IPF_PLAYER2),
            ipd_analog_range(0, 0xFF, 100, 0) });
    input_port_analog_reset();
    plat_input_set_analog(0, 128, 0);
    EXPECT_EQ(frame(0), 0xFF);
    plat_input_set_analog(0, 64, 0);
    // The travel from rest to maximum is 0xFF - 0x80 = 127; half of it, rounded down, is 63, and
    // 0x80 + 63 = 0xBF.
    EXPECT_EQ(frame(0), 0xBF);   // half way from rest to max
    plat_input_set_analog(0, -128, 0);
    EXPECT_EQ(frame(0), 0x00);
    // Mouse 1 belongs to player 2, as the trackball row does. The frame() after it returns port 0,
    // but updates port 1 as well.
    plat_input_set_mouse_delta(1, 0, 5);
    frame();
    EXPECT_EQ(input_port_current(1), 5);
    frame();
    EXPECT_EQ(input_port_current(1), 5);   // the mouse did not move again
    plat_input_set_mouse_delta(1, 0, -8);
    frame();
    // Movement adds up and wraps within the mask: 5 - 8 = -3, which is 0xFD in 8 bits.
    EXPECT_EQ(input_port_current(1), 0xFD);
}

// With -mouse, the ports' first frame reads the mouse through the host,
// which then knows that a mouse is in use (the window hides its cursor);
// without a mouse opened none is in use, and nothing is before the first
// frame or while the game is paused.
TEST_F(InputPorts, TheFirstFrameTellsTheHostThatTheMouseIsInUse)
{
    const int cases[][3] = {
        // -mouse, in use before the first frame, in use after it
        {1, 0, 1},
        {0, 0, 0},
    };
    PlatInputDevices mouse = {};
    mouse.mice = 1;
    mouse.mouse[0] = {{plat_mouse_button_names[0], plat_mouse_button_names[1], nullptr, nullptr}};
    for (const auto &c : cases) {
        // The order matters: the host state is cleared, the devices and the option are set, and
        // then directinput_start() opens what it finds under them.
        hostinput_reset();
        plat_input_headless_devices(&mouse);
        input_options.mouse = c[0];
        ASSERT_EQ(directinput_start(), 0);
        start({ ipd_port_start(), ipd_analog(0xFF, 0x00, IPT_TRACKBALL_X),
                ipd_analog_range(0, 0xFF, 100, 0) });
        EXPECT_EQ(mouse_in_use(), c[1]) << "-mouse " << c[0];
        frame();
        EXPECT_EQ(mouse_in_use(), c[2]) << "-mouse " << c[0];
        input_devices_pause(1);
        EXPECT_EQ(mouse_in_use(), 0) << "-mouse " << c[0];
        input_devices_pause(0);
        EXPECT_EQ(mouse_in_use(), c[2]) << "-mouse " << c[0];
        dinput_exit();
        input_port_release(machine.input_ports);
        input_port_release(machine.input_ports_default);
        // The ports were released above for the next start(). Without the null pointers TearDown()
        // would release the last pair a second time.
        machine.input_ports = machine.input_ports_default = nullptr;
    }
    // Takes back the pointer to `mouse`, a local that ends with this test.
    plat_input_headless_devices(nullptr);
}

// ---- Recording and playback ---------------------------------------------------------

class InputRecording : public InputPorts {
protected:
    std::string dir;
    void SetUp() override
    {
        InputPorts::SetUp();
        dir = test_temp_dir("inp");
        ASSERT_FALSE(dir.empty());
        // Sends the input logs to a directory of the test's own: the name "run" becomes run.inp in
        // it.
        fileio_set_option("input_directory", dir.c_str());
    }
    void TearDown() override
    {
        // The tests close their files themselves. Clearing the globals keeps a test that returned
        // early at an ASSERT from leaving the next one recording or playing back.
        record_file = playback_file = nullptr;
        InputPorts::TearDown();
        fileio_reset();
        std::string cmd = "rm -rf " + dir;
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
};

TEST_F(InputRecording, PlaybackRepeatsTheRecordedRun)
{
    start({ ipd_port_start(), ipd_bit(0x01, 0xFF, IPT_BUTTON1), ipd_bit(0x02, 0xFF, IPT_JOYSTICK_UP),
            ipd_port_start(), ipd_bit(0x01, 0x00, IPT_COIN1) });
    // The rest of the array is filled with zeros, which is checked in the file below. The test
    // writes this header itself, as the frame update writes the frames alone.
    const char header[32] = "gradius2";
    record_file = osd_fopen("run", nullptr, FT_INPUT_LOG, 1);
    ASSERT_NE(record_file, nullptr);
    osd_file_write(record_file, header, sizeof header);
    std::vector<std::pair<UINT16, UINT16>> recorded;
    const int frames = 12;
    for (int f = 0; f < frames; f++) {
        // The three keys follow different patterns, so both ports change and some frames have two
        // or three keys down: all but the button are held in frame 7.
        hold(KEYCODE_LCONTROL, f % 3 == 0);
        hold(KEYCODE_UP, f > 5);
        hold(KEYCODE_5, f == 7);
        frame();
        recorded.push_back({ input_port_current(0), input_port_current(1) });
    }
    osd_file_close(record_file);
    // The port code records while this pointer is set, so it must not be left on a closed file.
    record_file = nullptr;

    std::string path = dir + "/run.inp";
    FILE *raw = fopen(path.c_str(), "rb");
    ASSERT_NE(raw, nullptr);
    fseek(raw, 0, SEEK_END);
    EXPECT_EQ(ftell(raw), 32 + 40 * frames);   // no analog device: 40 bytes a frame
    fseek(raw, 0, SEEK_SET);
    char name[32];
    ASSERT_EQ(fread(name, 1, 32, raw), 32u);
    EXPECT_STREQ(name, "gradius2");
    for (int i = 8; i < 32; i++)
        EXPECT_EQ(name[i], 0);
    fclose(raw);

    playback_file = osd_fopen("run", nullptr, FT_INPUT_LOG, 0);
    ASSERT_NE(playback_file, nullptr);
    // Steps over the header, as playback reads frames from the current position.
    osd_file_seek(playback_file, 32, 0);
    // With no live key down, matching values can come from the file alone.
    plat_input_release_all();
    for (int f = 0; f < frames; f++) {
        frame();
        EXPECT_EQ(input_port_current(0), recorded[size_t(f)].first) << f;
        EXPECT_EQ(input_port_current(1), recorded[size_t(f)].second) << f;
    }
    // At the end of the file the live inputs take over.
    hold(KEYCODE_LCONTROL);
    // The port rests at 0x03; button 1 pressed live clears bit 0 and leaves 0x02.
    EXPECT_EQ(frame(0), 0x02);
    osd_file_close(playback_file);
    playback_file = nullptr;
}

TEST_F(InputRecording, AFailedRecordingWriteIsToldOnceAndEndsTheRecording)
{
    start({ ipd_port_start(), ipd_bit(0x01, 0xFF, IPT_BUTTON1) });
    // Put there to show that a failed recording does not replace an earlier one of the same name.
    const std::string old = "an older recording";
    FILE *f = fopen((dir + "/run.inp").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs(old.c_str(), f);
    fclose(f);
    // 40 bytes a frame against a disk that takes 100: the stream's buffer
    // meets the limit after some frames, and the recording stops there.
    LimitedRun run = run_with_file_size_limit(100, [this] {
        // The numbers returned tell which step failed: 10 the open, 11 the end of the recording,
        // 12 the result of the close.
        record_file = osd_fopen("run", nullptr, FT_INPUT_LOG, 1);
        if (!record_file)
            return 10;
        // The port code drops record_file at the failed write but does not close the file, so the
        // test needs its own copy of the handle.
        OsdFile *handle = record_file;
        int frames = 0;
        // The limit of 10000 frames ends the loop even if the write error is not noticed.
        while (record_file && frames < 10000) {
            frame();
            frames++;
        }
        if (record_file || frames == 10000)
            return 11;
        for (int i = 0; i < 10; i++)
            frame();   // nothing more is written or told
        // The close must still report the earlier failure with -1.
        return osd_file_close_checked(handle) == -1 ? 0 : 12;
    });
    EXPECT_EQ(run.status, 0);
    // Compared as a whole, so a second message from the ten extra frames or the close would fail
    // the test.
    EXPECT_EQ(run.err, "Error writing " + dir + "/run.inp: File too large\n");
    FILE *in = fopen((dir + "/run.inp").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // Larger than the 18 characters of the old text, so anything added to the file would show.
    char buf[64] = {};
    size_t n = fread(buf, 1, sizeof buf, in);
    fclose(in);
    EXPECT_EQ(std::string(buf, n), old);
}

TEST_F(InputRecording, AnalogReadsAreRecordedBetweenFrames)
{
    start({ ipd_port_start(), ipd_analog(0xFF, 0x80, IPT_PADDLE), ipd_analog_range(0, 0xFF, 100, 2) });
    input_port_analog_reset();
    // No header is written here, so the playback below starts reading at once, without a seek.
    record_file = osd_fopen("an", nullptr, FT_INPUT_LOG, 1);
    ASSERT_NE(record_file, nullptr);
    std::vector<UINT16> seen;
    for (int f = 0; f < 4; f++) {
        hold(KEYCODE_RIGHT, f < 2);
        seen.push_back(frame());          // one read per frame
    }
    osd_file_close(record_file);
    record_file = nullptr;
    EXPECT_EQ(seen, (std::vector<UINT16>{ 0x82, 0x84, 0x84, 0x84 }));

    playback_file = osd_fopen("an", nullptr, FT_INPUT_LOG, 0);
    ASSERT_NE(playback_file, nullptr);
    plat_input_release_all();
    // Playback must begin from the same rest value as the recording did.
    input_port_analog_reset();
    for (int f = 0; f < 4; f++)
        EXPECT_EQ(frame(), seen[size_t(f)]) << f;
    osd_file_close(playback_file);
    playback_file = nullptr;
}

TEST_F(InputRecording, PlaybackDrivesTheResetLine)
{
    start({ ipd_port_start(), ipd_bit(0x01, 0x01, IPT_SERVICE1 | IPF_RESETCPU) });
    record_file = osd_fopen("rst", nullptr, FT_INPUT_LOG, 1);
    ASSERT_NE(record_file, nullptr);
    const int key[] = { 0, 1, 1, 0, 1 };
    for (int k : key) {
        hold(KEYCODE_9, k);
        frame();
    }
    osd_file_close(record_file);
    record_file = nullptr;
    // The keys 0, 1, 1, 0, 1 hold two presses, and so two pulses.
    EXPECT_EQ(reset_pulses, 2);

    playback_file = osd_fopen("rst", nullptr, FT_INPUT_LOG, 0);
    ASSERT_NE(playback_file, nullptr);
    plat_input_release_all();
    hold(KEYCODE_9);   // live presses do not pulse during playback
    for (size_t f = 0; f < std::size(key); f++)
        frame();
    // Playback adds the two recorded pulses to the two from before. The live key, held throughout,
    // would have made it more.
    EXPECT_EQ(reset_pulses, 4);
    osd_file_close(playback_file);
    playback_file = nullptr;
}

} // namespace
