// The game information listing's text escapes and the lines of one block
// that the harness's games do not reach.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "host/listinfo.h"
#include "inptport.h"
#include "romload.h"
#include "support/zyla_test.h"

namespace {

// Runs the callable on an in-memory stream and hands back what it wrote, so the tests below can
// compare the listing's text byte for byte.
template <typename Fn> std::string printed(Fn fn)
{
    char *buffer = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buffer, &size);
    // The stream must be closed before buffer and size are read: open_memstream brings them up to
    // date only on a flush or close. The buffer then belongs to the caller, who copies it into the
    // string and frees it.
    fn(f);
    fclose(f);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

TEST(InfoPrintString, EscapesEveryByteClass)
{
    struct Case {
        const char *text;
        const char *out;
    } cases[] = {
        {nullptr, "\"\""},
        {"", "\"\""},
        {"plain text ~", "\"plain text ~\""},
        {"\a\b\t\n\v\f\r", "\"\\a\\b\\t\\n\\v\\f\\r\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"\x01\x06\x0e\x1f\x7f\x80\xe9\xff", "\"\\x01\\x06\\x0e\\x1f\\x7f\\x80\\xe9\\xff\""},
    };
    // A null pointer and an empty string both print as an empty pair of quotes. Bytes with no
    // short escape become two hex digits, 0x7f and those from 0x80 up included.
    for (const Case &c : cases)
        EXPECT_EQ(printed([&](FILE *f) { info_print_string(f, c.text); }), c.out);
}

void vertical_board(MachineDescription *d)
{
    // The bounds are inclusive: 319 - 0 + 1 gives 320 across and 239 - 16 + 1 gives 224 down, the
    // two sizes the video line prints.
    d->visible_rect = {0, 319, 16, 239};
    d->video_flags = 0x03040000;   // aspect bytes: 3 (bits 24-31), 4 (bits 16-23)
    d->refresh_rate_hz = 60;
}

// The highest number seen is what counts, not how many entries there are: one BUTTON8 gives
// "buttons 8", one COIN4 "coins 4" and one PLAYER4 flag "players 4".
const InputPortDef joysticks[] = {
    ipd_port_start(),
    ipd_bit(0x01, 0x01, IPT_JOYSTICKLEFT_UP | IPF_4WAY | IPF_PLAYER4),
    ipd_bit(0x02, 0x02, IPT_BUTTON8),
    ipd_bit(0x04, 0x04, IPT_BUTTON9),      // past 8: not counted
    ipd_bit(0x08, 0x08, IPT_COIN4),
    ipd_analog(0xff, 0x80, IPT_PADDLE_V),  // counts for nothing
    ipd_analog_range(0, 255, 30, 3),
    ipd_dip_name(0x01, 0x00, "No Default"),
    ipd_dip_setting(0x01, "On"),
    ipd_end(),
};

// Sizes print in decimal (0x100 as 256) but offsets in bare hex (0xabc as abc), and a checksum of
// 0 is still printed, as eight zeros.
const RomModule odd_regions[] = {
    rom_region(0x100, REGION_PROMS),
    rom_load("p.bin", 0x10, 0x100, 0x1234),
    rom_region(0x100, REGION_USER8, REGIONFLAG_FREE_AFTER_START | REGIONFLAG_NEEDS_SOUND),
    rom_load("u.bin", 0xabc, 0x100, 0),
    rom_region(0x100, REGION_SOUND8),
    rom_load("s.bin", 0, 0x80, 0x55),
    rom_end(),
};

TEST(InfoPrintLines, VerticalAspectInputsAndRegions)
{
    GameRecord game = {"src/drivers/t", nullptr, "g", "G", "19x8", nullptr, vertical_board,
                       joysticks, nullptr, odd_regions, ORIENT_SWAP_XY};
    EXPECT_EQ(printed([&](FILE *f) { info_print_video(f, &game); }),
              "\tvideo ( screen raster orientation vertical x 224 y 320 aspectx 4 aspecty 3 freq 60.000000 )\n");
    // Without ORIENT_SWAP_XY the same board reads as horizontal, with both the sizes and the
    // aspect pair changing places.
    game.flags = 0;
    EXPECT_EQ(printed([&](FILE *f) { info_print_video(f, &game); }),
              "\tvideo ( screen raster orientation horizontal x 320 y 224 aspectx 3 aspecty 4 freq 60.000000 )\n");
    EXPECT_EQ(printed([&](FILE *f) { info_print_input(f, &game); }),
              "\tinput ( players 4 control doublejoy4way buttons 8 coins 4 )\n");
    EXPECT_EQ(printed([&](FILE *f) { info_print_dipswitches(f, &game); }),
              "\tdipswitch ( name \"No Default\" entry \"On\" )\n");
    EXPECT_EQ(printed([&](FILE *f) { info_print_roms(f, &game); }),
              "\trom ( name p.bin size 256 crc 00001234 region proms offs 10 )\n"
              "\trom ( name u.bin size 256 crc 00000000 region user8 flags 0x30 offs abc )\n"
              "\trom ( name s.bin size 128 crc 00000055 region sound8 offs 0 )\n");
    // No description, manufacturer, or digit-only year: those lines are left out.
    game.description = nullptr;
    std::string block = printed([&](FILE *f) { info_print_game(f, &game); });
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It shows name followed directly by rom, with "19x8" dropped for its letter.
    EXPECT_EQ(block.rfind("game (\n\tname g\n\trom ( name p.bin", 0), 0u) << block;
    // An empty year holds no character that is not a digit, so its line is printed with nothing
    // after the word.
    game.year = "";
    block = printed([&](FILE *f) { info_print_game(f, &game); });
    EXPECT_EQ(block.rfind("game (\n\tname g\n\tyear \n\trom (", 0), 0u) << block;
}

} // namespace
