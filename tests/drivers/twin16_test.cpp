// The Twin 16 driver: game records and the game list, ROM lists, machine
// descriptions, the memory maps built by the real memory system, the
// control registers, the game init and the input ports expanded by the real
// input-port module.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "boardvideo/twin16.h"
#include "common.h"
#include "cpu/m68000/m68kzyla.h"
#include "cpuintrf.h"
#include "drivers/twin16.h"
#include "graphics/generic.h"
#include "host/config.h"
#include "host/fileio.h"
#include "inptport.h"
#include "input.h"
#include "memory.h"
#include "platform/plat_input.h"
#include "sndchips/sound_fixture.h"
#include "support/fake_memory.h"
#include "support/file_limit.h"
#include "support/zyla_test.h"
#include "timer.h"
#include "zyla.h"


namespace {

// ---------------------------------------------------------------------------
// Game records and the game list
// ---------------------------------------------------------------------------

struct RecordCase {
    // All comparisons against this record use pointer identity for parents, builders, input lists
    // and ROM lists, and text comparison for the name, description and year. Two records can
    // therefore share an input list or a builder, and the test still notices if one of them gets
    // its own copy.
    const GameRecord *game;
    const char *name;
    const GameRecord *parent;
    const char *description;
    const char *year;
    void (*builder)(MachineDescription *);
    const InputPortDef *inputs;
    void (*init)();
    const RomModule *roms;
};

// Rows follow the field order of RecordCase. A clone need not share its parent's board: hpuncher
// has fround as parent and uses its inputs, but is built by twin16_describe_machine and started by
// twin16_driver_init, while fround and froundl use the single-board pair. A clone also doesn't
// always take its parent's inputs, as darkadv and gradius2 show.
const RecordCase record_cases[] = {
    { &twin16_game_devilw, "devilw", &twin16_root_game, "Devil World", "1987",
      twin16_describe_machine_fine, input_ports_devilw, twin16_driver_init, rom_devilw },
    { &twin16_game_majuu, "majuu", &twin16_game_devilw, "Majuu no Ohkoku", "1987",
      twin16_describe_machine_fine, input_ports_devilw, twin16_driver_init, rom_majuu },
    { &twin16_game_darkadv, "darkadv", &twin16_game_devilw, "Dark Adventure", "1987",
      twin16_describe_machine_fine, input_ports_darkadv, twin16_driver_init, rom_darkadv },
    { &twin16_game_vulcan, "vulcan", &twin16_root_game, "Vulcan Venture", "1988",
      twin16_describe_machine, input_ports_vulcan, twin16_driver_init, rom_vulcan },
    { &twin16_game_gradius2, "gradius2", &twin16_game_vulcan,
      "Gradius II - Gofer no Yabou (Japan New Ver.)", "1988", twin16_describe_machine,
      input_ports_gradius2, twin16_driver_init, rom_gradius2 },
    { &twin16_game_grdius2a, "grdius2a", &twin16_game_vulcan,
      "Gradius II - Gofer no Yabou (Japan Old Ver.)", "1988", twin16_describe_machine,
      input_ports_vulcan, twin16_driver_init, rom_grdius2a },
    { &twin16_game_grdius2b, "grdius2b", &twin16_game_vulcan,
      "Gradius II - Gofer no Yabou (Japan Older Ver.)", "1988", twin16_describe_machine,
      input_ports_vulcan, twin16_driver_init, rom_grdius2b },
    { &twin16_game_cuebrick, "cuebrick", &twin16_root_game, "Cuebrick", "1989",
      twin16_describe_machine_nvram, input_ports_cuebrick, twin16_driver_init, rom_cuebrick },
    { &twin16_game_fround, "fround", &twin16_root_game, "Final Round (version M)", "1988",
      twin16_describe_machine_single, input_ports_fround, twin16_driver_init_single, rom_fround },
    { &twin16_game_froundl, "froundl", &twin16_game_fround, "Final Round (version L)", "1988",
      twin16_describe_machine_single, input_ports_fround, twin16_driver_init_single,
      rom_froundl },
    { &twin16_game_hpuncher, "hpuncher", &twin16_game_fround, "Hard Puncher (Japan)", "1988",
      twin16_describe_machine, input_ports_fround, twin16_driver_init, rom_hpuncher },
};

// The list holds the two offered sets and ends with a null pointer. Their parent, vulcan, is not
// among the entries, but its record must still exist because it is reached through the parent
// pointer, and from there the chain goes on to the root record.
TEST(Twin16Records, GameListOffersTheTwoGradiusSets)
{
    EXPECT_EQ(GameList[0], &twin16_game_gradius2);
    EXPECT_EQ(GameList[1], &twin16_game_grdius2a);
    EXPECT_EQ(GameList[2], nullptr);
    EXPECT_EQ(GameList[0]->parent, &twin16_game_vulcan);
    EXPECT_EQ(GameList[0]->parent->parent, &twin16_root_game);

    EXPECT_STREQ(twin16_root_game.source_path, "src/driver");
    EXPECT_STREQ(twin16_root_game.name, "");
    EXPECT_EQ(twin16_root_game.parent, nullptr);
    // The root is a record with empty content that ends every parent chain. It is told apart by
    // this flag, whereas the game records in record_cases are expected to have flags of 0.
    EXPECT_EQ(twin16_root_game.flags, (UINT32)GAMEFLAG_NOT_A_GAME);
    EXPECT_EQ(twin16_root_game.machine_builder, nullptr);
    EXPECT_EQ(twin16_root_game.rom_list, nullptr);
}

// The source path, the manufacturer and the zero flags are the same for all rows, so they are
// written here and not in the table. The trace adds the set's name to a failure, which otherwise
// would show only the values.
TEST(Twin16Records, EveryRecordCarriesItsFields)
{
    for (const RecordCase &c : record_cases) {
        SCOPED_TRACE(c.name);
        const GameRecord *g = c.game;
        EXPECT_STREQ(g->source_path, "src/drivers/twin16");
        EXPECT_STREQ(g->name, c.name);
        EXPECT_EQ(g->parent, c.parent);
        EXPECT_STREQ(g->description, c.description);
        EXPECT_STREQ(g->year, c.year);
        EXPECT_STREQ(g->manufacturer, "Konami");
        EXPECT_EQ(g->machine_builder, c.builder);
        EXPECT_EQ(g->input_port_defs, c.inputs);
        EXPECT_EQ(g->game_init, c.init);
        EXPECT_EQ(g->rom_list, c.roms);
        EXPECT_EQ(g->flags, 0u);
    }
}

// ---------------------------------------------------------------------------
// ROM lists
// ---------------------------------------------------------------------------

struct FileRow {
    // One decoded load row. The length comes from romrow_length and not from the raw length word,
    // since that word carries the layout bits as well.
    std::string name;
    UINT32 offset;
    UINT64 length;
    UINT32 crc;
    UINT32 layout;   // length word bits above the length code
};
// One region with the load rows that follow it in the list, in list order. An empty file list is
// legal: the vulcan family reserves REGION_GFX3 without loading anything into it.
struct RegionRows {
    UINT32 type, length, flags;
    std::vector<FileRow> files;
};

// Turns the flat row list into regions with their files. A region row opens a new entry, the load
// rows after it are added to that entry, and ROM_END stops the walk, so a list without that row
// would be read past its end.
std::vector<RegionRows> walk(const RomModule *list)
{
    std::vector<RegionRows> out;
    for (const RomModule *r = list; rom_row_code(r) != ROM_END; r++) {
        if (rom_row_code(r) == ROM_REGION) {
            out.push_back({ romrow_region_type(r), romrow_region_length(r), romrow_region_flags(r), {} });
            continue;
        }
        // This is an EXPECT, so a row of another kind is reported but still recorded as a file,
        // and the comparison that follows can show where it stands.
        EXPECT_EQ(rom_row_code(r), ROM_LOAD) << "only region and load rows";
        // A load row before the first region has no entry to belong to, and back() on an empty
        // vector is undefined. The walk gives up here and returns no regions, which the callers
        // then see as a wrong region count.
        if (out.empty())
            break;
        // Masking out the length code leaves the layout bits. A plain file gives 0 and a file
        // loaded to every second byte gives ROMLOAD_SKIP1, so length and layout can be checked
        // apart.
        out.back().files.push_back(
            { r->name, r->offset, romrow_length(r), r->crc, r->length & ~ROMLOAD_LENGTH_MASK });
    }
    return out;
}

const UINT32 S1 = ROMLOAD_SKIP1;
const UINT32 BE16 = REGIONFLAG_16BIT | REGIONFLAG_BIG_ENDIAN_DATA;

// Rows common to vulcan and the two Gradius II sets; the callers pass the parts that differ, the
// REGION_CPU3 program and the character file. The programs come in pairs at an even and the next
// odd offset. The file at 0x20001 has 0x10000 bytes on odd addresses, so its last byte lands at
// 0x20001 + 2 * 0xffff = 0x3ffff, the last byte of the 0x40000 region.
std::vector<RegionRows> vulcan_rows(std::vector<FileRow> cpu3, FileRow gfx1)
{
    return {
        { REGION_CPU1, 0x10000, 0, { { "785_g03.10a", 0, 0x8000, 0x67a3b50d, 0 } } },
        { REGION_CPU2, 0x40000, 0,
          { { "785_p07.10n", 0, 0x10000, 0x686d549d, S1 },
            { "785_p06.8n", 1, 0x10000, 0x70c94bee, S1 },
            { "785_p13.10s", 0x20000, 0x10000, 0x478fdb0a, S1 },
            { "785_p12.8s", 0x20001, 0x10000, 0x38ea402a, S1 } } },
        { REGION_CPU3, 0x40000, 0, cpu3 },
        { REGION_GFX1, 0x4000, REGIONFLAG_FREE_AFTER_START, { gfx1 } },
        { REGION_GFX2, 0x200000, BE16,
          { { "785f17.p16", 0, 0x80000, 0x8fbec1a4, 0 },
            { "785f18.p18", 0x80000, 0x80000, 0x50d61e38, 0 },
            { "785f15.p13", 0x100000, 0x80000, 0xaf96aef3, 0 },
            { "785f16.p15", 0x180000, 0x80000, 0xb858df1f, 0 } } },
        { REGION_GFX3, 0x20000, 0, {} },
        { REGION_SOUND1, 0x20000, 0, { { "785_f01.5a", 0, 0x20000, 0xa0d8d69e, 0 } } },
        { REGION_SOUND2, 0x20000, 0, { { "785_f02.7c", 0, 0x20000, 0xc39f5ca4, 0 } } },
    };
}

// The size checks are ASSERTs because the loops index both sides with the expected count. A failed
// ASSERT leaves this helper only; the calling test goes on with its next list.
void expect_rows(const std::vector<RegionRows> &got, const std::vector<RegionRows> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE("region " + std::to_string(i));
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_EQ(got[i].length, want[i].length);
        EXPECT_EQ(got[i].flags, want[i].flags);
        ASSERT_EQ(got[i].files.size(), want[i].files.size());
        for (size_t f = 0; f < want[i].files.size(); f++) {
            const FileRow &a = got[i].files[f], &b = want[i].files[f];
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.offset, b.offset) << b.name;
            EXPECT_EQ(a.length, b.length) << b.name;
            EXPECT_EQ(a.crc, b.crc) << b.name;
            EXPECT_EQ(a.layout, b.layout) << b.name;
        }
    }
}

TEST(Twin16Roms, OfferedSetsAndTheirParent)
{
    // Of the three sets, vulcan is the one with its own character file. The two Gradius II sets
    // name the same file with the same CRC and differ in their four REGION_CPU3 files.
    expect_rows(walk(rom_vulcan),
                vulcan_rows({ { "785_w05.6n", 0, 0x10000, 0x6e0e99cd, S1 },
                              { "785_w04.4n", 1, 0x10000, 0x23ec74ca, S1 },
                              { "785_w09.6r", 0x20000, 0x10000, 0x377e4f28, S1 },
                              { "785_w08.4r", 0x20001, 0x10000, 0x813d41ea, S1 } },
                            { "785_h14.d8", 0, 0x4000, 0x02f4b16f, 0 }));
    expect_rows(walk(rom_gradius2),
                vulcan_rows({ { "785_x05.6n", 0, 0x10000, 0x8a23a7b8, S1 },
                              { "785_x04.4n", 1, 0x10000, 0x88e466ce, S1 },
                              { "785_x09.6r", 0x20000, 0x10000, 0x3f3d7d7a, S1 },
                              { "785_x08.4r", 0x20001, 0x10000, 0xc39c8efd, S1 } },
                            { "785_g14.d8", 0, 0x4000, 0x9dcdad9d, 0 }));
    expect_rows(walk(rom_grdius2a),
                vulcan_rows({ { "785_p05.6n", 0, 0x10000, 0x4db0e736, S1 },
                              { "785_p04.4n", 1, 0x10000, 0x765b99e6, S1 },
                              { "785_t09.6r", 0x20000, 0x10000, 0x4e3f4965, S1 },
                              { "785_j08.4r", 0x20001, 0x10000, 0x2b1c9108, S1 } },
                            { "785_g14.d8", 0, 0x4000, 0x9dcdad9d, 0 }));
}

// The loader's own walkers and listing read the lists as intended.
TEST(Twin16Roms, LoaderListsTheRequiredFiles)
{
    // The counts agree with the rows above: 8 regions, and 1 + 4 + 4 + 1 + 4 + 0 + 1 + 1 = 16
    // files. The region without files must still be counted, and its inner loop must end at once
    // with a null pointer.
    int regions = 0, files = 0;
    for (const RomModule *r = rom_gradius2; r; r = romlist_region_after(r)) {
        regions++;
        for (const RomModule *f = romlist_region_first_file(r); f; f = romlist_file_after(f))
            files++;
    }
    EXPECT_EQ(regions, 8);
    EXPECT_EQ(files, 16);
    // The listing goes to standard output, so it is captured. The capture has to be closed before
    // the checks, or their own failure messages would end up in the captured text.
    testing::internal::CaptureStdout();
    romlist_print_required(rom_gradius2, "gradius2");
    std::string out = testing::internal::GetCapturedStdout();
    // Lengths are printed in decimal and CRCs in hexadecimal: 0x10000 is 65536, 0x80000 is 524288
    // and 0x8000 is 32768. The file loaded to every second byte is listed with its own size, not
    // with the 0x1ffff bytes it spans.
    EXPECT_NE(out.find("785_x05.6n      65536 bytes  8a23a7b8"), std::string::npos) << out;
    EXPECT_NE(out.find("785f15.p13     524288 bytes  af96aef3"), std::string::npos) << out;
    EXPECT_NE(out.find("785_g03.10a     32768 bytes  67a3b50d"), std::string::npos) << out;
}

// Every list: regions in the board's order with their lengths, files that
// fit their region, programs loaded to every second byte.
TEST(Twin16Roms, EveryListIsWellFormed)
{
    // The regions and files vectors run in parallel: files[i] is the number of load rows expected
    // in regions[i]. A change to one needs the same change in the other.
    struct Shape {
        const char *name;
        const RomModule *list;
        std::vector<UINT32> regions;
        std::vector<size_t> files;
        UINT32 gfx2_flags;
    };
    const std::vector<UINT32> twin = { REGION_CPU1, REGION_CPU2, REGION_CPU3, REGION_GFX1,
                                       REGION_GFX2, REGION_GFX3, REGION_SOUND1, REGION_SOUND2 };
    // The single board has neither REGION_CPU3 nor REGION_GFX3. The hpuncher list below sits
    // between the two: it has the third CPU's program but no REGION_GFX3.
    const std::vector<UINT32> single = { REGION_CPU1, REGION_CPU2, REGION_GFX1, REGION_GFX2,
                                         REGION_SOUND1, REGION_SOUND2 };
    const std::vector<UINT32> hp = { REGION_CPU1, REGION_CPU2, REGION_CPU3, REGION_GFX1,
                                     REGION_GFX2, REGION_SOUND1, REGION_SOUND2 };
    const UINT32 W16 = REGIONFLAG_16BIT;
    const Shape shapes[] = {
        { "vulcan", rom_vulcan, twin, { 1, 4, 4, 1, 4, 0, 1, 1 }, BE16 },
        { "grdius2b", rom_grdius2b, twin, { 1, 4, 4, 1, 4, 0, 1, 1 }, BE16 },
        { "devilw", rom_devilw, twin, { 1, 4, 4, 1, 4, 2, 1, 1 }, W16 },
        { "majuu", rom_majuu, twin, { 1, 4, 4, 1, 4, 2, 1, 1 }, W16 },
        { "darkadv", rom_darkadv, twin, { 1, 4, 4, 1, 4, 2, 1, 1 }, W16 },
        { "cuebrick", rom_cuebrick, twin, { 1, 4, 4, 1, 0, 2, 0, 0 }, 0 },
        { "fround", rom_fround, single, { 1, 2, 1, 4, 1, 1 }, W16 },
        { "froundl", rom_froundl, single, { 1, 2, 1, 4, 1, 1 }, W16 },
        { "hpuncher", rom_hpuncher, hp, { 1, 2, 4, 1, 4, 1, 1 }, W16 },
    };
    // Indexed by region type minus 0x80, which gives 1 for REGION_CPU1, so slot 0 is a filler. The
    // three used slots are the Z80's 64 KB and 256 KB for each 68000.
    const UINT32 lengths[] = { 0, 0x10000, 0x40000, 0x40000 };
    for (const Shape &s : shapes) {
        SCOPED_TRACE(s.name);
        std::vector<RegionRows> rows = walk(s.list);
        // The loop below uses the position in rows to index s.regions and s.files, so a different
        // number of regions has to stop the test here.
        ASSERT_EQ(rows.size(), s.regions.size());
        for (size_t i = 0; i < rows.size(); i++) {
            const RegionRows &r = rows[i];
            EXPECT_EQ(r.type, s.regions[i]);
            EXPECT_EQ(r.files.size(), s.files[i]) << "region " << i;
            UINT32 want_len = r.type <= REGION_CPU3 ? lengths[r.type - 0x80]
                              : r.type == REGION_GFX1 ? 0x4000
                              : r.type == REGION_GFX2 ? 0x200000 : 0x20000;
            EXPECT_EQ(r.length, want_len);
            if (r.type == REGION_GFX2) {
                EXPECT_EQ(r.flags, s.gfx2_flags);
            }
            // REGION_GFX3, where it has files, is loaded like a program: pairs of files on even
            // and odd bytes. The character, REGION_GFX2 and sound files are loaded as plain runs
            // of bytes.
            bool program = r.type == REGION_CPU2 || r.type == REGION_CPU3 ||
                           (r.type == REGION_GFX3 && !r.files.empty());
            for (const FileRow &f : r.files) {
                EXPECT_EQ(f.layout, program ? S1 : 0u) << f.name;
                // A file of n bytes spread over every second address covers 2n - 1 bytes, since no
                // gap follows the last one. With n = 0x10000 that is 0x1ffff, so a file at 0x20001
                // ends exactly at 0x40000; counting 2n would wrongly reject it.
                UINT64 span = program ? 2 * f.length - 1 : f.length;
                EXPECT_LE(f.offset + span, r.length) << f.name;
                if (program) {
                    // The mask allows bit 0, which selects the even or odd byte, and bit 17, which
                    // selects the second pair. That leaves the offsets 0, 1, 0x20000 and 0x20001.
                    EXPECT_EQ(f.offset & ~0x20001u, 0u) << f.name;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Machine descriptions
// ---------------------------------------------------------------------------

class Twin16Describe : public ZylaTest {
protected:
    MachineDescription desc{};
    // The description is cleared first so that a value set by one builder can't satisfy the checks
    // for the next. TwinBoardAndItsVariants runs three builders in a row on the same member.
    void build(void (*builder)(MachineDescription *))
    {
        desc = MachineDescription{};
        machine_desc_build(builder, &desc);
    }
    void expect_common()
    {
        EXPECT_FLOAT_EQ(desc.refresh_rate_hz, 60.0f);
        EXPECT_EQ(desc.vblank_duration, 2500);
        EXPECT_EQ(desc.video_flags, 0u);
        EXPECT_EQ(desc.screen_w, 320);
        EXPECT_EQ(desc.screen_h, 256);
        EXPECT_EQ(desc.visible_rect.min_x, 0);
        EXPECT_EQ(desc.visible_rect.max_x, 319);
        EXPECT_EQ(desc.visible_rect.min_y, 16);
        EXPECT_EQ(desc.visible_rect.max_y, 239);
        EXPECT_EQ(desc.gfx_sets, twin16_gfx_decode);
        EXPECT_EQ(desc.total_colors, 1024);
        EXPECT_EQ(desc.color_table_len, 0);
        EXPECT_EQ(desc.build_palette, nullptr);
        EXPECT_EQ(desc.start_video, twin16_video_begin);
        EXPECT_EQ(desc.stop_video, twin16_video_end);
        EXPECT_EQ(desc.update_screen, twin16_draw_screen);
        EXPECT_EQ(desc.sound_flags, 1u);
        EXPECT_EQ(desc.sounds[0].sound_type, SOUND_TYPE_YM2151);
        EXPECT_EQ(desc.sounds[0].interface, &twin16_ym2151_params);
        EXPECT_EQ(desc.sounds[1].sound_type, SOUND_TYPE_007232);
        EXPECT_EQ(desc.sounds[1].interface, &twin16_k007232_params);
        EXPECT_EQ(desc.sounds[2].sound_type, SOUND_TYPE_UPD7759);
        EXPECT_EQ(desc.sounds[2].interface, &twin16_upd7759_params);
        // A type of 0 marks the first unused sound entry; the same convention is used for the CPU
        // slots, where the tests expect type 0 after the last CPU.
        EXPECT_EQ(desc.sounds[3].sound_type, 0);
        const CpuSlot &z80 = desc.cpus[0];
        EXPECT_EQ(z80.type, (UINT32)CPU_TYPE_Z80 | CPUFLAG_AUDIO);
        EXPECT_EQ(z80.clock, 3579545);
        EXPECT_EQ(z80.memory_read, twin16_z80_readmem);
        EXPECT_EQ(z80.memory_write, twin16_z80_writemem);
        EXPECT_EQ(z80.vblank_irq, nullptr);
        // The loop goes over all slots, the unused ones included, so a builder may not leave a
        // port map, a timed interrupt or a reset parameter in any of them.
        for (const CpuSlot &c : desc.cpus) {
            EXPECT_EQ(c.port_read, nullptr);
            EXPECT_EQ(c.timed_irq, nullptr);
            EXPECT_EQ(c.reset_param, nullptr);
        }
    }
    // Checks one 68000 slot. The clock and the one vblank interrupt per frame are the same for
    // both CPUs and both boards, so only the maps and the interrupt routine are passed in.
    void expect_m68000(int n, const MemReadEntry *rd, const MemWriteEntry *wr, void (*irq)())
    {
        const CpuSlot &c = desc.cpus[n];
        EXPECT_EQ(c.type, (UINT32)CPU_TYPE_M68000);
        EXPECT_EQ(c.clock, 10000000);
        EXPECT_EQ(c.memory_read, rd);
        EXPECT_EQ(c.memory_write, wr);
        EXPECT_EQ(c.vblank_irq, irq);
        EXPECT_EQ(c.vblank_irqs_per_frame, 1);
    }
};

TEST_F(Twin16Describe, TwinBoardAndItsVariants)
{
    build(twin16_describe_machine);
    expect_common();
    // The order of the slots matters beyond this test: slot 1 is the sub 68000 and slot 2 the main
    // one, and the interrupt tests below expect these same numbers from the control registers.
    expect_m68000(1, twin16_sub_readmem, twin16_sub_writemem, twin16_sub_vblank_irq);
    expect_m68000(2, twin16_main_readmem, twin16_main_writemem, twin16_main_vblank_irq);
    EXPECT_EQ(desc.cpus[3].type, 0u);
    EXPECT_EQ(desc.slices_per_frame, 100);
    EXPECT_EQ(desc.nvram_io, nullptr);

    // The variants differ from the base machine in one field each: the fine one has 1000 slices
    // per frame in place of 100, and the NVRAM one adds twin16_nvram_io.
    build(twin16_describe_machine_fine);
    expect_common();
    EXPECT_EQ(desc.slices_per_frame, 1000);

    build(twin16_describe_machine_nvram);
    expect_common();
    EXPECT_EQ(desc.slices_per_frame, 100);
    EXPECT_EQ(desc.nvram_io, twin16_nvram_io);
}

TEST_F(Twin16Describe, SingleBoard)
{
    build(twin16_describe_machine_single);
    expect_common();
    // On the single board slot 1 holds the only 68000. It has its own maps but uses the main CPU's
    // vblank routine, not the sub CPU's.
    expect_m68000(1, twin16_single_readmem, twin16_single_writemem, twin16_main_vblank_irq);
    EXPECT_EQ(desc.cpus[2].type, 0u);
    EXPECT_EQ(desc.slices_per_frame, 100);
}

TEST(Twin16Params, SoundChipsAndTextLayout)
{
    EXPECT_EQ(twin16_ym2151_params.num, 1);
    EXPECT_EQ(twin16_ym2151_params.clock, 3579580);
    EXPECT_EQ(twin16_ym2151_params.mixing_level[0], 0x02640164);
    EXPECT_EQ(twin16_ym2151_params.irq_handler[0], nullptr);
    EXPECT_EQ(twin16_k007232_params.num, 1);
    EXPECT_EQ(twin16_k007232_params.bank[0], (int)REGION_SOUND1);
    EXPECT_EQ(twin16_k007232_params.mixing_level[0], 0x00140014);
    EXPECT_EQ(twin16_k007232_params.port_write_handler[0], twin16_k007232_port_w);
    EXPECT_EQ(twin16_upd7759_params.num, 1);
    EXPECT_EQ(twin16_upd7759_params.mixing_level[0], 20);
    EXPECT_EQ(twin16_upd7759_params.region[0], (int)REGION_SOUND2);
    EXPECT_EQ(twin16_upd7759_params.mode, UPD7759_STANDALONE_MODE);

    // The offsets are in bits. A pixel takes 4 bits, a row 8 * 4 = 32 and a character 8 * 32 = 256
    // bits, or 32 bytes. The 512 characters therefore need 512 * 32 = 0x4000 bytes, exactly the
    // length of REGION_GFX1 in the ROM lists.
    const GfxPlaneLayout &l = twin16_char_layout;
    EXPECT_EQ(l.width, 8);
    EXPECT_EQ(l.height, 8);
    EXPECT_EQ(l.total, 512u);
    EXPECT_EQ(l.planes, 4);
    EXPECT_EQ(l.element_increment, 256);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(l.x_offset[i], 4u * i);
        EXPECT_EQ(l.y_offset[i], 32u * i);
    }
    EXPECT_EQ(twin16_gfx_decode[0].region, (INT32)REGION_GFX1);
    EXPECT_EQ(twin16_gfx_decode[0].layout, &twin16_char_layout);
    EXPECT_EQ(twin16_gfx_decode[0].color_codes, 16u);
    // The decode table has one set of graphics; the region of -1 ends it.
    EXPECT_EQ(twin16_gfx_decode[1].region, -1);
}

// ---------------------------------------------------------------------------
// Memory maps and control registers
// ---------------------------------------------------------------------------

std::vector<std::string> irq_log;
void note_irq(int cpu, int line, int state)
{
    irq_log.push_back("cpu" + std::to_string(cpu) + " line" + std::to_string(line) + " state" +
                      std::to_string(state));
    // The sprite list counts as built when nothing is due any more and the last word of slot 3 is
    // 0x8000. Slots have four words from 0x1800 on, so that word is 0x1800 + 4 * 3 + 3 = 0x180f.
    // The pointer is tested before it is used, because a test may raise interrupts without having
    // built the maps.
    if (cpu == 1 && line == 6 && twin16_sprite_list_due() == 0 && spriteram16 &&
        spriteram16[0x1800 + 4 * 3 + 3] == 0x8000)
        irq_log.back() += " after build";
}
void note_irq_vectored(int cpu, int line, int state, int vector)
{
    irq_log.push_back("cpu" + std::to_string(cpu) + " line" + std::to_string(line) + " state" +
                      std::to_string(state) + " vector" + std::to_string(vector));
}
const Twin16IrqHooks recording_hooks = { note_irq, note_irq_vectored };

// Builds the real memory system over buffers owned by the fixture, with a running machine that has
// just enough in it for the handlers. Tests first call build_twin or fake_memory_build, then
// choose a CPU, then access addresses. The global Machine points into the fixture during a test
// and is put back afterwards.
class Twin16Maps : public ZylaTest {
protected:
    RunningMachine machine{};
    RunningMachine *saved = nullptr;
    MachineDescription drv{};
    UINT8 cpu1[0x10000] = {};
    std::vector<UINT8> cpu2 = std::vector<UINT8>(0x40000);
    std::vector<UINT8> cpu3 = std::vector<UINT8>(0x40000);
    std::vector<UINT8> gfx2 = std::vector<UINT8>(0x200000);
    std::vector<UINT8> gfx3 = std::vector<UINT8>(0x20000);

    void SetUp() override
    {
        ZylaTest::SetUp();
        saved = Machine;
        Machine = &machine;
        drv.refresh_rate_hz = 60;
        drv.vblank_duration = 2500;
        machine.drv = &drv;
        machine.regions[0] = { gfx2.data(), (UINT32)gfx2.size(), REGION_GFX2, 0 };
        machine.regions[1] = { gfx3.data(), (UINT32)gfx3.size(), REGION_GFX3, 0 };
        irq_log.clear();
        // Interrupts go to the log and not to a CPU, so the control registers can be tested
        // without running cores.
        twin16_set_irq_hooks(&recording_hooks);
        // The counters are globals and would carry over from an earlier test. The last level is
        // cleared with the count, because a remembered 1 would hide the first coin edge of the
        // next test.
        for (int i = 0; i < COIN_COUNTERS; i++)
            coin_count[i] = coin_lastcoin[i] = 0;
    }
    // The memory system is shut down while its buffers and the machine still exist. The sprite RAM
    // pointer is then cleared, since it would otherwise point at memory that is gone, and note_irq
    // relies on null to mean that there is none.
    void TearDown() override
    {
        memory_shutdown();
        spriteram16 = nullptr;
        Machine = saved;
    }
    MemoryCpuConfig z80()
    {
        return fake_memory_cpu_a16d8((UINT32)CPU_TYPE_Z80 | CPUFLAG_AUDIO, twin16_z80_readmem,
                                     twin16_z80_writemem, cpu1, sizeof cpu1);
    }
    // The region is taken by reference and its data pointer is handed on, so the vector must
    // neither be resized nor destroyed while the maps are in use.
    MemoryCpuConfig m68k(const MemReadEntry *rd, const MemWriteEntry *wr, std::vector<UINT8> &r)
    {
        return fake_memory_cpu_a24d16be(CPU_TYPE_M68000, rd, wr, r.data(), (UINT32)r.size());
    }
    // The order of the list gives the context numbers: 0 for the Z80, 1 for the sub 68000 and 2
    // for the main one. main_cpu and sub_cpu depend on it.
    void build_twin()
    {
        ASSERT_EQ(fake_memory_build({ z80(), m68k(twin16_sub_readmem, twin16_sub_writemem, cpu2),
                                      m68k(twin16_main_readmem, twin16_main_writemem, cpu3) }),
                  1);
    }
    static void main_cpu() { memory_set_context(2); }
    static void sub_cpu() { memory_set_context(1); }
    // Stores a 16-bit word in the host's byte order, the form in which the tests expect the 16-bit
    // maps to return it. The offset is in bytes; memcpy avoids an unaligned or wrongly typed
    // access.
    static void put_word(std::vector<UINT8> &r, UINT32 byte, UINT16 v) { memcpy(&r[byte], &v, 2); }
};

TEST_F(Twin16Maps, TwinBoardPointersWindowsAndSharedRam)
{
    build_twin();
    for (void *p : { (void *)twin16_palette_ram, (void *)twin16_nvram, (void *)twin16_text_ram,
                     (void *)twin16_tile_ram, (void *)spriteram16, (void *)twin16_tile_gfx_ram,
                     (void *)twin16_sprite_gfx_ram })
        EXPECT_NE(p, nullptr);

    // The writes are made as the main 68000 and read back as the sub 68000, so a row that pointed
    // at private memory would show up. 0x040000 has the same address on both sides; the other two
    // areas appear at different addresses.
    main_cpu();
    mem_write_word_a24d16be(0x040000, 0x1357);
    mem_write_word_a24d16be(0x120006, 0xbeef);
    mem_write_word_a24d16be(0x140010, 0x4321);
    sub_cpu();
    EXPECT_EQ(mem_read_word_a24d16be(0x040000), 0x1357);
    // The sub 68000's windows onto the main 68000's tile and sprite RAM.
    EXPECT_EQ(mem_read_word_a24d16be(0x480006), 0xbeef);
    EXPECT_EQ(mem_read_word_a24d16be(0x400010), 0x4321);
    // An odd address is the low byte of a big-endian word, so 0xbeef becomes 0xbe00 and the high
    // byte must stay. The word is number 3, as the offset of 6 bytes is divided by 2.
    mem_write_byte_a24d16be(0x480007, 0x00);
    EXPECT_EQ(twin16_tile_ram[3], 0xbe00);
    mem_write_word_a24d16be(0x400012, 0x0bad);
    EXPECT_EQ(spriteram16[9], 0x0bad);
    mem_write_word_a24d16be(0x500002, 0x7777);
    EXPECT_EQ(twin16_tile_gfx_ram[1], 0x7777);
    EXPECT_EQ(mem_read_word_a24d16be(0x500002), 0x7777);

    // The graphics ROM windows: 0x600000 plain, 0x700000 banked by bit 2.
    twin16_driver_init();
    // These words are stored after twin16_driver_init, because the init rearranges the region and
    // would move anything stored before it.
    put_word(gfx2, 0x000010, 0x1111);
    put_word(gfx2, 0x100000, 0x2222);
    put_word(gfx2, 0x180000, 0x3333);
    EXPECT_EQ(mem_read_word_a24d16be(0x600010), 0x1111);
    EXPECT_EQ(mem_read_word_a24d16be(0x700000), 0x2222);
    // Bit 2 of the sub control register moves the 0x700000 window by 0x80000 bytes, from region
    // offset 0x100000 to 0x180000. The CPU address stays the same, only the data behind it
    // changes.
    mem_write_word_a24d16be(0x0a0000, 0x0004);
    EXPECT_EQ(mem_read_word_a24d16be(0x700000), 0x3333);
    EXPECT_EQ(mem_read_word_a24d16be(0x6ffffe), 0);   // byte 0xffffe: still zero

    // Region gfx3 word by word; an empty region reads 0.
    put_word(gfx3, 0x1fffe, 0x5a5a);
    EXPECT_EQ(mem_read_word_a24d16be(0x09fffe), 0x5a5a);
    EXPECT_EQ(mem_read_word_a24d16be(0x080000), 0);
}

TEST_F(Twin16Maps, MainPortsStatusAndUnusedRows)
{
    build_twin();
    main_cpu();
    // No ports are expanded: every port reads 0, the gaps too.
    for (UINT32 a : { 0x0a0008u, 0x0a000au, 0x0a0018u })
        EXPECT_EQ(mem_read_word_a24d16be(a), 0) << std::hex << a;
    // The status word toggles for every reader.
    EXPECT_EQ(mem_read_word_a24d16be(0x0c000e), 1);
    sub_cpu();
    // The toggle is one state shared by both CPUs. The main 68000 has just read 1, so this read
    // gives 0 and the next one 1, even though the handler is now called with the sub CPU's context
    // set.
    EXPECT_EQ(twin16_status_toggle_r(0, 0), 0);
    EXPECT_EQ(twin16_status_toggle_r(0, 0), 1);
    main_cpu();
    // Writes to the no-op rows are ignored; NVRAM and text RAM are plain RAM.
    mem_write_word_a24d16be(0x081000, 0xffff);
    EXPECT_EQ(mem_read_word_a24d16be(0x081000), 0);
    // This is the last word of the NVRAM: byte offset 0x3ffe is word 0x1fff, which makes 0x2000
    // words or 0x4000 bytes, the size used by the NVRAM tests.
    mem_write_word_a24d16be(0x0b3ffe, 0x1234);
    EXPECT_EQ(twin16_nvram[0x1fff], 0x1234);
    mem_write_word_a24d16be(0x100000, 0x0042);
    EXPECT_EQ(twin16_text_ram[0], 0x0042);
    // The palette handler's words read back through the RAM row.
    mem_write_word_a24d16be(0x080006, 0x00ab);
    EXPECT_EQ(twin16_palette_ram[3], 0x00ab);
    EXPECT_EQ(mem_read_word_a24d16be(0x080006), 0x00ab);
    // Video registers through the map.
    mem_write_word_a24d16be(0x0c0006, 0x0123);
    EXPECT_EQ(twin16_videoreg_get(TWIN16_LAYER_A_SCROLL_X), 0x0123);
}

TEST_F(Twin16Maps, MainControlEdgesInterruptsAndCoins)
{
    build_twin();
    main_cpu();
    mem_write_word_a24d16be(0x0a0000, 0x0019);   // bits 0, 3, 4
    // One write causes three effects: bit 3 interrupts the Z80 with vector 255, bit 4 interrupts
    // the sub 68000, and bit 0 counts coin 1. The log also fixes the order, with the Z80 first.
    std::vector<std::string> want = { "cpu0 line0 state2 vector255", "cpu1 line6 state2" };
    EXPECT_EQ(irq_log, want);
    EXPECT_EQ(coin_count[0], 1);
    EXPECT_EQ(coin_count[1], 0);
    // The same value again: nothing.
    irq_log.clear();
    // The register reacts to bits that go from 0 to 1. Bits 3 and 4 are already set, so writing
    // them again must not interrupt anybody.
    mem_write_word_a24d16be(0x0a0000, 0x0019);
    EXPECT_TRUE(irq_log.empty());
    // A byte write to the high half changes bits 8-15 only and raises nothing.
    mem_write_byte_a24d16be(0x0a0000, 0xff);
    // The low byte 0x19 survives the write to the high byte. It still contains bits 0, 3 and 4, so
    // a handler that compared against the bare written value, without merging in the old one,
    // would be noticed here.
    EXPECT_EQ(twin16_main_control_get(), 0xff19);
    EXPECT_TRUE(irq_log.empty());
    EXPECT_EQ(coin_count[0], 1);
    // Bit 1 counts coin 2.
    mem_write_word_a24d16be(0x0a0000, 0x0002);
    // This write also drops bits 0, 3 and 4; their falling edges count no coin and raise no
    // interrupt.
    EXPECT_EQ(coin_count[1], 1);
    EXPECT_TRUE(irq_log.empty());
}

TEST_F(Twin16Maps, FallingBitSixBuildsSpritesBeforeTheSubInterrupt)
{
    build_twin();
    main_cpu();
    // Setting bit 6 alone raises nothing but holds the build back, as the 0 from
    // twin16_sprite_build_allowed shows. The build comes when the bit falls.
    mem_write_word_a24d16be(0x0a0000, 0x0040);
    spriteram16[0] = 0x8003;   // enabled record for slot 3
    EXPECT_EQ(twin16_sprite_build_allowed(), 0);
    mem_write_word_a24d16be(0x0a0000, 0x0010);  // bit 6 falls, bit 4 rises
    ASSERT_EQ(irq_log.size(), 1u);
    // The suffix is added only if the list was already complete when the interrupt was raised. If
    // the two steps in the register's handler changed places, the sub 68000 could be interrupted
    // before its sprite list is there, and the text would lack the suffix.
    EXPECT_EQ(irq_log[0], "cpu1 line6 state2 after build");
    EXPECT_EQ(twin16_sprite_build_allowed(), 1);
}

TEST_F(Twin16Maps, SubAndSingleControlAndVblanks)
{
    build_twin();
    sub_cpu();
    // Two equal writes give a single interrupt, because bit 0 acts on its rising edge as the bits
    // of the main register do. This one goes the other way, from the sub to the main 68000.
    mem_write_word_a24d16be(0x0a0000, 0x0001);
    mem_write_word_a24d16be(0x0a0000, 0x0001);
    EXPECT_EQ(irq_log, std::vector<std::string>{ "cpu2 line6 state2" });

    irq_log.clear();
    // The vblank routines interrupt the active CPU, so the test has to set it by hand. Each
    // routine is called twice, before and after its enable bit is set, and the second call alone
    // may reach the log.
    activecpu = 1;
    twin16_sub_vblank_irq();        // bit 1 clear: nothing
    twin16_sub_control_w(0, 0x0002, 0);
    twin16_sub_vblank_irq();
    activecpu = 2;
    twin16_main_vblank_irq();       // main_control bit 5 clear
    twin16_main_control_w(0, 0x0020, 0);
    twin16_main_vblank_irq();
    activecpu = -1;
    std::vector<std::string> want = { "cpu1 line5 state2", "cpu2 line5 state2" };
    EXPECT_EQ(irq_log, want);

    // The single board's control: only the Z80 interrupt, no coins, no build.
    twin16_driver_reset_state();
    // The hooks are installed again after the reset, so the interrupts below reach the log
    // whatever the reset does to them.
    twin16_set_irq_hooks(&recording_hooks);
    irq_log.clear();
    // 0x004b sets bits 0, 1, 3 and 6, and 0x000b then lets bit 6 fall. On the twin board this
    // would count both coins and build the sprite list. Here bit 3 gives one Z80 interrupt on the
    // first write, and none on the second because it stays set.
    twin16_single_control_w(0, 0x004b, 0);
    twin16_single_control_w(0, 0x000b, 0);
    EXPECT_EQ(irq_log, std::vector<std::string>{ "cpu0 line0 state2 vector255" });
    EXPECT_EQ(coin_count[0], 0);
    EXPECT_EQ(twin16_sprite_list_due(), 0);
}

TEST_F(Twin16Maps, SingleBoardReadsTheWholeGraphicsRom)
{
    ASSERT_EQ(
        fake_memory_build({ z80(), m68k(twin16_single_readmem, twin16_single_writemem, cpu2) }),
        1);
    twin16_driver_init_single();
    EXPECT_EQ(twin16_single_board, 1);
    // The last word of the 2 MB region. It is read at 0x6ffffe, and 0x6ffffe - 0x1ffffe =
    // 0x500000, so the single board sees the region without a bank bit. The twin board's sub CPU
    // has tile RAM at 0x500000 instead.
    put_word(gfx2, 0x1ffffe, 0xcafe);
    memory_set_context(1);
    EXPECT_EQ(mem_read_word_a24d16be(0x6ffffe), 0xcafe);
    mem_write_word_a24d16be(0x0e0000, 0x4321);
    EXPECT_EQ(twin16_tile_bank_get(), 0x4321);
}

// The real 68000 core running a few instructions on the main map: word and
// byte writes reach the control registers with their lanes, the status word
// toggles, text RAM takes the word.
TEST_F(Twin16Maps, MainProgramOnTheRealCore)
{
    // The main maps are the only CPU here and thus have context 0. The interrupts are still logged
    // for cpu0 and cpu1, since the control register names its targets by fixed numbers.
    ASSERT_EQ(fake_memory_build({ m68k(twin16_main_readmem, twin16_main_writemem, cpu3) }), 1);
    const UINT16 program[] = {
        0x33fc, 0x1234, 0x000a, 0x0008,   // move.w #$1234,$0a0008   sound command
        0x33fc, 0x0008, 0x000a, 0x0000,   // move.w #$0008,$0a0000   bit 3 rises
        0x3039, 0x000c, 0x000e,           // move.w $0c000e,d0       status
        0x33fc, 0x4241, 0x0010, 0x0000,   // move.w #$4241,$100000   text RAM
        0x13fc, 0x0055, 0x000a, 0x0001,   // move.b #$55,$0a0001     low byte only
        0x4e72, 0x2700,                   // stop #$2700
    };
    // A 68000 starts by loading two long words from address 0: the stack pointer and the program
    // counter. With the high word first, these four words make 0x00063ff0 and 0x00000400, the
    // address where the program is copied below.
    put_word(cpu3, 0, 0x0006);
    put_word(cpu3, 2, 0x3ff0);            // stack at 0x063ff0
    put_word(cpu3, 4, 0x0000);
    put_word(cpu3, 6, 0x0400);
    for (size_t i = 0; i < sizeof program / 2; i++)
        put_word(cpu3, 0x400 + 2 * (UINT32)i, program[i]);
    ASSERT_EQ(cpuintrf_init(), 0);
    ASSERT_EQ(cpunum_init(0, CPU_TYPE_M68000), 0);
    memory_set_context(0);
    cpunum_reset(0, nullptr, nullptr);
    // 400 cycles are more than the short program needs. The final stop instruction keeps the core
    // from running on into the zero bytes behind it.
    cpunum_execute(0, 400);

    EXPECT_EQ(twin16_sound_command_get(), 0x1234);
    // A word move into D0 leaves the upper half of the register alone, so only the lower 16 bits
    // are compared. The value is 1 because this is the first read of the toggling status word.
    EXPECT_EQ(cpunum_get_reg(0, M68K_D0) & 0xffff, 1u);
    EXPECT_EQ(twin16_text_ram[0], 0x4241);
    // The register held 0x0008, and the byte write replaces its low half with 0x55, bits 0, 2, 4
    // and 6. Bit 4 rises and gives the second interrupt in the log, bit 0 rises and counts the
    // coin, and bit 3 falls without effect.
    EXPECT_EQ(twin16_main_control_get(), 0x0055);
    std::vector<std::string> want = { "cpu0 line0 state2 vector255", "cpu1 line6 state2" };
    EXPECT_EQ(irq_log, want);
    EXPECT_EQ(coin_count[0], 1);
    cpunum_exit(0);
}

// Sound command and the Z80's side: the latch arrives through a zero-time
// timer; sound_control reads back.
class Twin16Sound : public SoundTest {};

TEST_F(Twin16Sound, CommandLatchAndSoundControl)
{
    // The whole word is kept for twin16_sound_command_get, but the Z80's latch is 8 bits wide and
    // receives the low byte, 0x34.
    twin16_sound_command_w(0, 0x1234, 0);
    // Time has to move on a little before each check of the latch; without it the timer that
    // delivers the value would not have run.
    advance(0.001);
    EXPECT_EQ(sound_latch1_r(0), 0x34);
    EXPECT_EQ(twin16_sound_command_get(), 0x1234);
    // Bits set in the last argument mark the part of the word that is not written. 0xff00 protects
    // the high byte, so the low byte still reaches the latch.
    twin16_sound_command_w(0, 0x0056, 0xff00);   // low byte only
    advance(0.001);
    EXPECT_EQ(sound_latch1_r(0), 0x56);

    EXPECT_EQ(twin16_sound_control_r(0), 0);
    twin16_sound_control_w(0, 0x02);
    EXPECT_EQ(twin16_sound_control_r(0), 0x02);
}

// ---------------------------------------------------------------------------
// Game init and NVRAM
// ---------------------------------------------------------------------------

TEST_F(Twin16Maps, InitInterleavesTheGraphicsRom)
{
    // 0x100000 words of two bytes fill the 2 MB region exactly. No maps are built for this test,
    // as the init finds the region through Machine.
    for (UINT32 i = 0; i < 0x100000; i++) {
        put_word(gfx2, 2 * i, UINT16(i));
    }
    twin16_driver_init();
    // The ROM pointer must be the start of the region itself: the words are rearranged in place
    // and no second buffer is used.
    EXPECT_EQ(twin16_gfx_rom, gfx2.data());
    EXPECT_EQ(twin16_single_board, 0);
    auto word = [&](UINT32 n) {
        UINT16 v;
        memcpy(&v, &gfx2[2 * n], 2);
        return v;
    };
    // Word 2i: word i of the second megabyte; word 2i + 1: word i of the first.
    for (UINT32 i : { 0u, 1u, 2u, 0x12345u, 0x7ffffu }) {
        EXPECT_EQ(word(2 * i), UINT16(0x80000 + i)) << i;
        EXPECT_EQ(word(2 * i + 1), UINT16(i)) << i;
    }
}

TEST_F(Twin16Maps, NvramClearsWithoutAFile)
{
    build_twin();
    // The RAM is filled with a nonzero pattern first; otherwise the test would pass even if
    // nothing were cleared. The size is 0x4000 bytes for 0x2000 words.
    memset(twin16_nvram, 0x5a, 0x4000);
    twin16_nvram_io(nullptr, 0);
    for (int i = 0; i < 0x2000; i++)
        ASSERT_EQ(twin16_nvram[i], 0) << i;
}

TEST_F(Twin16Maps, NvramRoundTripsThroughAFile)
{
    build_twin();
    char name[] = "/tmp/twin16nvXXXXXX";
    // mkstemp creates the file and opens it. Only the unique name is wanted, so the descriptor is
    // closed and the file is opened again through generic_fopen.
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    const char *const here[] = { nullptr };
    // Multiplying by 7 gives each word its own value, as the largest, 0x1fff * 7 = 57337, still
    // fits in 16 bits. A swapped or shifted word would not go unnoticed.
    for (int i = 0; i < 0x2000; i++)
        twin16_nvram[i] = UINT16(i * 7);
    OsdFile *out = generic_fopen(1, here, nullptr, name, nullptr, 0, FILEFLAG_OPENWRITE);
    ASSERT_NE(out, nullptr);
    twin16_nvram_io(out, 1);
    osd_file_close(out);
    // Without this the later comparison would be satisfied by the values still in memory, even if
    // nothing were read from the file.
    memset(twin16_nvram, 0, 0x4000);
    OsdFile *in = generic_fopen(1, here, nullptr, name, nullptr, 0, FILEFLAG_OPENREAD);
    ASSERT_NE(in, nullptr);
    twin16_nvram_io(in, 0);
    osd_file_close(in);
    for (int i = 0; i < 0x2000; i++)
        ASSERT_EQ(twin16_nvram[i], UINT16(i * 7)) << i;

    // A short file fills what it has and leaves the rest.
    FILE *f = fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    fputc(0xaa, f);
    fputc(0xbb, f);
    fclose(f);
    in = generic_fopen(1, here, nullptr, name, nullptr, 0, FILEFLAG_OPENREAD);
    ASSERT_NE(in, nullptr);
    twin16_nvram_io(in, 0);
    osd_file_close(in);
    // The file's first byte, 0xaa, becomes the low half of word 0 on a little-endian host. Word 1
    // is beyond the two bytes in the file and keeps 1 * 7 from the load before.
    EXPECT_EQ(twin16_nvram[0], 0xbbaa);
    EXPECT_EQ(twin16_nvram[1], 7);
    unlink(name);
}

TEST_F(Twin16Maps, NvramCutShortKeepsTheOldFile)
{
    build_twin();
    char dir[] = "/tmp/twin16nvdirXXXXXX";
    // A folder of its own lets the test count the files in it at the end and find anything left
    // behind by the failed write.
    ASSERT_NE(mkdtemp(dir), nullptr);
    fileio_set_option("nvram_directory", dir);
    const std::string file = std::string(dir) + "/cuebrick.nv";
    // The old file has the full NVRAM size and holds one repeated letter, unlike the new contents,
    // so a partly overwritten file could not pass as the old one.
    const std::string old(0x4000, 'o');
    FILE *f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(old.data(), 1, old.size(), f);
    fclose(f);
    for (int i = 0; i < 0x2000; i++)
        twin16_nvram[i] = UINT16(i * 3);
    // The disk takes 1024 of the 16384 bytes; the write is told and the
    // old file stands, alone in its folder.
    LimitedRun run = run_with_file_size_limit(1024, [] {
        // The limited run reports through its status: 10 if the file could not be opened, 11 if
        // closing did not report the failed write, and 0 if it did. The failure must show by the
        // time of the checked close, as twin16_nvram_io itself returns nothing that is looked at.
        OsdFile *out = osd_fopen("cuebrick", "cuebrick", FT_NVRAM, 1);
        if (!out)
            return 10;
        twin16_nvram_io(out, 1);
        return osd_file_close_checked(out) == -1 ? 0 : 11;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Error writing " + file + ": File too large\n");
    f = fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The buffer is larger than the 0x4000 bytes expected and is cut to what was read, so a file
    // that is too long fails the comparison just as a short one does.
    std::string now(0x5000, '\0');
    now.resize(fread(&now[0], 1, now.size(), f));
    fclose(f);
    EXPECT_TRUE(now == old);
    // One entry in the folder means that the old file is there and that no temporary file remains
    // next to it.
    std::string count = std::string("ls ") + dir + " | wc -l | grep -qx 1";
    EXPECT_EQ(system(count.c_str()), 0);
    std::string cmd = std::string("rm -rf '") + dir + "'";
    (void)!system(cmd.c_str());
    // The option set above names a folder that has just been deleted, so the file settings are
    // reset for the tests that follow.
    fileio_reset();
}

// ---------------------------------------------------------------------------
// Input ports
// ---------------------------------------------------------------------------

int whole_frame(int value) { return value; }
void no_pulse() {}
// The first hook does nothing and the second returns its argument unchanged, so neither alters the
// port values that the tests expect.
const InputPortHooks port_hooks = { no_pulse, whole_frame };

class Twin16Inputs : public ZylaTest {
protected:
    MachineDescription drv{};
    RunningMachine machine{};
    RunningMachine *saved = nullptr;

    void SetUp() override
    {
        ZylaTest::SetUp();
        // The input codes have to exist before ports are expanded and read. TearDown frees them
        // last, after the ports and the hooks.
        ASSERT_EQ(code_init(), 0);
        drv.refresh_rate_hz = 60;
        drv.vblank_duration = 2500;
        machine.drv = &drv;
        saved = Machine;
        Machine = &machine;
        input_port_set_hooks(&port_hooks);
        core_options.cheat_enabled = 0;
    }
    void TearDown() override
    {
        input_port_release(machine.input_ports);
        input_port_release(machine.input_ports_default);
        input_port_set_hooks(nullptr);
        Machine = saved;
        code_table_free();
    }
    // Replaces the ports of an earlier call, so one test can go through several lists. On the
    // first call both pointers are null from the zeroed machine. A failed ASSERT returns from this
    // function only, not from the test.
    void start(const InputPortDef *defs)
    {
        input_port_release(machine.input_ports);
        input_port_release(machine.input_ports_default);
        machine.input_ports = input_port_expand(defs);
        machine.input_ports_default = input_port_expand(defs);
        ASSERT_NE(machine.input_ports, nullptr);
    }
    // One frame as the tests need it: the ports take up key presses and releases in the update, so
    // a press has no effect on the values read until this has run.
    static void frame()
    {
        input_port_frame_update();
        input_port_vblank_restore();
    }
    // Counts the PORT_START rows, one for each port, up to the row that ends the list.
    static int port_count(const InputPortDef *defs)
    {
        int n = 0;
        for (; defs->type != IPT_LIST_END; defs++)
            n += defs->type == PORT_START;
        return n;
    }
};

TEST_F(Twin16Inputs, Gradius2DefaultsAndAButton)
{
    start(input_ports_gradius2);
    frame();
    // By address: 0x0a0000 ... 0x0a0006, 0x0a0012 (port 4), 0x0a0010 (5), 0x0a0018 (6).
    EXPECT_EQ(twin16_io_ports_r(0, 0), 0x00ff);
    EXPECT_EQ(twin16_io_ports_r(1, 0), 0x00ff);
    EXPECT_EQ(twin16_io_ports_r(2, 0), 0x00ff);
    EXPECT_EQ(twin16_io_ports_r(3, 0), 0x00ff);
    EXPECT_EQ(twin16_io_ports_r(9, 0), 0x00ff);
    EXPECT_EQ(twin16_io_ports_r(8, 0), 0x005a);
    EXPECT_EQ(twin16_io_ports_r(12, 0), 0x00fd);
    for (UINT32 gap : { 4u, 5u, 6u, 7u, 10u, 11u, 13u })
        EXPECT_EQ(twin16_io_ports_r(gap, 0), 0) << gap;

    // The key is looked up in the defaults and not written here, so the test doesn't depend on
    // which key the button has.
    const CodeSequence *button1 = default_seq_for_type(IPT_BUTTON1);
    ASSERT_NE(button1, nullptr);
    plat_input_press(button1->code[0], 1);
    frame();
    // Inputs are active low: the press clears bit 5, and 0xff becomes 0xdf. The port at offset 2
    // must not change, which shows that the key belongs to one port.
    EXPECT_EQ(twin16_io_ports_r(1, 0), 0x00df);
    EXPECT_EQ(twin16_io_ports_r(2, 0), 0x00ff);
}

TEST_F(Twin16Inputs, ServiceModeSwitchFlipsOnEachPress)
{
    start(input_ports_gradius2);
    frame();
    // The switch is bit 2 of port 6 and rests at 1. It changes on the press and not on the level,
    // so four frames of press, release and press again give 1, 0, 0 and 1.
    EXPECT_EQ(input_port_current(6) & 0x04, 0x04);
    plat_input_press(KEYCODE_F2, 1);
    frame();
    EXPECT_EQ(input_port_current(6) & 0x04, 0);
    plat_input_press(KEYCODE_F2, 0);
    frame();
    EXPECT_EQ(input_port_current(6) & 0x04, 0);   // stays after the release
    plat_input_press(KEYCODE_F2, 1);
    frame();
    EXPECT_EQ(input_port_current(6) & 0x04, 0x04);
}

TEST_F(Twin16Inputs, EveryListHasSevenPortsAndItsDefaults)
{
    struct Case {
        const char *name;
        const InputPortDef *defs;
        UINT16 port3, port4, port5, port6;
    };
    // The values are what the ports hold after one frame with no key pressed. Port 5 and port 6
    // carry DIP switches, so a changed default in a list has to be changed here too.
    const Case cases[] = {
        { "gradius2", input_ports_gradius2, 0xff, 0xff, 0x5a, 0xfd },
        { "vulcan", input_ports_vulcan, 0xff, 0xff, 0x5a, 0xfd },
        { "cuebrick", input_ports_cuebrick, 0xff, 0xff, 0x7f, 0xff },
        { "fround", input_ports_fround, 0xff, 0xff, 0x7f, 0xff },
        { "devilw", input_ports_devilw, 0xff, 0xff, 0x5e, 0xfd },
        { "darkadv", input_ports_darkadv, 0xff, 0xff, 0x5e, 0xfd },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(port_count(c.defs), 7);
        start(c.defs);
        frame();
        EXPECT_EQ(input_port_current(3), c.port3);
        EXPECT_EQ(input_port_current(4), c.port4);
        EXPECT_EQ(input_port_current(5), c.port5);
        EXPECT_EQ(input_port_current(6), c.port6);
    }
}

// Names of the DIP switches and the labels of their defaults.
TEST_F(Twin16Inputs, SwitchTitlesAndDefaultLabels)
{
    // Finds the title row, then returns the name of the first choice below it whose value equals
    // the title's default. The two texts in brackets keep a missing switch apart from a switch
    // whose default matches none of its choices.
    auto default_label = [](const InputPortDef *defs, const char *title) -> std::string {
        for (const InputPortDef *d = defs; d->type != IPT_LIST_END; d++) {
            // The type is tested first, so the name is looked at on title rows only. The mask
            // removes the flag bits that share the word with the type.
            if ((d->type & IPT_TYPE_MASK) != IPT_DIP_TITLE || std::string(d->name) != title)
                continue;
            // The choices of a switch are the run of rows right after its title. Key override rows
            // may stand among them and are passed over without ending the run; a row of another
            // type ends it.
            for (const InputPortDef *s = d + 1; (s->type & IPT_TYPE_MASK) == IPT_DIP_CHOICE ||
                                                (s->type & IPT_TYPE_MASK) == IPT_KEY_OVERRIDE;
                 s++)
                if ((s->type & IPT_TYPE_MASK) == IPT_DIP_CHOICE && s->default_value == d->default_value)
                    return s->name;
            return "(no setting)";
        }
        return "(no switch)";
    };
    EXPECT_EQ(default_label(input_ports_gradius2, "Controls"), "Dual");
    EXPECT_EQ(default_label(input_ports_gradius2, "Cabinet"), "Upright");
    EXPECT_EQ(default_label(input_ports_vulcan, "Cabinet"), "Upright");
    EXPECT_EQ(default_label(input_ports_cuebrick, "Cabinet"), "Upright");
    EXPECT_EQ(default_label(input_ports_fround, "Cabinet"), "Upright");
    EXPECT_EQ(default_label(input_ports_gradius2, "Bonus Life"), "20K and every 150K");
    EXPECT_EQ(default_label(input_ports_vulcan, "Bonus Life"), "20K and every 70K");
    EXPECT_EQ(default_label(input_ports_gradius2, "Coin A"), "1 Coin/1 Credit");
    EXPECT_EQ(default_label(input_ports_gradius2, "Lives"), "3");
    EXPECT_EQ(default_label(input_ports_gradius2, "Difficulty"), "Normal");
    EXPECT_EQ(default_label(input_ports_fround, "Difficulty"), "Easy");
    EXPECT_EQ(default_label(input_ports_fround, "Player's Basic Power"), "18");
    EXPECT_EQ(default_label(input_ports_darkadv, "Coinage"), "1 Coin/1 Credit");
    EXPECT_EQ(default_label(input_ports_gradius2, "Service Mode"), "Off");
    // A title that the list doesn't have gives this text, which shows that cuebrick has no such
    // switch while gradius2 does.
    EXPECT_EQ(default_label(input_ports_cuebrick, "Controls"), "(no switch)");
}

} // namespace
