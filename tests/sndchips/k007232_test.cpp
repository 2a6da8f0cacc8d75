// 007232: pitch steps, playing a known sample, end markers with and without
// loop, key-on by read, the port callback, 16-bit wrap of the outputs.
#include <vector>

#include "sndchips/mixer.h"
#include "sndchips/sound_fixture.h"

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

} // namespace
