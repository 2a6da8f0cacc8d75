// uPD7759: standalone playback of a known ADPCM stream, start and reset
// lines, the sample table, odd blocks, cut blocks, slave mode requests.
#include <cctype>
#include <string>
#include <vector>

#include "sndchips/sound_fixture.h"
#include "sndchips/timebase.h"

namespace {

// The decoder's tables, to turn a nibble sequence into the expected levels.
const int steps[16][16] = {
    { 0, 0, 1, 2, 3, 5, 7, 10, 0, 0, -1, -2, -3, -5, -7, -10 },
    { 0, 1, 2, 3, 4, 6, 8, 13, 0, -1, -2, -3, -4, -6, -8, -13 },
    { 0, 1, 2, 4, 5, 7, 10, 15, 0, -1, -2, -4, -5, -7, -10, -15 },
    { 0, 1, 3, 4, 6, 9, 13, 19, 0, -1, -3, -4, -6, -9, -13, -19 },
    { 0, 2, 3, 5, 8, 11, 15, 23, 0, -2, -3, -5, -8, -11, -15, -23 },
    { 0, 2, 4, 7, 10, 14, 19, 29, 0, -2, -4, -7, -10, -14, -19, -29 },
    { 0, 3, 5, 8, 12, 16, 22, 33, 0, -3, -5, -8, -12, -16, -22, -33 },
    { 1, 4, 7, 10, 15, 20, 29, 43, -1, -4, -7, -10, -15, -20, -29, -43 },
    { 1, 4, 8, 13, 18, 25, 35, 53, -1, -4, -8, -13, -18, -25, -35, -53 },
    { 1, 6, 10, 16, 22, 31, 43, 64, -1, -6, -10, -16, -22, -31, -43, -64 },
    { 2, 7, 12, 19, 27, 37, 51, 76, -2, -7, -12, -19, -27, -37, -51, -76 },
    { 2, 9, 16, 24, 34, 46, 64, 96, -2, -9, -16, -24, -34, -46, -64, -96 },
    { 3, 11, 19, 29, 41, 57, 79, 117, -3, -11, -19, -29, -41, -57, -79, -117 },
    { 4, 13, 24, 36, 50, 69, 96, 143, -4, -13, -24, -36, -50, -69, -96, -143 },
    { 4, 16, 29, 44, 62, 85, 118, 175, -4, -16, -29, -44, -62, -85, -118, -175 },
    { 6, 20, 36, 54, 76, 104, 144, 214, -6, -20, -36, -54, -76, -104, -144, -214 },
};
const int changes[16] = { -1, -1, 0, 0, 1, 2, 2, 3, -1, -1, 0, 0, 1, 2, 2, 3 };

std::vector<INT16> expected_levels(const std::vector<int> &nibbles)
{
    std::vector<INT16> out;
    int signal = 0, state = 0;
    for (int n : nibbles) {
        signal += steps[state][n];
        state += changes[n];
        state = state < 0 ? 0 : state > 15 ? 15 : state;
        out.push_back(INT16(signal * 128));
    }
    return out;
}

std::vector<int> nibbles_of(const std::vector<UINT8> &bytes)
{
    std::vector<int> n;
    for (UINT8 b : bytes) {
        n.push_back(b >> 4);
        n.push_back(b & 15);
    }
    return n;
}

int drq_calls;

class Upd7759 : public SoundRun {
protected:
    std::vector<UINT8> rom = std::vector<UINT8>(0x400, 0);
    UPD7759Params params{};
    std::vector<UINT8> block = std::vector<UINT8>(128, 0);

    void SetUp() override
    {
        SoundRun::SetUp();
        // 160000 / (3 + 1) ADPCM samples a second at a 40000 Hz output:
        // exactly one nibble per output sample.
        machine.sample_rate = 40000;
        drq_calls = 0;
        const UINT8 head[] = { 1, 0x5a, 0xa5, 0x69, 0x55 };
        std::copy(head, head + 5, rom.begin());
        block[0] = 0x77;
        block[1] = 0x9a;
        block[2] = 0x3f;
        for (size_t i = 3; i < block.size(); i++)
            block[i] = UINT8(i * 37);
        // Sample 0 at 0x20: one 0x40 block of 128 bytes; sample 1 at 0x100.
        set_sample(0, 0x20, 0x20 + 1 + 128);
        rom[0x20] = 0x43;
        std::copy(block.begin(), block.end(), rom.begin() + 0x21);
        set_sample(1, 0x100, 0x100);
        machine.regions[6] = { rom.data(), UINT32(rom.size()), 6, 0 };
        params.num = 1;
        params.mixing_level[0] = 100;
        params.region[0] = 6;
        params.mode = UPD7759_STANDALONE_MODE;
        params.drq_callback[0] = [](int) { drq_calls++; };
    }
    void set_sample(int s, UINT32 start, UINT32 end)
    {
        rom[size_t(5 + 2 * s)] = UINT8(start / 2 >> 8);
        rom[size_t(6 + 2 * s)] = UINT8(start / 2);
        rom[size_t(7 + 2 * s)] = UINT8(end / 2 >> 8);
        rom[size_t(8 + 2 * s)] = UINT8(end / 2);
    }
    void start_chip()
    {
        add_sound(SOUND_TYPE_UPD7759, &params);
        start_sound();
    }
    static void play(int sample)
    {
        UPD7759_port_w(0, sample);
        UPD7759_start_w(0, 0);
        UPD7759_start_w(0, 1);
    }
    static std::vector<INT16> render(int n)
    {
        std::vector<INT16> out(size_t(n), 0x5555);
        UPD7759_stream_fill(0, out.data(), n);
        return out;
    }
};

TEST_F(Upd7759, DecodesAKnownBlockThenGoesIdle)
{
    start_chip();
    EXPECT_EQ(UPD7759_busy_r(0), 1);
    play(0);
    EXPECT_EQ(UPD7759_busy_r(0), 0);
    std::vector<INT16> out = render(260);
    std::vector<INT16> want = expected_levels(nibbles_of(block));
    EXPECT_EQ(out[0], 10 * 128);
    EXPECT_EQ(out[1], 29 * 128);
    EXPECT_EQ(out[2], 26 * 128);
    EXPECT_EQ(out[3], 22 * 128);
    for (size_t i = 0; i < 256; i++)
        ASSERT_EQ(out[i], want[i]) << i;
    for (size_t i = 256; i < 260; i++)
        EXPECT_EQ(out[i], 0) << i;
    EXPECT_EQ(UPD7759_busy_r(0), 1);
}

// A sound CPU polls the busy line while a sample of five blocks plays
// (1280 nibbles, 32 ms at one nibble per output sample): the line must
// rise when the last nibble has played, not at the next frame end.
TEST_F(Upd7759, BusyLineFallsWhenTheSampleEnds)
{
    const int blocks = 5;
    rom.assign(0x800, 0);
    const UINT8 head[] = { 1, 0x5a, 0xa5, 0x69, 0x55 };
    std::copy(head, head + 5, rom.begin());
    for (int b = 0; b < blocks; b++) {
        rom[size_t(0x200 + 129 * b)] = 0x43;
        std::copy(block.begin(), block.end(), rom.begin() + 0x201 + 129 * b);
    }
    set_sample(0, 0x200, 0x200 + 129 * blocks + 1);
    machine.regions[6] = { rom.data(), UINT32(rom.size()), 6, 0 };
    start_chip();
    sound_chips_update();                   // a frame boundary
    const double t0 = timer_now();
    play(0);
    const double frame = 1.0 / 60, poll = 0.0001;
    double fell = -1;
    for (int f = 0; f < 4 && fell < 0; f++) {
        for (int p = 0; p < 166 && fell < 0; p++) {
            advance(poll);
            if (UPD7759_busy_r(0) == 1)
                fell = timer_now() - t0;
        }
        advance(frame - 166 * poll);
        sound_chips_update();
    }
    const double sample_end = 256.0 * blocks / 40000;
    ASSERT_GT(fell, 0);
    EXPECT_NEAR(fell, sample_end, poll + 2.0 / 40000);
}

TEST_F(Upd7759, StartNeedsARisingLineAndIsIgnoredWhilePlaying)
{
    start_chip();
    UPD7759_port_w(0, 0);
    UPD7759_start_w(0, 1);                  // the line starts at 1: no rise
    EXPECT_EQ(UPD7759_busy_r(0), 1);
    play(0);
    render(10);
    play(0);                                // ignored: no restart of the sample
    std::vector<INT16> out = render(1);
    EXPECT_EQ(out[0], expected_levels(nibbles_of(block))[10]);
    UPD7759_reset_w(0, 0);
    EXPECT_EQ(UPD7759_busy_r(0), 1);
    EXPECT_EQ(render(2), std::vector<INT16>(2, 0));
}

TEST_F(Upd7759, SampleTableChecks)
{
    SoundLog log;
    start_chip();
    play(2);
    EXPECT_EQ(UPD7759_busy_r(0), 1);
    EXPECT_NE(log.text().find("UPD7759.0: Sample number 2 is higher than rom sample number (1)"),
              std::string::npos);
    // An empty sample (start = end) does not play.
    play(1);
    EXPECT_EQ(UPD7759_busy_r(0), 1);
    // A ROM without the signature still plays.
    rom[2] = 0;
    play(0);
    EXPECT_NE(log.text().find("UPD7759.0: Header check failure on sample start"), std::string::npos);
    EXPECT_EQ(UPD7759_busy_r(0), 0);
}

TEST_F(Upd7759, OddBlockDecodesTheNextFirstNibbleTwice)
{
    // 0x83 with parameter 0: two bytes, three nibbles; then a 0x43 block.
    const UINT8 stream[] = { 0x83, 0x00, 0x12, 0x30, 0x43, 0x45, 0x67 };
    std::copy(stream, stream + sizeof(stream), rom.begin() + 0x20);
    for (size_t i = 0; i < 126; i++)
        rom[0x20 + sizeof(stream) + i] = 0;
    set_sample(0, 0x20, 0x20 + 6 + 128);
    start_chip();
    play(0);
    std::vector<INT16> out = render(8);
    std::vector<INT16> want = expected_levels({ 1, 2, 3, 4, 4, 5, 6, 7 });
    EXPECT_EQ(out, want);
}

TEST_F(Upd7759, ABlockCutAtTheEndAddressIsNotPlayed)
{
    set_sample(0, 0x20, 0x20 + 1 + 64);
    start_chip();
    play(0);
    EXPECT_EQ(UPD7759_busy_r(0), 1);
}

// Sample tables that point backwards, past the ROM or into empty data: the
// walk through the ROM stops at its end, a sample plays at most up to it,
// and the log gets one line per sample start, not one per byte walked.
struct RomWalk {
    const char *name;
    int sample;
    UINT32 start, end;         // table entries (the last sample's end is not read)
    bool block_at_start;       // a 0x43 block of 128 bytes at start
    const char *line;          // the one line logged
};

const RomWalk rom_walks[] = {
    {"backwards", 0, 0x300, 0x20, false, "UPD7759.0: Sample 0 runs from 00300 back to 00020, not played\n"},
    {"past the ROM", 0, 0x10000, 0x10100, false,
     "UPD7759.0: Sample 0 runs from 10000 back to 00400, not played\n"},
    {"last sample over empty data", 1, 0x100, 0, false, "UPD7759.0 unknown command 00\n"},
    {"a block, then empty data past the ROM", 0, 0x200, 0x8000, true, "UPD7759.0 unknown command 00\n"},
};

void PrintTo(const RomWalk &w, std::ostream *os) { *os << w.name; }

class Upd7759Walk : public Upd7759, public ::testing::WithParamInterface<RomWalk> {};

TEST_P(Upd7759Walk, StopsAtTheRomsEndAndLogsOnce)
{
    const RomWalk &w = GetParam();
    rom.assign(0x400, 0);
    const UINT8 head[] = { 1, 0x5a, 0xa5, 0x69, 0x55 };
    std::copy(head, head + 5, rom.begin());
    set_sample(w.sample, w.start, w.end);
    if (w.block_at_start) {
        rom[w.start] = 0x43;
        std::copy(block.begin(), block.end(), rom.begin() + w.start + 1);
    }
    machine.regions[6] = { rom.data(), UINT32(rom.size()), 6, 0 };
    SoundLog log;
    start_chip();
    play(w.sample);
    std::vector<INT16> out = render(300);
    EXPECT_EQ(UPD7759_busy_r(0), 1);
    std::vector<INT16> want(300, 0);
    if (w.block_at_start) {
        std::vector<INT16> levels = expected_levels(nibbles_of(block));
        std::copy(levels.begin(), levels.end(), want.begin());
    }
    EXPECT_EQ(out, want);
    EXPECT_EQ(log.text(), w.line);
}

INSTANTIATE_TEST_SUITE_P(Tables, Upd7759Walk, ::testing::ValuesIn(rom_walks),
                         [](const ::testing::TestParamInfo<RomWalk> &i) {
                             std::string n;
                             for (const char *c = i.param.name; *c; c++)
                                 if (std::isalnum((unsigned char)*c))
                                     n += *c;
                             return n;
                         });

TEST_F(Upd7759, BadChipNumbersAndSoundOff)
{
    SoundLog log;
    start_chip();
    UPD7759_port_w(1, 0);
    EXPECT_EQ(UPD7759_busy_r(3), 0);
    EXPECT_NE(log.text().find("UPD7759_port_w() called with channel = 1, but only 1 channels allocated"),
              std::string::npos);
    EXPECT_NE(log.text().find("UPD7759_busy_r() called with channel = 3, but only 1 channels allocated"),
              std::string::npos);
    machine.sample_rate = 0;
    EXPECT_EQ(UPD7759_busy_r(0), 0);
}

TEST_F(Upd7759, SlaveModeRequestsDataAndDecodesIt)
{
    params.mode = UPD7759_SLAVE_MODE;
    start_chip();
    UPD7759_port_w(0, 0x00);                // starts the chip, not decoded
    EXPECT_EQ(UPD7759_busy_r(0), 0);
    advance(0.000025 * 4 + 1e-9);
    EXPECT_EQ(drq_calls, 4);
    // The frame starts again here, so nothing is due while the bytes arrive.
    sound_frame_restart();
    UPD7759_port_w(0, 0x43);
    for (UINT8 b : block)
        UPD7759_port_w(0, b);
    UPD7759_port_w(0, 0xff);
    UPD7759_port_w(0, 0xff);                // ends the stream: requests stop
    int calls = drq_calls;
    advance(0.001);
    EXPECT_EQ(drq_calls, calls);
    std::vector<INT16> out = render(258);
    std::vector<INT16> want = expected_levels(nibbles_of(block));
    for (size_t i = 0; i < 256; i++)
        ASSERT_EQ(out[i], want[i]) << i;
    EXPECT_EQ(out[256], 0);
    EXPECT_EQ(UPD7759_busy_r(0), 1);
}

TEST_F(Upd7759, SlaveUnderrunHoldsTheLevel)
{
    SoundLog log;
    params.mode = UPD7759_SLAVE_MODE;
    start_chip();
    UPD7759_port_w(0, 0x00);
    UPD7759_port_w(0, 0x43);
    UPD7759_port_w(0, 0x77);
    std::vector<INT16> out = render(5);
    EXPECT_EQ(out[0], 10 * 128);
    EXPECT_EQ(out[1], 29 * 128);
    EXPECT_EQ(out[4], 29 * 128);
    EXPECT_NE(log.text().find("UPD7759.0 underrun 3"), std::string::npos);
    EXPECT_EQ(UPD7759_busy_r(0), 0);
}

} // namespace
