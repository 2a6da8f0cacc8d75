/*
 * Carries out the command-line jobs that finish without starting a game: help text, game listings,
 * ROM set verification and file identification. The option table stores mode numbers in a few
 * globals, and frontend_command reads them in a fixed order: help, sorting, listing, verification,
 * identification. It returns FRONTEND_NO_COMMAND when none of the jobs was asked for. The listings
 * and the verification walk one NULL-terminated array of game records taken from frontend_games,
 * so a sort must come before the dispatch to affect them. Filters share wildcard_compare8, where 0
 * means a match.
 */
#include "host/frontend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cpuintrf.h"
#include "driver.h"
#include "host/audit.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "host/listinfo.h"
#include "host/romident.h"
#include "osd.h"
#include "romload.h"
#include "sndintrf.h"
#include "zyla.h"

// Holds one listing number at a time, 0 for none, so a single run prints a single listing.
int list_mode;
int list_clones;
// A set of VERIFY_ bits. For example -verifysets stores 13 = 1 + 4 + 8 (ROMs, report good sets,
// quiet), while -vset stores 5 = 1 + 4, the same check with the audit's own output left on.
int verify_mode;
int ident_mode;
int sort_mode;
int help_requested;

// The number given as mode needs a case in fe_list and must lie within 1 to 20, the range
// frontend_command accepts as a listing.
#define LIST(name, short_name, mode, help) \
    OPTION_SET_INT(name, short_name, &list_mode, mode, help)

// The numbers stored here are matched again in fe_list, fe_verify, fe_identify and
// frontend_command, so changing one means changing both ends. The "1" of -clones has to agree with
// the value frontend_reset puts back.
OptionDef frontend_opts[] = {
    OPTION_TITLE("Frontend Related"),
    OPTION_SET_INT("help", "h", &help_requested, 1, "show help message"),
    OPTION_SET_INT("?", nullptr, &help_requested, 1, "show help message"),
    LIST("list", "ls", 1,
         "List supported games matching gamename, or all, gamename may contain * and ? "
         "wildcards"),
    LIST("listfull", "ll", 3, "short name, full name"),
    LIST("listgames", nullptr, 10, "year, manufacturer and full name"),
    LIST("listdetails", nullptr, 8, "detailed info"),
    LIST("gamelist", nullptr, 9, "output gamelist.txt main body"),
    LIST("listsourcefile", nullptr, 20, "driver sourcefile"),
    LIST("listinfo", "li", 2, "all available info on driver"),
    LIST("listclones", "lc", 11, "show clones"),
    LIST("listsamdir", nullptr, 4, "shared sample directory"),
    LIST("listcrc", nullptr, 14, "checksums"),
    LIST("listdupcrc", nullptr, 15, "duplicate crc's"),
    LIST("listwrongmerge", "lwm", 16, "wrong merge attempts"),
    LIST("listromsize", "lrs", 17, "rom size"),
    LIST("listpalettesize", "lps", 18, "palette size"),
    LIST("listcpu", nullptr, 19, "cpu's used"),
    LIST("wrongorientation", nullptr, 12, "wrong orientation"),
    LIST("wrongfps", nullptr, 13, "wrong fps"),
    OPTION_BOOL("clones", nullptr, &list_clones, "1", "enable/disable clones"),
    LIST("listroms", nullptr, 5, nullptr),
    LIST("listsamples", nullptr, 6, nullptr),
    OPTION_SET_INT("verifyroms", nullptr, &verify_mode, 1, nullptr),
    OPTION_SET_INT("verifysets", nullptr, &verify_mode, 13, nullptr),
    OPTION_SET_INT("vset", nullptr, &verify_mode, 5, nullptr),
    OPTION_SET_INT("verifysamples", nullptr, &verify_mode, 6, nullptr),
    LIST("vsam", nullptr, 6, nullptr),
    OPTION_SET_INT("romident", nullptr, &ident_mode, 1, nullptr),
    OPTION_SET_INT("isknown", nullptr, &ident_mode, 2, nullptr),
    OPTION_SET_INT("sortname", nullptr, &sort_mode, 1, "sort by descriptive name"),
    OPTION_SET_INT("sortdriver", nullptr, &sort_mode, 2, "sort by driver"),
    OPTION_END};

const char frontend_version[] = ZYLA_VERSION;

// ---- the game list ------------------------------------------------------

// The list the front end works on; the option values above are the
// options' own targets.
struct FrontendState {
    // Borrowed and not freed here: the caller keeps the array alive while it is set, and ends it
    // with NULL.
    const GameRecord *const *source;   // NULL: the games offered
    // Owned, from guarded_malloc. While it is set it hides source, so it has to be dropped
    // whenever source changes.
    const GameRecord **sorted;         // the sorted copy, or NULL
};
// Static storage starts zeroed, so the driver list is in use until a list is set or sorted.
static FrontendState fe;

// Replaces the list and discards the sorted copy with it. Otherwise frontend_games would go on
// returning the old games in their sorted order. A pointer obtained earlier from frontend_games
// may point into the freed copy and must not be used after this.
void frontend_set_game_list(const GameRecord *const *list)
{
    fe.source = list;
    guarded_free(fe.sorted);
    fe.sorted = nullptr;
}

// Prefers the sorted copy, then the list that was set, then driver_games. The caller does not own
// the result, and a sorted copy lasts only until the next sort, list change or reset.
const GameRecord *const *frontend_games()
{
    if (fe.sorted)
        return fe.sorted;
    return fe.source ? fe.source : driver_games();
}

// Counts up to the terminating NULL, which is not included; callers that copy the array need one
// entry more.
int frontend_game_count()
{
    int n = 0;
    for (const GameRecord *const *g = frontend_games(); *g; g++)
        n++;
    return n;
}

// Clears the modes and frees the sorted copy by way of frontend_set_game_list. Clones go back to
// 1, not 0, because they are shown by default.
void frontend_reset()
{
    frontend_set_game_list(nullptr);
    list_mode = verify_mode = ident_mode = sort_mode = help_requested = 0;
    list_clones = 1;
}
MODULE_RESET(frontend_reset);

// Turns NULL into an empty string, since strcmp, std::string and a %s conversion must not be given
// a null pointer.
static const char *fe_text(const char *text)
{
    return text ? text : "";
}

// qsort passes the address of an array element, and the element is itself a pointer, hence the one
// extra dereference. The comparison is by byte value, so capitals sort before small letters, and a
// record without a description sorts first. Equal descriptions end up in no particular order, as
// qsort is not stable.
int sort_by_description(const void *a, const void *b)
{
    const GameRecord *x = *(const GameRecord *const *)a, *y = *(const GameRecord *const *)b;
    return strcmp(fe_text(x->description), fe_text(y->description));
}

// Has the same element layout and byte order as sort_by_description, but compares the short names.
int sort_by_short_name(const void *a, const void *b)
{
    const GameRecord *x = *(const GameRecord *const *)a, *y = *(const GameRecord *const *)b;
    return strcmp(fe_text(x->name), fe_text(y->name));
}

// Sorts a private copy, so the borrowed or driver array keeps its order. If the allocation fails,
// the list simply stays in the order it had.
static void fe_sort(int (*compare)(const void *, const void *))
{
    int n = frontend_game_count();
    const GameRecord **copy = (const GameRecord **)guarded_malloc((n + 1) * sizeof(*copy));
    if (!copy)
        return;
    // The extra entry copies the terminating NULL. qsort below is given only n entries, which
    // keeps the NULL at the end and away from the comparison functions.
    memcpy(copy, frontend_games(), (n + 1) * sizeof(*copy));
    qsort(copy, n, sizeof(*copy), compare);
    // Must come after the memcpy: on a second sort, frontend_games returned this very copy as the
    // source.
    guarded_free(fe.sorted);
    fe.sorted = copy;
}

// Has the signature of printf, so fe_verify can hand either one to the audit as its output
// function.
int print_nothing(const char *, ...)
{
    return 0;
}

// ---- helpers of the listings ----------------------------------------------

static bool fe_is_clone(const GameRecord *game)
{
    // Goes by audit_real_parent, not the raw parent field, so clone tests across the listings
    // agree.
    return audit_real_parent(game) != nullptr;
}

// Shown by the filtered listings: the clones test and the name pattern.
static bool fe_shown(const GameRecord *game, const char *pattern)
{
    // With clones off, a clone stays hidden even when the pattern is its exact name.
    return (list_clones || !fe_is_clone(game)) && wildcard_compare8(pattern, game->name) == 0;
}

// The description cut at its first " (", a leading "The " moved to the end
// as ", The", and with clones on the text from the first '(' added after a
// blank.
static std::string fe_short_description(const GameRecord *game, bool *parenthesised)
{
    const char *full = fe_text(game->description);
    std::string text = full;
    // With clones on, "The Foo (set 2)" is cut to "The Foo", turned into "Foo, The" and ends as
    // "Foo, The (set 2)". With clones off it ends as "Foo, The".
    size_t cut = text.find(" (");
    if (cut != std::string::npos)
        text.erase(cut);
    // Runs after the cut so that ", The" lands before the bracketed part. The blank is part of the
    // comparison, so a title such as "Theseus" is left alone.
    if (text.compare(0, 4, "The ") == 0)
        text = text.substr(4) + ", The";
    // Searches the untouched description, because the bracketed part has already been cut from
    // text.
    const char *paren = strchr(full, '(');
    *parenthesised = list_clones && paren;
    if (*parenthesised)
        text += std::string(" ") + paren;
    return text;
}

// Calls fn(file) for every ROM file of a game, in list order.
template <typename Fn> static void fe_each_file(const GameRecord *game, Fn fn)
{
    // Walks the regions, then the files within each region. A return inside fn only ends the work
    // on that one file, like a continue; the walk itself cannot be stopped early.
    for (const RomModule *region = audit_first_region(romlist_of_game(game)); region;
         region = romlist_region_after(region))
        for (const RomModule *file = romlist_region_first_file(region); file;
             file = romlist_file_after(file))
            fn(file);
}

static const char *fe_rom_name(const RomModule *file)
{
    return fe_text(file->name);
}

// Both bounds belong to the visible area, hence the + 1: min_x 0 and max_x 255 give a width of
// 256.
static int fe_visible_width(const MachineDescription &d)
{
    return d.visible_rect.max_x - d.visible_rect.min_x + 1;
}

// Inclusive bounds again: min_y 16 and max_y 239 give a height of 224.
static int fe_visible_height(const MachineDescription &d)
{
    return d.visible_rect.max_y - d.visible_rect.min_y + 1;
}

// Short names that fe_list_wrong leaves out of its orientation listing. The frame rate listing
// does not consult them.
static const char *const wrong_orientation_exceptions[] = {
    "crater",   "mpatrol",  "troangel", "travrusa", "kungfum",  "battroad", "vigilant",
    "sonson",   "brkthru",  "darwin",   "exprraid", "sidetrac", "targ",     "spectar",
    "venture",  "mtrap",    "pepper2",  "hardhat",  "fax",      "circus",   "robotbwl",
    "crash",    "ripcord",  "starfire", "fireone",  "renegade", "battlane", "megatack",
    "killcom",  "challeng", "kaos",     "formatz",  "bankp",    "liberatr", "toki",
    "stactics", "sprint1",  "sprint2",  "nitedrvr", "punchout", "spnchout", "armwrest",
    "route16",  "stratvox", "irobot",   "leprechn", "starcrus", "astrof",   "tomahawk"};

// An exact, case-sensitive match; name must not be NULL.
static bool fe_orientation_exception(const char *name)
{
    for (const char *e : wrong_orientation_exceptions)
        if (!strcmp(e, name))
            return true;
    return false;
}

// ---- the list modes -----------------------------------------------------

static int fe_list_names(const GameRecord *const *games, const char *pattern)
{
    printf("\nZYLA currently supports the following games:\n\n");
    // total advances for every game and shown only for those passing the filter, so the closing
    // lines can tell when something was left out.
    int shown = 0, total = 0;
    for (; games[total]; total++) {
        if (!fe_shown(games[total], pattern))
            continue;
        printf("%-8s", games[total]->name);
        shown++;
        // Eight names to a row: two blanks follow the first seven and a newline follows the
        // eighth.
        printf(shown % 8 ? "  " : "\n");
    }
    // Ends a partly filled row. With 10 names shown, 10 % 8 is 2 and the newline is needed; with
    // 16 the row has already been ended.
    if (shown % 8)
        printf("\n");
    printf("\n");
    if (shown != total)
        printf("Total ROM sets displayed: %4d - ", shown);
    printf("Total ROM sets supported: %4d\n", total);
    return 0;
}

static int fe_list_full(const GameRecord *const *games, const char *pattern)
{
    printf("Name:     Description:\n");
    for (; *games; games++) {
        if (!fe_shown(*games, pattern))
            continue;
        bool paren;
        // The temporary string lives until the end of this statement, so its c_str() is valid for
        // the printf but must not be kept. The paren result is not needed here.
        printf("%-10s\"%s\"\n", (*games)->name, fe_short_description(*games, &paren).c_str());
    }
    return 0;
}

static int fe_list_samdir(const GameRecord *const *games, const char *pattern)
{
    printf("Name:     Samples dir:\n");
    for (; *games; games++) {
        if (!fe_shown(*games, pattern))
            continue;
        MachineDescription desc;
        machine_desc_build((*games)->machine_builder, &desc);
    }
    return 0;
}

// Compares whole names without regard to case and knows no wildcards, so the default pattern "*"
// is looked up literally. Returns the first match in list order, or NULL.
static const GameRecord *fe_find_exact(const GameRecord *const *games, const char *pattern)
{
    for (; *games; games++)
        if (!strcasecmp((*games)->name, pattern))
            return *games;
    return nullptr;
}

// Needs one exact game name, not a pattern. An unknown name gives status 1, which frontend_command
// passes on; the other listings return 0.
static int fe_list_roms(const GameRecord *const *games, const char *pattern, bool print)
{
    const GameRecord *game = fe_find_exact(games, pattern);
    if (!game) {
        printf("Game \"%s\" not supported!\n", pattern);
        return 1;
    }
    if (print)
        romlist_print_required(romlist_of_game(game), game->name);
    return 0;
}

// The heading loops run over MAX_CPU_SLOTS and MAX_SOUND_SLOTS while the rows run over the slots
// of the machine description, so the two have to stay the same length for the columns to line up.
static int fe_list_details(const GameRecord *const *games, const char *pattern)
{
    printf(" romname driver     ");
    for (int i = 1; i <= MAX_CPU_SLOTS; i++)
        printf("cpu %d    ", i);
    for (int i = 1; i <= MAX_SOUND_SLOTS; i++)
        printf("sound %d     ", i);
    printf("name\n");
    printf("-------- ---------- ");
    for (int i = 0; i < MAX_CPU_SLOTS; i++)
        printf("-------- ");
    for (int i = 0; i < MAX_SOUND_SLOTS; i++)
        printf("----------- ");
    printf("--------------------------\n");
    for (; *games; games++) {
        const GameRecord *game = *games;
        if (!fe_shown(game, pattern))
            continue;
        MachineDescription desc;
        machine_desc_build(game->machine_builder, &desc);
        const char *source = fe_text(game->source_path);
        // Drops the first 12 characters of the source path. The length test keeps the pointer
        // inside the string: a path of 12 characters or fewer gives a blank column.
        printf("%-8s %-10s ", game->name, strlen(source) > 12 ? source + 12 : "");
        // Audio CPUs appear in brackets. Both formats fill nine characters for names that fit (1 +
        // 6 + 1 + 1 and 8 + 1), so the columns stay aligned.
        for (const CpuSlot &cpu : desc.cpus)
            printf(cpu.type & CPUFLAG_AUDIO ? "[%-6s] " : "%-8s ", cputype_name(cpu.type));
        for (const SoundChipSlot &sound : desc.sounds) {
            int count = sound_chip_count(&sound);
            // A one-digit count, the x, nine characters of name and a blank make 12, the same
            // width as the 11 + 1 of the form without a count.
            if (count)
                printf("%dx%-9s ", count, sound_chip_name(&sound));
            else
                printf("%-11s ", sound_chip_name(&sound));
        }
        printf("%s\n", fe_text(game->description));
    }
    return 0;
}

// Either flag alone is enough to make a game count as not working.
static bool fe_works(const GameRecord *game)
{
    return !(game->flags & (GAMEFLAG_BROKEN | GAMEFLAG_PROTECTION_MISSING));
}

static int fe_gamelist(const GameRecord *const *games, const char *pattern)
{
    static const char rule[] =
        "+----------------------------------+-------+-------+-------+-------+----------+\n";
    printf("This is the complete list of games supported by ZYLA %s.\n", frontend_version);
    if (!list_clones)
        printf("Variants of the same game are not included, you can use the -listclones command\n"
               "to get a list of the alternate versions of a given game.\n");
    printf("\n"
           "The list is generated automatically and is not guaranteed to be 100%% accurate\n"
           "(particularly in the Screen Flip column). The columns mean:\n"
           "Working        the game runs and can be played to its end.\n"
           "Correct Colors the colours are those of the real machine.\n"
           "Sound          the sound is emulated (Partial: not all of it).\n"
           "Screen Flip    the screen turns for cocktail tables.\n"
           "Internal Name  the short name that starts the game.\n"
           "\n");
    printf("%s", rule);
    printf("|                                  |       |Correct|       |Screen | Internal |\n");
    printf("| Game Name                        |Working|Colors | Sound | Flip  |   Name   |\n");
    printf("%s", rule);
    for (const GameRecord *const *g = games; *g; g++) {
        const GameRecord *game = *g;
        if (!fe_shown(game, pattern))
            continue;
        bool paren;
        std::string text = fe_short_description(game, &paren);
        if (!paren)
            text += " ";
        // Pads and also cuts to 33 characters, so a long title cannot push the other columns out
        // of line with the rule.
        printf("| %-33.33s", text.c_str());
        if (fe_works(game))
            printf("|  Yes  ");
        else {
            // Finds the head of the family: the parent for a clone, the game itself otherwise. If
            // a parent and its first clone are broken but a second clone works, both broken ones
            // get "No(1)".
            const GameRecord *set = fe_is_clone(game) ? game->parent : game;
            bool variant = false;
            // Scans the whole list without the filter, so a working variant counts even when the
            // pattern or the clones setting hides it from the table.
            for (const GameRecord *const *o = games; *o; o++)
                if ((*o == set || (*o)->parent == set) && fe_works(*o))
                    variant = true;
            printf(variant ? "| No(1) " : "|   No  ");
        }
        // The stronger flag is tested first: a game marked both wrong and inexact shows "No".
        printf(game->flags & GAMEFLAG_COLOURS_WRONG     ? "|   No  "
               : game->flags & GAMEFLAG_COLOURS_INEXACT ? "| Close "
                                                        : "|  Yes  ");
        // The same order applies to sound: silent wins over inexact.
        printf(game->flags & GAMEFLAG_SILENT          ? "|   No  "
               : game->flags & GAMEFLAG_SOUND_INEXACT ? "|Partial"
                                                      : "|  Yes  ");
        printf(game->flags & GAMEFLAG_NO_COCKTAIL_FLIP ? "|   No  " : "|  Yes  ");
        printf("| %-8s |\n", game->name);
    }
    printf("%s\n", rule);
    printf("(1) There are variants of the game (usually bootlegs) that work correctly\n");
    return 0;
}

static int fe_list_games(const GameRecord *const *games, const char *pattern)
{
    for (; *games; games++) {
        const GameRecord *game = *games;
        // Here the pattern is matched against the description, not the short name, which is why
        // fe_shown is not used. A non-zero result means no match and skips the game.
        if ((!list_clones && fe_is_clone(game)) ||
            wildcard_compare8(pattern, fe_text(game->description)))
            continue;
        bool paren;
        printf("%-5s%-36s %s\n", fe_text(game->year), fe_text(game->manufacturer),
               fe_short_description(game, &paren).c_str());
    }
    return 0;
}

// Lists a clone when the pattern matches either its own name or its parent's, so giving a parent's
// name shows all of its clones. The clones setting has no effect here.
static int fe_list_clones(const GameRecord *const *games, const char *pattern)
{
    printf("Name:    Clone of:\n");
    for (; *games; games++) {
        const GameRecord *parent = audit_real_parent(*games);
        if (parent && (!wildcard_compare8(pattern, (*games)->name) ||
                       !wildcard_compare8(pattern, parent->name)))
            printf("%-8s %-8s\n", (*games)->name, parent->name);
    }
    return 0;
}

// Wrong orientation (tall raster screens) or wrong frame rate.
static int fe_list_wrong(const GameRecord *const *games, bool fps)
{
    for (; *games; games++) {
        const GameRecord *game = *games;
        if (fe_is_clone(game))
            continue;
        MachineDescription desc;
        machine_desc_build(game->machine_builder, &desc);
        // Vector games are left out of both checks.
        if (desc.video_flags & VIDEO_IS_VECTOR)
            continue;
        int w = fe_visible_width(desc), h = fe_visible_height(desc);
        // Square screens are included, as w <= h also holds when the two are equal.
        if (!fps && w <= h && !fe_orientation_exception(game->name))
            printf("%s %dx%d\n", game->name, w, h);
        // All the conditions must hold, and both height limits are inclusive: at 60 Hz a height of
        // 248 is listed and one of 240 is not.
        if (fps && desc.refresh_rate_hz > 57 && h >= 245 && h <= 256)
            printf("%s %dx%d %fHz\n", game->name, w, h, (double)desc.refresh_rate_hz);
    }
    return 0;
}

// Takes no pattern and ignores the clones setting; a file used by several games is printed once
// for each of them.
static int fe_list_crc(const GameRecord *const *games)
{
    for (; *games; games++) {
        const GameRecord *game = *games;
        fe_each_file(game, [&](const RomModule *file) {
            printf("%08x %-12s %s\n", (unsigned)file->crc, fe_rom_name(file),
                   fe_text(game->description));
        });
    }
    return 0;
}

// Reports files with equal checksums but different names in two different games. The inner loop
// starts at i + 1, so each pair of games is compared once and a game is never compared with
// itself.
static int fe_list_dup_crc(const GameRecord *const *games)
{
    for (int i = 0; games[i]; i++)
        fe_each_file(games[i], [&](const RomModule *r) {
            // A zero checksum would pair up with every other zero one, so such files are passed
            // over.
            if (!r->crc)
                return;
            for (int j = i + 1; games[j]; j++)
                fe_each_file(games[j], [&](const RomModule *s) {
                    if (s->crc == r->crc && strcmp(fe_rom_name(r), fe_rom_name(s)))
                        printf("%08x %-12s %-8s <-> %-12s %-8s\n", (unsigned)r->crc,
                               fe_rom_name(r), games[i]->name, fe_rom_name(s), games[j]->name);
                });
        });
    return 0;
}

// Compares each file of a game with the files of its clones and of later clones of the same
// parent. It reports a shared name with differing checksums, or a shared checksum under differing
// names.
static int fe_list_wrong_merge(const GameRecord *const *games)
{
    for (int i = 0; games[i]; i++)
        fe_each_file(games[i], [&](const RomModule *r) {
            if (!r->crc)
                return;
            for (int j = 0; games[j]; j++) {
                const GameRecord *parent = audit_real_parent(games[j]);
                // Take parent P at 0 and clones A at 1 and B at 2. P is compared with A and B, and
                // A with B because 2 > 1, but B is not compared with A again. For a direct parent
                // the order does not matter, which is why j starts at 0.
                if (j == i || !parent ||
                    !(parent == games[i] || (j > i && parent == games[i]->parent)))
                    continue;
                bool consistent = false;
                fe_each_file(games[j], [&](const RomModule *s) {
                    if (strcmp(fe_rom_name(r), fe_rom_name(s)))
                        return;
                    // A same-named file agrees if its checksum is zero, equal, or the bitwise
                    // complement: 12345678 agrees with edcba987. Otherwise the mismatch is printed
                    // at once.
                    if (s->crc == 0 || s->crc == r->crc || s->crc == ~r->crc)
                        consistent = true;
                    else
                        printf("%-12s %08x %-8s <-> %08x %-8s\n", fe_rom_name(r),
                               (unsigned)r->crc, games[i]->name, (unsigned)s->crc,
                               games[j]->name);
                });
                // One agreeing file of that name settles the pair. The search below, for the same
                // data under another name, runs only when no such file was found.
                if (consistent)
                    continue;
                fe_each_file(games[j], [&](const RomModule *s) {
                    if (strcmp(fe_rom_name(r), fe_rom_name(s)) && s->crc == r->crc)
                        printf("%08x %-12s %-8s <-> %-12s %-8s\n", (unsigned)r->crc,
                               fe_rom_name(r), games[i]->name, fe_rom_name(s), games[j]->name);
                });
            }
        });
    return 0;
}

// ROM bytes or palette size of every non-clone.
static int fe_list_sizes(const GameRecord *const *games, bool palette)
{
    // Clones are left out whatever the clones setting says. The ROM figure is the sum of
    // audit_rom_file_length over the game's files; the palette figure is total_colors from the
    // machine description.
    for (; *games; games++) {
        const GameRecord *game = *games;
        if (fe_is_clone(game))
            continue;
        unsigned size = 0;
        if (palette) {
            MachineDescription desc;
            machine_desc_build(game->machine_builder, &desc);
            size = (unsigned)desc.total_colors;
        } else
            fe_each_file(game, [&](const RomModule *file) { size += audit_rom_file_length(file); });
        printf("%-8s\t%-5s\t%u\n", game->name, fe_text(game->year), size);
    }
    return 0;
}

// Counts non-clone games by year and by the type of their first CPU slot only, so a game adds at
// most one to the table.
static int fe_list_cpu(const GameRecord *const *games)
{
    enum { FIRST_YEAR = 1980, LAST_YEAR = 1995, TYPES = 3 };
    int count[LAST_YEAR - FIRST_YEAR + 1][TYPES] = {};
    for (; *games; games++) {
        const GameRecord *game = *games;
        if (fe_is_clone(game))
            continue;
        // atoi gives 0 for a missing or non-numeric year and 198 for "198?"; both fall outside the
        // range, so the game is skipped before the year is used as an index.
        int year = atoi(fe_text(game->year));
        if (year < FIRST_YEAR || year > LAST_YEAR)
            continue;
        MachineDescription desc;
        machine_desc_build(game->machine_builder, &desc);
        // Keeps the low byte, so bits above it do not disturb the type number. Types start at 1
        // and columns at 0, hence the type - 1 below; any other type is not counted.
        UINT32 type = desc.cpus[0].type & 0xff;
        if (type >= 1 && type <= TYPES)
            count[year - FIRST_YEAR][type - 1]++;
    }
    // The headings follow the column order of count: type 1 is column 0.
    for (int t = 1; t <= TYPES; t++)
        printf("\t%s", cputype_name(t));
    printf("\n");
    for (int y = FIRST_YEAR; y <= LAST_YEAR; y++) {
        printf("%d", y);
        for (int t = 0; t < TYPES; t++)
            printf("\t%d", count[y - FIRST_YEAR][t]);
        printf("\n");
    }
    return 0;
}

// Matches the short name only and shows clones whatever the clones setting says.
static int fe_list_source_files(const GameRecord *const *games, const char *pattern)
{
    for (; *games; games++)
        if (!wildcard_compare8(pattern, (*games)->name))
            printf("%-8s %s\n", (*games)->name, fe_text((*games)->source_path));
    return 0;
}

// Fetches the list here, after any sort. A number without a case, such as 7, prints nothing and
// returns 0.
static int fe_list(int mode, const char *pattern)
{
    const GameRecord *const *games = frontend_games();
    switch (mode) {
    case 1: return fe_list_names(games, pattern);
    case 2: info_print_all(stdout, games); return 0;
    case 3: return fe_list_full(games, pattern);
    case 4: return fe_list_samdir(games, pattern);
    case 5: return fe_list_roms(games, pattern, true);
    case 6: return fe_list_roms(games, pattern, false);
    case 8: return fe_list_details(games, pattern);
    case 9: return fe_gamelist(games, pattern);
    case 10: return fe_list_games(games, pattern);
    case 11: return fe_list_clones(games, pattern);
    case 12: return fe_list_wrong(games, false);
    case 13: return fe_list_wrong(games, true);
    case 14: return fe_list_crc(games);
    case 15: return fe_list_dup_crc(games);
    case 16: return fe_list_wrong_merge(games);
    case 17: return fe_list_sizes(games, false);
    case 18: return fe_list_sizes(games, true);
    case 19: return fe_list_cpu(games);
    case 20: return fe_list_source_files(games, pattern);
    }
    return 0;
}

// ---- verification and identification ------------------------------------

enum { VERIFY_ROMS = 1, VERIFY_SAMPLES = 2, VERIFY_REPORT_GOOD = 4, VERIFY_QUIET = 8 };

// Audits the sets matching the pattern and returns 0 when all were fine, 1 when some were not
// found or nothing was counted, and 2 when any was bad.
static int fe_verify(int mode, const char *pattern)
{
    const GameRecord *const *games = frontend_games();
    int total = 0;
    // Counts the matches first so that progress can be shown as a percentage. The division below
    // is reached only for a matching game, so total is at least 1 there.
    for (int i = 0; games[i]; i++)
        if (!wildcard_compare8(pattern, games[i]->name))
            total++;
    int correct = 0, incorrect = 0, not_found = 0, processed = 0;
    for (int i = 0; games[i]; i++) {
        const GameRecord *game = games[i];
        if (wildcard_compare8(pattern, game->name))
            continue;
        if (mode & VERIFY_ROMS) {
            // Quiet replaces only the audit's own output; the result lines printed in this
            // function still appear. The audit gets the game's position in the list, not its
            // record.
            int status = audit_verify_print(i, mode & VERIFY_QUIET ? print_nothing : printf);
            // Absent sets print no line and stay out of the "found" total, but they still affect
            // the closing message and the status.
            if (status == AUDIT_SET_NOT_PRESENT || status == AUDIT_SET_NONE_OWN_PRESENT)
                not_found++;
            else {
                // Starts the line that one of the branches below finishes, so the conditions must
                // agree: bad and best available sets always get a line, good ones only with
                // VERIFY_REPORT_GOOD.
                if (status == AUDIT_SET_BAD || status == AUDIT_SET_BEST_AVAILABLE ||
                    (mode & VERIFY_REPORT_GOOD)) {
                    printf("romset %s ", game->name);
                    if (const GameRecord *parent = audit_real_parent(game))
                        printf("[%s] ", parent->name);
                }
                if (status == AUDIT_SET_GOOD) {
                    if (mode & VERIFY_REPORT_GOOD)
                        printf("is good\n");
                    correct++;
                } else if (status == AUDIT_SET_BAD) {
                    printf("is bad\n");
                    incorrect++;
                } else if (status == AUDIT_SET_BEST_AVAILABLE) {
                    printf("is best available\n");
                    // Best available counts as correct, so it does not turn the status into a
                    // failure.
                    correct++;
                }
            }
        } else {
            const char *const *missing;
            audit_samples(i, &missing);
        }
        processed++;
        // Flushes the results before the progress goes to stderr, so the two streams appear in
        // order. The \r lets the next output overwrite the percentage; 1 of 3 shows as 33%.
        fflush(stdout);
        fprintf(stderr, "%d%%\r", processed * 100 / total);
    }
    const char *kind = mode & VERIFY_ROMS ? "romset" : "sampleset";
    // Covers two cases that not_found tells apart: sets matched but were absent ("found"), or no
    // matching set was reported absent ("supported").
    if (correct + incorrect == 0) {
        // Asked for every set (no name, or "*"): the pattern says nothing.
        if (!strcmp(pattern, "*"))
            printf(not_found ? "no %ss found\n" : "no %ss supported\n", kind);
        else {
            printf("%s ", kind);
            printf(not_found ? "\"%8s\" not found!\n" : "\"%8s\" not supported!\n", pattern);
        }
        if (not_found && (mode & VERIFY_ROMS)) {
            char folders[512];
            osd_rom_folders(folders, sizeof folders);
            printf("ROM folders searched: %s\n", folders);
        }
        return 1;
    }
    printf("%d %ss found, %d were OK.\n", correct + incorrect, kind, correct);
    // Bad sets, or sets asked for and not found, are a failed verification.
    return incorrect ? 2 : not_found ? 1 : 0;
}

static int fe_identify(int mode, const char *path)
{
    // Both globals are set before romident_path runs; clearing the result keeps an earlier
    // identification out of the word printed below.
    ident_quiet = mode == 2;
    ident_result = 0;
    romident_path(path, 1);
    if (mode == 2) {
        static const char *const words[] = {"ERROR    ", "KNOWN    ", "UNKNOWN  ", "PARTKNOWN"};
        // The mask keeps the index within the four words. The values combine as bits: 1 is known,
        // 2 is unknown, and 1 + 2 = 3 is partly known.
        printf("%s %s\n", words[ident_result & 3], path);
    }
    return 0;
}

// ---- the command ----------------------------------------------------------

static void fe_help()
{
    printf("ZYLA %s - an emulator of the Konami Twin 16 arcade machines\n"
           "Written by the ZYLA developers\n\n",
           frontend_version);
    print_legal_notice();
    printf("Usage:  zyla gamename [options]\n"
           "\n"
           "        zyla -list         for a brief list of the supported games\n"
           "        zyla -listfull     for a full list of the supported games\n"
           "        zyla -showusage    to see the command line options\n"
           "        zyla -showconfig   to see the current configuration\n"
           "        zyla -createconfig to create zyla.ini\n"
           "\n"
           "See the documentation that comes with ZYLA for more.\n");
}

// Returns the status of the job done, or FRONTEND_NO_COMMAND when a name was given without any
// job, so the caller can tell the two apart.
int frontend_command(const char *gamename)
{
    // With neither a name nor a job there is nothing to do, so the help is shown. A sort option
    // alone does not count as a job.
    if (!gamename && !list_mode && !verify_mode && !ident_mode)
        help_requested = 1;
    if (help_requested) {
        fe_help();
        return 0;
    }
    // A missing or empty name becomes "*", which selects every game. For identification the same
    // argument is used as a path instead.
    const char *pattern = gamename && gamename[0] ? gamename : "*";
    // Has to precede the calls below, which fetch the list through frontend_games. The sorted copy
    // stays in force afterwards, even when no job follows.
    if (sort_mode == 1)
        fe_sort(sort_by_description);
    else if (sort_mode == 2)
        fe_sort(sort_by_short_name);
    // When several jobs are set, a listing wins over verification, and verification over
    // identification.
    if (list_mode >= 1 && list_mode <= 20)
        return fe_list(list_mode, pattern);
    if (verify_mode)
        return fe_verify(verify_mode, pattern);
    // The outcome of an identification is only printed; the status is 0 either way.
    if (ident_mode) {
        fe_identify(ident_mode, pattern);
        return 0;
    }
    return FRONTEND_NO_COMMAND;
}
