// The program's start-up and front end over a small game list of its own:
// a parent with two clones sharing its ROMs, a broken vertical game with a
// working clone, and games for the listings' special cases. A game that
// would run prints its name instead.
#include <cstdio>

#include "cpuintrf.h"
#include "driver.h"
#include "frontend_roms.h"
#include "host/frontend.h"
#include "host/startup.h"
#include "inptport.h"
#include "romload.h"

// Feeds a made-up set of game records to the real start-up and front end, so that a run prints
// either the front end's own output or the game that was chosen. Each record ties a name and a
// parent to a machine builder, a ROM list, input ports and flags, and the builders fill in a
// MachineDescription when called. Parent links lead up to a root record that is flagged as no game
// and stays out of the list. The same null-ended array goes to both modules before the options are
// read, because the index that comes back is used on that array.
static void board(MachineDescription *d, int visible_h, int first_y)
{
    machine_desc_add_cpu(d, "main", CPU_TYPE_M68000, 10000000);
    machine_desc_add_cpu(d, "sub", CPU_TYPE_M68000, 10000000);
    machine_desc_add_cpu(d, "audio", (UINT32)CPU_TYPE_Z80 | CPUFLAG_AUDIO, 3579545);
    d->refresh_rate_hz = 60;
    d->screen_w = 320;
    d->screen_h = 256;
    d->visible_rect = {0, 319, first_y, first_y + visible_h - 1};
    d->total_colors = 1024;
    d->sound_flags = SOUND_SUPPORTS_STEREO;
}

static void board_256(MachineDescription *d)
{
    board(d, 256, 0);
}

// Cuts the 256-line screen to 224 by dropping 16 lines at the top and 16 at the bottom.
static void board_224(MachineDescription *d)
{
    board(d, 224, 16);
    d->video_flags = VIDEO_TRACKS_DIRTY;
}

// A tall screen with one sound chip slot and a mono, one-CPU board.
static void tall(MachineDescription *d)
{
    machine_desc_add_cpu(d, "main", CPU_TYPE_Z80, 4000000);
    d->refresh_rate_hz = 59.5f;
    d->visible_rect = {0, 223, 0, 255};
    d->total_colors = 32;
    d->video_flags = 0x02010000;   // aspect bytes 2:1
    d->sounds[0].sound_type = 99;   // a type no table row has
}

// Gives neither a screen size nor a visible area; only the vector flag describes the display.
static void vector(MachineDescription *d)
{
    machine_desc_add_cpu(d, "main", CPU_TYPE_Z80, 1500000);
    d->refresh_rate_hz = 40;
    d->video_flags = VIDEO_IS_VECTOR;
    d->total_colors = 256;
}

// The seed is also the index into frontend_images, so it must lie between 0 and 10.
#define CRC(seed) frontend_crc(seed)

// The file 785_h02.bin is 0x400 bytes long but is split: 0x200 bytes go to 0x0400 and the rest to
// 0x0800. The last ROM gives 0 for its checksum, although the image table holds one for seed 4.
static const RomModule vulcan_roms[] = {
    rom_region(0x1000, REGION_CPU1, 0x05),
    rom_load("785_h01.bin", 0x0000, 0x400, CRC(1)),
    rom_load("785_h02.bin", 0x0400, 0x200, CRC(2)),
    rom_continue(0x0800, 0x200),
    rom_region(0x100, REGION_GFX1, REGIONFLAG_FREE_AFTER_START),
    rom_load("785_g03.bin", 0, 0x100, CRC(3)),
    rom_region(0x100, REGION_SOUND1, REGIONFLAG_NEEDS_SOUND),
    rom_load("785_s04.bin", 0, 0x100, 0),
    rom_end(),
};

// 785_h02.bin is the parent's file by name and checksum, while gr_g03.bin has the contents of the
// parent's 785_g03.bin under another name. The checksum of gr_r05.bin is inverted, so a file
// written from seed 6 cannot match it.
static const RomModule gradius2_roms[] = {
    rom_region(0x1000, REGION_CPU1),
    rom_load("785_x01.bin", 0x0000, 0x400, CRC(5)),
    rom_load("785_h02.bin", 0x0400, 0x400, CRC(2)),
    rom_region(0x100, REGION_GFX1),
    rom_load("gr_g03.bin", 0, 0x100, CRC(3)),
    rom_region(0x100, REGION_USER1),
    rom_load("gr_r05.bin", 0, 0x100, ~CRC(6)),
    rom_end(),
};

static const RomModule grdius2a_roms[] = {
    rom_region(0x1000, REGION_CPU1),
    rom_load("785_y01.bin", 0x0000, 0x400, CRC(7)),
    rom_load("785_h02.bin", 0x0400, 0x400, CRC(2)),
    rom_region(0x100, 0x40),
    rom_load("", 0, 0x100, 0),
    rom_end(),
};

// 785_h01.bin is also a name in vulcan's list, but here it is another file: seed 9 and 0x200
// bytes, not seed 1 and 0x400.
static const RomModule fround_roms[] = {
    rom_region(0x400, REGION_CPU1),
    rom_load("fr_01.bin", 0, 0x200, CRC(8)),
    rom_load("785_h01.bin", 0x200, 0x200, CRC(9)),
    rom_end(),
};

// Name and contents disagree with the parent on purpose of the data: fr_01.bin has the parent's
// name but other contents, and fr_02.bin has the contents of the parent's fr_01.bin.
static const RomModule froundl_roms[] = {
    rom_region(0x400, REGION_CPU1),
    rom_load("fr_01.bin", 0, 0x200, CRC(10)),
    rom_load("fr_02.bin", 0x200, 0x200, CRC(8)),
    rom_end(),
};

// The analog entry is followed directly by the entry with its range. "Lives" defaults to 0x02, the
// setting with quotes in its text, and "Demo Sounds" defaults to 0x00, for which no setting is
// listed.
static const InputPortDef quote_inputs[] = {
    ipd_port_start(),
    ipd_bit(0x01, 0x01, IPT_JOYSTICK_UP | IPF_4WAY),
    ipd_bit(0x02, 0x02, IPT_BUTTON3 | IPF_PLAYER2),
    ipd_bit(0x04, 0x04, IPT_BUTTON1),
    ipd_bit(0x08, 0x08, IPT_COIN2),
    ipd_bit(0x10, 0x10, 48),
    ipd_bit(0x20, 0x20, IPT_TILT),
    ipd_analog(0x40, 0x00, IPT_DIAL),
    ipd_analog_range(0, 255, 50, 3),
    ipd_port_start(),
    ipd_dip_name(0x03, 0x02, "Lives"),
    ipd_dip_setting(0x03, "3"),
    ipd_dip_setting(0x02, "5 \"many\""),
    ipd_dip_setting(0x00, "Infinite"),
    ipd_dip_name(0x04, 0x00, "Demo Sounds"),
    ipd_dip_setting(0x04, "Off"),
    ipd_end(),
};

static const GameRecord root = {"src/driver", nullptr, "", "", "", "", nullptr, nullptr,
                                nullptr, nullptr, GAMEFLAG_NOT_A_GAME};
static const GameRecord vulcan = {"src/drivers/twin16", &root, "vulcan", "Vulcan Venture",
                                  "1988", "Konami", board_256, nullptr, nullptr, vulcan_roms, 0};
static const GameRecord gradius2 = {"src/drivers/twin16", &vulcan, "gradius2",
                                    "Gradius II - GOFER no Yabou (Japan New Ver.)", "1988",
                                    "Konami", board_224, nullptr, nullptr, gradius2_roms,
                                    GAMEFLAG_SOUND_INEXACT};
static const GameRecord grdius2a = {"src/drivers/twin16", &vulcan, "grdius2a",
                                    "Gradius II - GOFER no Yabou (Japan Old Ver.)", "1988",
                                    "Konami", board_224, nullptr, nullptr, grdius2a_roms,
                                    GAMEFLAG_COLOURS_INEXACT | GAMEFLAG_NO_COCKTAIL_FLIP};
static const GameRecord fround = {"src/drivers/twin16", &root, "fround",
                                  "The Final Round (version M)", "1988", "Konami", board_224,
                                  nullptr, nullptr, fround_roms,
                                  ORIENT_SWAP_XY | GAMEFLAG_BROKEN | GAMEFLAG_SILENT};
static const GameRecord froundl = {"src/drivers/twin16", &fround, "froundl",
                                   "The Final Round (version L)", "1988", "Konami", board_224,
                                   nullptr, nullptr, froundl_roms, ORIENT_SWAP_XY};
// The text holds quotes, a backslash, a tab and bytes above ASCII, which a listing has to escape
// or pass on. The letter t may follow \xe9 directly because it is no hex digit and so ends the
// escape.
static const GameRecord quoted = {"src/drivers/quoted.c", &root, "Quoted",
                                  "Say \"Hi\" \xe9t\xe9\\\ttab", "198?", "A\\B Games", tall,
                                  quote_inputs, nullptr, nullptr,
                                  GAMEFLAG_COLOURS_WRONG | GAMEFLAG_PROTECTION_MISSING};
static const GameRecord mpatrol = {"src/drivers/mpatrol.c", &root, "mpatrol", "Moon Patrol",
                                   "1982", "Irem", tall, nullptr, nullptr, nullptr, 0};
static const GameRecord vecgame = {"src/drivers/vecdrv.c", &root, "vecgame", "A Vector Game",
                                   "1982", "Vectors", vector, nullptr, nullptr, nullptr, 0};

// The position in this array is the index that startup_options returns; the null entry ends the
// list.
static const GameRecord *const games[] = {&vulcan, &gradius2, &grdius2a, &fround, &froundl,
                                          &quoted, &mpatrol,  &vecgame,  nullptr};

int main(int argc, char **argv)
{
    startup_set_game_list(games);
    frontend_set_game_list(games);
    // A negative index means that no game was chosen, and a dash is printed in place of a name.
    int index = startup_options(argc, argv);
    printf("run %s\n", index >= 0 ? games[index]->name : "-");
    startup_files_close();
    return 0;
}
