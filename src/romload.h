// ROM lists and the memory regions they are loaded into.
#pragma once

#include "zytypes.h"

struct GameRecord;

// One of the 32 region slots at the head of Machine. A region is addressed
// by slot number (0-31) or by type code (32 and up: the first slot of that type).
struct MemoryRegion {
    UINT8 *base;    // NULL = free slot
    UINT32 length;  // bytes
    UINT32 type;    // region code (0x81 cpu1 ... 0xa1 user8)
    UINT32 flags;   // region flags
};

constexpr int MAX_MEMORY_REGIONS = 32;

// ---------------------------------------------------------------------------
// ROM lists
// ---------------------------------------------------------------------------

// One row of a ROM list. `name` is either a file name (a ROM_LOAD row) or
// points into rom_row_codes, which marks the other row kinds; rom_row_code()
// tells them apart.
struct RomModule {
    const char *name;
    UINT32 offset;
    UINT32 length;
    UINT32 crc;
};

// Row kinds. 0 is a file row (ROM_LOAD).
enum : int {
    ROM_LOAD = 0,
    ROM_REGION = 1,
    ROM_END = 2,
    ROM_RELOAD = 3,
    ROM_CONTINUE = 4,
    ROM_FILL = 5,
    ROM_COPY = 6,
};

extern const char rom_row_codes[8];

// Row kind of a row: ROM_LOAD for a file, else ROM_REGION ... ROM_COPY.
inline int rom_row_code(const RomModule *row)
{
    UINT64 d = (UINT64)(uintptr_t)row->name - (UINT64)(uintptr_t)rom_row_codes;
    return d >= 1 && d <= ROM_COPY ? (int)d : ROM_LOAD;
}

// Length word of load, reload, continue, fill and copy rows.
constexpr UINT32 ROMLOAD_LENGTH_MASK = 0x000007ff;
constexpr UINT32 ROMLOAD_MAY_BE_MISSING = 0x00000800;
constexpr UINT32 ROMLOAD_GROUP_MASK = 0x0000f000;    // bytes per group - 1
constexpr UINT32 ROMLOAD_SKIP_MASK = 0x000f0000;     // bytes skipped after a group
constexpr UINT32 ROMLOAD_REVERSE = 0x00100000;
constexpr UINT32 ROMLOAD_BITWIDTH_MASK = 0x00e00000; // 0 = all 8 bits
constexpr UINT32 ROMLOAD_SHIFT_MASK = 0x07000000;
constexpr UINT32 ROMLOAD_REPEAT_LAYOUT = 0x08000000;
constexpr UINT32 ROMLOAD_LAYOUT_MASK = 0x07fff000;   // bits taken by REPEAT_LAYOUT

constexpr UINT32 ROMLOAD_GROUP(UINT32 n) { return ((n - 1) & 15) << 12; }
constexpr UINT32 ROMLOAD_SKIP(UINT32 n) { return (n & 15) << 16; }
constexpr UINT32 ROMLOAD_BITWIDTH(UINT32 n) { return (n & 7) << 21; }
constexpr UINT32 ROMLOAD_SHIFT(UINT32 n) { return (n & 7) << 24; }
// Common layouts: every other byte, every other 16-bit word, one nibble.
constexpr UINT32 ROMLOAD_SKIP1 = ROMLOAD_SKIP(1);
constexpr UINT32 ROMLOAD_WORD_SKIP2 = ROMLOAD_GROUP(2) | ROMLOAD_SKIP(2);
constexpr UINT32 ROMLOAD_NIBBLE_LOW = ROMLOAD_BITWIDTH(4);
constexpr UINT32 ROMLOAD_NIBBLE_HIGH = ROMLOAD_BITWIDTH(4) | ROMLOAD_SHIFT(4);

// Encodes a byte count as (bits 0-7) << (4 x bits 8-10). A count that has no
// exact encoding gives 0, which the loader rejects as an invalid length.
constexpr UINT32 romload_length_code(UINT32 bytes)
{
    if (bytes == 0)
        return 0x7ff;
    for (UINT32 e = 0; e < 8; e++) {
        UINT32 shift = 4 * e;
        if ((bytes >> shift) <= 0xff && ((bytes >> shift) << shift) == bytes)
            return ((bytes >> shift) & 0xff) | (e << 8);
    }
    return 0;
}

// Decodes the byte count of a length word. Counts past 32 bits are kept in
// 64 bits so the range checks see them as too large.
constexpr UINT64 romload_length_bytes(UINT32 word)
{
    if ((word & ROMLOAD_LENGTH_MASK) == 0x7ff)
        return 0;
    return (UINT64)(word & 0xff) << (4 * ((word >> 8) & 7));
}

// Region flags (offset word of a ROM_REGION row).
constexpr UINT32 REGIONFLAG_WIDTH_MASK = 0x03;       // 0 8-bit ... 3 64-bit
constexpr UINT32 REGIONFLAG_8BIT = 0x00;
constexpr UINT32 REGIONFLAG_16BIT = 0x01;
constexpr UINT32 REGIONFLAG_32BIT = 0x02;
constexpr UINT32 REGIONFLAG_64BIT = 0x03;
constexpr UINT32 REGIONFLAG_BIG_ENDIAN_DATA = 0x04;
constexpr UINT32 REGIONFLAG_INVERTED = 0x08;
constexpr UINT32 REGIONFLAG_FREE_AFTER_START = 0x10;
constexpr UINT32 REGIONFLAG_NEEDS_SOUND = 0x20;
constexpr UINT32 REGIONFLAG_PREFILL = 0x80;
constexpr UINT32 REGIONFLAG_FILLVALUE(UINT32 byte) { return REGIONFLAG_PREFILL | ((byte & 0xff) << 8); }

// Region type codes.
enum : UINT32 {
    REGION_CPU1 = 0x81, REGION_CPU2, REGION_CPU3, REGION_CPU4,
    REGION_CPU5, REGION_CPU6, REGION_CPU7, REGION_CPU8,
    REGION_GFX1 = 0x89, REGION_GFX2, REGION_GFX3, REGION_GFX4,
    REGION_GFX5, REGION_GFX6, REGION_GFX7, REGION_GFX8,
    REGION_PROMS = 0x91,
    REGION_SOUND1 = 0x92, REGION_SOUND2, REGION_SOUND3, REGION_SOUND4,
    REGION_SOUND5, REGION_SOUND6, REGION_SOUND7, REGION_SOUND8,
    REGION_USER1 = 0x9a, REGION_USER2, REGION_USER3, REGION_USER4,
    REGION_USER5, REGION_USER6, REGION_USER7, REGION_USER8,
    REGION_MAX = 0xa2,
};

// Row builders for the drivers' ROM tables (constant expressions). Reload
// and continue rows keep the layout of the load row unless given flags.
constexpr RomModule rom_region(UINT32 length, UINT32 type, UINT32 flags = 0)
{
    return { &rom_row_codes[ROM_REGION], flags, length, type };
}
constexpr RomModule rom_end() { return { &rom_row_codes[ROM_END], 0, 0, 0 }; }
constexpr RomModule rom_load(const char *name, UINT32 offset, UINT32 length, UINT32 crc,
                             UINT32 flags = 0)
{
    return { name, offset, romload_length_code(length) | flags, crc };
}
constexpr RomModule rom_reload(UINT32 offset, UINT32 length, UINT32 flags = ROMLOAD_REPEAT_LAYOUT)
{
    return { &rom_row_codes[ROM_RELOAD], offset, romload_length_code(length) | flags, 0 };
}
constexpr RomModule rom_continue(UINT32 offset, UINT32 length, UINT32 flags = ROMLOAD_REPEAT_LAYOUT)
{
    return { &rom_row_codes[ROM_CONTINUE], offset, romload_length_code(length) | flags, 0 };
}
constexpr RomModule rom_fill(UINT32 offset, UINT32 length, UINT8 value)
{
    return { &rom_row_codes[ROM_FILL], offset, romload_length_code(length), value };
}
// Copies `length` bytes from `srcoffset` of region `srcregion` (slot or type code).
constexpr RomModule rom_copy(UINT32 srcregion, UINT32 srcoffset, UINT32 offset, UINT32 length)
{
    return { &rom_row_codes[ROM_COPY], offset,
             (romload_length_code(length) & 0x00ffffff) | ((srcregion & 0xff) << 24), srcoffset };
}

// Field readers.
inline UINT32 romrow_region_length(const RomModule *r) { return r->length; }
inline UINT32 romrow_region_type(const RomModule *r) { return r->crc; }
inline UINT32 romrow_region_flags(const RomModule *r) { return r->offset; }
inline UINT64 romrow_length(const RomModule *r) { return romload_length_bytes(r->length); }
inline bool romrow_optional(const RomModule *r) { return (r->length & ROMLOAD_MAY_BE_MISSING) != 0; }

// ---------------------------------------------------------------------------
// Loading and regions
// ---------------------------------------------------------------------------

// Loads the running game's ROM list into its regions; 0 = success (possibly
// with warnings), 1 = failure. Prints one report of what went wrong.
int readroms();

UINT8 *region_data(int n);     // NULL when absent
UINT32 region_length(int n);   // 0 when absent
int region_new(int n, UINT32 length, UINT32 flags);  // 0 = success
void region_free(int n);

// List walkers for the front end, audit and listings.
const RomModule *romlist_of_game(const GameRecord *game);
const RomModule *romlist_region_after(const RomModule *header);
const RomModule *romlist_region_first_file(const RomModule *header);
const RomModule *romlist_file_after(const RomModule *row);
const RomModule *romlist_file_first_piece(const RomModule *row);
const RomModule *romlist_piece_after(const RomModule *piece);

// Prints the files a game needs with their sizes and CRCs.
void romlist_print_required(const RomModule *list, const char *gamename);
void print_legal_notice();

// The warnings prompt reads the keyboard through the input-code module's two
// functions, which the game run installs here while it loads the ROMs;
// without them the prompt does not wait. first_new_press returns an input
// code or 0x8000 (none).
struct RomloadKeys {
    UINT32 (*first_new_press)();
    int (*down)(UINT32 code);
};
void romload_set_keys(const RomloadKeys *keys);

// Puts the loader back to its start (no keys installed).
void romload_reset();
