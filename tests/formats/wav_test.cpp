// WAV writer: header fields, clipping of 32-bit sources, and files that
// sox reads with the right rate, channels and length.
#include "formats/wav.h"

#include <cstring>

#include "format_test_util.h"

using namespace fmt_test;

namespace {

// The top byte is cast to UINT32 before its shift, since as an int a value of 0x80 or more would
// run into the sign bit. There is no bounds check, so the file's size has to be asserted first.
UINT32 le32(const std::vector<unsigned char> &f, size_t at)
{
    return f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) | ((UINT32)f[at + 3] << 24);
}
// The cast to INT16 restores the sign: bytes fe ff join to 0xfffe, which comes back as -2.
int le16s(const std::vector<unsigned char> &f, size_t at) { return (INT16)(f[at] | (f[at + 1] << 8)); }

class WavTest : public ScratchTest {};

}  // namespace

TEST_F(WavTest, StereoHeaderAndLengths)
{
    WavFile *w = wav_file_open("s.wav", 44100, 2);
    ASSERT_NE(w, nullptr);
    INT16 left[10], right[10];
    for (int i = 0; i < 10; i++) {
        left[i] = (INT16)(i * 100);
        right[i] = (INT16)-i;
    }
    wav_write_stereo_16(w, left, right, 10);
    wav_file_close(w);
    std::vector<unsigned char> f = read_file(path("s.wav"));
    // 44 header bytes plus 10 frames of 2 channels at 2 bytes each.
    ASSERT_EQ(f.size(), 84u);
    EXPECT_EQ(memcmp(f.data(), "RIFF", 4), 0);
    // The RIFF size leaves out its own field and the tag before it: 84 - 8.
    EXPECT_EQ(le32(f, 4), 76u);
    EXPECT_EQ(memcmp(f.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(le32(f, 16), 16u);
    EXPECT_EQ(le16s(f, 20), 1);
    EXPECT_EQ(le16s(f, 22), 2);
    EXPECT_EQ(le32(f, 24), 44100u);
    EXPECT_EQ(le32(f, 28), 4u * 44100);
    EXPECT_EQ(le16s(f, 32), 4);
    EXPECT_EQ(le16s(f, 34), 16);
    EXPECT_EQ(memcmp(f.data() + 36, "data", 4), 0);
    EXPECT_EQ(le32(f, 40), 40u);
    // Frame 3 starts at 44 + 4 * 3 = 56, with the left sample first (3 * 100) and the right one
    // two bytes on.
    EXPECT_EQ(le16s(f, 44 + 4 * 3), 300);
    EXPECT_EQ(le16s(f, 44 + 4 * 3 + 2), -3);
}

TEST_F(WavTest, ThirtyTwoBitSourcesAreShiftedAndClipped)
{
    WavFile *w = wav_file_open("c.wav", 22050, 1);
    ASSERT_NE(w, nullptr);
    // Shifted right by 2, 0x40000 becomes 65536 and is clipped to 32767, while 0x1fffc becomes
    // 0x7fff and just fits. -8 becomes -2, so the shift keeps the sign.
    const INT32 mono[] = {0x40000, -0x40000, 0x1fffc, -8, 0x7fffffff, (INT32)0x80000000};
    wav_write_32(w, mono, 6, 2);
    const INT32 l[] = {4, 0x40000}, r[] = {-4, -0x40000};
    // The stereo call interleaves its pairs even in a one-channel file: l[0], r[0], l[1], r[1]
    // give 1, -1, 32767, -32768.
    wav_write_stereo_32(w, l, r, 2, 2);
    const INT16 plain[] = {-32768, 32767};
    wav_write_16(w, plain, 2);
    wav_file_close(w);
    std::vector<unsigned char> f = read_file(path("c.wav"));
    // 6 mono samples, 2 stereo pairs and 2 plain samples make 12 samples of 2 bytes.
    ASSERT_EQ(f.size(), 44u + 2 * 12);
    const int expect[] = {32767, -32768, 0x7fff, -2, 32767, -32768, 1, -1, 32767, -32768, -32768, 32767};
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(le16s(f, 44 + 2 * (size_t)i), expect[i]) << i;
}

TEST_F(WavTest, SoxReadsRateChannelsAndLength)
{
    FMT_REQUIRE_TOOL("soxi");
    struct Case {
        int rate, channels, frames;
    };
    for (Case c : {Case{44100, 2, 4410}, Case{11025, 1, 1000}, Case{48000, 2, 1}}) {
        WavFile *w = wav_file_open("x.wav", c.rate, c.channels);
        ASSERT_NE(w, nullptr);
        std::vector<INT16> s((size_t)c.frames * c.channels);
        for (size_t i = 0; i < s.size(); i++)
            s[i] = (INT16)(i * 37);
        // two appends, the second of the rest
        int half = (int)s.size() / 2;
        // The count is in samples, not frames. With one stereo frame, half is 1, so the first
        // append ends in the middle of a frame.
        wav_write_16(w, s.data(), half);
        wav_write_16(w, s.data() + half, (int)s.size() - half);
        wav_file_close(w);
        ASSERT_EQ(run("soxi -r x.wav > r.txt && soxi -c x.wav > c.txt && soxi -s x.wav > s.txt && soxi -b x.wav > b.txt"), 0);
        EXPECT_EQ(read_text(path("r.txt")), std::to_string(c.rate) + "\n");
        EXPECT_EQ(read_text(path("c.txt")), std::to_string(c.channels) + "\n");
        // soxi -s counts samples per channel, hence frames and not s.size().
        EXPECT_EQ(read_text(path("s.txt")), std::to_string(c.frames) + "\n");
        EXPECT_EQ(read_text(path("b.txt")), "16\n");
        // sox decodes every sample without a complaint
        EXPECT_EQ(run("sox -V1 x.wav -t raw out.raw"), 0);
        std::vector<unsigned char> raw = read_file(path("out.raw"));
        EXPECT_EQ(raw.size(), s.size() * 2);
        EXPECT_EQ(memcmp(raw.data(), s.data(), raw.size()), 0);
    }
}

TEST_F(WavTest, UncreatableFileGivesNull)
{
    // The writer does not create missing directories; the open fails instead.
    EXPECT_EQ(wav_file_open("no/such/dir/x.wav", 44100, 2), nullptr);
}
