/*
 * Writes a text block that describes one game, field by field, to a stream, and repeats it for a
 * null-terminated list of games. info_print_game prints the opening line and the plain fields,
 * then calls the section printers in a fixed order and closes the block. Each section printer
 * reads the GameRecord afresh, and those that need hardware details build their own
 * MachineDescription from it, so no section relies on what another left behind. Free text goes out
 * through info_print_string and chip names through info_print_word, so quotes and blanks inside
 * them do not break up the fields.
 */
#include "host/listinfo.h"

#include <cctype>
#include <cstring>

#include "cpuintrf.h"
#include "driver.h"
#include "host/audit.h"
#include "ui/datafile.h"
#include "inptport.h"
#include "romload.h"
#include "sndintrf.h"

void info_print_string(FILE *out, const char *text)
{
    // Indexed by the character code minus 7: a line feed is 10, so escapes[3] gives 'n' and the
    // listing shows \n.
    static const char escapes[] = "abtnvfr";   // control characters 7-13
    fputc('"', out);
    // The bytes are read as unsigned, so 0xe9 takes the hex branch and prints as \xe9; a signed
    // char would turn negative and print more digits.
    for (const unsigned char *p = (const unsigned char *)(text ? text : ""); *p; p++) {
        unsigned c = *p;
        if (c >= 7 && c <= 13)
            fprintf(out, "\\%c", escapes[c - 7]);
        else if (c == '"' || c == '\\')
            fprintf(out, "\\%c", c);
        else if (c < 32 || c > 126)
            fprintf(out, "\\x%02x", c);
        else
            fputc(c, out);
    }
    fputc('"', out);
}

// A chip name as one word: blanks, quotes and parentheses become '_'.
static void info_print_word(FILE *out, const char *name)
{
    // A missing name still prints one word, so the fields after it keep their places.
    if (!name) {
        fputs("null", out);
        return;
    }
    for (const unsigned char *p = (const unsigned char *)name; *p; p++)
        fputc(isspace(*p) || *p == '"' || *p == '(' || *p == ')' ? '_' : *p, out);
}

// Turns a region number into a class name and an index counted from 1: REGION_GFX1 + 1 falls in
// the second range and prints "gfx2". A number outside all the ranges is printed in hex, so it is
// not lost.
static void info_print_region(FILE *out, UINT32 type)
{
    static const struct {
        UINT32 first, last;
        const char *name;
    } kinds[] = {{REGION_CPU1, REGION_CPU8, "cpu"},
                 {REGION_GFX1, REGION_GFX8, "gfx"},
                 {REGION_SOUND1, REGION_SOUND8, "sound"},
                 {REGION_USER1, REGION_USER8, "user"}};
    if (type == REGION_PROMS) {
        fputs(" region proms", out);
        return;
    }
    for (const auto &k : kinds)
        if (type >= k.first && type <= k.last) {
            fprintf(out, " region %s%u", k.name, type - k.first + 1);
            return;
        }
    fprintf(out, " region 0x%x", type);
}

// The parent's file that a ROM merges with: the last one with the same CRC
// and name, else the first one with the same CRC; NULL when none.
static const char *info_merge_name(const GameRecord *parent, const RomModule *rom)
{
    const char *first = nullptr, *named = nullptr;
    for (const RomModule *region = audit_first_region(romlist_of_game(parent)); region;
         region = romlist_region_after(region))
        for (const RomModule *file = romlist_region_first_file(region); file;
             file = romlist_file_after(file)) {
            // A nameless parent file is passed over even when its CRC fits, because the result is
            // printed as a name.
            if (file->crc != rom->crc || !file->name)
                continue;
            if (!first)
                first = file->name;
            if (rom->name && !strcmp(file->name, rom->name))
                named = file->name;
        }
    return named ? named : first;
}

// Prints one line per file, region by region. A game without a ROM list prints nothing at all
// here, not even its romof line.
void info_print_roms(FILE *out, const GameRecord *game)
{
    const RomModule *list = romlist_of_game(game);
    if (!list)
        return;
    const GameRecord *parent = audit_real_parent(game);
    if (parent)
        fprintf(out, "\tromof %s\n", parent->name);
    for (const RomModule *region = audit_first_region(list); region;
         region = romlist_region_after(region))
        for (const RomModule *file = romlist_region_first_file(region); file;
             file = romlist_file_after(file)) {
            fputs("\trom (", out);
            if (file->name && file->name[0])
                fprintf(out, " name %s", file->name);
            // A CRC of zero is not looked up: it would pair with any named parent file whose CRC
            // is zero too.
            if (file->crc && parent) {
                const char *merge = info_merge_name(parent, file);
                if (merge)
                    fprintf(out, " merge %s", merge);
            }
            fprintf(out, " size %d", (int)audit_rom_file_length(file));
            fprintf(out, " crc %08x", (unsigned)file->crc);
            info_print_region(out, romrow_region_type(region));
            // The flags are compared whole, so a region with one of the two named flags plus
            // another bit is printed in hex. Without flags the field is left out.
            UINT32 flags = romrow_region_flags(region);
            if (flags == REGIONFLAG_FREE_AFTER_START)
                fputs(" flags dispose", out);
            else if (flags == REGIONFLAG_NEEDS_SOUND)
                fputs(" flags soundonly", out);
            else if (flags)
                fprintf(out, " flags 0x%x", flags);
            fprintf(out, " offs %x", file->offset);
            fputs(" )\n", out);
        }
}

// Empty slots are skipped rather than taken as the end, so a chip behind a gap is still listed.
// CPUs come before sound chips.
void info_print_chips(FILE *out, const GameRecord *game)
{
    MachineDescription desc;
    machine_desc_build(game->machine_builder, &desc);
    for (const CpuSlot &cpu : desc.cpus) {
        if (!cpu.type)
            continue;
        fputs(cpu.type & CPUFLAG_AUDIO ? "\tchip ( type cpu flags audio name " : "\tchip ( type cpu name ",
              out);
        info_print_word(out, cputype_name(cpu.type));
        fprintf(out, " clock %d )\n", cpu.clock);
    }
    for (const SoundChipSlot &sound : desc.sounds) {
        if (!sound.sound_type)
            continue;
        int count = sound_chip_count(&sound);
        int clock = sound_chip_clock(&sound);
        // A count of zero still prints the chip once. A count of 2 prints two identical lines,
        // since name and clock belong to the slot and not to the single chip.
        for (int i = 0; i < (count ? count : 1); i++) {
            fputs("\tchip ( type audio name ", out);
            info_print_word(out, sound_chip_name(&sound));
            if (clock)
                fprintf(out, " clock %d", clock);
            fputs(" )\n", out);
        }
    }
}

void info_print_video(FILE *out, const GameRecord *game)
{
    MachineDescription desc;
    machine_desc_build(game->machine_builder, &desc);
    bool vector = desc.video_flags & VIDEO_IS_VECTOR;
    bool vertical = game->flags & ORIENT_SWAP_XY;
    fputs(vector ? "\tvideo ( screen vector" : "\tvideo ( screen raster", out);
    fputs(vertical ? " orientation vertical" : " orientation horizontal", out);
    if (!vector) {
        // Both edges of the rectangle are inclusive, hence the + 1: 0 to 255 is 256 wide. With
        // swapped axes the height goes out as x, so 256 by 224 is listed as "x 224 y 256".
        int w = desc.visible_rect.max_x - desc.visible_rect.min_x + 1;
        int h = desc.visible_rect.max_y - desc.visible_rect.min_y + 1;
        fprintf(out, " x %d y %d", vertical ? h : w, vertical ? w : h);
    }
    // The top two bytes of video_flags hold the aspect ratio, and a vertical game prints them
    // swapped like the size. When both are zero, 4:3 is used, or 3:4 for a vertical game.
    int hi = (desc.video_flags >> 24) & 0xff, lo = (desc.video_flags >> 16) & 0xff;
    int ax, ay;
    if (!vertical) {
        ax = hi, ay = lo;
        if (!ax && !ay)
            ax = 4, ay = 3;
    } else {
        ax = lo, ay = hi;
        if (!ax && !ay)
            ax = 3, ay = 4;
    }
    fprintf(out, " aspectx %d aspecty %d freq %f )\n", ax, ay, (double)desc.refresh_rate_hz);
}

void info_print_sound(FILE *out, const GameRecord *game)
{
    MachineDescription desc;
    machine_desc_build(game->machine_builder, &desc);
    bool has_sound = false;
    for (const SoundChipSlot &sound : desc.sounds)
        has_sound |= sound.sound_type != 0;
    // A CPU marked as audio counts as sound even when no sound chip slot is filled, so such a game
    // does not report 0 channels.
    for (const CpuSlot &cpu : desc.cpus)
        has_sound |= (cpu.type & CPUFLAG_AUDIO) != 0;
    // The stereo flag matters only once something makes sound; a silent machine reports 0 channels
    // whatever its flags say.
    int channels = !has_sound ? 0 : (desc.sound_flags & SOUND_SUPPORTS_STEREO) ? 2 : 1;
    fprintf(out, "\tsound ( channels %d )\n", channels);
}

// Boils the port list down to one line. Players, buttons and coins are the highest numbers seen,
// not counts of rows: a list whose only button row is IPT_BUTTON1 + 2 reports 3 buttons. One
// control is printed at most, and the last matching row decides it.
void info_print_input(FILE *out, const GameRecord *game)
{
    int players = 0, buttons = 0, coins = 0;
    bool service = false, tilt = false;
    const char *control = nullptr;
    const InputPortDef *def = game->input_port_defs;
    for (; def && (def->type & IPT_TYPE_MASK) != IPT_LIST_END; def++) {
        UINT32 type = def->type & IPT_TYPE_MASK;
        // Extension rows carry parameters in the player bits, not a player.
        if (type != IPT_EXTENSION) {
            // The player field counts from zero: a field of 1 is player 2, and a row without
            // player bits belongs to player 1.
            int player = (int)((def->type & IPF_PLAYERMASK) >> 16) + 1;
            if (player > players)
                players = player;
        }
        bool four_way = def->type & IPF_4WAY;
        if (type >= IPT_JOYSTICK_UP && type <= IPT_JOYSTICK_RIGHT)
            control = four_way ? "joy4way" : "joy8way";
        else if (type >= IPT_JOYSTICKRIGHT_UP && type <= IPT_JOYSTICKLEFT_RIGHT)
            control = four_way ? "doublejoy4way" : "doublejoy8way";
        else if (type == IPT_PADDLE)
            control = "paddle";
        else if (type == IPT_DIAL)
            control = "dial";
        else if (type == IPT_TRACKBALL_X || type == IPT_TRACKBALL_Y)
            control = "trackball";
        else if (type == IPT_AD_STICK_X || type == IPT_AD_STICK_Y)
            control = "stick";
        else if (type >= IPT_BUTTON1 && type <= IPT_BUTTON8) {
            if ((int)(type - IPT_BUTTON1 + 1) > buttons)
                buttons = (int)(type - IPT_BUTTON1 + 1);
        } else if (type >= IPT_COIN1 && type <= IPT_COIN4) {
            if ((int)(type - IPT_COIN1 + 1) > coins)
                coins = (int)(type - IPT_COIN1 + 1);
        } else if (type == 48)
            service = true;
        else if (type == IPT_TILT)
            tilt = true;
    }
    fprintf(out, "\tinput ( players %d", players);
    if (control)
        fprintf(out, " control %s", control);
    if (buttons)
        fprintf(out, " buttons %d", buttons);
    if (coins)
        fprintf(out, " coins %d", coins);
    if (service)
        fputs(" service yes", out);
    if (tilt)
        fputs(" tilt yes", out);
    fputs(" )\n", out);
}

// Expects each title row to be followed directly by its choice rows; the first row of another type
// ends the switch.
void info_print_dipswitches(FILE *out, const GameRecord *game)
{
    const InputPortDef *def = game->input_port_defs;
    for (; def && (def->type & IPT_TYPE_MASK) != IPT_LIST_END; def++) {
        if ((def->type & IPT_TYPE_MASK) != IPT_DIP_TITLE)
            continue;
        fputs("\tdipswitch ( name ", out);
        info_print_string(out, def->name);
        const char *chosen = nullptr;
        const InputPortDef *choice = def + 1;
        for (; (choice->type & IPT_TYPE_MASK) == IPT_DIP_CHOICE; choice++) {
            fputs(" entry ", out);
            info_print_string(out, choice->name);
            // The title row carries the value set by default, and the choice with an equal value
            // names it. If two choices are equal the later one wins; if none is, the default field
            // is left out.
            if (choice->default_value == def->default_value)
                chosen = choice->name;
        }
        if (chosen) {
            fputs(" default ", out);
            info_print_string(out, chosen);
        }
        fputs(" )\n", out);
        // Steps back by one because the loop's def++ follows. With a title at row 4 and choices at
        // 5 to 7, choice stops at 8, def becomes 7 and the loop goes on at 8; without the step a
        // title at 8 would be skipped.
        def = choice - 1;
    }
}

void info_print_driver(FILE *out, const GameRecord *game)
{
    MachineDescription desc;
    machine_desc_build(game->machine_builder, &desc);
    // In the chains below the worse flag is tested first, so a game with both colour flags reads
    // "preliminary" and not "imperfect".
    UINT32 f = game->flags;
    fprintf(out, "\tdriver ( status %s color %s sound %s palettesize %d blit %s )\n",
            f & GAMEFLAG_BROKEN ? "preliminary" : "good",
            f & GAMEFLAG_COLOURS_WRONG ? "preliminary" : f & GAMEFLAG_COLOURS_INEXACT ? "imperfect" : "good",
            f & GAMEFLAG_SILENT ? "preliminary" : f & GAMEFLAG_SOUND_INEXACT ? "imperfect" : "good",
            desc.total_colors, desc.video_flags & VIDEO_TRACKS_DIRTY ? "dirty" : "plain");
}

// Keeps a doubtful year out of the listing: "1987" passes, "198?" does not, and its line is then
// left out.
static bool info_digits_only(const char *text)
{
    for (; *text; text++)
        if (!isdigit((unsigned char)*text))
            return false;
    return true;
}

// The name must be set, as it is printed unchecked; a missing description or manufacturer only
// drops its own line.
void info_print_game(FILE *out, const GameRecord *game)
{
    fprintf(out, "game (\n\tname %s\n", game->name);
    if (game->description) {
        fputs("\tdescription ", out);
        info_print_string(out, game->description);
        fputs("\n", out);
    }
    if (game->year && info_digits_only(game->year))
        fprintf(out, "\tyear %s\n", game->year);
    if (game->manufacturer) {
        fputs("\tmanufacturer ", out);
        info_print_string(out, game->manufacturer);
        fputs("\n", out);
    }
    // Static, so the 16384 bytes stay off the stack. All calls share the buffer, which is why it
    // is emptied before each use.
    static char history[16384];
    history[0] = 0;
    if (datafile_collect_game_text(game, history, sizeof(history)) == 0) {
        // Ends the text inside the buffer whatever was collected, since info_print_string runs
        // until it meets a zero byte.
        history[sizeof(history) - 1] = 0;
        fputs("\thistory ", out);
        info_print_string(out, history);
        fputs("\n", out);
    }
    const GameRecord *parent = audit_real_parent(game);
    if (parent)
        fprintf(out, "\tcloneof %s\n", parent->name);
    info_print_roms(out, game);
    info_print_chips(out, game);
    info_print_video(out, game);
    info_print_sound(out, game);
    info_print_input(out, game);
    info_print_dipswitches(out, game);
    info_print_driver(out, game);
    fputs(")\n\n", out);
}

// A null list prints nothing; otherwise a null pointer must end it.
void info_print_all(FILE *out, const GameRecord *const *games)
{
    for (; games && *games; games++)
        info_print_game(out, *games);
}
