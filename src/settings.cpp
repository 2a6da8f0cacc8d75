// Input settings files: reading and writing the "default" file and the
// per-game file, in the current form and the older forms.
#include "settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/errorlog.h"
#include "base/reset.h"
#include "common.h"
#include "driver.h"
#include "osd.h"
#include "inptport.h"
#include "platform/plat_input.h"
#include "sndintrf.h"
#include "zyla.h"

namespace {

// Loads and saves input settings as big-endian records. settings_load_game first rebuilds the
// default table, snapshots it in pristine and applies the "default" file, then checks the game's
// file against the input definition and copies its rows, coin counters and mixer levels into the
// running state. settings_save_game writes both files in the newest form and puts the default
// table back from the snapshot, so a load has to come before a save. A file that fails a check is
// moved aside; if that fails, a flag in ss stops the save from overwriting it.
const char DEFAULT_SIGNATURE[7] = { 'Z', 'Y', 'L', 'A', 'D', 'E', 'F' };
const char GAME_SIGNATURE[7] = { 'Z', 'Y', 'L', 'A', 'C', 'F', 'G' };
// Both numbers go with the same sequence form, 8: a game file's version is the form itself, while
// a "default" file's version is one less. seq_write produces form 8 only, so a change to its
// layout needs new numbers here and new upper limits in the read_header calls.
enum { DEFAULT_VERSION = 7, GAME_VERSION = 8 };

// The default table as built, before the "default" file is read.
InputPortDefault pristine[INPUT_PORT_DEFAULT_ROWS + 1];

// The high byte comes first, so bytes 0x12 0x34 give 0x1234. On a short read *v is left unset and
// must not be used.
bool read_u16(OsdFile *f, UINT32 *v)
{
    UINT8 b[2];
    if (osd_file_read(f, b, 2) != 2)
        return false;
    *v = UINT32(b[0]) << 8 | b[1];
    return true;
}

bool read_u32(OsdFile *f, UINT32 *v)
{
    UINT8 b[4];
    if (osd_file_read(f, b, 4) != 4)
        return false;
    *v = UINT32(b[0]) << 24 | UINT32(b[1]) << 16 | UINT32(b[2]) << 8 | b[3];
    return true;
}

// Only the low 16 bits of v reach the file.
void write_u16(OsdFile *f, UINT32 v)
{
    UINT8 b[2] = { UINT8(v >> 8), UINT8(v) };
    osd_file_write(f, b, 2);
}

void write_u32(OsdFile *f, UINT32 v)
{
    UINT8 b[4] = { UINT8(v >> 24), UINT8(v >> 16), UINT8(v >> 8), UINT8(v) };
    osd_file_write(f, b, 4);
}

// Why a settings file is refused, for the message that tells it.
struct Refusal {
    char why[96];
};

// Reads the 8-byte header: the version when the signature matches and the
// version lies in [low, high], else -1 with the reason.
int read_header(OsdFile *f, const char *signature, int low, int high, Refusal *refusal)
{
    UINT8 h[8];
    // The signatures have no terminating zero, hence the fixed length of 7 in the compare and in
    // the "%.7s" of the message. The eighth byte is the version.
    if (osd_file_read(f, h, 8) != 8)
        snprintf(refusal->why, sizeof refusal->why, "it is too short for its header");
    else if (memcmp(h, signature, 7) != 0)
        snprintf(refusal->why, sizeof refusal->why, "it does not begin with \"%.7s\"", signature);
    else if (h[7] < low || h[7] > high)
        snprintf(refusal->why, sizeof refusal->why, "unknown version %d", h[7]);
    else
        return h[7];
    return -1;
}

void write_header(OsdFile *f, const char *signature, int version)
{
    UINT8 h[8];
    memcpy(h, signature, 7);
    h[7] = UINT8(version);
    osd_file_write(f, h, 8);
}

// The old-code tables: [first, first + count) map to standard codes from
// base; the rest as listed.
INT64 old_code(UINT32 v, UINT32 last, InputCodeId base, InputCodeId (*from_os)(UINT32))
{
    // These five values and 0 are taken out first; they lie above both tables' ranges, so the
    // order costs no real code.
    switch (v) {
    case 0: case 0xFFFE: return CODE_NONE;
    case 0xFFFF: return CODE_DEFAULT;
    case 0xFFFD: return CODE_PREVIOUS;
    case 0xFFFC: return CODE_NOT;
    case 0xFFFB: return CODE_OR;
    default: break;
    }
    // With last = 0xFF66 and base 0, 0xFF05 becomes standard code 4 and 0xFF66 becomes 101. The
    // two values after the range, 0xFF67 and 0xFF68 here, are handled next as "other" and "none".
    if (v >= 0xFF01 && v <= last)
        return base + (v - 0xFF01);
    if (v == last + 1)
        return CODE_OTHER;
    if (v == last + 2)
        return CODE_NONE;
    // What remains is an operating system code. One that from_os does not know gives -1, which
    // makes the whole record fail, unlike the CODE_NONE results above, which just mean an empty
    // place.
    InputCodeId code = from_os(v);
    return code == CODE_NONE ? -1 : INT64(code);
}

// True for what may begin an alternative in a sequence: a plain code, which numbers below
// CODE_NONE, or the NOT marker. The other markers fail the test.
bool is_code_or_not(InputCodeId c) { return c < CODE_NONE || c == CODE_NOT; }

// k codes per list by older form.
int old_list_length(int form) { return form == 5 ? 1 : form == 6 ? 2 : 8; }

// Rows of the definition that a file may change: the sequence, the DIP bits
// under the mask, and on analog devices the reverse flag, the sensitivity
// and the key step.
bool row_matches_definition(const InputPort *def, const InputPort *read, bool analog_second)
{
    // Bits left out of free_type_bits have to equal the definition, so a file cannot turn a row
    // into another kind of input.
    UINT32 t = def->type & IPT_TYPE_MASK;
    UINT32 free_type_bits = 0;
    if (analog_second)
        free_type_bits = 0x00FFFF00;
    else if (t >= IPT_PADDLE && t <= IPT_PEDAL)
        free_type_bits = IPF_REVERSE;
    if ((read->type & ~free_type_bits) != (def->type & ~free_type_bits) || read->mask != def->mask)
        return false;
    // On the second row of an analog device only type bits 8-23 may differ; its default value has
    // to match in full.
    if (analog_second)
        return read->default_value == def->default_value;
    // Bits under the mask may change, the rest may not. With mask 0x0003 and default 0x00FF, a
    // file value of 0x00FD passes (0xFC on both sides) and 0x007F fails (0x7C against 0xFC).
    return (read->default_value & ~def->mask) == (def->default_value & ~def->mask);
}

// Returns false in every case so that a caller can record the reason and leave in one statement.
// row counts from 0, the message from 1.
bool row_refused(Refusal *refusal, const char *fault, int row)
{
    snprintf(refusal->why, sizeof refusal->why, "record %d %s", row + 1, fault);
    return false;
}

const char ROW_CUT[] = "is cut short or damaged";
const char ROW_MISMATCH[] = "does not fit the game's input definition";

// Reads the live rows into scratch and commits each whole, valid record.
bool read_live_rows(OsdFile *f, int rows, int form, Refusal *refusal)
{
    // Rows before a bad one are already committed when this fails, so a refused file can still
    // have changed part of the live inputs.
    InputPort *live = Machine->input_ports;
    const InputPort *defs = Machine->input_ports_default;
    for (int i = 0; i < rows; i++) {
        InputPort scratch = live[i];
        // Live rows follow the untouched rows in the file, so the record number starts at rows: in
        // a game with 10 rows, live row 0 is reported as record 11.
        if (settings_read_row(f, &scratch, form) != 0)
            return row_refused(refusal, ROW_CUT, rows + i);
        // An analog device takes two rows, and the second is known only by the row before it; i >
        // 0 keeps defs[i - 1] inside the array.
        bool second = i > 0 && (defs[i].type & IPT_TYPE_MASK) == IPT_KEY_OVERRIDE &&
                      (defs[i - 1].type & IPT_TYPE_MASK) >= IPT_PADDLE &&
                      (defs[i - 1].type & IPT_TYPE_MASK) <= IPT_PEDAL;
        if (!row_matches_definition(&defs[i], &scratch, second))
            return row_refused(refusal, ROW_MISMATCH, rows + i);
        // A sensitivity of 0 would divide by zero.
        if (second && (scratch.type & 0xFF00) == 0)
            scratch.type |= 0x0100;
        live[i] = scratch;
    }
    return true;
}

bool read_untouched_rows(OsdFile *f, int rows, int form, Refusal *refusal)
{
    const InputPort *defs = Machine->input_ports_default;
    for (int i = 0; i < rows; i++) {
        InputPort scratch = defs[i];
        if (settings_read_row(f, &scratch, form) != 0)
            return row_refused(refusal, ROW_CUT, i);
        // This block holds the definition as it was when the file was saved. Any difference means
        // the game's inputs have changed since, and the live rows that follow could land on the
        // wrong inputs.
        if (scratch.mask != defs[i].mask || scratch.default_value != defs[i].default_value ||
            scratch.type != defs[i].type || seq_differs(&scratch.seq, &defs[i].seq))
            return row_refused(refusal, ROW_MISMATCH, i);
    }
    return true;
}

bool read_counters(OsdFile *f, Refusal *refusal)
{
    // Everything is cleared first, so a file that ends early leaves the counters it did not reach
    // at 0.
    for (int i = 0; i < COIN_COUNTERS; i++)
        coin_count[i] = coin_lastcoin[i] = coin_lockedout[i] = 0;
    dispensed_tickets = 0;
    UINT32 v;
    // the coin counters, then the dispensed tickets
    for (int i = 0; i <= COIN_COUNTERS; i++) {
        // The loop runs one step past the last counter, and that extra value is the ticket count,
        // in the order settings_save_game writes them.
        if (!read_u32(f, &v)) {
            snprintf(refusal->why, sizeof refusal->why, "it ends inside its coin counters");
            return false;
        }
        if (i < COIN_COUNTERS)
            coin_count[i] = int(v);
        else
            dispensed_tickets = int(v);
    }
    // The levels are read from the current file position, so this has to stay after the counters.
    mixer_load_levels(f);
    return true;
}

const char *game_name() { return Machine->gamedrv->name; }

// A refused file is kept: moved aside before a new one is written. One that
// cannot be moved is not written over this run.
struct SettingsState {
    bool keep_default;   // the "default" file stays as it is
    bool keep_game;      // the game's file stays as it is
};
// The load functions set these flags and the save functions obey them. Each load clears its flag
// before opening the file, so a refusal does not outlast the next load.
SettingsState ss;

// Tells on the console and in the error log which file was refused and
// why, and moves it aside; false when it stays where it is.
bool refuse_file(const char *name, const Refusal &refusal)
{
    char path[1024], moved[1100];
    if (osd_file_path(name, nullptr, FT_CONFIG, path, sizeof path) != 0)
        snprintf(path, sizeof path, "%s.cfg", name);
    int result = osd_file_move_aside(path, moved, sizeof moved);
    // errno is copied at once, because the formatting and printing below may change it before it
    // is used.
    int error = errno;
    char kept[1200];
    if (result == 0)
        snprintf(kept, sizeof kept, "kept as %s", moved);
    else if (error == ENOENT)
        snprintf(kept, sizeof kept, "left as it is");
    else
        snprintf(kept, sizeof kept, "it cannot be moved aside (%s), so it is not written over",
                 strerror(error));
    fprintf(stderr, "settings file %s refused: %s; %s\n", path, refusal.why, kept);
    errorlog_printf("settings file %s refused: %s; %s\n", path, refusal.why, kept);
    // ENOENT means there is nothing at this path to lose, so a later save may write there.
    return result == 0 || error == ENOENT;
}

void settings_reset_state() { ss = {}; }

} // namespace

MODULE_RESET(settings_reset_state);

// ---- Old codes and sequences -------------------------------------------------

INT64 old_keyboard_code(UINT32 v) { return old_code(v, 0xFF66, 0, code_from_os_key); }
// The joystick range is shorter: 0xFF01 to 0xFF28 map to JOYCODE_BASE up to JOYCODE_BASE + 39,
// 0xFF29 is "other" and 0xFF2A is "none".
INT64 old_joystick_code(UINT32 v) { return old_code(v, 0xFF28, JOYCODE_BASE, code_from_os_joy); }

// Reads one list of k 16-bit codes and joins it to what seq already holds, with *place as the next
// free position. It is called for the keyboard list and then the joystick list with the same
// *place: keyboard A and joystick J give A OR J, keyboard default and joystick J give just J, and
// keyboard A with joystick default stays A. On success exactly k codes have been consumed, whether
// or not they were used.
int seq_read_old(OsdFile *file, CodeSequence *seq, int *place, int k, OldCodeConverter convert)
{
    UINT32 raw;
    if (!read_u16(file, &raw))
        return -1;
    INT64 c = convert(raw);
    if (c < 0)
        return -1;
    InputCodeId code = InputCodeId(c);
    int read = 1;

    if (*place == 1 && seq->code[0] == CODE_DEFAULT && is_code_or_not(code))
        *place = 0;   // the joystick code replaces the default marker
    auto store = [&](InputCodeId v) {
        if (*place >= SEQ_MAX)
            return false;   // would not fit a sequence: the record is refused
        seq->code[(*place)++] = v;
        return true;
    };
    // A list is taken if the sequence is still empty, or if both the sequence and the list begin
    // with a plain code or NOT. Otherwise a marker such as the default would end up inside an OR
    // expression.
    if (code != CODE_NONE && (*place == 0 || is_code_or_not(seq->code[0])) &&
        !(*place > 0 && !is_code_or_not(code))) {
        if (*place > 0 && !store(CODE_OR))
            return -1;
        if (!store(code))
            return -1;
        // The first code is already stored; the rest follow it up to the first "none".
        while (read < k) {
            if (!read_u16(file, &raw))
                return -1;
            read++;
            if ((c = convert(raw)) < 0)
                return -1;
            if (InputCodeId(c) == CODE_NONE)
                break;
            if (!store(InputCodeId(c)))
                return -1;
        }
    }
    // Unused places still take up room in the file. Without this the next list or record would be
    // read from the wrong position. They are not converted, so unknown values here do no harm.
    for (; read < k; read++)
        if (!read_u16(file, &raw))
            return -1;
    return 0;
}

// Reads a 16-bit count and then that many 32-bit saved codes. On failure seq may be partly filled,
// which is why the callers read into a local sequence.
int seq_read(OsdFile *file, CodeSequence *seq)
{
    UINT32 count, v;
    if (!read_u16(file, &count))
        return -1;
    seq_clear(seq);
    if (count > SEQ_MAX)
        return -1;   // never stored past the last place
    for (UINT32 i = 0; i < count; i++) {
        if (!read_u32(file, &v))
            return -1;
        seq->code[i] = code_from_saved(v);
    }
    return 0;
}

// Up to form 7 a sequence is two fixed lists, keyboard then joystick, of 1, 2 or 8 codes each;
// form 6 thus takes 2 x 2 codes, or 8 bytes. From form 8 on it is one counted list. place carries
// over between the two old lists so that the second joins the first.
int seq_read_ver(OsdFile *file, CodeSequence *seq, int form)
{
    if (form >= 8)
        return seq_read(file, seq);
    int k = old_list_length(form), place = 0;
    seq_clear(seq);
    if (seq_read_old(file, seq, &place, k, old_keyboard_code) != 0)
        return -1;
    return seq_read_old(file, seq, &place, k, old_joystick_code);
}

// The counterpart of seq_read: a sequence of 3 codes takes 2 + 3 x 4 = 14 bytes.
void seq_write(OsdFile *file, const CodeSequence *seq)
{
    int n = seq_length(seq);
    write_u16(file, UINT32(n));
    for (int i = 0; i < n; i++)
        write_u32(file, code_to_saved(seq->code[i]));
}

// ---- Row records ---------------------------------------------------------------

int settings_read_row(OsdFile *file, InputPort *row, int form)
{
    // Fields go into locals first, so the caller's row changes only when the whole record could be
    // read.
    UINT32 type, mask, def;
    CodeSequence seq;
    if (!read_u32(file, &type) || !read_u16(file, &mask) || !read_u16(file, &def) ||
        seq_read_ver(file, &seq, form) != 0)
        return -1;
    row->type = type;
    row->mask = UINT16(mask);
    row->default_value = UINT16(def);
    row->seq = seq;
    return 0;
}

int settings_read_row_v5(OsdFile *file, InputPort *row) { return settings_read_row(file, row, 5); }
int settings_read_row_v6(OsdFile *file, InputPort *row) { return settings_read_row(file, row, 6); }
int settings_read_row_v7(OsdFile *file, InputPort *row) { return settings_read_row(file, row, 7); }
int settings_read_row_v8(OsdFile *file, InputPort *row) { return settings_read_row(file, row, 8); }

// The field order has to match settings_read_row, and the sequence is in form 8 whatever form was
// loaded.
void settings_write_row(OsdFile *file, const InputPort *row)
{
    write_u32(file, row->type);
    write_u16(file, row->mask);
    write_u16(file, row->default_value);
    seq_write(file, &row->seq);
}

// ---- The "default" file --------------------------------------------------------

void settings_load_defaults()
{
    // Start from the built-in table so that every run adjusts it once.
    input_port_default_table_reset();
    InputPortDefault *table = input_port_default_table();
    // The extra row is the one that ends the table. It belongs in the snapshot, but the loops over
    // inputs stop at rows - 1.
    int rows = input_port_default_count() + 1;
    plat_input_defaults_adjust(table);
    // The snapshot is taken after the platform's adjustments and before the file is applied, so
    // saving can write the built-in sequence next to the user's.
    memcpy(pristine, table, sizeof(InputPortDefault) * size_t(rows));

    ss.keep_default = false;
    OsdFile *f = osd_fopen("default", nullptr, FT_CONFIG, 0);
    if (!f)
        return;
    Refusal refusal = {};
    int version = read_header(f, DEFAULT_SIGNATURE, 4, 7, &refusal);
    bool refused = version < 0;
    if (!refused) {
        // Versions 4 to 7 of this file use the sequence forms 5 to 8.
        int form = version + 1;
        UINT8 type_bytes[4];
        CodeSequence builtin_seq, user_seq;
        // the records run to the end of the file; one cut short is damage
        for (int record = 1;; record++) {
            // Reading 0 bytes at the start of a record is the normal end; 1 to 3 bytes means the
            // file was cut.
            UINT32 got = osd_file_read(f, type_bytes, 4);
            if (got == 0)
                break;
            if (got != 4 || seq_read_ver(f, &builtin_seq, form) != 0 ||
                seq_read_ver(f, &user_seq, form) != 0) {
                snprintf(refusal.why, sizeof refusal.why, "record %d is cut short or damaged",
                         record);
                refused = true;
                break;
            }
            // The change goes to every row with this type whose sequence still equals the built-in
            // one in the record. Records applied before a damaged one stay in effect even though
            // the file is then refused.
            UINT32 type = UINT32(type_bytes[0]) << 24 | UINT32(type_bytes[1]) << 16 |
                          UINT32(type_bytes[2]) << 8 | type_bytes[3];
            // A change made against another built-in default is dropped.
            for (int i = 0; i < rows - 1; i++)
                if (table[i].type == type && !seq_differs(&table[i].seq, &builtin_seq))
                    table[i].seq = user_seq;
        }
    }
    // The file is closed before refuse_file tries to move it.
    osd_file_close(f);
    if (refused)
        ss.keep_default = !refuse_file("default", refusal);
}

void settings_save_defaults()
{
    // Needs an earlier settings_load_defaults, which fills pristine; without it the last step
    // would overwrite the table with zeros.
    InputPortDefault *table = input_port_default_table();
    int rows = input_port_default_count() + 1;
    OsdFile *f = ss.keep_default ? nullptr : osd_fopen("default", nullptr, FT_CONFIG, 1);
    if (f) {
        write_header(f, DEFAULT_SIGNATURE, DEFAULT_VERSION);
        for (int i = 0; i < rows - 1; i++) {
            if (table[i].type == IPT_OSD_RESERVED)
                continue;
            write_u32(f, table[i].type);
            // The built-in sequence goes first and the current one second, as the loader expects.
            // Unchanged rows are written too.
            seq_write(f, &pristine[i].seq);
            seq_write(f, &table[i].seq);
        }
        osd_file_close(f);
    }
    // This runs even when no file was written, so one game's changes do not stay in the shared
    // table.
    memcpy(table, pristine, sizeof(InputPortDefault) * size_t(rows));
}

// ---- The per-game file ---------------------------------------------------------

int settings_load_game()
{
    // The return value says only that a game file was opened: it is 1 for a refused file as well,
    // and 0 when there is none.
    settings_load_defaults();
    int opened = 0;
    ss.keep_game = false;
    OsdFile *f = osd_fopen(game_name(), nullptr, FT_CONFIG, 0);
    if (f) {
        opened = 1;
        int rows = input_port_count(Machine->input_ports_default);
        Refusal refusal = {};
        int version = read_header(f, GAME_SIGNATURE, 5, 8, &refusal);
        bool loaded = false;
        UINT32 n = 0;
        // A version of -1 skips all three branches, so the reason given by read_header is kept.
        // The row count has to equal the length of both lists, because the readers index them with
        // the same i.
        if (version >= 0 && !read_u32(f, &n))
            snprintf(refusal.why, sizeof refusal.why, "it ends before its row count");
        else if (version >= 0 && (n != UINT32(rows) || rows != input_port_count(Machine->input_ports)))
            snprintf(refusal.why, sizeof refusal.why, "it holds %u input rows, the game has %d",
                     (unsigned)n, rows);
        else if (version >= 0)
            loaded = read_untouched_rows(f, rows, version, &refusal) &&
                     read_live_rows(f, rows, version, &refusal) && read_counters(f, &refusal);
        osd_file_close(f);
        if (!loaded)
            ss.keep_game = !refuse_file(game_name(), refusal);
    }
    // Both calls are made with or without a file, after the rows have their final values.
    input_port_analog_reset();
    input_port_frame_update();
    return opened;
}

void settings_save_game()
{
    // This comes before the check on the game's file, so the default table is saved and restored
    // even if that file cannot be written.
    settings_save_defaults();
    OsdFile *f = ss.keep_game ? nullptr : osd_fopen(game_name(), nullptr, FT_CONFIG, 1);
    if (!f)
        return;
    int rows = input_port_count(Machine->input_ports_default);
    write_header(f, GAME_SIGNATURE, GAME_VERSION);
    write_u32(f, UINT32(rows));
    // The definition rows go first so that the next load can compare them with the game before it
    // accepts the live rows.
    for (int i = 0; i < rows; i++)
        settings_write_row(f, &Machine->input_ports_default[i]);
    for (int i = 0; i < rows; i++)
        settings_write_row(f, &Machine->input_ports[i]);
    for (int i = 0; i < COIN_COUNTERS; i++)
        write_u32(f, UINT32(coin_count[i]));
    // The ticket count directly follows the coin counters, and the mixer levels close the file;
    // read_counters depends on this order.
    write_u32(f, UINT32(dispensed_tickets));
    mixer_save_levels(f);
    osd_file_close(f);
}
