// Input codes and code sequences: the code table, held/once/repeat polls,
// sequence evaluation, interactive recording and the names of codes.
#include "input.h"

#include <cstring>

#include "driver.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "inptport.h"
#include "platform/plat.h"
#include "platform/plat_input.h"
#include "zyla.h"

namespace {

// Repeat state: one pair for codes, one for input types.
struct RepeatState {
    // Held calls since the last report, and the delay factor: 3 before the first repeat, 1 after
    // it.
    int counter, multiplier;
};

// One latch per input type and player.
enum { TYPE_LATCHES = 256 * 4 };

// Whole seconds and the rest apart, so a long uptime cannot overflow.
INT64 platform_clock_ms()
{
    // With 1000 ticks per second, 2500 ticks give 2 * 1000 + 500 = 2500 ms.
    INT64 t = plat_ticks(), per_second = plat_ticks_per_second();
    return t / per_second * 1000 + t % per_second * 1000 / per_second;
}

// The module's state, back to the start of a run by input_reset_state. The
// code table is kept (code_init and code_close own it), and so is the clock
// (a test's, set once for all its runs).
struct InputState {
    // Indexed by code: the standard codes first, then rows appended for other platform codes.
    // Growing may move the block, so a row pointer must not be kept across an append.
    InputCodeEntry *table = nullptr;
    UINT32 table_count = 0;
    INT64 (*clock_ms)() = platform_clock_ms;
    // Each state is shared by all its codes or types, so the first report of a new press restarts
    // the delay for the others too.
    RepeatState code_repeat, type_repeat;
    UINT8 type_latch[TYPE_LATCHES];
    // Interactive recording.
    InputCodeId recorded[SEQ_MAX];
    int recorded_count;
    // Time of the recording's start or of the last recorded code; the closing pause is measured
    // from here.
    INT64 recorded_clock;
};
InputState in;

const OsCodeEntry *list_of_kind(UINT32 kind)
{
    if (kind == CODE_KIND_KEYBOARD)
        return plat_keycode_table();
    if (kind == CODE_KIND_JOYSTICK)
        return plat_joycode_table();
    return nullptr;
}

int os_code_down(UINT32 kind, UINT32 os_code)
{
    return kind == CODE_KIND_KEYBOARD ? plat_keycode_down(os_code) : plat_joycode_down(os_code);
}

// The first row of a platform list whose standard code is `code`.
const OsCodeEntry *list_row_for_standard(UINT32 kind, InputCodeId code)
{
    for (const OsCodeEntry *e = list_of_kind(kind); e && e->name; e++)
        if (e->standard_code == code)
            return e;
    return nullptr;
}

// Grows the table by one appended row; None when it cannot.
InputCodeId table_append(UINT32 os_code, UINT32 kind)
{
    // The result goes to a separate pointer first, so a failed growth leaves the old table and its
    // count intact.
    void *grown = guarded_realloc(in.table, sizeof(InputCodeEntry) * (in.table_count + 1));
    if (!grown)
        return CODE_NONE;
    in.table = static_cast<InputCodeEntry *>(grown);
    // The new row starts unreported, so a key already held when its row appears counts as a new
    // press.
    in.table[in.table_count] = { 0, os_code, kind };
    return in.table_count++;
}

InputCodeId code_from_os(UINT32 os_code, UINT32 kind)
{
    // The search comes first so that one platform code never gets two rows.
    InputCodeId code = code_find_os(os_code, kind);
    return code != CODE_NONE ? code : table_append(os_code, kind);
}

// The once-per-press rule: the held value the first time a press is seen,
// then 0 until the code is released.
int press_once(InputCodeId code)
{
    int held = code_pressed(code);
    // Special codes such as CODE_NONE lie outside the table and have no latch; code_pressed has
    // already given 0 for them.
    if (code >= in.table_count)
        return 0;
    InputCodeEntry &e = in.table[code];
    if (!held) {
        e.reported = 0;
        return 0;
    }
    if (e.reported)
        return 0;
    e.reported = 1;
    return held;
}

double refresh_rate()
{
    // Before a machine is set up the rate counts as 60 Hz, which leaves the repeat speed unscaled.
    return Machine && Machine->drv ? Machine->drv->refresh_rate_hz : 60.0;
}

// Repeat with `reported` as the latch: first report, then after 3 x speed
// frames, then every speed frames (at 60 Hz).
int repeat_step(int held, UINT32 *latch, RepeatState *state, int speed)
{
    if (!held) {
        *latch = 0;
        return 0;
    }
    // The first held call reports at once and sets the long delay; release clears the latch, so
    // the next press starts here again.
    if (!*latch) {
        *latch = 1;
        state->multiplier = 3;
        state->counter = 0;
        return held;
    }
    state->counter++;
    // With speed 8 at 60 Hz the limit is 8 * 3 = 24, and the comparison is strict, so the 25th
    // held call after the first report fires. The limit then drops to 8 and every ninth call
    // fires. At 30 Hz the limits halve, which keeps the time about the same.
    if (double(speed) * state->multiplier * refresh_rate() / 60.0 < state->counter) {
        state->multiplier = 1;
        state->counter = 0;
        return held;
    }
    return 0;
}

UINT8 &latch_of_type(UINT32 type)
{
    // The low byte is the type and bits 16-17 the player, moved down to bits 8-9. Type 60 of
    // player 2 (0x1003C) gives 256 + 60 = 316; the highest index is 1023, the last latch.
    return in.type_latch[(type & 0xFF) | ((type >> 16) & 3) << 8];
}

bool is_standard(InputCodeId code) { return code < STANDARD_CODE_COUNT; }

// A recorded sequence must be a well-formed expression: no "not not", every
// alternative ends with a code and holds a code not preceded by "not".
bool seq_well_formed(const CodeSequence *seq)
{
    // All three flags describe the current alternative only and start over at each "or".
    bool after_not = false, after_code = false, positive = false;
    for (int i = 0; i < SEQ_MAX && seq->code[i] != CODE_NONE; i++) {
        InputCodeId c = seq->code[i];
        if (c == CODE_NOT) {
            if (after_not)
                return false;
            after_not = true;
            after_code = false;
        } else if (c == CODE_OR) {
            // This also refuses a leading "or", two in a row, and one straight after "not".
            if (!after_code || !positive)
                return false;
            after_not = after_code = positive = false;
        } else {
            if (!after_not)
                positive = true;
            after_not = false;
            after_code = true;
        }
    }
    // The last alternative has no "or" to check it, so it is checked here. "A not B" passes; "not
    // B" alone and an empty sequence fail.
    return after_code && positive;
}

} // namespace

// ---- The code table ------------------------------------------------------------

int code_init()
{
    // Drops a table left from an earlier call, so calling this again does not leak it.
    code_table_free();
    in.table = static_cast<InputCodeEntry *>(
        guarded_malloc(sizeof(InputCodeEntry) * STANDARD_CODE_COUNT));
    if (!in.table)
        return -1;
    // Standard rows keep os_code 0 because code_pressed looks their platform code up in the
    // platform list on every read.
    for (UINT32 i = 0; i < STANDARD_CODE_COUNT; i++)
        in.table[i] = { 0, 0,
                        i < JOYCODE_BASE ? UINT32(CODE_KIND_KEYBOARD) : UINT32(CODE_KIND_JOYSTICK) };
    in.table_count = STANDARD_CODE_COUNT;
    return 0;
}

void code_table_free()
{
    guarded_free(in.table);
    in.table = nullptr;
    // A zero count makes every bounds check fail, so polls after this read 0 instead of touching
    // the freed table.
    in.table_count = 0;
}

void code_table_update()
{
    if (!in.table)
        return;
    // Only codes without a standard equivalent need a row. A failed append is passed over and
    // tried again at the next call.
    for (UINT32 kind = CODE_KIND_KEYBOARD; kind <= CODE_KIND_JOYSTICK; kind++)
        for (const OsCodeEntry *e = list_of_kind(kind); e && e->name; e++)
            if (e->standard_code == CODE_OTHER && code_find_os(e->os_code, kind) == CODE_NONE)
                table_append(e->os_code, kind);
}

UINT32 code_table_count() { return in.table_count; }

const InputCodeEntry *code_table_entry(InputCodeId code)
{
    // The pointer holds only until the table next grows or is freed.
    return code < in.table_count ? &in.table[code] : nullptr;
}

InputCodeId code_find_os(UINT32 os_code, UINT32 kind)
{
    // Appended rows are searched first. A platform row marked CODE_OTHER that gets past this loop
    // has no table row yet, hence CODE_NONE below.
    for (UINT32 i = STANDARD_CODE_COUNT; i < in.table_count; i++)
        if (in.table[i].kind == kind && in.table[i].os_code == os_code)
            return i;
    for (const OsCodeEntry *e = list_of_kind(kind); e && e->name; e++)
        if (e->os_code == os_code)
            return e->standard_code == CODE_OTHER ? CODE_NONE : e->standard_code;
    return CODE_NONE;
}

InputCodeId code_from_os_key(UINT32 os_code) { return code_from_os(os_code, CODE_KIND_KEYBOARD); }
InputCodeId code_from_os_joy(UINT32 os_code) { return code_from_os(os_code, CODE_KIND_JOYSTICK); }

// ---- Reading codes ---------------------------------------------------------

int code_pressed(InputCodeId code)
{
    if (code >= in.table_count)
        return 0;
    const InputCodeEntry &e = in.table[code];
    // A standard code that the platform list does not offer reads as up.
    if (is_standard(code)) {
        const OsCodeEntry *row = list_row_for_standard(e.kind, code);
        return row ? os_code_down(e.kind, row->os_code) : 0;
    }
    return os_code_down(e.kind, e.os_code);
}

int code_down(InputCodeId code) { return code_pressed(code); }

int code_down_once(InputCodeId code) { return press_once(code); }

int code_down_repeat(InputCodeId code, int speed)
{
    int held = code_pressed(code);
    if (code >= in.table_count)
        return 0;
    // The latch is the row's own reported flag, shared with press_once and seq_active, so a report
    // here also hides the press from them.
    return repeat_step(held, &in.table[code].reported, &in.code_repeat, speed);
}

InputCodeId code_first_new_press()
{
    code_table_update();
    // The lowest new code wins. The scan stops there, so other new presses stay unreported for
    // later calls.
    for (InputCodeId code = 0; code < in.table_count; code++)
        if (press_once(code))
            return code;
    return CODE_NONE;
}

int code_hex_digit_new_press()
{
    InputCodeId code = code_first_new_press();
    if (code >= KEYCODE_0 && code <= KEYCODE_9)
        return int(code - KEYCODE_0);
    // Digits were handled above. KEYCODE_A gives 0 + 10 = 10; the press is used up even when it is
    // no hex digit.
    if (code <= KEYCODE_F)
        return int(code - KEYCODE_A) + 10;
    return -1;
}

// ---- Names and the saved form ----------------------------------------------

const char *code_table_name(InputCodeId code)
{
    if (code < in.table_count) {
        const InputCodeEntry &e = in.table[code];
        if (is_standard(code)) {
            if (const OsCodeEntry *row = list_row_for_standard(e.kind, code))
                return row->name;
        } else {
            for (const OsCodeEntry *r = list_of_kind(e.kind); r && r->name; r++)
                if (r->standard_code == CODE_OTHER && r->os_code == e.os_code)
                    return r->name;
        }
    }
    return "n/a";
}

const char *code_text(InputCodeId code)
{
    // Table codes are settled first; the special values are looked at only beyond the table's
    // count.
    if (code < in.table_count)
        return code_table_name(code);
    switch (code) {
    case CODE_NONE: return "None";
    case CODE_NOT: return "not";
    case CODE_OR: return "or";
    default: return "n/a";
    }
}

UINT32 code_to_saved(InputCodeId code)
{
    // The top four bits tell the form: 1 holds the code itself, 2 a keyboard and 3 a joystick
    // platform code. An appended code's index depends on the order of appending, so its platform
    // code is saved instead: keyboard code 0x45 becomes 0x20000045.
    if (code < STANDARD_CODE_COUNT || code >= in.table_count)
        return 0x10000000u | (code & 0x0FFFFFFFu);
    UINT32 form = in.table[code].kind == CODE_KIND_KEYBOARD ? 0x20000000u : 0x30000000u;
    return form | (in.table[code].os_code & 0x0FFFFFFFu);
}

InputCodeId code_from_saved(UINT32 saved)
{
    UINT32 low = saved & 0x0FFFFFFFu;
    switch (saved >> 28) {
    case 1: return low;
    // Loading may append a row here, so a saved key gets a valid code even before any table update
    // has met it.
    case 2: return code_from_os_key(low);
    case 3: return code_from_os_joy(low);
    default: return CODE_NONE;
    }
}

// ---- Sequences -------------------------------------------------------------

void seq_clear(CodeSequence *seq)
{
    // Every slot is filled, not just the first, because seq_differs compares the whole array.
    for (InputCodeId &c : seq->code)
        c = CODE_NONE;
}

void seq_from_code(CodeSequence *seq, InputCodeId a)
{
    seq_clear(seq);
    seq->code[0] = a;
}

void seq_from_code_pair(CodeSequence *seq, InputCodeId a, InputCodeId b)
{
    seq_from_code(seq, a);
    seq->code[1] = b;
}

void seq_from_code_triple(CodeSequence *seq, InputCodeId a, InputCodeId b, InputCodeId c)
{
    seq_from_code_pair(seq, a, b);
    seq->code[2] = c;
}

void seq_assign(CodeSequence *dst, const CodeSequence *src) { *dst = *src; }

int seq_differs(const CodeSequence *a, const CodeSequence *b)
{
    // Nonzero means only "different"; the sign gives no order.
    return memcmp(a->code, b->code, sizeof a->code) == 0 ? 0 : -1;
}

int seq_length(const CodeSequence *seq)
{
    int n = 0;
    while (n < SEQ_MAX && seq->code[n] != CODE_NONE)
        n++;
    return n;
}

int seq_active(const CodeSequence *seq)
{
    // Codes in one alternative must all hold, and any one alternative suffices. For "A not B or C"
    // with A and B down, B ends the first alternative and C decides. Once alive is false, the
    // remaining codes up to the next "or" are not polled.
    bool alive = true, negate = false;
    int n = 0;
    for (InputCodeId c : seq->code) {
        if (c == CODE_NONE)
            break;
        if (c == CODE_NOT) {
            negate = !negate;
        } else if (c == CODE_OR) {
            // An alternative without codes never counts as active, hence the test of n.
            if (alive && n > 0)
                return 1;
            alive = true;
            n = 0;
        } else {
            if (alive) {
                // A press already reported by a once-per-press poll reads
                // as up until the code is released.
                bool down = false;
                if (code_pressed(c)) {
                    down = c < in.table_count && !in.table[c].reported;
                } else if (c < in.table_count) {
                    in.table[c].reported = 0;
                }
                // The term holds when the code is down without "not", or reads up with it.
                alive = down != negate;
            }
            negate = false;
            n++;
        }
    }
    return alive && n > 0;
}

void seq_record_begin()
{
    in.recorded_count = 0;
    in.recorded_clock = in.clock_ms();
    // Keys still held from before, such as the one that opened the recording, are not recorded
    // until released and pressed again.
    for (UINT32 i = 0; i < in.table_count; i++)
        in.table[i].reported = 1;
}

int seq_record_step(CodeSequence *seq, int replace)
{
    // Cancel is polled before the new-press scan, which would otherwise latch that key and record
    // it. The caller's sequence stays unchanged.
    if (input_type_hit(IPT_UI_CANCEL))
        return 1;

    // Recording ends when the buffer is full or 666 ms pass without a new code. With nothing
    // recorded yet it waits without limit.
    if (in.recorded_count == SEQ_MAX ||
        (in.recorded_count > 0 && in.clock_ms() > in.recorded_clock + 666)) {
        int k = replace ? 0 : seq_length(seq);
        // The old sequence, an "or" and the new codes must fit together; if not, the new codes
        // replace the old. With 2 old codes and 1 new, "or" goes to slot 2 and the new code to
        // slot 3.
        if (k > 0 && k + 1 + in.recorded_count > SEQ_MAX)
            k = 0;
        if (k > 0)
            seq->code[k++] = CODE_OR;
        for (int i = 0; i < in.recorded_count; i++)
            seq->code[k++] = in.recorded[i];
        while (k < SEQ_MAX)
            seq->code[k++] = CODE_NONE;
        // The check covers the kept part as well, so a malformed result clears everything, yet the
        // recording still ends with 0.
        if (!seq_well_formed(seq))
            seq_clear(seq);
        return 0;
    }

    InputCodeId code = code_first_new_press();
    if (code == CODE_NONE)
        return -1;
    // Pressing the last key again records "not" followed by that key.
    if (in.recorded_count > 0 && in.recorded[in.recorded_count - 1] == code)
        in.recorded[in.recorded_count - 1] = CODE_NOT;
    // There is room for this code, since a full buffer has returned above. Pressing A, B, B leaves
    // "A not B".
    in.recorded[in.recorded_count++] = code;
    in.recorded_clock = in.clock_ms();
    return -1;
}

void seq_to_text(const CodeSequence *seq, char *buffer, int size)
{
    if (size <= 0)
        return;
    int pos = 0;
    for (int i = 0; i < SEQ_MAX && seq->code[i] != CODE_NONE; i++) {
        if (i > 0 && size - pos > 1)
            buffer[pos++] = ' ';
        const char *name = code_text(seq->code[i]);
        int len = int(strlen(name));
        // A name that does not fit with its end mark is skipped whole, so pos stays at most size -
        // 1 and the final zero is within the buffer.
        if (len + 1 > size - pos)
            continue;
        memcpy(buffer + pos, name, size_t(len));
        pos += len;
    }
    // "None" takes five bytes with its end mark; a smaller buffer gets an empty string.
    if (pos == 0 && size > 4) {
        strcpy(buffer, "None");
        return;
    }
    buffer[pos] = 0;
}

// ---- UI keys by input type -------------------------------------------------

int input_type_hit(UINT32 type)
{
    int v = seq_active(default_seq_for_type(type));
    UINT8 &latch = latch_of_type(type);
    if (v && latch)
        return 0;
    // The latch follows the sequence's state, so it clears on the first poll that finds the keys
    // up.
    latch = v != 0;
    return v;
}

int input_type_hit_repeat(UINT32 type, int speed)
{
    int v = seq_active(default_seq_for_type(type));
    UINT8 &latch = latch_of_type(type);
    // repeat_step works on a 32-bit latch, so the byte is copied out and back. It holds only 0 or
    // 1, and input_type_hit shares it.
    UINT32 l = latch;
    int result = repeat_step(v, &l, &in.type_repeat, speed);
    latch = UINT8(l);
    return result;
}

void input_set_clock(INT64 (*clock)()) { in.clock_ms = clock ? clock : platform_clock_ms; }

void input_reset_state()
{
    for (UINT32 i = 0; i < in.table_count; i++)
        in.table[i].reported = 0;
    // Everything is wiped and just the kept fields are put back, so a field added to InputState is
    // reset unless it is restored here.
    const InputState kept = in;
    in = {};
    in.table = kept.table;
    in.table_count = kept.table_count;
    in.clock_ms = kept.clock_ms;
}
MODULE_RESET(input_reset_state);
