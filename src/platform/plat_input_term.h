// The terminal as a keyboard: bytes from standard input (typed at a
// terminal, piped or read from a file) turned into key strokes of the
// headless keyboard, and the queue that plays them one after another, each
// held down for a few polls and then let go for a few more.
#pragma once

#include "zytypes.h"

// Modifier bits of a stroke.
enum { PLAT_TERM_SHIFT = 1, PLAT_TERM_ALT = 2, PLAT_TERM_CTRL = 4 };

// One key stroke: a PC scan code (as the headless key list) and modifiers.
struct PlatTermStroke {
    UINT8 key;
    UINT8 mods;
};

// ---- Decoder -------------------------------------------------------------------
// Printable bytes, Enter, Tab, Backspace and Escape, and the xterm/VT220
// escape sequences of the cursor keys, function keys (with modifiers),
// Insert/Delete/Home/End/Page Up/Page Down and the keypad. An Escape that no
// further byte follows within the timeout is the Escape key.
enum { PLAT_TERM_ESCAPE_MS = 50, PLAT_TERM_SEQUENCE_MAX = 16 };

struct PlatTermDecoder {
    UINT8 pending[PLAT_TERM_SEQUENCE_MAX];
    int count;
    INT64 escape_ms;   // when the pending Escape came
    int after_cr;      // the last byte was CR: a LF right after it is the same Enter
};

void plat_term_decoder_reset(PlatTermDecoder *d);
// Feeds one byte that came at `now_ms`; the strokes it completes go to
// `out` (room for 2). Returns their number.
int plat_term_decode(PlatTermDecoder *d, UINT8 byte, INT64 now_ms, PlatTermStroke *out);
// Between bytes: a lone Escape older than the timeout, or any Escape once
// the input has `ended`, becomes the Escape key (and what follows it is
// decoded again). Returns the number of strokes put in `out` (room for
// PLAT_TERM_SEQUENCE_MAX).
int plat_term_decode_idle(PlatTermDecoder *d, INT64 now_ms, int ended, PlatTermStroke *out);

// ---- Stroke queue -----------------------------------------------------------------
enum { PLAT_TERM_QUEUE = 256, PLAT_TERM_HOLD_POLLS = 2, PLAT_TERM_GAP_POLLS = 2 };

struct PlatTermQueue {
    PlatTermStroke strokes[PLAT_TERM_QUEUE];
    int head, count;
    int phase;          // 0 nothing held, 1 holding the head stroke, 2 the gap after it
    int polls;          // polls spent in the phase
};

void plat_term_queue_reset(PlatTermQueue *q);
// Adds a stroke; 0 when the queue is full (the stroke is dropped).
int plat_term_queue_push(PlatTermQueue *q, PlatTermStroke stroke);
// Takes the first stroke that has not begun to play out of the queue; 0
// when there is none.
int plat_term_queue_take(PlatTermQueue *q, PlatTermStroke *stroke);
// Takes the first Enter stroke (Return or the keypad's Enter, without Alt
// or Ctrl) that has not begun to play out of the queue, the others keeping
// their order; 0 when there is none.
int plat_term_queue_take_enter(PlatTermQueue *q, PlatTermStroke *stroke);
// One poll has read the keys: moves the queue on. `set_key` (scan code,
// down) presses and releases the keys of the strokes.
void plat_term_queue_step(PlatTermQueue *q, void (*set_key)(UINT32 scan, int down));
