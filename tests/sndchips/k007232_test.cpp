// 007232: pitch steps, playing a known sample, end markers with and without
// loop, key-on by read, the port callback, 16-bit wrap of the outputs, and
// save states that resume exactly.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/fileio.h"
#include "sndchips/mixer.h"
#include "sndchips/sound_fixture.h"
#include "state.h"
#include "ui/usrintrf.h"

namespace {

std::vector<int> port_values;

class K007232 : public SoundRun {
protected:
    UINT8 rom[0x40] = {};
    K007232Params params{};
    INT16 out0[16], out1[16];

    void SetUp() override
    {
        SoundRun::SetUp();
        port_values.clear();
        // Sample at 0x10: +10, +20, -5, end. At 0x20 an end marker alone.
        rom[0x10] = 0x40 + 10;
        rom[0x11] = 0x40 + 20;
        rom[0x12] = 0x40 - 5;
        rom[0x13] = 0x80;
        rom[0x20] = 0x80 | 0x50;
        for (int i = 0x30; i < 0x40; i++)
            rom[i] = 0x40 + 63;
        machine.regions[5] = { rom, sizeof(rom), 5, 0 };
        params.num = 1;
        params.bank[0] = 5;
        params.mixing_level[0] = 100 | 100 << 16;
        params.port_write_handler[0] = [](int data) { port_values.push_back(data); };
        add_sound(SOUND_TYPE_007232, &params);
        start_sound();
    }
    // Channel c at `start` with pitch index `pitch`.
    static void setup_channel(int c, int start, int pitch)
    {
        int b = c * 6;
        K007232_chip0_w(b + 0, pitch & 0xff);
        K007232_chip0_w(b + 1, pitch >> 8);
        K007232_chip0_w(b + 2, start & 0xff);
        K007232_chip0_w(b + 3, (start >> 8) & 0xff);
        K007232_chip0_w(b + 4, (start >> 16) & 1);
    }
    void render(int n)
    {
        INT16 *bufs[2] = { out0, out1 };
        K007232_stream_fill(0, bufs, n);
    }
    // Both outputs of the next n samples, one after the other.
    static std::vector<INT16> play(int n)
    {
        std::vector<INT16> a(n), b(n);
        INT16 *bufs[2] = { a.data(), b.data() };
        K007232_stream_fill(0, bufs, n);
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

// The chip saved into a state file and loaded back, as the run loop does
// with no CPUs.
class K007232State : public K007232 {
protected:
    GameRecord game{};
    std::string dir;

    void SetUp() override
    {
        K007232::SetUp();
        char pattern[] = "/tmp/zyla-k7-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fileio_set_option("state_directory", dir.c_str());
        game.name = "k7test";
        machine.gamedrv = &game;
    }
    void TearDown() override
    {
        fileio_reset();
        std::string cmd = "rm -rf " + dir;
        EXPECT_EQ(system(cmd.c_str()), 0);
        K007232::TearDown();
    }
    void save()
    {
        OsdFile *f = osd_fopen(game.name, "1", FT_STATE, 1);
        ASSERT_NE(f, nullptr);
        state_save_save_begin(f);
        state_save_select_tag(0);
        state_save_store_tag();
        state_save_write_file();
        osd_file_close(f);
    }
    // 1 when the load was refused (its message is then shown).
    int load()
    {
        OsdFile *f = osd_fopen(game.name, "1", FT_STATE, 0);
        if (!f)
            return -1;
        int r = state_save_check_file(f);
        if (r == 0) {
            state_save_select_tag(0);
            state_save_restore_tag();
            if (state_save_refused()) {
                state_save_rollback_tag();
                r = 1;
            }
            state_save_release();
        }
        osd_file_close(f);
        return r;
    }
    std::string path() const { return dir + "/k7test-1.sta"; }
    // The saved file with `size` bytes at element `element` of an item
    // replaced by the little-endian bytes of value.
    void patch(const char *name, int element, int size, UINT32 value)
    {
        UINT32 at = state_save_entry_offset("K007232", 0, name);
        ASSERT_NE(at, 0u) << name;
        FILE *f = fopen(path().c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fseek(f, long(at) + element * size, SEEK_SET), 0);
        for (int i = 0; i < size; i++)
            fputc(int((value >> (8 * i)) & 0xff), f);
        fclose(f);
    }
};

TEST_F(K007232, PitchSteps)
{
    setup_channel(0, 0x10, 0);
    EXPECT_EQ(K007232_channel_step(0, 0), 163u);
    setup_channel(0, 0x10, 492);
    EXPECT_EQ(K007232_channel_step(0, 0), 4176u);   // 1408 Hz code: about one byte a sample
    setup_channel(1, 0x10, 511);
    EXPECT_EQ(K007232_channel_step(0, 1), UINT32(7850.0 / 44100 * (28160 / 220.0) * double(0.895f) * 4096));
}

TEST_F(K007232, PlaysAKnownSampleToItsEnd)
{
    setup_channel(0, 0x10, 492);
    K007232_chip0_w(5, 0);
    EXPECT_TRUE(K007232_channel_playing(0, 0));
    render(8);
    const INT16 want0[8] = { 10 * 510, 20 * 510, -5 * 510, 0, 0, 0, 0, 0 };
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(out0[i], want0[i]) << i;
        EXPECT_EQ(out1[i], 0) << i;   // channel A is not on output 1
    }
    EXPECT_FALSE(K007232_channel_playing(0, 0));
}

TEST_F(K007232, LoopRestartsAtTheMarker)
{
    setup_channel(1, 0x10, 492);
    K007232_chip0_w(13, 2);
    K007232_chip0_w(11, 0);
    render(8);
    const int want[8] = { 10, 20, -5, 10, 20, -5, 10, 20 };
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(out1[i], want[i] * 510) << i;
    EXPECT_TRUE(K007232_channel_playing(0, 1));
}

TEST_F(K007232, KeyOnAtAnEndMarker)
{
    // Without loop: silent at once.
    setup_channel(0, 0x20, 492);
    K007232_chip0_w(5, 0);
    render(4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(out0[i], 0);
    EXPECT_FALSE(K007232_channel_playing(0, 0));
    // With loop: the marker byte's own value over and over.
    K007232_chip0_w(13, 1);
    K007232_chip0_w(5, 0);
    render(4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(out0[i], (0x50 - 0x40) * 510) << i;
}

TEST_F(K007232, ReadKeysOnAndPortGoesToTheCallback)
{
    setup_channel(0, 0x10, 492);
    EXPECT_EQ(K007232_chip0_r(5), 0);
    EXPECT_TRUE(K007232_channel_playing(0, 0));
    EXPECT_FALSE(K007232_channel_playing(0, 1));
    K007232_chip0_r(11);
    EXPECT_TRUE(K007232_channel_playing(0, 1));
    K007232_chip0_w(12, 0x3c);
    EXPECT_EQ(port_values, std::vector<int>{ 0x3c });
}

// A key-on by read takes effect at the moment of the read, as a write does.
TEST_F(K007232, ReadKeyOnLandsAtItsMomentInTheFrame)
{
    setup_channel(0, 0x30, 492);
    K007232_chip0_w(13, 1);                // loop: sounds until the frame ends
    sound_chips_update();                  // a silent frame; the next begins
    advance(1.0 / 240);
    K007232_chip0_r(5);
    advance(1.0 / 60 - 1.0 / 240);
    sound_chips_update();
    const INT16 *out = mixer_last_output();
    int first = -1;
    for (int i = 0; i < 735 && first < 0; i++)
        if (out[i] != 0)
            first = i;
    EXPECT_NEAR(first, 735 / 4, 2);
}

TEST_F(K007232, FullLevelsWrapTheSixteenBitSum)
{
    setup_channel(0, 0x30, 492);
    setup_channel(1, 0x30, 492);
    K007232_set_channel_levels(0, 1, 255, 0);   // channel B also on output 0
    K007232_chip0_w(5, 0);
    K007232_chip0_w(11, 0);
    render(2);
    EXPECT_EQ(out0[0], INT16(2 * 63 * 510 - 65536));
}

TEST_F(K007232, TheRegionEndActsAsAnEndMarker)
{
    setup_channel(0, 0x3e, 492);
    K007232_chip0_w(5, 0);
    render(6);
    EXPECT_EQ(out0[0], 63 * 510);
    EXPECT_EQ(out0[1], 63 * 510);
    EXPECT_EQ(out0[2], 0);
    EXPECT_FALSE(K007232_channel_playing(0, 0));
}

// A banked view into the sample region ends where the region ends.
TEST_F(K007232, ABankedViewEndsAtTheRegionsEnd)
{
    K007232_bankswitch(0, rom + 0x20, rom + 0x20);
    setup_channel(0, 0x1e, 492);            // 0x3e in the region: its last two bytes
    K007232_chip0_w(5, 0);
    render(6);
    EXPECT_EQ(out0[0], 63 * 510);
    EXPECT_EQ(out0[1], 63 * 510);
    EXPECT_EQ(out0[2], 0);
    EXPECT_FALSE(K007232_channel_playing(0, 0));
}

TEST_F(K007232, WritesAreIgnoredWithSoundOff)
{
    machine.sample_rate = 0;
    K007232_chip0_w(13, 1);
    K007232_chip0_w(12, 1);
    EXPECT_TRUE(port_values.empty());
}

// A channel keyed on without a pitch write has step 0: it holds its first
// byte. Saved and loaded back, it holds it on, as the run that goes on from
// the save does.
TEST_F(K007232State, ANeverWrittenPitchResumesAtStepZero)
{
    K007232_chip0_w(2, 0x10);
    K007232_chip0_w(5, 0);
    play(10);
    save();
    const std::vector<INT16> on = play(64);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(K007232_channel_step(0, 0), 0u);
    EXPECT_EQ(play(64), on);
    EXPECT_EQ(on[63], 10 * 510) << "the first byte, held";
}

// The bank switched before the save is the bank after the load, whatever
// was switched in between; channel B plays the same sample from the region's
// start, where the bank does not move it.
TEST_F(K007232State, TheBankSwitchedBeforeTheSaveComesBackWithTheLoad)
{
    K007232_bankswitch(0, rom + 0x20, rom);
    setup_channel(0, 0x10, 492);      // 0x30 in the region: the 63s
    setup_channel(1, 0x10, 492);
    K007232_chip0_w(13, 3);
    K007232_chip0_w(5, 0);
    K007232_chip0_w(11, 0);
    play(5);
    save();
    const std::vector<INT16> on = play(40);
    K007232_bankswitch(0, rom, rom + 0x20);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(play(40), on);
    EXPECT_EQ(on[0], 63 * 510);
}

// A pitch written, a channel playing in a loop, then a save: the outputs
// after the load are those of the run that went on.
TEST_F(K007232State, OutputAfterALoadIsThatOfTheRunThatWentOn)
{
    setup_channel(0, 0x10, 300);
    K007232_chip0_w(13, 1);
    K007232_chip0_w(5, 0);
    K007232_set_channel_levels(0, 0, 100, 50);
    play(17);
    save();
    const std::vector<INT16> on = play(200);
    setup_channel(0, 0x30, 500);
    K007232_set_channel_levels(0, 0, 1, 1);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(play(200), on);
}

// Values no register write or bank switch can give are refused, and the
// chip plays on from where it was.
TEST_F(K007232State, AStateWithABankOrPitchFlagOutOfRangeIsRefused)
{
    struct Bad {
        const char *name;
        int element, size;
        UINT32 value;
        const char *message;
    };
    const Bad bads[] = {
        { "bank", 1, 4, sizeof(rom), "K007232 #0 channel B bank out of range" },
        { "pitch_written", 0, 1, 2, "K007232 #0 channel A pitch_written out of range" },
    };
    setup_channel(0, 0x10, 492);
    K007232_chip0_w(13, 1);
    K007232_chip0_w(5, 0);
    for (const Bad &b : bads) {
        save();
        patch(b.name, b.element, b.size, b.value);
        EXPECT_EQ(load(), 1) << b.name;
        EXPECT_NE(std::string(ui_message_text()).find(b.message), std::string::npos)
            << ui_message_text();
        EXPECT_EQ(K007232_channel_step(0, 0), 4176u) << b.name;
        EXPECT_TRUE(K007232_channel_playing(0, 0)) << b.name;
        EXPECT_EQ(play(3)[0], 10 * 510) << b.name;
    }
}

} // namespace
