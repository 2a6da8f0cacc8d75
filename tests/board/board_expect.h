// What the board test set must show and sound like, computed from the test
// set's own data and the board's video rules, without the emulator's video
// code; and the measures the board tests apply to a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BoardExpect {
    uint8_t ports[6] = {0xff, 0xff, 0xff, 0xff, 0x5a, 0xfd};   // ports 0, 1, 2, 4, 5, 6 at the end
    uint8_t latched[3] = {0xff, 0xff, 0xff};                   // ports 0-2, every bit ever pressed cleared
    uint8_t flags[4] = {1, 1, 1, 1};                           // vblank and interrupt flags
};

constexpr int BOARD_WIDTH = 320, BOARD_HEIGHT = 224;

// The visible 320 x 224 picture, 0xRRGGBB, once scrolling has stopped.
std::vector<uint32_t> board_expected_frame(const BoardExpect &e);

// Count of pixels that differ; `first` gets the first one's index.
int board_frame_diff(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int *first);

// The loud stretches of a mono signal (runs of at least five 1/60 s blocks
// above a level, one quiet block inside them ignored), each as first and
// last sample.
struct Stretch {
    size_t begin, end;
};
std::vector<Stretch> board_loud_stretches(const std::vector<double> &signal, int rate);
// The frequency of the middle of a stretch, from the mean period between its
// rising zero crossings around its mean, periods more than 20% from the
// median left out (where a real output fell behind).
double board_frequency(const std::vector<double> &signal, Stretch s, int rate);

// The frequencies the three chips must play at this output rate.
double board_ym2151_hz();
double board_k007232_hz(int rate);
double board_upd7759_hz(int rate);

// One channel of interleaved samples, as doubles.
std::vector<double> board_channel(const std::vector<int16_t> &samples, int channels, int channel);

// The picture found in a screenshot: the box of its non-black pixels (the
// test set's back layer has no black), at least `width` x `height`, placed
// anywhere and stretched by any factor. Each screenshot pixel in the box
// must show, each channel within `tolerance`, one of the pixels of `want`
// that lie under its own area (one at whole scales, one of two at a border
// between game pixels otherwise). Returns the number of screenshot pixels
// that do not, or -1 when there is no picture; `where` tells the box and
// the first difference.
struct RgbImage;
int board_match_picture(const RgbImage &shot, const std::vector<uint32_t> &want, int width,
                        int height, int tolerance, std::string *where);
