// Checks of a run of the test set made outside this process (the window
// test under Xvfb):
//   board_check picture SHOT.png [TOLERANCE]
//       the picture found in the screenshot against the expected one
//   board_check audio FILE RATE
//       FILE of 16-bit little-endian stereo samples at RATE: each of the
//       three loud stretches plays its chip's tone within 0.5%
// Exit status 0 when the check holds.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board_expect.h"
#include "board_png.h"

static int check_picture(const char *path, int tolerance)
{
    RgbImage shot;
    std::string error;
    if (!board_png_read(path, &shot, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::string where;
    int differ = board_match_picture(shot, board_expected_frame(BoardExpect{}), BOARD_WIDTH,
                                     BOARD_HEIGHT, tolerance, &where);
    printf("%s; %d screenshot pixels differ\n", where.c_str(), differ);
    return differ == 0 ? 0 : 1;
}

static int check_audio(const char *path, int rate)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        perror(path);
        return 1;
    }
    std::vector<int16_t> samples;
    unsigned char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0)
        for (size_t i = 0; i + 1 < n; i += 2)
            samples.push_back(int16_t(uint16_t(b[i] | b[i + 1] << 8)));
    fclose(f);
    std::vector<double> left = board_channel(samples, 2, 0);
    // A real output that falls behind on a loaded machine plays a few
    // frames of silence inside a tone: a gap of less than 0.08 s is no end
    // of one (the test set's tones are 0.15 s and more apart).
    std::vector<Stretch> loud;
    for (const Stretch &st : board_loud_stretches(left, rate)) {
        if (!loud.empty() && st.begin - loud.back().end < size_t(rate) * 8 / 100)
            loud.back().end = st.end;
        else
            loud.push_back(st);
    }
    printf("%zu samples, %zu loud stretches:", left.size(), loud.size());
    for (const Stretch &st : loud)
        printf(" %.2f-%.2f s", double(st.begin) / rate, double(st.end) / rate);
    printf("\n");
    if (loud.size() != 3)
        return 1;
    const double want[3] = {board_ym2151_hz(), board_k007232_hz(rate), board_upd7759_hz(rate)};
    const char *const chip[3] = {"YM2151", "K007232", "uPD7759"};
    int bad = 0;
    for (int i = 0; i < 3; i++) {
        double got = board_frequency(left, loud[size_t(i)], rate);
        bool ok = std::fabs(got - want[i]) <= want[i] * 0.005;
        printf("%s: %.2f Hz, want %.2f Hz: %s\n", chip[i], got, want[i], ok ? "ok" : "WRONG");
        bad += !ok;
    }
    return bad ? 1 : 0;
}

int main(int argc, char **argv)
{
    if (argc >= 3 && !strcmp(argv[1], "picture"))
        return check_picture(argv[2], argc > 3 ? atoi(argv[3]) : 0);
    if (argc == 4 && !strcmp(argv[1], "audio"))
        return check_audio(argv[2], atoi(argv[3]));
    fprintf(stderr, "usage: board_check picture SHOT.png [TOLERANCE] | board_check audio FILE RATE\n");
    return 2;
}
