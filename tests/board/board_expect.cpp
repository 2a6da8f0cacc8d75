// The expected picture and sound of the board test set.
#include "board_expect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "board_png.h"
#include "testset_data.h"

using namespace testset;

namespace {

int sign16(int v)
{
    // Only 0xf000 and up count as negative: 0xfff0 becomes -16, while 0xefff stays 61439 and so
    // falls off the screen.
    v &= 0xffff;
    return v > 0xefff ? v - 0x10000 : v;
}

uint32_t rgb_of_pen(int pen)
{
    // Copying the top three bits into the low ones spreads 0-31 over the whole of 0-255: 31 gives
    // 248 | 7 = 255, and 16 gives 128 | 4 = 132.
    Rgb5 c = palette_color(pen);
    auto widen = [](int v) { return uint32_t((v << 3) | (v >> 2)); };
    return widen(c.r) << 16 | widen(c.g) << 8 | widen(c.b);
}

// A tile layer's pixel at bitmap (x, y), as a pen offset: 16 x colour + pixel.
int layer_pixel(int layer, int scroll_x, int scroll_y, int x, int y, int *value)
{
    // The map is 64 x 64 tiles of 8 x 8 pixels, so both coordinates wrap at 512.
    int tx = (x + scroll_x) & 511, ty = (y + scroll_y) & 511;
    uint16_t w = tile_word(layer, tx >> 3, ty >> 3);
    // Word 0x2803 has colour 1 in its top three bits, bank 1 and number 3: pattern 19, pen offset
    // 16 + pixel. The pixel also goes out through value, because the offset alone does not show a
    // transparent 0 under a nonzero colour.
    int bank = (w >> 11) & 3, num = w & 0x7ff;
    // The sub 68000 copies patterns 0-15 to bank 0 and 16-31 to bank 1.
    int pattern = bank * 16 + num;
    *value = pattern < TILE_PATTERNS && num < 16 ? tile_pixel(pattern, tx & 7, ty & 7) : 0;
    return 16 * (w >> 13) + *value;
}

// The graphics ROM address a sprite code's pixels come from.
uint32_t sprite_source(int code)
{
    // Code 0x1805 is element 0x805 with selector 1, so its pixels start at 0x80000 + 0x805 * 128 =
    // 0xc0280.
    uint32_t element = uint32_t(code) & 0xfff;
    switch ((code >> 12) & 3) {
    case 3: return GFX_RAM_SPRITES + element * 128;   // copied into sprite RAM from here
    case 1: return 0x80000 + element * 128;
    default: return element * 128;
    }
}

struct Slot {
    bool filled = false;
    SpriteRecord r;
};

// Draws one sprite over what pens already holds. The source is walked in its own order and a flip
// mirrors only the destination, so clipping a line or column never shifts the rest of the image.
void draw_sprite(std::vector<int> &pens, const SpriteRecord &r)
{
    int width = 16 << r.width_code, height = 16 << r.height_code;
    int x = sign16(r.x - SPRITE_SCROLL_X), y = sign16(r.y - SPRITE_SCROLL_Y);
    uint32_t src = sprite_source(r.code);
    for (int i = 0; i < height; i++) {
        int line = r.flipy ? y + height - 1 - i : y + i;
        if (line < 16 || line > 239)
            continue;
        for (int j = 0; j < width; j++) {
            int col = r.flipx ? x + width - 1 - j : x + j;
            if (col < 0 || col > 319)
                continue;
            int v = sprite_image_pixel(src, j, i, width);
            // Pixel 0 is transparent. Sprite pens begin at 256, above the text layer's 0-255 and
            // below layer A's 512.
            if (v)
                pens[size_t(line) * 320 + size_t(col)] = 256 + 16 * r.color + v;
        }
    }
}

// Writes the low byte of value as two text cells. The character code is the glyph number and the
// colour sits from bit 9 up: 0x3C in colour 2 starts with 0x33 | 0x400 = 0x433.
void put_hex(std::vector<uint16_t> &text, int row, int col, int value, int color)
{
    static const char digits[] = "0123456789ABCDEF";
    text[size_t(row) * 64 + size_t(col)] = uint16_t(digits[(value >> 4) & 15] | color << 9);
    text[size_t(row) * 64 + size_t(col) + 1] = uint16_t(digits[value & 15] | color << 9);
}

} // namespace

std::vector<uint32_t> board_expected_frame(const BoardExpect &e)
{
    const int ax = (SCROLL_FRAMES * LAYER_A_STEP_X) & 511, ay = (SCROLL_FRAMES * LAYER_A_STEP_Y) & 511;
    const int bx = (SCROLL_FRAMES * LAYER_B_STEP_X) & 511, by = (SCROLL_FRAMES * LAYER_B_STEP_Y) & 511;
    // All 256 lines are kept so that screen coordinates index the buffer directly; the border
    // lines are left out when converting to RGB.
    std::vector<int> pens(320 * 256, 0);
    // Back: layer B, opaque (the layer-order bit is clear).
    for (int y = 16; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            int v;
            pens[size_t(y) * 320 + size_t(x)] = 640 + layer_pixel(1, bx, by, x, y, &v);
        }
    // Sprite slots from the records; a later record takes its slot over.
    Slot slots[256];
    for (const SpriteRecord &r : sprite_records()) {
        slots[r.slot].filled = true;
        slots[r.slot].r = r;
    }
    // Slots are drawn in ascending order, so where two sprites overlap the higher slot shows.
    for (const Slot &s : slots)
        if (s.filled)
            draw_sprite(pens, s.r);
    // Layer A over them, pixel 0 transparent.
    for (int y = 16; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            int v, p = layer_pixel(0, ax, ay, x, y, &v);
            if (v)
                pens[size_t(y) * 320 + size_t(x)] = 512 + p;
        }
    // Sprites without the priority bit whose code's high byte is 0x18 again.
    for (const Slot &s : slots)
        if (s.filled && !s.r.priority && (s.r.code & 0xff00) == 0x1800)
            draw_sprite(pens, s.r);
    // The text layer as the main 68000 leaves it.
    std::vector<uint16_t> text(64 * 32, TEXT_BLANK);
    // Each value takes two cells, and the step of three leaves a blank one between neighbours.
    for (int k = 0; k < 6; k++)
        put_hex(text, TEXT_PORT_ROW, TEXT_COL + 3 * k, e.ports[k], TEXT_PORT_COLOR);
    for (int k = 0; k < 3; k++)
        put_hex(text, TEXT_LATCH_ROW, TEXT_COL + 3 * k, e.latched[k], TEXT_LATCH_COLOR);
    for (int k = 0; k < 4; k++)
        put_hex(text, TEXT_FLAG_ROW, TEXT_COL + 3 * k, e.flags[k], TEXT_FLAG_COLOR);
    for (int i = 0; i < 64 * 31; i++) {
        int code = text[size_t(i)] & 0x1ff, color = (text[size_t(i)] >> 9) & 15;
        int x0 = 8 * (i & 63), y0 = 8 * (i >> 6);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                int v = glyph_pixel(code, x, y), sx = x0 + x, sy = y0 + y;
                if (v && sx < 320 && sy >= 16 && sy < 240)
                    pens[size_t(sy) * 320 + size_t(sx)] = 16 * color + v;
            }
    }
    std::vector<uint32_t> rgb;
    for (int y = 16; y < 240; y++)
        for (int x = 0; x < 320; x++)
            rgb.push_back(rgb_of_pen(pens[size_t(y) * 320 + size_t(x)]));
    return rgb;
}

int board_frame_diff(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int *first)
{
    int n = 0;
    *first = -1;
    // Pictures of different sizes count as wholly different, with *first left at -1, so a nonzero
    // result does not promise a usable index.
    if (a.size() != b.size())
        return int(a.size() > b.size() ? a.size() : b.size());
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i]) {
            if (*first < 0)
                *first = int(i);
            n++;
        }
    return n;
}

std::vector<Stretch> board_loud_stretches(const std::vector<double> &signal, int rate)
{
    std::vector<Stretch> out;
    // A block is a sixtieth of a second, 800 samples at 48000. The rate must be at least 60, or
    // the block would be 0 and the loop would not advance.
    size_t block = size_t(rate / 60);
    bool in = false;
    size_t begin = 0, last_loud = 0;
    // One quiet block inside a sound (an output that fell behind for a
    // moment) does not end it.
    auto close = [&](size_t end) {
        // Sounds shorter than five blocks, about 0.08 s, are dropped as clicks.
        if (end - begin >= 5 * block)
            out.push_back({begin, end});
        in = false;
    };
    for (size_t b = 0; b + block <= signal.size(); b += block) {
        double mean = 0, power = 0;
        for (size_t i = b; i < b + block; i++)
            mean += signal[i];
        mean /= double(block);
        for (size_t i = b; i < b + block; i++)
            power += (signal[i] - mean) * (signal[i] - mean);
        // The level is measured about the block's own mean, so a constant offset in the signal
        // does not count as sound.
        bool loud = std::sqrt(power / double(block)) > 50.0;
        if (loud) {
            if (!in) {
                in = true;
                begin = b;
            }
            // With blocks of 800 and sound up to 8000, the quiet block at 8000 gives a distance of
            // 800 and keeps the stretch open; a second gives 1600 and closes it at 8000, without
            // the quiet tail.
            last_loud = b + block;
        } else if (in && b + block - last_loud > block) {
            close(last_loud);
        }
    }
    if (in)
        close(last_loud);
    return out;
}

double board_frequency(const std::vector<double> &signal, Stretch s, int rate)
{
    size_t len = s.end - s.begin;
    // Only the middle three fifths are measured, away from the attack and decay of the tone.
    size_t a = s.begin + len / 5, b = s.end - len / 5;
    double mean = 0;
    for (size_t i = a; i < b; i++)
        mean += signal[i];
    mean /= double(b - a);
    std::vector<double> crossings;
    for (size_t i = a + 1; i < b; i++) {
        double p = signal[i - 1] - mean, q = signal[i] - mean;
        // Interpolates where the line between two samples meets the mean: p = -30 and q = 10 put
        // the crossing 0.75 of a sample after i - 1. Whole-sample positions would be too coarse
        // for short periods.
        if (p < 0 && q >= 0)
            crossings.push_back(double(i - 1) + p / (p - q));
    }
    // Returns 0 when there are too few crossings for at least two periods.
    if (crossings.size() < 3)
        return 0;
    // The mean period between rising crossings, leaving out the periods far
    // from the median (a gap or a repeat where the output fell behind).
    std::vector<double> periods;
    for (size_t i = 1; i < crossings.size(); i++)
        periods.push_back(crossings[i] - crossings[i - 1]);
    std::vector<double> sorted = periods;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    double sum = 0;
    int kept = 0;
    for (double p : periods)
        if (std::fabs(p - median) <= 0.2 * median)
            sum += p, kept++;
    // The rate over the mean kept period: at 48000, periods averaging 100 samples give 480 Hz.
    return kept ? rate * kept / sum : 0;
}

double board_ym2151_hz() { return YM_TONE_HZ; }

double board_k007232_hz(int rate)
{
    double fncode = double(28160 / (512 - K007232_PITCH));
    // The step through the sample data has 12 fraction bits and is cut to a whole number, so the
    // tone depends slightly on the output rate. The float constant keeps its single-precision
    // value, which can change the truncated result.
    double step = std::trunc((7850.0 / rate) * (fncode / 220.0) * double(0.895f) * 4096.0);
    return step * rate / 4096.0 / K007232_PERIOD;
}

double board_upd7759_hz(int rate)
{
    // A 16.16 fixed-point step, computed in 64 bits because 160000 * 65536 exceeds 32. With rate
    // code 19 at 48000 it is 10922 rather than 10922.67, so the data plays at about 7999.5 samples
    // a second instead of 8000.
    uint64_t step = (uint64_t(160000) * 65536) / (uint64_t(UPD_RATE_CODE + 1) * uint64_t(rate));
    return double(step) * rate / 65536.0 / UPD_PERIOD;
}

std::vector<double> board_channel(const std::vector<int16_t> &samples, int channels, int channel)
{
    std::vector<double> out;
    // Samples are interleaved by channel; for stereo, channel 0 takes entries 0, 2, 4 and so on.
    for (size_t i = size_t(channel); i < samples.size(); i += size_t(channels))
        out.push_back(samples[i]);
    return out;
}

// Finds the game's picture as the box around everything not nearly black, then compares each pixel
// of the box with the game pixels it may show. Returns the number of mismatches, or -1 when there
// is no box or it is smaller than the game's picture. The picture's outer edges need some bright
// pixel, or the box comes out too small.
int board_match_picture(const RgbImage &shot, const std::vector<uint32_t> &want, int width,
                        int height, int tolerance, std::string *where)
{
    auto dark = [](uint32_t c) { return ((c >> 16) & 255) < 8 && ((c >> 8) & 255) < 8 && (c & 255) < 8; };
    int x0 = shot.width, y0 = shot.height, x1 = -1, y1 = -1;
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++)
            if (!dark(shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)])) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    char line[200];
    if (x1 < 0) {
        *where = "no picture in the screenshot";
        return -1;
    }
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    snprintf(line, sizeof line, "picture %dx%d at %d,%d", w, h, x0, y0);
    *where = line;
    if (w < width || h < height) {
        *where += ", smaller than the game's picture";
        return -1;
    }
    // A stretch by any factor shows in each screenshot pixel one of the game
    // pixels under that screenshot pixel's own area (one at whole scales,
    // one of two at a border between game pixels otherwise).
    auto under = [](int p, int game, int box, int *first, int *last) {
        *first = int((long long)p * game / box);
        *last = std::min(game - 1, int(((long long)(p + 1) * game + box - 1) / box) - 1);
    };
    auto differs = [&](uint32_t got, uint32_t exp) {
        // Each colour component is compared on its own, and a difference equal to the tolerance
        // still passes.
        for (int shift : {16, 8, 0})
            if (std::abs(int((got >> shift) & 255) - int((exp >> shift) & 255)) > tolerance)
                return true;
        return false;
    };
    int differ = 0;
    std::string best_note;
    for (int py = 0; py < h; py++) {
        int gy0, gy1;
        under(py, height, h, &gy0, &gy1);
        for (int px = 0; px < w; px++) {
            int gx0, gx1;
            // For 320 game pixels shown across 480, px 0 may show only game pixel 0, px 1 either 0
            // or 1, and px 2 only 1.
            under(px, width, w, &gx0, &gx1);
            uint32_t got = shot.pixels[size_t(y0 + py) * size_t(shot.width) + size_t(x0 + px)];
            bool shown = false;
            for (int y = gy0; y <= gy1 && !shown; y++)
                for (int x = gx0; x <= gx1 && !shown; x++)
                    shown = !differs(got, want[size_t(y) * size_t(width) + size_t(x)]);
            // Every mismatch is counted but only the first is described, with the top left
            // candidate as the wanted colour.
            if (!shown && differ++ == 0) {
                snprintf(line, sizeof line, "; first difference at %d,%d of the box: got %06x want %06x",
                         px, py, unsigned(got), unsigned(want[size_t(gy0) * size_t(width) + size_t(gx0)]));
                best_note = line;
            }
        }
    }
    int best = differ;
    *where += best_note;
    return best;
}
