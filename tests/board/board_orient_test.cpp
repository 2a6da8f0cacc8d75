// The orientation options and a game record's orientation turn the whole
// picture: the F12 snapshot of the running test set under -flipx, -flipy,
// -ror, -rol or a game flag is the plain snapshot mirrored or rotated, pixel
// for pixel (tile layers, sprites and text alike), read back with libpng.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "board_child.h"
#include "board_png.h"
#include "board_run.h"
#include "driver.h"
#include "input.h"

namespace {

struct OrientCase {
    const char *name;
    std::vector<std::string> args;
    UINT32 game_flags;   // the game record's orientation bits
    int orientation;     // what the snapshot must show: ORIENT_* of the plain picture
};

// -ror is a quarter turn clockwise (swap, then mirror x), -rol one
// anti-clockwise (swap, then mirror y). -ror on a game flagged mirror-y
// swaps the mirror to x first, leaving the plain swap.
const OrientCase orient_cases[] = {
    {"flipx", {"-flipx"}, 0, ORIENT_MIRROR_X},
    {"flipy", {"-flipy"}, 0, ORIENT_MIRROR_Y},
    {"ror", {"-ror"}, 0, ORIENT_SWAP_XY | ORIENT_MIRROR_X},
    {"rol", {"-rol"}, 0, ORIENT_SWAP_XY | ORIENT_MIRROR_Y},
    {"game_rot90", {}, ORIENT_SWAP_XY | ORIENT_MIRROR_X, ORIENT_SWAP_XY | ORIENT_MIRROR_X},
    {"game_flipy_ror", {"-ror"}, ORIENT_MIRROR_Y, ORIENT_SWAP_XY},
    {"game_rot180_flipx", {"-flipx"}, ORIENT_MIRROR_X | ORIENT_MIRROR_Y, ORIENT_MIRROR_Y},
};

void PrintTo(const OrientCase &c, std::ostream *os) { *os << c.name; }

constexpr int FRAMES = 160;

// The test set's gradius2 record with other orientation flags.
GameRecord flagged_game;
const GameRecord *flagged_list[] = {&flagged_game, nullptr};

// One run in a child: the start keys, then F12 once the scrolling has
// stopped, the snapshot into `dir`. True when the run ended normally.
bool snapshot_run(const std::string &dir, const std::vector<std::string> &args, UINT32 flags)
{
    std::vector<uint64_t> got = board_in_child([&](std::vector<uint64_t> *out) {
        BoardRunOptions o = board_unthrottled(FRAMES);
        o.args.insert(o.args.end(), args.begin(), args.end());
        o.args.insert(o.args.end(), {"-snapshot_directory", dir});
        o.keys.push_back(KEYCODE_F12);
        o.key_gap = 90;
        if (flags) {
            for (int i = 0; GameList[i]; i++)
                if (std::string(GameList[i]->name) == "gradius2")
                    flagged_game = *GameList[i];
            flagged_game.flags = (flagged_game.flags & ~UINT32(GAMEFLAG_ORIENT_MASK)) | flags;
            o.games = flagged_list;
        }
        BoardRun run = board_run(o);
        out->push_back(uint64_t(run.status));
        return run.status == 0;
    });
    return got.size() == 1 && got[0] == 0;
}

std::string temp_dir(const char *what)
{
    std::string pattern = std::string("/tmp/zyla_orient_") + what + "_XXXXXX";
    std::vector<char> p(pattern.begin(), pattern.end());
    p.push_back(0);
    return mkdtemp(p.data()) ? std::string(p.data()) : std::string();
}

class BoardOrientation : public ::testing::TestWithParam<OrientCase> {};

} // namespace

TEST_P(BoardOrientation, SnapshotIsThePlainOneTurned)
{
    const OrientCase &c = GetParam();
    std::string plain_dir = temp_dir("plain"), turned_dir = temp_dir(c.name);
    ASSERT_FALSE(plain_dir.empty());
    ASSERT_FALSE(turned_dir.empty());
    ASSERT_TRUE(snapshot_run(plain_dir, {}, 0));
    ASSERT_TRUE(snapshot_run(turned_dir, c.args, c.game_flags));

    RgbImage plain, turned;
    std::string error;
    ASSERT_TRUE(board_png_read(plain_dir + "/gradius2.png", &plain, &error)) << error;
    ASSERT_TRUE(board_png_read(turned_dir + "/gradius2.png", &turned, &error)) << error;
    const int o = c.orientation;
    const bool swap = (o & ORIENT_SWAP_XY) != 0;
    ASSERT_EQ(plain.width, 320);
    ASSERT_EQ(plain.height, 224);
    ASSERT_EQ(turned.width, swap ? plain.height : plain.width);
    ASSERT_EQ(turned.height, swap ? plain.width : plain.height);

    // Plain (x, y): swapped, then mirrored against the turned picture's size.
    int differ = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < plain.height; y++)
        for (int x = 0; x < plain.width; x++) {
            int tx = swap ? y : x, ty = swap ? x : y;
            if (o & ORIENT_MIRROR_X)
                tx = turned.width - 1 - tx;
            if (o & ORIENT_MIRROR_Y)
                ty = turned.height - 1 - ty;
            uint32_t want = plain.pixels[size_t(y) * size_t(plain.width) + size_t(x)];
            if (turned.pixels[size_t(ty) * size_t(turned.width) + size_t(tx)] != want &&
                differ++ == 0) {
                first_x = x;
                first_y = y;
            }
        }
    EXPECT_EQ(differ, 0) << "of " << plain.width * plain.height << "; first at plain x "
                         << first_x << " y " << first_y << " (snapshots kept in " << turned_dir
                         << " and " << plain_dir << ")";
    // The picture is no uniform field: a wrong turn could not pass.
    int unlike = 0;
    for (size_t i = 1; i < plain.pixels.size(); i++)
        unlike += plain.pixels[i] != plain.pixels[0];
    EXPECT_GT(unlike, 10000);
    if (!HasFailure())
        for (const std::string &d : {plain_dir, turned_dir}) {
            std::string cmd = "rm -rf '" + d + "'";
            (void)!system(cmd.c_str());
        }
}

INSTANTIATE_TEST_SUITE_P(Options, BoardOrientation, ::testing::ValuesIn(orient_cases),
                         [](const ::testing::TestParamInfo<OrientCase> &i) {
                             return std::string(i.param.name);
                         });
