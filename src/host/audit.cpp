/*
 * Checks a game's ROM files against its ROM list and turns the outcome into per-file statuses and
 * one result for the set. audit_roms walks the list twice, first to size a shared record table and
 * then to fill it, and audit_find settles a record's status by searching the game's set and then
 * its parents'. The printing and missing-set checks run that audit and read the same table, so a
 * later audit overwrites the records handed out by an earlier one. A zero or negative count must
 * be handled before the records are read.
 */
#include "host/audit.h"

#include <cstring>

#include "driver.h"
#include "host/fileio.h"
#include "host/frontend.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "romload.h"

namespace {

// The records of the last audit, grown to the largest ROM list met.
struct AuditState {
    AuditRecord *table = nullptr;
    // Counted in records, not bytes; it can exceed the number of files in the last audit, because
    // the table doesn't shrink between resets.
    int capacity = 0;
};
AuditState audit;

}  // namespace

void audit_reset()
{
    guarded_free(audit.table);
    // Clearing the capacity along with the pointer makes the next audit with files allocate again
    // instead of writing through the freed table.
    audit = {};
}
MODULE_RESET(audit_reset);

const RomModule *audit_first_region(const RomModule *list)
{
    // A null list, or one that doesn't start with a region row, gives NULL, and walks built on
    // this then visit nothing.
    return list && rom_row_code(list) == ROM_REGION ? list : nullptr;
}

const GameRecord *audit_real_parent(const GameRecord *game)
{
    const GameRecord *parent = game->parent;
    return parent && !(parent->flags & GAMEFLAG_NOT_A_GAME) ? parent : nullptr;
}

UINT32 audit_rom_file_length(const RomModule *file)
{
    // Summed in 64 bits and cut to 32 on return; a file loaded as two pieces of 0x4000 bytes has
    // length 0x8000.
    UINT64 total = 0;
    for (const RomModule *p = romlist_file_first_piece(file); p; p = romlist_piece_after(p))
        total += romrow_length(p);
    return (UINT32)total;
}

// Calls fn(region, file) for every ROM file of a list, in list order.
template <typename Fn> static void audit_each_file(const RomModule *list, Fn fn)
{
    for (const RomModule *region = audit_first_region(list); region;
         region = romlist_region_after(region))
        for (const RomModule *file = romlist_region_first_file(region); file;
             file = romlist_file_after(file))
            fn(region, file);
}

static int audit_file_count(const RomModule *list)
{
    int count = 0;
    audit_each_file(list, [&](const RomModule *, const RomModule *) { count++; });
    return count;
}

int rom_in_set(const GameRecord *game, UINT32 crc)
{
    int found = 0;
    // The walk has no early exit, so the flag just stays set after the first match. A game without
    // a list yields 0.
    audit_each_file(romlist_of_game(game), [&](const RomModule *, const RomModule *file) {
        if (file->crc == crc)
            found = 1;
    });
    return found;
}

static const GameRecord *audit_game(int index)
{
    if (index < 0 || index >= frontend_game_count())
        return nullptr;
    return frontend_games()[index];
}

// Looks the record's file up in the game's set, then up its parent chain.
static void audit_find(const GameRecord *game, AuditRecord *r)
{
    // The first set that supplies the file decides the status, even if its copy is wrong; the
    // parents are then not tried.
    for (const GameRecord *g = game; g && !(g->flags & GAMEFLAG_NOT_A_GAME); g = g->parent) {
        UINT32 length = 0, crc = r->expected_crc;
        if (osd_rom_crc_length(g->name, r->name, &length, &crc) == 0) {
            r->found_length = (INT32)length;
            r->found_crc = crc;
            // Length is tested before CRC, so a wrong size is reported whatever the checksum. The
            // zero test must precede the complement test, or an expected CRC of 0 with 0xFFFFFFFF
            // found would read as needing a redump. With 0x12345678 expected, finding 0xEDCBA987
            // means NEEDS_REDUMP.
            if (r->found_length != r->expected_length)
                r->status = AUDIT_STATUS_BAD_LENGTH;
            else if (r->found_crc == r->expected_crc)
                r->status = AUDIT_STATUS_GOOD;
            else if (r->expected_crc == 0)
                r->status = AUDIT_STATUS_NO_GOOD_DUMP;
            else if (r->found_crc == ~r->expected_crc)
                r->status = AUDIT_STATUS_NEEDS_REDUMP;
            else
                r->status = AUDIT_STATUS_BAD_CRC;
            return;
        }
    }
    r->status = r->expected_crc ? AUDIT_STATUS_NOT_FOUND : AUDIT_STATUS_NOT_FOUND_NO_DUMP;
}

int audit_roms(int index, const AuditRecord **records)
{
    *records = audit.table;
    const GameRecord *game = audit_game(index);
    if (!game)
        return 0;
    const RomModule *list = romlist_of_game(game);
    // Tested before the archives, so a game without a ROM list gives -1 even when no set exists on
    // disk.
    if (!list)
        return -1;
    const GameRecord *parent = audit_real_parent(game);
    if (!osd_file_exists(game->name, FT_ROM) && !(parent && osd_file_exists(parent->name, FT_ROM)))
        return 0;

    // Counting and filling use the same walk, so the record pointer below can't run past the
    // table.
    int count = audit_file_count(list);
    if (count > audit.capacity) {
        // Growing may move the table, which is why the caller's pointer is set again after
        // filling.
        AuditRecord *table = (AuditRecord *)guarded_realloc(audit.table, count * sizeof(AuditRecord));
        if (!table)
            return 0;
        audit.table = table;
        audit.capacity = count;
    }
    AuditRecord *r = audit.table;
    audit_each_file(list, [&](const RomModule *, const RomModule *file) {
        // The slot may still hold a record from the previous audit.
        memset(r, 0, sizeof(*r));
        r->name = file->name ? file->name : "";
        // Starting the found CRC at the expected value leaves the two equal when the file isn't
        // found.
        r->expected_crc = r->found_crc = file->crc;
        r->expected_length = (INT32)audit_rom_file_length(file);
        audit_find(game, r);
        r++;
    });
    *records = audit.table;
    return count;
}

// A record is shared with the parent when the parent's list has its CRC.
static bool audit_shared(const GameRecord *game, const AuditRecord *r)
{
    // Matching is by CRC alone, so a file the clone has under another name still counts as shared.
    return game->parent && rom_in_set(game->parent, r->expected_crc);
}

// Records of the set's own files and how many of them are present.
static void audit_own_counts(const GameRecord *game, const AuditRecord *records, int n,
                             int *own, int *present)
{
    *own = *present = 0;
    for (int i = 0; i < n; i++) {
        if (audit_shared(game, &records[i]))
            continue;
        (*own)++;
        // Only NOT_FOUND counts as absent: a file with a bad checksum, or one missing with no
        // known dump, counts as present.
        if (records[i].status != AUDIT_STATUS_NOT_FOUND)
            (*present)++;
    }
}

int audit_verify_print(int index, AuditPrinter printer)
{
    const AuditRecord *records;
    int n = audit_roms(index, &records);
    if (n == 0)
        return AUDIT_SET_NOT_PRESENT;
    // Without a ROM list there is nothing to verify, so the set passes.
    if (n < 0)
        return AUDIT_SET_GOOD;
    const GameRecord *game = audit_game(index);
    int own, present;
    // A clone with, say, three files of its own and none present returns early, before anything is
    // printed. One that shares every file with its parent has own == 0 and goes on to the full
    // report.
    audit_own_counts(game, records, n, &own, &present);
    // a set whose archive is damaged is there, and bad
    if (game->parent && own > 0 && present == 0 && !fileio_archive_damaged(game->name))
        return AUDIT_SET_NONE_OWN_PRESENT;

    const char *g = game->name;
    int mask = 0;
    for (int i = 0; i < n; i++) {
        const AuditRecord *r = &records[i];
        // Good files print nothing.
        switch (r->status) {
        case AUDIT_STATUS_NEEDS_REDUMP:
            printer("%-8s: %-12s %7d bytes ROM NEEDS REDUMP\n", g, r->name, r->expected_length);
            break;
        case AUDIT_STATUS_NOT_FOUND:
            printer("%-8s: %-12s %7d bytes %08x NOT FOUND\n", g, r->name, r->expected_length,
                    r->expected_crc);
            break;
        case AUDIT_STATUS_NOT_FOUND_NO_DUMP:
            printer("%-8s: %-12s %7d bytes NOT FOUND - NO GOOD DUMP KNOWN\n", g, r->name,
                    r->expected_length);
            break;
        case AUDIT_STATUS_BAD_CRC:
            printer("%-8s: %-12s %7d bytes %08x INCORRECT CHECKSUM: %08x\n", g, r->name,
                    r->expected_length, r->expected_crc, r->found_crc);
            break;
        case AUDIT_STATUS_OUT_OF_MEMORY:
            printer("Out of memory reading ROM %s\n", r->name);
            break;
        case AUDIT_STATUS_BAD_LENGTH:
            printer("%-8s: %-12s %7d bytes %08x INCORRECT LENGTH: %8d\n", g, r->name,
                    r->expected_length, r->expected_crc, r->found_length);
            break;
        case AUDIT_STATUS_NO_GOOD_DUMP:
            printer("%-8s: %-12s %7d bytes NO GOOD DUMP KNOWN\n", g, r->name, r->expected_length);
            break;
        }
        mask |= r->status;
    }
    // The worst status wins. GOOD, BAD_CRC and NO_GOOD_DUMP combine to 1 + 16 + 128 = 145, which
    // hits bit 16 here, so the set is bad; GOOD with NOT_FOUND_NO_DUMP gives 9, misses this mask
    // and becomes best available below.
    if (mask & (AUDIT_STATUS_NOT_FOUND | AUDIT_STATUS_BAD_CRC | AUDIT_STATUS_OUT_OF_MEMORY |
                AUDIT_STATUS_BAD_LENGTH))
        return AUDIT_SET_BAD;
    if (mask & (AUDIT_STATUS_NEEDS_REDUMP | AUDIT_STATUS_NOT_FOUND_NO_DUMP | AUDIT_STATUS_NO_GOOD_DUMP))
        return AUDIT_SET_BEST_AVAILABLE;
    return AUDIT_SET_GOOD;
}

int audit_set_missing(int index)
{
    const GameRecord *game = audit_game(index);
    if (!game)
        return 1;
    // For a game without a parent the existence of its set decides, and its files aren't audited.
    if (!game->parent)
        return osd_file_exists(game->name, FT_ROM) ? 0 : 1;
    const AuditRecord *records;
    int n = audit_roms(index, &records);
    if (n == 0)
        return 1;
    if (n < 0)
        return 0;
    int own, present;
    audit_own_counts(game, records, n, &own, &present);
    // One own file present is enough, even a damaged one.
    return present == 0 ? 1 : 0;
}

int audit_samples(int index, const char *const **missing)
{
    *missing = nullptr;
    const GameRecord *game = audit_game(index);
    if (!game)
        return 0;
    MachineDescription desc;
    machine_desc_build(game->machine_builder, &desc);
    return 0;
}

int audit_samples_print(int index, AuditPrinter printer)
{
    const char *const *missing;
    int n = audit_samples(index, &missing);
    if (n < 0)
        return 1;
    if (n == 0)
        return 0;
    for (int i = 0; i < n; i++)
        printer("%-8s: %s NOT FOUND\n", frontend_games()[index]->name, missing[i]);
    return 2;
}
