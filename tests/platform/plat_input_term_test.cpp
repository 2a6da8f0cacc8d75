/*
 * Checks the path from terminal bytes to held keys. The decoder turns bytes into strokes of a scan
 * code and modifiers, keeping an unfinished escape sequence until more bytes, a timeout or the end
 * of input settles it. The queue then plays the strokes one at a time, one step per poll,
 * reporting each press and release through a callback, while callers may still take strokes that
 * have not begun to play. The last tests go through the real input layer, first with keys set
 * directly and then with a pipe in place of standard input.
 */
#include "platform/plat_input_term.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/plat_input.h"
#include "support/zyla_test.h"

namespace {

// Scan codes used below.
enum : UINT8 {
    ESC = 1, BACKSPACE = 14, TAB = 15, ENTER = 28, LCTRL = 29, LSHIFT = 42, LALT = 56,
    SPACE = 57, F1 = 59, F4 = 62, F5 = 63, F7 = 65, F10 = 68, F11 = 87, F12 = 88, KP0 = 82,
    KP5 = 76, KP9 = 73, KP_ENTER = 156, HOME = 199, UP = 200, PGUP = 201, LEFT = 203,
    RIGHT = 205, END = 207, DOWN = 208, PGDN = 209, INSERT = 210, DELETE = 211,
    KEY_O = 24, KEY_K = 37, KEY_X = 45, KEY_A = 30, KEY_C = 46, KEY_1 = 2,
};

// Feeds every byte at time 0 and then makes one idle call. With ended set, that call settles
// whatever is still pending without a timeout, which is how a lone "\033" comes out as Escape.
std::vector<PlatTermStroke> decode(const std::string &bytes, int ended = 1)
{
    PlatTermDecoder d;
    plat_term_decoder_reset(&d);
    std::vector<PlatTermStroke> all;
    PlatTermStroke out[PLAT_TERM_SEQUENCE_MAX];
    for (unsigned char b : bytes) {
        int n = plat_term_decode(&d, b, 0, out);
        all.insert(all.end(), out, out + n);
    }
    int n = plat_term_decode_idle(&d, 0, ended, out);
    all.insert(all.end(), out, out + n);
    return all;
}

// Strokes are compared as text such as "24/0 ", key then modifiers, so a failed check prints both
// lists readably.
std::string show(const std::vector<PlatTermStroke> &s)
{
    std::string text;
    for (const PlatTermStroke &k : s)
        text += std::to_string(k.key) + "/" + std::to_string(k.mods) + " ";
    return text;
}

struct Case {
    const char *bytes;
    std::vector<PlatTermStroke> strokes;
};

TEST(TermDecoder, BytesAndSequencesGiveTheirKeys)
{
    const UINT8 S = PLAT_TERM_SHIFT, C = PLAT_TERM_CTRL, A = PLAT_TERM_ALT;
    // "\r\n" is one Enter and the "\n" after it another. Capital letters give the plain key
    // without Shift, while '!' does carry it. In sequences the modifier parameter is one more than
    // its bits: 2 is Shift, 3 Alt, 5 Ctrl, so "\033[1;5P" is Ctrl with F1.
    const Case cases[] = {
        {"xOKx", {{KEY_X, 0}, {KEY_O, 0}, {KEY_K, 0}, {KEY_X, 0}}},
        {"ok", {{KEY_O, 0}, {KEY_K, 0}}},
        {"\r\n\n\t\x7f\b ", {{ENTER, 0}, {ENTER, 0}, {TAB, 0}, {BACKSPACE, 0}, {BACKSPACE, 0},
                            {SPACE, 0}}},
        {"!1\x03", {{KEY_1, S}, {KEY_1, 0}, {KEY_C, C}}},
        {"\033[A\033[B\033[C\033[D", {{UP, 0}, {DOWN, 0}, {RIGHT, 0}, {LEFT, 0}}},
        {"\033OA\033OD", {{UP, 0}, {LEFT, 0}}},
        {"\033OP\033OS\033[15~\033[21~\033[23~\033[24~",
         {{F1, 0}, {F4, 0}, {F5, 0}, {F10, 0}, {F11, 0}, {F12, 0}}},
        {"\033[18;2~\033[1;5P\033[24;3~", {{F7, S}, {F1, C}, {F12, A}}},
        {"\033[[A\033[[E", {{F1, 0}, {F5, 0}}},
        {"\033[2~\033[3~\033[1~\033[4~\033[5~\033[6~",
         {{INSERT, 0}, {DELETE, 0}, {HOME, 0}, {END, 0}, {PGUP, 0}, {PGDN, 0}}},
        {"\033[H\033[F\033OH\033OF\033[1;2A", {{HOME, 0}, {END, 0}, {HOME, 0}, {END, 0}, {UP, S}}},
        {"\033Op\033Oy\033OM\033Ou\033[E", {{KP0, 0}, {KP9, 0}, {KP_ENTER, 0}, {KP5, 0}, {KP5, 0}}},
        {"\033[Z", {{TAB, S}}},
        {"\033a", {{KEY_A, A}}},
        {"\033", {{ESC, 0}}},
        {"\033\033[A", {{ESC, 0}, {UP, 0}}},
        {"\033[99~x", {{KEY_X, 0}}},   // an unknown sequence is dropped
    };
    for (const Case &c : cases) {
        // Skipping the first byte keeps the leading escape character out of the trace, where a
        // terminal would act on it; for the lone "\033" this leaves an empty string.
        SCOPED_TRACE(c.bytes + 1);
        EXPECT_EQ(show(decode(c.bytes)), show(c.strokes));
    }
}

TEST(TermDecoder, LoneEscapeWaitsForTheTimeout)
{
    PlatTermDecoder d;
    plat_term_decoder_reset(&d);
    PlatTermStroke out[PLAT_TERM_SEQUENCE_MAX];
    // Nothing comes out yet: the byte may be the Escape key or the start of a sequence.
    EXPECT_EQ(plat_term_decode(&d, 0x1b, 1000, out), 0);
    EXPECT_EQ(plat_term_decode_idle(&d, 1000 + PLAT_TERM_ESCAPE_MS - 1, 0, out), 0);
    // The limit is inclusive: one millisecond earlier gave nothing, exactly PLAT_TERM_ESCAPE_MS
    // gives the key.
    ASSERT_EQ(plat_term_decode_idle(&d, 1000 + PLAT_TERM_ESCAPE_MS, 0, out), 1);
    EXPECT_EQ(out[0].key, ESC);
    // A sequence that stops halfway: Escape, then its bytes as typed.
    plat_term_decode(&d, 0x1b, 2000, out);
    plat_term_decode(&d, 'O', 2001, out);
    EXPECT_EQ(plat_term_decode_idle(&d, 2010, 0, out), 0);
    // The wait is measured from the Escape at 2000, not from the 'O' at 2001; counted from the
    // later byte it would be one millisecond short here.
    ASSERT_EQ(plat_term_decode_idle(&d, 2000 + PLAT_TERM_ESCAPE_MS, 0, out), 2);
    EXPECT_EQ(out[0].key, ESC);
    EXPECT_EQ(out[1].key, KEY_O);
}

// What the queue's keys look like at each poll.
std::vector<UINT8> states;
// The mask keeps the index inside the 256 entries, which a test must assign before its first step.
// An entry keeps its value until the queue reports a change, so a missing release would show as a
// key still down.
void record_key(UINT32 scan, int down)
{
    states[scan & 0xff] = (UINT8)down;
}

TEST(TermQueue, EachStrokeIsHeldTwoPollsThenReleasedTwo)
{
    PlatTermQueue q;
    plat_term_queue_reset(&q);
    states.assign(256, 0);
    plat_term_queue_push(&q, {KEY_O, 0});
    plat_term_queue_push(&q, {F7, PLAT_TERM_SHIFT});
    std::string seen;
    for (int poll = 0; poll < 10; poll++) {
        plat_term_queue_step(&q, record_key);
        // 'S' needs F7 and Shift down in the same poll, so a modifier pressed late or let go early
        // would show as a dot.
        seen += states[KEY_O] ? 'O' : states[F7] && states[LSHIFT] ? 'S' : '.';
    }
    // Four polls for each stroke, two down and two up, then two idle ones. The gap lets a program
    // that samples keys tell two equal strokes apart.
    EXPECT_EQ(seen, "OO..SS....");
    EXPECT_EQ(q.count, 0);
}

// Only Return or the keypad's Enter without Alt or Ctrl is taken, the first
// of them, and the strokes around it keep their order.
TEST(TermQueue, TakingEnterLeavesTheOtherStrokesInOrder)
{
    PlatTermQueue q;
    plat_term_queue_reset(&q);
    PlatTermStroke s;
    const PlatTermStroke queued[] = {
        {KEY_X, 0}, {ENTER, PLAT_TERM_ALT}, {ENTER, PLAT_TERM_CTRL}, {KP_ENTER, 0}, {ENTER, 0}, {F7, 0},
    };
    for (const PlatTermStroke &k : queued)
        plat_term_queue_push(&q, k);
    // The search passes over X and the two Enters with modifiers, takes the keypad's Enter from
    // the middle, and the next call finds the plain one behind it.
    ASSERT_EQ(plat_term_queue_take_enter(&q, &s), 1);
    EXPECT_EQ(s.key, KP_ENTER);
    ASSERT_EQ(plat_term_queue_take_enter(&q, &s), 1);
    EXPECT_EQ(s.key, ENTER);
    EXPECT_EQ(s.mods, 0);
    EXPECT_EQ(plat_term_queue_take_enter(&q, &s), 0);
    const PlatTermStroke left[] = {{KEY_X, 0}, {ENTER, PLAT_TERM_ALT}, {ENTER, PLAT_TERM_CTRL}, {F7, 0}};
    for (const PlatTermStroke &k : left) {
        ASSERT_EQ(plat_term_queue_take(&q, &s), 1);
        EXPECT_EQ(s.key, k.key);
        EXPECT_EQ(s.mods, k.mods);
    }
    EXPECT_EQ(q.count, 0);

    // an Enter that has begun to play is the game's
    plat_term_queue_push(&q, {ENTER, 0});
    states.assign(256, 0);
    // One step is enough to make the stroke the playing one, and from then on it can no longer be
    // taken.
    plat_term_queue_step(&q, record_key);
    EXPECT_EQ(plat_term_queue_take_enter(&q, &s), 0);
}

TEST(TermQueue, TakingAStrokeLeavesTheOnePlayingAndTheRest)
{
    PlatTermQueue q;
    plat_term_queue_reset(&q);
    states.assign(256, 0);
    PlatTermStroke s;
    EXPECT_EQ(plat_term_queue_take(&q, &s), 0);
    plat_term_queue_push(&q, {KEY_O, 0});
    plat_term_queue_push(&q, {KEY_X, 0});
    plat_term_queue_push(&q, {F7, 0});
    ASSERT_EQ(plat_term_queue_take(&q, &s), 1);
    EXPECT_EQ(s.key, KEY_O);
    plat_term_queue_step(&q, record_key);   // X begins to play
    // X is playing and stays out of reach, so the stroke behind it is the one returned.
    ASSERT_EQ(plat_term_queue_take(&q, &s), 1);
    EXPECT_EQ(s.key, F7);
    EXPECT_EQ(plat_term_queue_take(&q, &s), 0);
    std::string seen;
    for (int poll = 0; poll < 5; poll++) {
        // The state is noted before the step because the step above already pressed X. That press
        // and the first step in the loop make up its two polls down; F7, already taken, must never
        // show.
        seen += states[KEY_X] ? 'X' : states[F7] ? 'F' : '.';
        plat_term_queue_step(&q, record_key);
    }
    EXPECT_EQ(seen, "XX...");
    EXPECT_EQ(q.count, 0);
}

TEST(TermQueue, FullQueueDropsStrokes)
{
    PlatTermQueue q;
    plat_term_queue_reset(&q);
    // No step runs in between, so nothing leaves the queue and exactly PLAT_TERM_QUEUE strokes
    // fit; the next is refused with 0 rather than pushing out an older one.
    for (int i = 0; i < PLAT_TERM_QUEUE; i++)
        EXPECT_EQ(plat_term_queue_push(&q, {KEY_X, 0}), 1);
    EXPECT_EQ(plat_term_queue_push(&q, {KEY_X, 0}), 0);
}

class KeyLatch : public ZylaTest {};

TEST_F(KeyLatch, ATapBetweenTwoPollsReadsDownAtTheNextPollOnly)
{
    plat_input_poll();
    plat_input_set_key(KEY_K, 1);
    // The release comes before any poll has seen the press, so it is put off; otherwise a quick
    // tap would be lost between two polls.
    plat_input_set_key(KEY_K, 0);
    EXPECT_EQ(plat_keycode_raw(KEY_K), 1);   // the poll that reads it
    plat_input_poll();
    EXPECT_EQ(plat_keycode_raw(KEY_K), 0);   // released at the one after
    // A held key stays down across polls and goes up when released.
    plat_input_set_key(KEY_K, 1);
    plat_input_poll();
    EXPECT_EQ(plat_keycode_raw(KEY_K), 1);
    plat_input_set_key(KEY_K, 0);
    // A poll has already seen this press, so the release counts at once, with no further poll.
    EXPECT_EQ(plat_keycode_raw(KEY_K), 0);
}

class TerminalKeyboard : public ZylaTest {};

// Standard input from a pipe: the keys arrive one after another, and the
// end of input leaves no key held.
TEST_F(TerminalKeyboard, PipedBytesBecomeKeysOneAfterAnother)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const char bytes[] = "xO\033[24~";
    // The size leaves out the terminating zero, which would otherwise arrive as one more input
    // byte.
    ASSERT_EQ(write(fds[1], bytes, sizeof bytes - 1), (ssize_t)(sizeof bytes - 1));
    // With its only write end closed, the pipe reports end of input once the bytes are read,
    // rather than looking like a keyboard at rest.
    close(fds[1]);
    int saved = dup(STDIN_FILENO);
    ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);

    plat_input_terminal_use(1);
    std::string seen;
    // Three strokes of four polls each take 12 polls; the other four show that nothing stays down
    // after the input ends.
    for (int poll = 0; poll < 16; poll++) {
        plat_input_poll();
        seen += plat_keycode_raw(KEY_X) ? 'x' : plat_keycode_raw(KEY_O) ? 'O'
                : plat_keycode_raw(F12)  ? 'F' : '.';
    }
    // Terminal input is switched off while the pipe is still standard input, and only then is the
    // saved descriptor put back for the tests that follow.
    plat_input_terminal_use(0);
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(fds[0]);
    EXPECT_EQ(seen, "xx..OO..FF......");
}

} // namespace
