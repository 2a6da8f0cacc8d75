// Input codes and sequences against the headless input back end.
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "inptport.h"
#include "input.h"
#include "platform/plat_input.h"
#include "support/zyla_test.h"
#include "zyla.h"


namespace {

// Current time as the input code sees it through the clock hook. SetUp zeroes it and a test moves
// it by hand, so the recording time-outs can be tested to the tick.
INT64 fake_ms;
INT64 fake_clock() { return fake_ms; }

// Fixture that gives a test a fresh code table, a minimal 60 Hz machine behind the global Machine
// pointer and the fake clock. Keys are set in the headless back end with press and release, and
// their state stays until it is changed.
class InputCodes : public ZylaTest {
protected:
    MachineDescription drv{};
    RunningMachine machine{};
    RunningMachine *saved = nullptr;

    void SetUp() override
    {
        ZylaTest::SetUp();
        ASSERT_EQ(code_init(), 0);
        // The repeat tests expect exact call numbers that belong to this rate; another rate may
        // shift them.
        drv.refresh_rate_hz = 60;
        machine.drv = &drv;
        // Machine is global and the fixture's machine is a member that dies with the test, so the
        // old pointer is kept for TearDown to put back.
        saved = Machine;
        Machine = &machine;
        fake_ms = 0;
        input_set_clock(fake_clock);
    }
    void TearDown() override
    {
        input_set_clock(nullptr);
        Machine = saved;
        // Dropping the table also drops the rows a test appended, so that the next code_init
        // starts again at 145 rows.
        code_table_free();
    }
    static void press(InputCodeId c) { plat_input_press(c, 1); }
    static void release(InputCodeId c) { plat_input_press(c, 0); }

    // Clearing first puts the places after the listed codes into the empty state. There is no
    // bounds check: a list must fit the 16 places of a sequence.
    static CodeSequence seq(std::initializer_list<InputCodeId> codes)
    {
        CodeSequence s;
        seq_clear(&s);
        int i = 0;
        for (InputCodeId c : codes)
            s.code[i++] = c;
        return s;
    }
    // size is the limit told to seq_to_text, not the size of the buffer, so a test can try a
    // cut-off; it must not exceed 64.
    static std::string text(const CodeSequence &s, int size = 64)
    {
        char buf[64];
        // The filler makes a missing terminator or an untouched buffer show up in the result
        // instead of passing as an empty string.
        memset(buf, 'x', sizeof buf);
        seq_to_text(&s, buf, size);
        return buf;
    }
};

TEST_F(InputCodes, TableHasStandardRowsAndAppendsPlatformCodes)
{
    // The standard rows have the indexes 0 to 144, so 145 is the first index an appended code gets
    // and has no entry before the update.
    ASSERT_EQ(code_table_count(), 145u);
    EXPECT_EQ(code_table_entry(KEYCODE_MENU)->kind, UINT32(CODE_KIND_KEYBOARD));
    EXPECT_EQ(code_table_entry(joycode(1, JOYCODE_LEFT))->kind, UINT32(CODE_KIND_JOYSTICK));
    EXPECT_EQ(code_table_entry(145), nullptr);

    code_table_update();
    // F13-F15, joystick buttons 7 and 8 of four sticks, two mouse buttons.
    EXPECT_EQ(code_table_count(), 145u + 3 + 8 + 2);
    // A second update must find the rows it appended before and add none of them twice.
    code_table_update();
    EXPECT_EQ(code_table_count(), 145u + 3 + 8 + 2);

    // The shift binds tighter than the or: 100 is the low byte and 124 the next one, giving
    // 0x7C64.
    UINT32 f13 = 100 | 124 << 8;
    InputCodeId c = code_find_os(f13, CODE_KIND_KEYBOARD);
    ASSERT_GE(c, 145u);
    EXPECT_STREQ(code_table_name(c), "F13");
    EXPECT_EQ(code_find_os(f13, CODE_KIND_JOYSTICK), CODE_NONE);
    EXPECT_EQ(code_find_os(plat_input_key_for(KEYCODE_A), CODE_KIND_KEYBOARD), KEYCODE_A);

    plat_input_set_key(f13, 1);
    EXPECT_TRUE(code_pressed(c));
    EXPECT_FALSE(code_pressed(CODE_NONE));
    // The table has 158 rows here, so 5000 lies beyond it and must read as not pressed.
    EXPECT_FALSE(code_pressed(5000));
}

TEST_F(InputCodes, UnknownPlatformCodeGetsAnAppendedRow)
{
    InputCodeId c = code_from_os_key(0x7E);   // a key no list row has
    EXPECT_EQ(c, 145u);
    // Asking again finds the row just appended; a second row would have given 146.
    EXPECT_EQ(code_from_os_key(0x7E), 145u);
    EXPECT_STREQ(code_text(c), "n/a");
    // Platform sticks and buttons count from 0, joycode_button counts both from 1. This button has
    // a standard row, so nothing is appended.
    EXPECT_EQ(code_from_os_joy(plat_joy_os_code(0, PLAT_JOY_BUTTON, 0)), joycode_button(1, 1));
}

TEST_F(InputCodes, OncePerPress)
{
    press(KEYCODE_A);
    EXPECT_TRUE(code_down_once(KEYCODE_A));
    EXPECT_FALSE(code_down_once(KEYCODE_A));
    // The once-query uses up the report of the press, not the state of the key: the plain query
    // still sees it held.
    EXPECT_TRUE(code_down(KEYCODE_A));
    release(KEYCODE_A);
    EXPECT_FALSE(code_down_once(KEYCODE_A));
    press(KEYCODE_A);
    EXPECT_TRUE(code_down_once(KEYCODE_A));
}

TEST_F(InputCodes, RepeatAtSixtyHertz)
{
    press(KEYCODE_UP);
    std::vector<int> fired;
    for (int call = 1; call <= 30; call++)
        if (code_down_repeat(KEYCODE_UP, 5))
            fired.push_back(call);
    // With speed 5 the second report comes 16 calls after the first and later ones 6 calls apart:
    // 1, 17, 23, 29. That fits a first gap of 3 * speed + 1 and later gaps of speed + 1.
    EXPECT_EQ(fired, (std::vector<int>{ 1, 17, 23, 29 }));
    release(KEYCODE_UP);
    EXPECT_FALSE(code_down_repeat(KEYCODE_UP, 5));
    press(KEYCODE_UP);
    // The release ended the repeat, so the new press reports on its first call and not after a
    // leftover gap.
    EXPECT_TRUE(code_down_repeat(KEYCODE_UP, 5));
}

TEST_F(InputCodes, FirstNewPressAndHexDigits)
{
    EXPECT_EQ(code_first_new_press(), CODE_NONE);
    press(KEYCODE_B);
    press(KEYCODE_Z);
    // Both keys are down, but one call reports one code: B, then Z, then nothing new although both
    // are still held.
    EXPECT_EQ(code_first_new_press(), KEYCODE_B);
    EXPECT_EQ(code_first_new_press(), KEYCODE_Z);
    EXPECT_EQ(code_first_new_press(), CODE_NONE);
    plat_input_release_all();

    // Letters up to F count as digits and G does not; the 7 of the keypad is refused although the
    // 7 of the main block is accepted.
    struct { InputCodeId key; int digit; } cases[] = {
        { KEYCODE_7, 7 }, { KEYCODE_0, 0 }, { KEYCODE_C, 12 }, { KEYCODE_F, 15 }, { KEYCODE_G, -1 },
        { KEYCODE_7_PAD, -1 },
    };
    for (auto c : cases) {
        // Checked before each press, so that a digit left over from the case before cannot be
        // taken for the new one.
        EXPECT_EQ(code_hex_digit_new_press(), -1);
        press(c.key);
        EXPECT_EQ(code_hex_digit_new_press(), c.digit) << c.key;
        release(c.key);
    }
}

TEST_F(InputCodes, SequenceEvaluation)
{
    // Codes side by side must all be down, CODE_OR starts an alternative and CODE_NOT inverts the
    // code after it. An operator without an operand makes nothing active by itself, while a lone
    // inverted key is active when nothing is held.
    struct Case {
        CodeSequence s;
        std::vector<InputCodeId> held;
        int active;
    } cases[] = {
        { seq({ KEYCODE_A, CODE_OR, KEYCODE_B }), { KEYCODE_B }, 1 },
        { seq({ KEYCODE_A, CODE_OR, KEYCODE_B }), {}, 0 },
        { seq({ KEYCODE_A, CODE_NOT, KEYCODE_B }), { KEYCODE_A }, 1 },
        { seq({ KEYCODE_A, CODE_NOT, KEYCODE_B }), { KEYCODE_A, KEYCODE_B }, 0 },
        { seq({ KEYCODE_A, KEYCODE_B }), { KEYCODE_A }, 0 },
        { seq({ KEYCODE_A, KEYCODE_B }), { KEYCODE_A, KEYCODE_B }, 1 },
        { seq({}), {}, 0 },
        { seq({ CODE_NOT }), {}, 0 },
        { seq({ CODE_NOT, CODE_NOT }), {}, 0 },
        { seq({ CODE_NOT, KEYCODE_A }), {}, 1 },
        { seq({ KEYCODE_A, CODE_OR }), { KEYCODE_A }, 1 },
        { seq({ KEYCODE_A, CODE_OR }), {}, 0 },
        { seq({ joycode(2, JOYCODE_UP) }), { joycode(2, JOYCODE_UP) }, 1 },
    };
    for (const Case &c : cases) {
        // Key state outlives a case, so the keys held by the one before must go first.
        plat_input_release_all();
        for (InputCodeId h : c.held)
            press(h);
        char buf[64];
        seq_to_text(&c.s, buf, sizeof buf);
        EXPECT_EQ(seq_active(&c.s), c.active) << buf;
    }
    // A full sequence of 16 codes is walked to its end.
    CodeSequence full;
    // With every place filled there is no empty place to mark the end; the walk has to stop by
    // count.
    for (InputCodeId &x : full.code)
        x = KEYCODE_Q;
    press(KEYCODE_Q);
    EXPECT_EQ(seq_active(&full), 1);
}

TEST_F(InputCodes, ReportedPressReadsAsReleasedUntilLetGo)
{
    CodeSequence a = seq({ KEYCODE_A });
    press(KEYCODE_A);
    EXPECT_TRUE(code_down_once(KEYCODE_A));
    // Once code_down_once has reported the press, a sequence with that key reads as inactive until
    // the key has been let go and pressed again.
    EXPECT_EQ(seq_active(&a), 0);
    release(KEYCODE_A);
    EXPECT_EQ(seq_active(&a), 0);
    press(KEYCODE_A);
    EXPECT_EQ(seq_active(&a), 1);
}

TEST_F(InputCodes, TypeHitOncePerPressAndRepeat)
{
    press(KEYCODE_ESC);
    EXPECT_TRUE(input_type_hit(IPT_UI_CANCEL));
    EXPECT_FALSE(input_type_hit(IPT_UI_CANCEL));
    release(KEYCODE_ESC);
    EXPECT_FALSE(input_type_hit(IPT_UI_CANCEL));
    press(KEYCODE_ESC);
    EXPECT_TRUE(input_type_hit(IPT_UI_CANCEL));

    press(KEYCODE_DOWN);
    std::vector<int> fired;
    for (int call = 1; call <= 12; call++)
        if (input_type_hit_repeat(IPT_UI_DOWN, 2))
            fired.push_back(call);
    // Speed 2 gives a first gap of 7 calls and later gaps of 3, the same pattern as for single
    // codes.
    EXPECT_EQ(fired, (std::vector<int>{ 1, 8, 11 }));
}

// Fixture for recording. The results the tests rely on are -1 while recording goes on, 0 when it
// has finished and 1 when it was cancelled.
class SequenceRecording : public InputCodes {
protected:
    // One frame of recording with the given keys held.
    int step(CodeSequence *s, std::initializer_list<InputCodeId> held, int replace = 1)
    {
        // Letting go of everything first makes held the whole key state of this frame; a key
        // missing from the list counts as released.
        plat_input_release_all();
        for (InputCodeId h : held)
            press(h);
        return seq_record_step(s, replace);
    }
};

TEST_F(SequenceRecording, SameKeyTwiceIsRefused)
{
    CodeSequence s = seq({ KEYCODE_C });
    seq_record_begin();
    EXPECT_EQ(step(&s, {}), -1);
    EXPECT_EQ(step(&s, { KEYCODE_A }), -1);
    EXPECT_EQ(step(&s, {}), -1);
    EXPECT_EQ(step(&s, { KEYCODE_A }), -1);
    // One tick more than the 666 that still count as waiting, so the next step ends the recording.
    fake_ms += 667;
    EXPECT_EQ(step(&s, {}), 0);
    EXPECT_EQ(seq_length(&s), 0);   // ("not", A) fails the check
}

TEST_F(SequenceRecording, AppendsAsAlternativeAndTimesOut)
{
    CodeSequence s = seq({ KEYCODE_C });
    seq_record_begin();
    EXPECT_EQ(step(&s, {}, 0), -1);
    EXPECT_EQ(step(&s, { KEYCODE_A }, 0), -1);
    // A is still held from the frame before, so B is the one new press here.
    EXPECT_EQ(step(&s, { KEYCODE_A, KEYCODE_B }, 0), -1);
    fake_ms += 666;
    EXPECT_EQ(step(&s, {}, 0), -1);   // not yet more than 666 ticks
    fake_ms += 1;
    EXPECT_EQ(step(&s, {}, 0), 0);
    // The recorded keys stand side by side after CODE_OR, so C alone or A together with B
    // activates the result.
    CodeSequence want = seq({ KEYCODE_C, CODE_OR, KEYCODE_A, KEYCODE_B });
    EXPECT_EQ(seq_differs(&s, &want), 0) << text(s);
}

TEST_F(SequenceRecording, KeysHeldAtStartAreIgnoredUntilReleased)
{
    CodeSequence s = seq({});
    press(KEYCODE_X);
    seq_record_begin();
    EXPECT_EQ(step(&s, { KEYCODE_X }), -1);
    fake_ms += 1000;
    EXPECT_EQ(step(&s, { KEYCODE_X }), -1);   // nothing recorded yet: no time-out
    // This frame without X is what makes the key count again; the next one records it as a new
    // press.
    EXPECT_EQ(step(&s, {}), -1);
    EXPECT_EQ(step(&s, { KEYCODE_X }), -1);
    fake_ms += 700;
    EXPECT_EQ(step(&s, {}), 0);
    CodeSequence want = seq({ KEYCODE_X });
    EXPECT_EQ(seq_differs(&s, &want), 0) << text(s);
}

TEST_F(SequenceRecording, SixteenCodesFinishAtOnceAndCancelKeepsTheSequence)
{
    CodeSequence s = seq({ KEYCODE_C });
    seq_record_begin();
    EXPECT_EQ(step(&s, {}, 0), -1);
    // Each step holds a single key, so the one before is released and sixteen separate presses are
    // recorded. Filling the last place does not end the recording yet; the next step does.
    for (InputCodeId k = KEYCODE_A; k < KEYCODE_A + 16; k++)
        EXPECT_EQ(step(&s, { k }, 0), -1);
    EXPECT_EQ(step(&s, {}, 0), 0);   // no time passed
    // 1 + 1 + 16 places do not fit after (C): the record replaces it.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(s.code[i], KEYCODE_A + InputCodeId(i));

    CodeSequence kept = seq({ KEYCODE_C });
    seq_record_begin();
    EXPECT_EQ(step(&kept, {}), -1);
    EXPECT_EQ(step(&kept, { KEYCODE_A }), -1);
    // Escape cancels even though A was already recorded, and the caller's sequence must come back
    // unchanged.
    EXPECT_EQ(step(&kept, { KEYCODE_ESC }), 1);
    EXPECT_EQ(kept.code[0], KEYCODE_C);
}

TEST_F(InputCodes, NamesAndText)
{
    EXPECT_STREQ(code_text(KEYCODE_A), "A");
    EXPECT_STREQ(code_text(KEYCODE_ENTER_PAD), "Keypad Enter");
    EXPECT_STREQ(code_text(joycode(1, JOYCODE_LEFT)), "J1 X -");
    EXPECT_STREQ(code_text(joycode_button(4, 6)), "J4 Button 6");
    EXPECT_STREQ(code_text(KEYCODE_RESERVED_70), "n/a");
    EXPECT_STREQ(code_text(CODE_NONE), "None");
    EXPECT_STREQ(code_text(CODE_NOT), "not");
    EXPECT_STREQ(code_text(CODE_OR), "or");
    EXPECT_STREQ(code_text(CODE_DEFAULT), "n/a");

    EXPECT_EQ(text(seq({})), "None");
    EXPECT_EQ(text(seq({}), 8), "None");
    // "None" needs five bytes with its terminator, so four bytes leave an empty string.
    EXPECT_EQ(text(seq({}), 4), "");
    EXPECT_EQ(text(seq({ KEYCODE_A, CODE_OR, CODE_NOT, KEYCODE_B })), "A or not B");
    // A name that does not fit is left out; later names still appear.
    EXPECT_EQ(text(seq({ KEYCODE_A, KEYCODE_ENTER_PAD, KEYCODE_B }), 6), "A  B");
    EXPECT_EQ(text(seq({ KEYCODE_ENTER_PAD }), 12), "None");   // nothing fitted
    EXPECT_EQ(text(seq({ KEYCODE_A, KEYCODE_ENTER_PAD }), 3), "A ");
    // The name has 12 characters: 13 bytes hold it with the terminator, while 12 above did not.
    EXPECT_EQ(text(seq({ KEYCODE_ENTER_PAD }), 13), "Keypad Enter");
}

TEST_F(InputCodes, SavedForm)
{
    // The top hex digit tells what the rest means: 1 a table index, 2 a keyboard code of the
    // platform, 3 a joystick code of the platform. Other digits, such as 4 or 0, load as
    // CODE_NONE.
    EXPECT_EQ(code_to_saved(CODE_NONE), 0x10000000u | 0x8000u);
    EXPECT_EQ(code_from_saved(0x10008000u), CODE_NONE);
    EXPECT_EQ(code_to_saved(KEYCODE_Z), 0x10000000u | KEYCODE_Z);
    EXPECT_EQ(code_from_saved(0x10000000u | CODE_OR), CODE_OR);
    EXPECT_EQ(code_from_saved(0x40000001u), CODE_NONE);
    EXPECT_EQ(code_from_saved(0), CODE_NONE);

    UINT32 f14 = 101 | 125 << 8;
    InputCodeId k = code_from_os_key(f14);
    EXPECT_EQ(code_to_saved(k), 0x20000000u | f14);
    // Stick 2 and button 7 count from 0, which makes this "J3 Button 8".
    UINT32 b8 = plat_joy_os_code(2, PLAT_JOY_BUTTON, 7);
    InputCodeId j = code_from_os_joy(b8);
    EXPECT_EQ(code_to_saved(j), 0x30000000u | b8);

    // Appended indexes depend on the order codes were met; the saved form
    // does not.
    code_table_free();
    ASSERT_EQ(code_init(), 0);
    // The joystick code comes first this time, so it takes 145 and the key 146. Both are still
    // found because their saved form holds the platform's code, not the index.
    InputCodeId j2 = code_from_saved(0x30000000u | b8);
    InputCodeId k2 = code_from_saved(0x20000000u | f14);
    EXPECT_EQ(j2, 145u);
    EXPECT_EQ(k2, 146u);
    EXPECT_STREQ(code_text(k2), "F14");
    EXPECT_STREQ(code_text(j2), "J3 Button 8");
}

} // namespace
