// ROM set audit: every ROM file of a game looked up along the ROM path, in
// the game's set and then its parents', and classified by length and CRC.
#pragma once

#include "zytypes.h"

struct GameRecord;
struct RomModule;

// Status codes, one bit each so a set's statuses combine by OR.
enum {
    AUDIT_STATUS_GOOD = 1,
    AUDIT_STATUS_NEEDS_REDUMP = 2,
    AUDIT_STATUS_NOT_FOUND = 4,
    AUDIT_STATUS_NOT_FOUND_NO_DUMP = 8,
    AUDIT_STATUS_BAD_CRC = 16,
    AUDIT_STATUS_OUT_OF_MEMORY = 32,
    AUDIT_STATUS_BAD_LENGTH = 64,
    AUDIT_STATUS_NO_GOOD_DUMP = 128
};

// One audited ROM file.
struct AuditRecord {
    const char *name;           // the ROM list's file name
    INT32 expected_length;
    INT32 found_length;         // 0 when not found
    UINT32 expected_crc;        // 0 = no good dump known
    UINT32 found_crc;
    INT32 status;
};

// Set results of audit_verify_print.
enum {
    AUDIT_SET_GOOD = 0,
    AUDIT_SET_NOT_PRESENT = 1,
    AUDIT_SET_BAD = 2,
    AUDIT_SET_NONE_OWN_PRESENT = 3,
    AUDIT_SET_BEST_AVAILABLE = 4
};

typedef int (*AuditPrinter)(const char *format, ...);

// Game indices refer to frontend_games().
// The records of game `index` (valid until the next audit): their number; 0
// when neither the set nor its parent's is present; -1 without a ROM list.
int audit_roms(int index, const AuditRecord **records);
// Prints each record's problem through `printer`; the set result above.
int audit_verify_print(int index, AuditPrinter printer);
// 1 when the set counts as missing.
int audit_set_missing(int index);
// Missing samples: none are ever reported (0).
int audit_samples(int index, const char *const **missing);
int audit_samples_print(int index, AuditPrinter printer);
// 1 when a ROM file of the game has that CRC.
int rom_in_set(const GameRecord *game, UINT32 crc);

// Bytes of a ROM file: the sum of its pieces' lengths.
UINT32 audit_rom_file_length(const RomModule *file);
// The first region of a ROM list; NULL when the list holds none.
const RomModule *audit_first_region(const RomModule *list);
// The game's parent when it is a real game (not the root record), else NULL.
const GameRecord *audit_real_parent(const GameRecord *game);

// Frees the record table (tests).
void audit_reset();
