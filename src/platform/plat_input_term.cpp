// Terminal bytes to key strokes, and the queue that plays the strokes.
#include "platform/plat_input_term.h"

#include <cstring>

namespace {

// PC scan codes of the keys the terminal can send.
enum : UINT8 {
    // F1 to F10 must stay consecutive from 59, because the sequence decoders compute them as
    // offsets from K_F1; F11 and F12 stand apart. The grey keys are a base key's code plus 128:
    // Home is 71 + 128 = 199, the keypad's Enter 28 + 128 = 156.
    K_ESC = 1, K_MINUS = 12, K_EQUALS = 13, K_BACKSPACE = 14, K_TAB = 15, K_OPEN = 26,
    K_CLOSE = 27, K_ENTER = 28, K_SEMICOLON = 39, K_APOSTROPHE = 40, K_GRAVE = 41,
    K_BACKSLASH = 43, K_COMMA = 51, K_PERIOD = 52, K_SLASH = 53, K_KP_STAR = 55, K_SPACE = 57,
    K_F1 = 59, K_F11 = 87, K_F12 = 88, K_KP7 = 71, K_KP8 = 72, K_KP9 = 73, K_KP_MINUS = 74,
    K_KP4 = 75, K_KP5 = 76, K_KP6 = 77, K_KP_PLUS = 78, K_KP1 = 79, K_KP2 = 80, K_KP3 = 81,
    K_KP0 = 82, K_KP_PERIOD = 83, K_KP_ENTER = 156, K_KP_SLASH = 181, K_HOME = 199, K_UP = 200,
    K_PGUP = 201, K_LEFT = 203, K_RIGHT = 205, K_END = 207, K_DOWN = 208, K_PGDN = 209,
    K_INSERT = 210, K_DELETE = 211,
    K_LSHIFT = 42, K_LCTRL = 29, K_LALT = 56,
};

// Indexed by letter minus 'a'. Scan codes follow the keyboard's rows, not the alphabet, so they
// need a table: 'a' gives 30, 'q' gives 16.
const UINT8 letter_scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Indexed by digit value; 0 sits after 9 on the keyboard row, hence 11 in front.
const UINT8 digit_scan[10] = {11, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Punctuation: the key and whether Shift makes it.
struct Punct {
    char c;
    UINT8 key, shift;
};
// Symbols on the digit row use the bare codes 2 to 11, the same values as in digit_scan: '!' is
// Shift with the key of '1', code 2.
const Punct punct[] = {
    {' ', K_SPACE, 0},      {'-', K_MINUS, 0},      {'=', K_EQUALS, 0},  {'[', K_OPEN, 0},
    {']', K_CLOSE, 0},      {';', K_SEMICOLON, 0},  {'\'', K_APOSTROPHE, 0},
    {'`', K_GRAVE, 0},      {'\\', K_BACKSLASH, 0}, {',', K_COMMA, 0},   {'.', K_PERIOD, 0},
    {'/', K_SLASH, 0},      {'!', 2, 1},            {'@', 3, 1},         {'#', 4, 1},
    {'$', 5, 1},            {'%', 6, 1},            {'^', 7, 1},         {'&', 8, 1},
    {'*', 9, 1},            {'(', 10, 1},           {')', 11, 1},        {'_', K_MINUS, 1},
    {'+', K_EQUALS, 1},     {'{', K_OPEN, 1},       {'}', K_CLOSE, 1},   {':', K_SEMICOLON, 1},
    {'"', K_APOSTROPHE, 1}, {'~', K_GRAVE, 1},      {'|', K_BACKSLASH, 1},
    {'<', K_COMMA, 1},      {'>', K_PERIOD, 1},     {'?', K_SLASH, 1},
};

// The stroke of a single byte outside a sequence; key 0 when it has none.
PlatTermStroke byte_stroke(UINT8 b)
{
    if (b >= 'a' && b <= 'z')
        return {letter_scan[b - 'a'], 0};
    // Capitals give the same stroke as small letters, with no Shift bit; Shift is set for
    // punctuation only.
    if (b >= 'A' && b <= 'Z')
        return {letter_scan[b - 'A'], 0};
    if (b >= '0' && b <= '9')
        return {digit_scan[b - '0'], 0};
    // These cases must come before the control-letter range below, which also covers Backspace,
    // Tab, LF and CR: 0x09 would otherwise become Ctrl with I.
    switch (b) {
    case '\r':
    case '\n': return {K_ENTER, 0};
    case '\t': return {K_TAB, 0};
    case 0x7f:
    case 0x08: return {K_BACKSPACE, 0};
    case 0x1b: return {K_ESC, 0};
    case 0x00: return {K_SPACE, PLAT_TERM_CTRL};
    case 0x1c: return {K_BACKSLASH, PLAT_TERM_CTRL};
    case 0x1d: return {K_CLOSE, PLAT_TERM_CTRL};
    default: break;
    }
    // Control bytes count from Ctrl-A = 1, so 0x03 reads letter_scan[2] = 46, the C key, with
    // Ctrl.
    if (b >= 0x01 && b <= 0x1a)
        return {letter_scan[b - 1], PLAT_TERM_CTRL};
    for (const Punct &p : punct)
        if ((UINT8)p.c == b)
            return {p.key, (UINT8)(p.shift ? PLAT_TERM_SHIFT : 0)};
    // Reached by bytes such as 0x1e or those from 0x80 up; callers test key for 0 and drop them.
    return {0, 0};
}

// xterm's modifier parameter: 1 + (shift 1 | alt 2 | ctrl 4 | meta 8).
UINT8 mods_of(int param)
{
    // A parameter that was absent reads as 0 and so means no modifiers, as does 1.
    if (param < 2 || param > 16)
        return 0;
    // The three low bits match the PLAT_TERM_ flags one for one, and the mask discards meta.
    // Example: 6 - 1 = 5, which is Shift and Ctrl.
    return (UINT8)((param - 1) & 7);
}

// The key of a VT220 "ESC [ n ~" code.
UINT8 tilde_key(int n)
{
    switch (n) {
    case 1:
    case 7: return K_HOME;
    case 2: return K_INSERT;
    case 3: return K_DELETE;
    case 4:
    case 8: return K_END;
    case 5: return K_PGUP;
    case 6: return K_PGDN;
    // The codes skip 16 and 22, so the function keys need separate runs: 15 gives F5 (63), 17
    // gives F6 (64), 21 gives F10 (68).
    case 11: case 12: case 13: case 14: case 15: return (UINT8)(K_F1 + n - 11);
    case 17: case 18: case 19: case 20: case 21: return (UINT8)(K_F1 + 5 + n - 17);
    case 23: return K_F11;
    case 24: return K_F12;
    default: return 0;
    }
}

// The key of a final letter after "ESC [" or "ESC O".
UINT8 final_key(UINT8 f, int ss3)
{
    switch (f) {
    case 'A': return K_UP;
    case 'B': return K_DOWN;
    case 'C': return K_RIGHT;
    case 'D': return K_LEFT;
    case 'H': return K_HOME;
    case 'F': return K_END;
    case 'E': return K_KP5;
    case 'P': return K_F1;
    case 'Q': return K_F1 + 1;
    case 'R': return K_F1 + 2;
    case 'S': return K_F1 + 3;
    default: break;
    }
    // The letters below name keypad keys only after "ESC O"; after "ESC [" they yield no key and
    // the sequence is dropped.
    if (!ss3)
        return 0;
    // Keypad in application mode.
    static const struct {
        UINT8 f, key;
    } keypad[] = {
        {'M', K_KP_ENTER}, {'j', K_KP_STAR}, {'k', K_KP_PLUS}, {'l', K_KP_PLUS},
        {'m', K_KP_MINUS}, {'n', K_KP_PERIOD}, {'o', K_KP_SLASH}, {'p', K_KP0},
        {'q', K_KP1},      {'r', K_KP2},      {'s', K_KP3},      {'t', K_KP4},
        {'u', K_KP5},      {'v', K_KP6},      {'w', K_KP7},      {'x', K_KP8},
        {'y', K_KP9},
    };
    for (const auto &k : keypad)
        if (k.f == f)
            return k.key;
    return 0;
}

// Up to two numeric parameters of pending[from..count-2].
void read_params(const UINT8 *p, int from, int to, int *a, int *b)
{
    *a = *b = 0;
    // Digits go to *a until the first ';', then to *b; a second ';' ends the scan. A missing
    // number stays 0, and other bytes are skipped.
    int *cur = a;
    for (int i = from; i < to; i++) {
        if (p[i] >= '0' && p[i] <= '9') {
            // Stops the value at four digits, so a long run of digits cannot overflow the int.
            if (*cur < 1000)
                *cur = *cur * 10 + (p[i] - '0');
        } else if (p[i] == ';') {
            if (cur == b)
                break;
            cur = b;
        }
    }
}

// MORE is negative so that it can't be mistaken for a stroke count, 0 included.
enum { MORE = -1, DONE = 0 };

// Tries to complete the pending sequence (starting with ESC). Returns MORE
// while it needs bytes, else the number of strokes written (0: dropped).
int finish_sequence(PlatTermDecoder *d, PlatTermStroke *out)
{
    const UINT8 *p = d->pending;
    const int n = d->count;
    if (n < 2)
        return MORE;
    if (p[1] == '[') {
        if (n == 2)
            return MORE;
        // Must be tested before the final-byte check, since '[' (0x5b) itself lies in the range of
        // final bytes.
        if (p[2] == '[') {   // Linux console: ESC [ [ A..E = F1..F5
            if (n == 3)
                return MORE;
            if (p[3] >= 'A' && p[3] <= 'E') {
                out[0] = {(UINT8)(K_F1 + p[3] - 'A'), 0};
                return 1;
            }
            return DONE;
        }
        const UINT8 last = p[n - 1];
        // Digits and ';' lie below 0x40, so the sequence goes on until a final byte arrives. At 16
        // bytes it is given up; the caller then sets count to 0, which keeps the next byte from
        // being stored past the end of pending.
        if (last < 0x40 || last > 0x7e)
            return n >= PLAT_TERM_SEQUENCE_MAX ? DONE : MORE;
        int a, b;
        read_params(p, 2, n - 1, &a, &b);
        if (last == '~') {
            UINT8 key = tilde_key(a);
            if (!key)
                return DONE;
            out[0] = {key, mods_of(b)};
            return 1;
        }
        if (last == 'Z') {
            out[0] = {K_TAB, PLAT_TERM_SHIFT};
            return 1;
        }
        UINT8 key = final_key(last, 0);
        if (!key)
            return DONE;
        // The modifier is normally the second parameter: "ESC [ 1 ; 5 C" has b = 5, so Ctrl with
        // Right. A short form with one parameter, "ESC [ 5 C", gives the same through a; a lone 1
        // is only a default.
        out[0] = {key, mods_of(b ? b : (a > 1 ? a : 0))};
        return 1;
    }
    if (p[1] == 'O') {
        if (n == 2)
            return MORE;
        const UINT8 last = p[n - 1];
        // "ESC O 5 P" waits at the 5, then P completes it: a = 5, so Ctrl with F1.
        if (last >= '0' && last <= '9')   // a modifier digit before the final
            return n >= PLAT_TERM_SEQUENCE_MAX ? DONE : MORE;
        int a, b;
        read_params(p, 2, n - 1, &a, &b);
        UINT8 key = final_key(last, 1);
        if (!key)
            return DONE;
        out[0] = {key, mods_of(a)};
        return 1;
    }
    // Escape then a byte: that key with Alt.
    PlatTermStroke s = byte_stroke(p[1]);
    if (!s.key)
        return DONE;
    // Added to what the byte already carries: ESC then 0x03 is Ctrl and Alt with C.
    s.mods |= PLAT_TERM_ALT;
    out[0] = s;
    return 1;
}

}  // namespace

void plat_term_decoder_reset(PlatTermDecoder *d) { memset(d, 0, sizeof *d); }

int plat_term_decode(PlatTermDecoder *d, UINT8 byte, INT64 now_ms, PlatTermStroke *out)
{
    int made = 0;
    if (d->count > 0) {
        if (byte == 0x1b) {
            // Escape twice: the first is the key itself; a sequence cut
            // short by a new Escape is dropped.
            if (d->count == 1)
                out[made++] = {K_ESC, 0};
            // pending[0] still holds an Escape, so setting the count is enough to start the new
            // sequence; its timeout starts afresh too.
            d->count = 1;
            d->escape_ms = now_ms;
            return made;
        }
        // There is room here because finish_sequence never answers MORE with a full buffer.
        d->pending[d->count++] = byte;
        int r = finish_sequence(d, out + made);
        if (r == MORE)
            return made;
        d->count = 0;
        return made + r;
    }
    const int after_cr = d->after_cr;
    // Updated before the LF test, so CR LF gives one Enter while CR LF LF gives two: the first LF
    // clears the flag.
    d->after_cr = byte == '\r';
    if (byte == '\n' && after_cr)
        return 0;
    // An Escape makes no stroke yet: it may begin a sequence. The next byte or
    // plat_term_decode_idle settles it.
    if (byte == 0x1b) {
        d->pending[0] = byte;
        d->count = 1;
        d->escape_ms = now_ms;
        return 0;
    }
    PlatTermStroke s = byte_stroke(byte);
    if (s.key)
        out[made++] = s;
    return made;
}

int plat_term_decode_idle(PlatTermDecoder *d, INT64 now_ms, int ended, PlatTermStroke *out)
{
    // The time runs from the Escape, not from the latest byte: at 49 ms a partial sequence still
    // waits, at 50 ms it is broken up.
    if (d->count == 0 || (!ended && now_ms - d->escape_ms < PLAT_TERM_ESCAPE_MS))
        return 0;
    // The sequence did not come whole: Escape, then its bytes as typed.
    UINT8 rest[PLAT_TERM_SEQUENCE_MAX];
    const int n = d->count - 1;
    memcpy(rest, d->pending + 1, (size_t)n);
    d->count = 0;
    int made = 0;
    out[made++] = {K_ESC, 0};
    // An interrupted "ESC [ 5" thus plays as Escape, '[' and '5', without Alt.
    for (int i = 0; i < n && made < PLAT_TERM_SEQUENCE_MAX; i++) {
        PlatTermStroke s = byte_stroke(rest[i]);
        if (s.key && rest[i] != 0x1b)
            out[made++] = s;
    }
    return made;
}

// ---- Stroke queue -------------------------------------------------------------------

void plat_term_queue_reset(PlatTermQueue *q) { memset(q, 0, sizeof *q); }

int plat_term_queue_push(PlatTermQueue *q, PlatTermStroke stroke)
{
    if (q->count >= PLAT_TERM_QUEUE)
        return 0;
    // The ring wraps: with head 250 and count 10 the stroke goes to slot 260 % 256 = 4. A stroke
    // being played still counts until its gap is over.
    q->strokes[(q->head + q->count) % PLAT_TERM_QUEUE] = stroke;
    q->count++;
    return 1;
}

namespace {

bool stroke_any(const PlatTermStroke &) { return true; }

bool stroke_is_enter(const PlatTermStroke &s)
{
    // Shift is allowed; Alt or Ctrl makes it a different stroke.
    return (s.key == K_ENTER || s.key == K_KP_ENTER) && !(s.mods & (PLAT_TERM_ALT | PLAT_TERM_CTRL));
}

// Takes the first stroke that `wanted` accepts and has not begun to play.
int queue_take_first(PlatTermQueue *q, bool (*wanted)(const PlatTermStroke &), PlatTermStroke *stroke)
{
    // In phases 1 and 2 the head must stay in place: plat_term_queue_step still needs it to
    // release the keys or to advance past it.
    const int first = q->phase == 0 ? 0 : 1;   // the head may be playing
    for (int at = first; at < q->count; at++) {
        const PlatTermStroke s = q->strokes[(q->head + at) % PLAT_TERM_QUEUE];
        if (!wanted(s))
            continue;
        *stroke = s;
        // Closes the hole by moving each later stroke one slot toward the head, so order is kept
        // and head does not change.
        for (int i = at; i + 1 < q->count; i++)
            q->strokes[(q->head + i) % PLAT_TERM_QUEUE] = q->strokes[(q->head + i + 1) % PLAT_TERM_QUEUE];
        q->count--;
        return 1;
    }
    return 0;
}

}  // namespace

int plat_term_queue_take(PlatTermQueue *q, PlatTermStroke *stroke)
{
    return queue_take_first(q, stroke_any, stroke);
}

int plat_term_queue_take_enter(PlatTermQueue *q, PlatTermStroke *stroke)
{
    return queue_take_first(q, stroke_is_enter, stroke);
}

namespace {

void stroke_set(const PlatTermStroke &s, int down, void (*set_key)(UINT32, int))
{
    // Modifiers go before the key, so that they are already down when the key is pressed; the
    // release uses the same order.
    if (s.mods & PLAT_TERM_SHIFT)
        set_key(K_LSHIFT, down);
    if (s.mods & PLAT_TERM_CTRL)
        set_key(K_LCTRL, down);
    if (s.mods & PLAT_TERM_ALT)
        set_key(K_LALT, down);
    set_key(s.key, down);
}

}  // namespace

void plat_term_queue_step(PlatTermQueue *q, void (*set_key)(UINT32 scan, int down))
{
    // polls advances only in the phase that is in force. With both limits at 2, a stroke pressed
    // in step 1 is released in step 3, and the next one is pressed in step 5.
    if (q->phase == 1 && ++q->polls >= PLAT_TERM_HOLD_POLLS) {
        stroke_set(q->strokes[q->head], 0, set_key);
        q->phase = 2;
        q->polls = 0;
    } else if (q->phase == 2 && ++q->polls >= PLAT_TERM_GAP_POLLS) {
        q->head = (q->head + 1) % PLAT_TERM_QUEUE;
        q->count--;
        q->phase = 0;
    }
    // Not an else branch: when a gap ends above, the next stroke is pressed in the same step. An
    // empty queue simply stays in phase 0.
    if (q->phase == 0 && q->count > 0) {
        stroke_set(q->strokes[q->head], 1, set_key);
        q->phase = 1;
        q->polls = 0;
    }
}
