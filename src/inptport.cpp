// Input ports: expanding a driver's definition list, the default input
// assignment table, the per-frame port values (impulses, toggles, 4-way
// joysticks, DIP switches, the vblank bit), analog devices, and the
// recording and playback of the port values.
#include "inptport.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "common.h"
#include "cpuexec.h"
#include "cpuintrf.h"
#include "driver.h"
#include "osd.h"
#include "base/errorlog.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "zyla.h"

// Turns the running machine's list of input rows into one 16-bit value per port. input_port_expand
// builds that list from a driver's definitions, and port_effective_seq later resolves each row to
// its keys, falling back on a user-changeable default table. input_port_frame_update computes the
// digital bits of a frame; input_port_vblank_restore then takes the vblank bits back out and moves
// the analog positions, and input_port_current is the read side, which interpolates an analog port
// at the moment of the read. The steps share one static state object, and recording or playback
// hooks into both the frame update and the analog reads.
const char ip_name_default[] = "(default name)";

namespace {

// ---- The default input assignment table ------------------------------------

enum { DEFAULT_ROWS = INPUT_PORT_DEFAULT_ROWS };
// The lookup index also stores the end row's number as its "not found" value, and that number can
// be as high as DEFAULT_ROWS itself.
static_assert(DEFAULT_ROWS < 256, "a row number of the default table fits a byte");

// ---- Module state ------------------------------------------------------------

struct RowState {
    // Down in the previous frame, which is how a new press is told from a held key. A running
    // impulse also keeps it at 1.
    UINT8 pressed;
    // The same edge memory for reset rows during playback, where the press is judged from
    // played-back port values and not from keys.
    UINT8 reset_pressed;
    // Frames an impulse still has to run, the current one included until it is counted down.
    int pulse_left;
};

// Four players times three sticks; the index is player * 3 + stick.
enum { JOY_STATES = 12 };

// Frame fraction and reset pulses, replaceable for tests.
void pulse_reset_cpu0() { cpu_set_reset_line(0, PULSE_LINE); }
const InputPortHooks default_hooks = { .pulse_reset = pulse_reset_cpu0,
                                       .scale_by_frame = cpu_scalebyfcount };

// The state of one run, cleared by input_port_reset_state.
struct InputPortRun {
    UINT16 port_value[MAX_INPUT_PORTS];
    // Bits that the frame update inverted for vblank. XORing the same mask again puts them back.
    UINT16 vblank_mask[MAX_INPUT_PORTS];
    // One slot per port, so if a port lists several analog rows the last one is kept.
    InputPort *analog_row[MAX_INPUT_PORTS];
    // Positions are held in units of 100 / sensitivity per port step: port value 128 at
    // sensitivity 50 is stored as 256. The previous position is kept so that reads can interpolate
    // between the two.
    int analog_current[MAX_INPUT_PORTS], analog_previous[MAX_INPUT_PORTS];
    bool analog_first[MAX_INPUT_PORTS];   // set again by input_port_analog_reset
    RowState *row_state;                  // guarded allocation, one per live row
    int row_state_count;
    // The list that row_state was sized for, compared by address.
    const InputPort *row_state_for;
    // One bit per direction: 1 up, 2 down, 4 left, 8 right. The filtered copy holds at most one
    // direction and serves the 4-way rows.
    UINT8 joy_current[JOY_STATES], joy_previous[JOY_STATES], joy_filtered[JOY_STATES];
    int track_dx[4], track_dy[4];
    int joy_x[4], joy_y[4], joy_prev_x[4], joy_prev_y[4];
};

// The module's state. A run's part is cleared by input_port_reset_state; the
// default tables (the live one has its own reset,
// input_port_default_table_reset) and the hooks (a test's, set for all its
// runs) are kept.
struct InputPortState {
    // Stays as built, so that the live table can be restored from it.
    InputPortDefault builtin[DEFAULT_ROWS + 1];   // built once, on first use
    InputPortDefault live[DEFAULT_ROWS + 1];      // the defaults as changed by the user
    // The live table's first row of each type (player and type bits), the
    // end row for types it lacks; made again after the table was handed
    // out for changes.
    UINT8 first_row[4 * 256];
    bool first_row_ready = false;
    bool builtin_ready = false;
    InputPortHooks hooks = default_hooks;
    InputPortRun run;
};
InputPortState ips;

// Appends rows in call order, which makes the order of the calls the order of the table. Some
// lookups depend on it: the second row of an analog pair is found as the one right after the
// first. The rows, end row included, must fit DEFAULT_ROWS + 1.
struct TableBuilder {
    int n = 0;
    void row(UINT32 type, const char *name, std::initializer_list<InputCodeId> codes)
    {
        InputPortDefault &r = ips.builtin[n++];
        r.type = type;
        r.name = name;
        seq_clear(&r.seq);
        int i = 0;
        for (InputCodeId c : codes)
            r.seq.code[i++] = c;
    }
    void row(UINT32 type, const char *name, const CodeSequence &seq)
    {
        ips.builtin[n++] = { type, name, seq };
    }
};

// A key or else only the joystick code: (key, or, joy) or (joy).
CodeSequence key_or_joy(InputCodeId key, InputCodeId joy)
{
    CodeSequence s;
    // Player 4 has no keys, so its rows come out with the joystick code alone instead of an OR
    // with an empty left side.
    if (key == CODE_NONE)
        seq_from_code(&s, joy);
    else
        seq_from_code_triple(&s, key, CODE_OR, joy);
    return s;
}

// Player indexes count from 0 and sit in bits 16 and 17: the third player is 2 << 16 = 0x20000.
constexpr UINT32 player_bits(int p) { return UINT32(p) << 16; }

void build_builtin()
{
    TableBuilder t;
    const InputCodeId NOT = CODE_NOT, OR = CODE_OR;

    t.row(IPT_UI_CONFIGURE, "Config Menu", { KEYCODE_TAB });
    t.row(IPT_UI_ON_SCREEN_DISPLAY, "On Screen Display", { KEYCODE_TILDE });
    t.row(IPT_UI_PAUSE, "Pause", { KEYCODE_P });
    t.row(IPT_UI_RESET_MACHINE, "Reset Game", { KEYCODE_F3 });
    t.row(IPT_UI_SHOW_GFX, "Show Gfx", { KEYCODE_F4 });
    t.row(IPT_UI_FRAMESKIP_DEC, "Frameskip Dec", { KEYCODE_F8 });
    t.row(IPT_UI_FRAMESKIP_INC, "Frameskip Inc", { KEYCODE_F9 });
    t.row(IPT_UI_THROTTLE, "Throttle", { KEYCODE_F10 });
    // F11 is shared with the profiler row below. The NOT terms stop this row from firing as well
    // when Shift is held.
    t.row(IPT_UI_SHOW_FPS, "Show FPS", { KEYCODE_F11, NOT, KEYCODE_LCONTROL, NOT, KEYCODE_LSHIFT });
    t.row(IPT_UI_SHOW_PROFILER, "Show Profiler", { KEYCODE_F11, KEYCODE_LSHIFT });
    t.row(IPT_UI_SNAPSHOT, "Save Snapshot", { KEYCODE_F12 });
    t.row(IPT_UI_TOGGLE_CHEAT, "Toggle Cheat", { KEYCODE_F6 });
    t.row(IPT_UI_UP, "UI Up", { KEYCODE_UP, OR, joycode(1, JOYCODE_UP) });
    t.row(IPT_UI_DOWN, "UI Down", { KEYCODE_DOWN, OR, joycode(1, JOYCODE_DOWN) });
    t.row(IPT_UI_LEFT, "UI Left", { KEYCODE_LEFT, OR, joycode(1, JOYCODE_LEFT) });
    t.row(IPT_UI_RIGHT, "UI Right", { KEYCODE_RIGHT, OR, joycode(1, JOYCODE_RIGHT) });
    t.row(IPT_UI_SELECT, "UI Select", { KEYCODE_ENTER, OR, joycode_button(1, 1) });
    t.row(IPT_UI_CANCEL, "UI Cancel", { KEYCODE_ESC });
    // Page Up and Page Down serve two pan directions each; Shift chooses between vertical and
    // horizontal.
    t.row(IPT_UI_PAN_UP, "Pan Up", { KEYCODE_PGUP, NOT, KEYCODE_LSHIFT });
    t.row(IPT_UI_PAN_DOWN, "Pan Down", { KEYCODE_PGDN, NOT, KEYCODE_LSHIFT });
    t.row(IPT_UI_PAN_LEFT, "Pan Left", { KEYCODE_PGUP, KEYCODE_LSHIFT });
    t.row(IPT_UI_PAN_RIGHT, "Pan Right", { KEYCODE_PGDN, KEYCODE_LSHIFT });
    t.row(IPT_UI_TOGGLE_DEBUG, "Toggle Debugger", { KEYCODE_F5 });
    t.row(IPT_UI_SAVE_STATE, "Save State", { KEYCODE_F7, KEYCODE_LSHIFT });
    t.row(IPT_UI_LOAD_STATE, "Load State", { KEYCODE_F7, NOT, KEYCODE_LSHIFT });
    t.row(IPT_UI_ADD_CHEAT, "Add Cheat", { KEYCODE_A });
    t.row(IPT_UI_DELETE_CHEAT, "Delete Cheat", { KEYCODE_D });
    t.row(IPT_UI_SAVE_CHEAT, "Save Cheat", { KEYCODE_S });
    t.row(IPT_UI_WATCH_VALUE, "Watch Value", { KEYCODE_W });

    static const char *const start_names[4] = { "1 Player Start", "2 Players Start",
                                                "3 Players Start", "4 Players Start" };
    static const char *const coin_names[4] = { "Coin 1", "Coin 2", "Coin 3", "Coin 4" };
    static const char *const service_names[4] = { "Service 1", "Service 2", "Service 3", "Service 4" };
    static const InputCodeId service_keys[4] = { KEYCODE_9, KEYCODE_0, KEYCODE_MINUS, KEYCODE_EQUALS };
    for (int i = 0; i < 4; i++)
        t.row(IPT_START1 + UINT32(i), start_names[i], { KEYCODE_1 + UINT32(i) });
    for (int i = 0; i < 4; i++)
        t.row(IPT_COIN1 + UINT32(i), coin_names[i], { KEYCODE_5 + UINT32(i) });
    for (int i = 0; i < 4; i++)
        t.row(IPT_SERVICE1 + UINT32(i), service_names[i], { service_keys[i] });
    t.row(IPT_TILT, "Tilt", { KEYCODE_T });

    // Player controls: names "P<n> ...", keys per player.
    static const char *const dir_names[4] = { "Up", "Down", "Left", "Right" };
    // Static because the rows keep only pointers to the names. A player needs at most 4 directions
    // + 10 buttons + 8 stick rows = 22 entries.
    static char names[4][22][40];
    auto name = [](int p, int i, const char *fmt, const char *what) {
        snprintf(names[p][i], sizeof names[p][i], fmt, p + 1, what);
        return names[p][i];
    };
    // Directions in table order (up, down, left, right) as joystick codes.
    static const int joy_controls[4] = { JOYCODE_UP, JOYCODE_DOWN, JOYCODE_LEFT, JOYCODE_RIGHT };
    auto joy_dir = [](int j, int d) { return joycode(j, joy_controls[d]); };
    struct PlayerKeys {
        InputCodeId dir[4];           // up, down, left, right (CODE_NONE: joystick only)
        InputCodeId button[10];       // CODE_NONE: joystick button only / empty
        int joy_buttons;              // buttons 1..joy_buttons also take the joystick button
        bool sticks;                  // right/left stick rows present
    };
    static const PlayerKeys players[4] = {
        { { KEYCODE_UP, KEYCODE_DOWN, KEYCODE_LEFT, KEYCODE_RIGHT },
          { KEYCODE_LCONTROL, KEYCODE_LALT, KEYCODE_SPACE, KEYCODE_LSHIFT, KEYCODE_Z, KEYCODE_X,
            KEYCODE_C, KEYCODE_V, KEYCODE_B, KEYCODE_N }, 6, true },
        { { KEYCODE_R, KEYCODE_F, KEYCODE_D, KEYCODE_G },
          { KEYCODE_A, KEYCODE_S, KEYCODE_Q, KEYCODE_W, CODE_NONE, CODE_NONE, CODE_NONE, CODE_NONE,
            CODE_NONE, CODE_NONE }, 6, true },
        { { KEYCODE_I, KEYCODE_K, KEYCODE_J, KEYCODE_L },
          { KEYCODE_RCONTROL, KEYCODE_RSHIFT, KEYCODE_ENTER, CODE_NONE }, 4, false },
        { { CODE_NONE, CODE_NONE, CODE_NONE, CODE_NONE },
          { CODE_NONE, CODE_NONE, CODE_NONE, CODE_NONE }, 4, false },
    };
    for (int p = 0; p < 4; p++) {
        const PlayerKeys &k = players[p];
        const int j = p + 1;
        const UINT32 pb = player_bits(p);
        int ni = 0;
        for (int d = 0; d < 4; d++) {
            const char *n = name(p, ni++, "P%d %s", dir_names[d]);
            t.row((IPT_JOYSTICK_UP + UINT32(d)) | pb, n, key_or_joy(k.dir[d], joy_dir(j, d)));
        }
        // Players without stick rows get four button rows, so the unfilled rest of their button
        // array is not read.
        int buttons = k.sticks ? 10 : 4;
        for (int b = 0; b < buttons; b++) {
            char label[20];
            snprintf(label, sizeof label, "Button %d", b + 1);
            const char *n = name(p, ni++, "P%d %s", label);
            InputCodeId key = k.button[b];
            // Gives three kinds of row: player 1's button 1 has a key or a joystick button, button
            // 7 has the key C alone, and player 2's button 7 is listed with no input at all.
            bool joy = b < k.joy_buttons;
            UINT32 type = (IPT_BUTTON1 + UINT32(b)) | pb;
            if (joy)
                t.row(type, n, key_or_joy(key, joycode_button(j, b + 1)));
            else if (key != CODE_NONE)
                t.row(type, n, { key });
            else
                t.row(type, n, {});
        }
        if (!k.sticks)
            continue;
        // Right stick: I, K, J, L or J1 buttons 2, 3, 1, 4; left stick: E, D,
        // S, F or the J1 directions. Player 2 has none.
        static const InputCodeId right_keys[4] = { KEYCODE_I, KEYCODE_K, KEYCODE_J, KEYCODE_L };
        static const int right_buttons[4] = { 2, 3, 1, 4 };
        static const InputCodeId left_keys[4] = { KEYCODE_E, KEYCODE_D, KEYCODE_S, KEYCODE_F };
        for (int d = 0; d < 4; d++) {
            const char *n = name(p, ni++, "P%d Right/%s", dir_names[d]);
            UINT32 type = (IPT_JOYSTICKRIGHT_UP + UINT32(d)) | pb;
            // Player 2's rows are still added, though empty, so that its types are found in the
            // table and can be assigned.
            if (p == 0)
                t.row(type, n, key_or_joy(right_keys[d], joycode_button(1, right_buttons[d])));
            else
                t.row(type, n, {});
        }
        for (int d = 0; d < 4; d++) {
            const char *n = name(p, ni++, "P%d Left/%s", dir_names[d]);
            UINT32 type = (IPT_JOYSTICKLEFT_UP + UINT32(d)) | pb;
            if (p == 0)
                t.row(type, n, key_or_joy(left_keys[d], joy_dir(1, d)));
            else
                t.row(type, n, {});
        }
    }

    // Pedals: the player's button 1 keys, then auto-release Y.
    static const char *const pedal_names[4] = { "Pedal 1", "Pedal 2", "Pedal 3", "Pedal 4" };
    static const char *const release_names[4] = { "P1 Auto Release <Y/N>", "P2 Auto Release <Y/N>",
                                                  "P3 Auto Release <Y/N>", "P4 Auto Release <Y/N>" };
    static const InputCodeId pedal_keys[4] = { KEYCODE_LCONTROL, KEYCODE_A, KEYCODE_RCONTROL, CODE_NONE };
    for (int p = 0; p < 4; p++) {
        t.row(IPT_PEDAL | player_bits(p), pedal_names[p], key_or_joy(pedal_keys[p], joycode_button(p + 1, 1)));
        // Must directly follow the pedal row, because row_default reaches it by stepping one row
        // on. The Y is a setting more than a key: update_analog_port looks at whether it is
        // assigned, not whether it is held.
        t.row((IPT_PEDAL + IPT_EXTENSION) | player_bits(p), release_names[p], { KEYCODE_Y });
    }

    // Analog devices: left/right (x) or up/down (y) keys or joystick.
    struct AnalogKind {
        UINT32 type;
        const char *name;
        bool y;
    };
    static const AnalogKind kinds[8] = {
        { IPT_PADDLE, "Paddle", false }, { IPT_PADDLE_V, "Paddle V", true },
        { IPT_DIAL, "Dial", false }, { IPT_DIAL_V, "Dial V", true },
        { IPT_TRACKBALL_X, "Track X", false }, { IPT_TRACKBALL_Y, "Track Y", true },
        { IPT_AD_STICK_X, "AD Stick X", false }, { IPT_AD_STICK_Y, "AD Stick Y", true },
    };
    // Static for the same reason as the player names. The longest, "AD Stick X 4", takes 13 of the
    // 16 bytes with its terminator.
    static char analog_names[8][4][16];
    for (int k = 0; k < 8; k++) {
        for (int p = 0; p < 4; p++) {
            char *n = analog_names[k][p];
            if (p == 0)
                snprintf(n, 16, "%s", kinds[k].name);
            else
                snprintf(n, 16, "%s %d", kinds[k].name, p + 1);
            const PlayerKeys &keys = players[p];
            // Indexes into the direction order up, down, left, right: a vertical device decreases
            // with up (0) and increases with down (1), a horizontal one decreases with left (2)
            // and increases with right (3).
            int dec = kinds[k].y ? 0 : 2, inc = kinds[k].y ? 1 : 3;
            UINT32 type = kinds[k].type | player_bits(p);
            t.row(type, n, key_or_joy(keys.dir[dec], joy_dir(p + 1, dec)));
            t.row(type + IPT_EXTENSION, n, key_or_joy(keys.dir[inc], joy_dir(p + 1, inc)));
        }
    }

    t.row(IPT_UNKNOWN_BIT, "UNKNOWN", {});
    for (int i = 0; i < 4; i++)
        t.row(IPT_OSD_RESERVED, "", {});
    // Table scans stop at this row, and lookups of unlisted types return it, so its empty sequence
    // and null name are what such callers see.
    t.row(IPT_LIST_END, nullptr, {});
    ips.builtin_ready = true;
}

// Builds both tables on first use. The live one is copied just that once, so later calls leave the
// user's changes alone.
void ensure_tables()
{
    if (!ips.builtin_ready) {
        build_builtin();
        memcpy(ips.live, ips.builtin, sizeof ips.live);
    }
}

constexpr UINT32 ROW_TYPE_BITS = IPF_PLAYERMASK | IPT_TYPE_MASK;
// Packs type and player into an index below 1024: the type stays in bits 0 to 7 and the player
// moves from bits 16-17 to 8-9. Type 3 of the third player, 0x20003, becomes 0x203.
inline UINT32 first_row_slot(UINT32 type) { return (type & IPT_TYPE_MASK) | (type & IPF_PLAYERMASK) >> 8; }

void first_row_index()
{
    int end = 0;
    while (ips.live[end].type != IPT_LIST_END)
        end++;
    // Starts with "not found" in all slots; end fits the byte that memset writes.
    memset(ips.first_row, end, sizeof ips.first_row);
    // Runs backwards so that of several rows with the same type the first in the table is written
    // last and wins, as it would in a forward scan. Rows with bits outside type and player have no
    // slot and are left to that scan.
    for (int i = end - 1; i >= 0; i--)
        if (!(ips.live[i].type & ~ROW_TYPE_BITS))
            ips.first_row[first_row_slot(ips.live[i].type)] = (UINT8)i;
    ips.first_row_ready = true;
}

// The first default row of `type` (the end row when none).
const InputPortDefault *default_row(UINT32 type)
{
    ensure_tables();
    // Types made of only type and player bits go through the index, rebuilt here if the table was
    // handed out since. Others are searched row by row.
    if (!(type & ~ROW_TYPE_BITS)) {
        if (!ips.first_row_ready)
            first_row_index();
        return &ips.live[ips.first_row[first_row_slot(type)]];
    }
    const InputPortDefault *r = ips.live;
    while (r->type != IPT_LIST_END && r->type != type)
        r++;
    return r;
}

// The mark of the hidden row before every expanded list.
const char list_start_mark[] = "(list start)";

UINT32 type_byte(UINT32 type) { return type & IPT_TYPE_MASK; }
// Relies on the analog types being numbered without gaps from IPT_PADDLE to IPT_PEDAL.
bool is_analog(UINT32 type) { return type_byte(type) >= IPT_PADDLE && type_byte(type) <= IPT_PEDAL; }
bool cheat_on() { return core_options.cheat_enabled != 0; }

// The second row of an analog pair holds the sensitivity, a percentage, in bits 8 to 15 of its
// type.
int sensitivity_of(const InputPort *second)
{
    // A sensitivity of 0 (possible from a settings file) would divide by zero.
    int s = int((second->type >> 8) & 0xFF);
    return s ? s : 1;
}

// The cast to int truncates toward zero, so the half is added on the side of the sign: 2.5 gives 3
// and -2.5 gives -3.
int round_half_away(double v) { return int(v < 0 ? v - 0.5 : v + 0.5); }

// Scaled units of a port value: (|v| x 100 + s / 2) / s with v's sign.
int to_scaled(int v, int s)
{
    // For v = -10 and s = 30 this is (1000 + 15) / 30 = 33, returned as -33; reading it back gives
    // -33 * 30 / 100 = -9.9, which rounds to -10 again.
    int a = (std::abs(v) * 100 + s / 2) / s;
    return v < 0 ? -a : a;
}

// Makes the per-row state fit the live list.
bool row_state_fit(const InputPort *ports)
{
    if (ips.run.row_state_for == ports && ips.run.row_state)
        return true;
    // Counts PORT_START rows too. They use no slot, so the block is somewhat larger than the frame
    // update needs.
    int rows = 0;
    for (const InputPort *r = ports; type_byte(r->type) != IPT_LIST_END; r++)
        rows++;
    guarded_free(ips.run.row_state);
    // Zeroed memory means no key is down and no impulse is running, so a new list starts without
    // leftovers from the old one.
    ips.run.row_state = static_cast<RowState *>(guarded_calloc(size_t(rows) + 1, sizeof(RowState)));
    ips.run.row_state_count = ips.run.row_state ? rows + 1 : 0;
    // Left null on failure, so the next frame tries the allocation again.
    ips.run.row_state_for = ips.run.row_state ? ports : nullptr;
    return ips.run.row_state != nullptr;
}

// Records one value. The first write that fails (the file layer reports
// it) ends the recording; the old recording file is then kept.
void record_u16(UINT16 v)
{
    // High byte first, as read_u16 expects: 0x1234 is written as 0x12, 0x34.
    UINT8 b[2] = { UINT8(v >> 8), UINT8(v) };
    if (record_file && osd_file_write(record_file, b, 2) != 2)
        record_file = nullptr;
}

// The next u16 of the playback file into *v; false (v kept) at its end.
bool read_u16(OsdFile *file, UINT16 *v)
{
    UINT8 b[2];
    // A single leftover byte counts as the end of the file too.
    if (osd_file_read(file, b, 2) != 2)
        return false;
    *v = UINT16(b[0] << 8 | b[1]);
    return true;
}

// Rows of the definition list as runtime rows. With out NULL only counts.
int expand_walk(const InputPortDef *defs, InputPort *out)
{
    // Runs twice per expansion, first to count and then to fill, so nothing that decides the
    // number of rows may depend on out.
    int n = 0;
    const InputPortDef *d = defs;
    while (type_byte(d->type) != IPT_LIST_END) {
        // An analog row is taken together with the row after it, which holds its limits, step and
        // sensitivity. A list that ends right after the analog row gives a group of one.
        int group = is_analog(d->type) && type_byte(d[1].type) != IPT_LIST_END ? 2 : 1;
        const InputPortDef *g = d;
        d += group;
        for (int i = 0; i < group; i++) {
            const InputPortDef &src = g[i];
            InputPort *row = out ? &out[n] : nullptr;
            n++;
            InputCodeId def = CODE_DEFAULT;
            UINT32 t = type_byte(src.type);
            // These rows are not operated by a key, so they get no sequence instead of a reference
            // to the defaults.
            if (t == IPT_LIST_END || t == PORT_START || t == IPT_DIP_TITLE || t == IPT_DIP_CHOICE)
                def = CODE_NONE;
            CodeSequence seq;
            seq_from_code(&seq, def);
            // Override rows follow the whole group and are used up in order: after an analog pair
            // the first one goes to the first row and the next one to the second. The full type is
            // compared because the second row of a pair has the same type byte, with step and
            // sensitivity in the bits above it.
            if (d->type == IPT_KEY_OVERRIDE) {
                UINT32 k = d->mask, j = d->default_value;
                // The override keeps the key in mask and the joystick code in default_value. Two
                // ordinary codes are joined with OR; otherwise the usable one stands alone, and a
                // special code in the key's place is passed on unless it is CODE_NONE.
                if (k < STANDARD_CODE_COUNT && j < STANDARD_CODE_COUNT)
                    seq_from_code_triple(&seq, k, CODE_OR, j);
                else if (k < STANDARD_CODE_COUNT)
                    seq_from_code(&seq, k);
                else
                    seq_from_code(&seq, k == CODE_NONE ? j : k);
                d++;
            }
            if (row)
                *row = { src.mask, src.default_value, src.type, src.name, seq };
        }
    }
    if (out) {
        out[n] = { 0, 0, IPT_LIST_END, nullptr, {} };
        seq_from_code(&out[n].seq, CODE_NONE);
    }
    return n + 1;
}

// Compares the address of the name, not its text. Every expanded list has this hidden row in
// front, which is what makes looking at row - 1 valid even for the first row.
bool is_list_start(const InputPort *row) { return row->name == list_start_mark; }

// The default-table row (or its follower for an analog second row) behind
// a row that uses its type's defaults; NULL when the row is not listed.
const InputPortDefault *row_default(const InputPort *row)
{
    // Override rows are consumed during expansion, so a row that still has this type byte is the
    // second of an analog pair. Its own upper bits are step and sensitivity, hence type and player
    // come from the row before.
    bool second = type_byte(row->type) == IPT_KEY_OVERRIDE && !is_list_start(row - 1);
    UINT32 type = second ? row[-1].type : row->type;
    const InputPortDefault *d = default_row(type & (IPF_PLAYERMASK | IPT_TYPE_MASK));
    // An unlisted type yields the end row itself; stepping on from there would leave the table.
    if (second && d->type != IPT_LIST_END)
        d++;
    return d;
}

} // namespace

// ---- The default table ---------------------------------------------------------

InputPortDefault *input_port_default_table()
{
    ensure_tables();
    // The caller may change row types, so the index is dropped here. It is rebuilt at the next
    // lookup, so ask for the table again before changing types later instead of keeping the
    // pointer.
    ips.first_row_ready = false;
    return ips.live;
}

int input_port_default_count() { return DEFAULT_ROWS; }

void input_port_default_table_reset()
{
    ensure_tables();
    memcpy(ips.live, ips.builtin, sizeof ips.live);
    ips.first_row_ready = false;
}
MODULE_RESET(input_port_default_table_reset);

// Points into the live table, so later changes show through it. An unlisted type gives the end
// row's empty sequence, not null.
const CodeSequence *default_seq_for_type(UINT32 type) { return &default_row(type)->seq; }

// ---- Runtime lists -------------------------------------------------------------

InputPort *input_port_expand(const InputPortDef *defs)
{
    static const InputPortDef empty[] = { ipd_end() };
    if (!defs)
        defs = empty;
    // The count includes the end row, so the block below needs one more row for the hidden start.
    int rows = expand_walk(defs, nullptr);
    // One hidden row before the list marks its start.
    InputPort *block = static_cast<InputPort *>(guarded_malloc(sizeof(InputPort) * size_t(rows + 1)));
    if (!block)
        return nullptr;
    block[0] = { 0, 0, IPT_LIST_END, list_start_mark, {} };
    seq_clear(&block[0].seq);
    expand_walk(defs, block + 1);
    // The caller gets the address after the hidden row, so the list has to be freed through
    // input_port_release, which steps back to the true start of the block.
    return block + 1;
}

void input_port_release(InputPort *ports)
{
    if (!ports)
        return;
    // The row state is recognized by the list's address. If it stayed, a new list allocated at the
    // same address would be taken for this one and inherit its size and pressed keys.
    if (ips.run.row_state_for == ports) {
        guarded_free(ips.run.row_state);
        ips.run.row_state = nullptr;
        ips.run.row_state_count = 0;
        ips.run.row_state_for = nullptr;
    }
    // These point into list rows and must not outlive them; the next frame update fills them in
    // again.
    for (InputPort *&a : ips.run.analog_row)
        a = nullptr;
    guarded_free(ports - 1);
}

// Leaves out the end row, and a null list counts as 0.
int input_port_count(const InputPort *ports)
{
    int n = 0;
    while (ports && type_byte(ports[n].type) != IPT_LIST_END)
        n++;
    return n;
}

// Resolves a row in a fixed order: follow CODE_PREVIOUS back to an earlier row, drop the row if
// its flags disable it, take its own sequence, and fall back on the default table last. The result
// is not null, but it may point into the list or the live table.
const CodeSequence *port_effective_seq(const InputPort *row)
{
    static CodeSequence empty = [] { CodeSequence s; seq_clear(&s); return s; }();
    while (row->seq.code[0] == CODE_PREVIOUS && !is_list_start(row - 1))
        row--;
    // The flags of an analog pair are on its first row; in the second row those bits carry numbers
    // and would be misread as flags.
    bool second = type_byte(row->type) == IPT_KEY_OVERRIDE && !is_list_start(row - 1);
    UINT32 type = second ? row[-1].type : row->type;
    // Tested before the row's own sequence, so a disabled row stays dead even if the user has
    // assigned a key to it.
    if ((type & IPF_SPARE) || ((type & IPF_CHEAT) && !cheat_on()))
        return &empty;
    if (row->seq.code[0] != CODE_DEFAULT)
        return &row->seq;
    return &row_default(row)->seq;
}

const char *port_display_name(const InputPort *row)
{
    // Compares the pointer with the marker, not the text. For an unlisted type the default name is
    // null.
    if (row->name != IP_NAME_DEFAULT)
        return row->name;
    return row_default(row)->name;
}

// ---- Per frame -------------------------------------------------------------------

void joystick_4way_update(const InputPort *first)
{
    // Saved before the clear, because the 4-way choice below needs to know which directions were
    // already held.
    memcpy(ips.run.joy_previous, ips.run.joy_current, sizeof ips.run.joy_current);
    memset(ips.run.joy_current, 0, sizeof ips.run.joy_current);
    int ports = 0;
    for (const InputPort *r = first; type_byte(r->type) != IPT_LIST_END && ports < MAX_INPUT_PORTS; r++) {
        UINT32 t = type_byte(r->type);
        if (t == PORT_START) {
            ports++;
            continue;
        }
        if (t >= IPT_JOYSTICK_UP && t <= IPT_JOYSTICKLEFT_RIGHT && seq_active(port_effective_seq(r))) {
            int player = int((r->type >> 16) & 3);
            // For the second player (1) and t = 9 this is state 1 * 3 + 6 / 4 = 4 and bit 1 << (6
            // % 4) = 4, the left direction of that player's second stick.
            ips.run.joy_current[player * 3 + int(t - 3) / 4] |= UINT8(1 << ((t - 3) % 4));
        }
    }
    for (int i = 0; i < JOY_STATES; i++) {
        UINT8 s = ips.run.joy_current[i];
        // Opposite directions cancel out, which leaves at most one vertical and one horizontal
        // bit.
        if ((s & 3) == 3)
            s &= UINT8(~3);
        if ((s & 12) == 12)
            s &= UINT8(~12);
        ips.run.joy_current[i] = s;
        // An unchanged stick keeps its filtered direction, so a held diagonal does not flicker
        // between the two, not even after a random choice.
        if (s == ips.run.joy_previous[i])
            continue;
        UINT8 f = s;
        // Drops the directions already held: with up (1) before and up + left (5) now, 5 & ~1
        // leaves left (4). Two directions pressed in the same frame both survive and go on to the
        // random pick.
        if ((f & 3) && (f & 12))
            f &= UINT8(~ips.run.joy_previous[i]);
        if ((f & 3) && (f & 12))
            f &= (rand() & 1) ? 3 : 12;   // the newer direction wins; a tie at random
        ips.run.joy_filtered[i] = f;
    }
}

void input_port_frame_update()
{
    // Cleared before the early returns below, so without a usable list the ports read as 0.
    memset(ips.run.port_value, 0, sizeof ips.run.port_value);
    memset(ips.run.vblank_mask, 0, sizeof ips.run.vblank_mask);
    for (InputPort *&a : ips.run.analog_row)
        a = nullptr;

    InputPort *ports = Machine ? Machine->input_ports : nullptr;
    if (!ports || type_byte(ports->type) == IPT_LIST_END)
        return;
    if (type_byte(ports->type) != PORT_START) {
        errorlog_printf("Error in InputPort definition: expecting PORT_START\n");
        return;
    }
    if (!row_state_fit(ports))
        return;

    // Has to come before the row loop, which reads the stick states made here.
    joystick_4way_update(ports + 1);

    InputPort *row = ports + 1;
    // Runs on across all ports and skips only PORT_START rows; the playback loop below counts the
    // same way, so both find the same slot for a row.
    int index = 0;
    for (int port = 0; type_byte(row->type) != IPT_LIST_END && port < MAX_INPUT_PORTS; port++) {
        UINT16 &value = ips.run.port_value[port];
        InputPort *end = row;
        while (type_byte(end->type) != IPT_LIST_END && type_byte(end->type) != PORT_START)
            end++;

        // The idle levels of the whole port go in first, since the second pass flips bits relative
        // to them and a default set later would undo a flip. An analog pair's second row is left
        // out because its mask and default are limits, not bits.
        for (InputPort *r = row; r != end; r++)
            if (type_byte(r->type) != IPT_DIP_CHOICE && type_byte(r->type) != IPT_KEY_OVERRIDE)
                value = UINT16((value & ~r->mask) | (r->default_value & r->mask));

        for (InputPort *r = row; r != end; r++) {
            // Advanced before any continue, or the rows after a skipped one would use the wrong
            // state.
            RowState &st = ips.run.row_state[index++];
            UINT32 t = type_byte(r->type);
            if (t == IPT_DIP_CHOICE || t == IPT_KEY_OVERRIDE)
                continue;
            if (t == IPT_VBLANK) {
                ips.run.vblank_mask[port] ^= r->mask;
                value ^= r->mask;
                if (Machine->drv && Machine->drv->vblank_duration == 0)
                    errorlog_printf("Warning: you are using IPT_VBLANK with vblank_duration = 0. You need to increase vblank_duration for IPT_VBLANK to work.\n");
            } else if (is_analog(r->type)) {
                ips.run.analog_row[port] = r;
                // On the first frame after a reset the position starts at the row's default: 128
                // at sensitivity 50 becomes 256. Previous is set to the same value, so reads see
                // no movement.
                if (ips.run.analog_first[port]) {
                    ips.run.analog_first[port] = false;
                    int rest = r->default_value * 100 / sensitivity_of(r + 1);
                    ips.run.analog_current[port] = ips.run.analog_previous[port] = rest;
                }
            } else if (seq_active(port_effective_seq(r))) {
                // A locked-out coin leaves its state untouched, impulse countdown included. A key
                // first pressed during the lock and still held when it ends therefore counts as a
                // new press.
                if (t >= IPT_COIN1 && t <= IPT_COIN4 && coin_lockedout[t - IPT_COIN1])
                    continue;
                // Pulses once per press. During playback live keys must not reset the machine; the
                // loop after the port reads does it from the played-back values.
                if ((r->type & IPF_RESETCPU) && !st.pressed && !playback_file)
                    ips.hooks.pulse_reset();
                if (r->type & IPF_IMPULSE) {
                    int length = int((r->type >> 8) & 0xFF);
                    if (length == 0)
                        errorlog_printf("error in input port definition: IPF_IMPULSE with length = 0\n");
                    // Only a new press loads the counter, so holding the key gives a single
                    // impulse.
                    if (!st.pressed)
                        st.pulse_left = length;
                } else if (r->type & IPF_FLIPFLOP) {
                    // The toggle is kept in the row's default, which the first pass loads from the
                    // next frame on. The value is flipped here as well because this frame's idle
                    // levels were set from the old default.
                    if (!st.pressed) {
                        r->default_value ^= r->mask;
                        value ^= r->mask;
                    }
                } else if (t >= IPT_JOYSTICK_UP && t <= IPT_JOYSTICKLEFT_RIGHT) {
                    int state = int((r->type >> 16) & 3) * 3 + int(t - 3) / 4;
                    UINT8 bit = UINT8(1 << ((t - 3) % 4));
                    // A direction suppressed by the 4-way filter leaves its port bit idle, yet the
                    // row still counts as pressed.
                    UINT8 held = (r->type & IPF_4WAY) ? ips.run.joy_filtered[state] : ips.run.joy_current[state];
                    if (held & bit)
                        value ^= r->mask;
                } else {
                    value ^= r->mask;
                }
                st.pressed = 1;
            } else {
                st.pressed = 0;
            }
            // Stands outside the key test so that an impulse finishes after the key is released: a
            // one-frame tap with length 3 is active in this frame and the next two. Setting
            // pressed stops a second tap from restarting it midway.
            if ((r->type & IPF_IMPULSE) && st.pulse_left > 0) {
                st.pulse_left--;
                st.pressed = 1;
                value ^= r->mask;
            }
        }
        row = end;
        if (type_byte(row->type) == PORT_START)
            row++;
    }

    // Replaces the values computed above, one word for each of the MAX_INPUT_PORTS ports, used or
    // not. When the file runs out, the live values stay.
    if (playback_file) {
        for (UINT16 &v : ips.run.port_value)
            read_u16(playback_file, &v);
        // Reset-line rows follow the played-back values.
        int i = 0, port = -1;
        for (InputPort *r = ports; type_byte(r->type) != IPT_LIST_END; r++) {
            if (type_byte(r->type) == PORT_START) {
                if (++port >= MAX_INPUT_PORTS)
                    break;
                continue;
            }
            RowState &st = ips.run.row_state[i++];
            if (!(r->type & IPF_RESETCPU) || port < 0)
                continue;
            // A reset row is active when its bits differ from the idle level, whichever polarity
            // the driver chose.
            bool active = (ips.run.port_value[port] & r->mask) != (r->default_value & r->mask);
            if (active && !st.reset_pressed)
                ips.hooks.pulse_reset();
            st.reset_pressed = active;
        }
    }
    // Written with the vblank bits still inverted, so input_port_vblank_restore works the same on
    // live and on played-back values.
    for (UINT16 v : ips.run.port_value)
        record_u16(v);
}

// Ends the vblank part of the frame and moves the analog devices. Clearing the masks means a
// second call does not invert the bits again; the analog devices would move again, though.
void input_port_vblank_restore()
{
    for (int p = 0; p < MAX_INPUT_PORTS; p++) {
        ips.run.port_value[p] ^= ips.run.vblank_mask[p];
        ips.run.vblank_mask[p] = 0;
    }
    for (int p = 0; p < 4; p++) {
        // Last frame's stick position is saved before the read overwrites it, and all devices are
        // read before any port is updated from them.
        ips.run.joy_prev_x[p] = ips.run.joy_x[p];
        ips.run.joy_prev_y[p] = ips.run.joy_y[p];
        osd_joystick_read_analog(p, &ips.run.joy_x[p], &ips.run.joy_y[p]);
        osd_mouse_read_delta(p, &ips.run.track_dx[p], &ips.run.track_dy[p]);
    }
    for (int p = 0; p < MAX_INPUT_PORTS; p++)
        if (ips.run.analog_row[p])
            update_analog_port(p);
}

void update_analog_port(int port)
{
    if (port < 0 || port >= MAX_INPUT_PORTS || !ips.run.analog_row[port])
        return;
    const InputPort *row = ips.run.analog_row[port], *second = row + 1;
    // With cheats off the device keeps its position.
    if ((row->type & IPF_CHEAT) && !cheat_on())
        return;

    const CodeSequence *dec = port_effective_seq(row), *inc = port_effective_seq(second);
    // The second row packs its numbers: step in bits 16 to 23 of the type, the lower limit in mask
    // and the upper limit in default_value.
    int step = int((second->type >> 16) & 0xFF);
    int sens = sensitivity_of(second);
    int min = second->mask, max = second->default_value;
    // A lower limit above the upper one stands for a negative number: with an 8-bit mask, limits
    // 0x80 and 0x7F become 128 - 256 = -128 and 127.
    if (min > max)
        min -= row->mask > 0xFF ? 0x10000 : 0x100;
    int rest = row->default_value * 100 / sens;
    int player = int((row->type >> 16) & 3);

    // An absolute device takes its position straight from an analog stick, and a clipped one stops
    // at its limits. Dials and trackballs are neither; they run on freely and wrap through the
    // mask when read.
    bool y = false, absolute = false, clipped = false;
    switch (type_byte(row->type)) {
    case IPT_PADDLE: absolute = clipped = true; break;
    case IPT_PADDLE_V: y = absolute = clipped = true; break;
    case IPT_DIAL: case IPT_TRACKBALL_X: break;
    case IPT_DIAL_V: case IPT_TRACKBALL_Y: y = true; break;
    case IPT_AD_STICK_X: absolute = clipped = true; break;
    case IPT_AD_STICK_Y: y = absolute = clipped = true; break;
    case IPT_PEDAL: y = clipped = true; break;
    default:
        errorlog_printf("Oops, polling non analog device in update_analog_port()????\n");
        break;
    }

    int &current = ips.run.analog_current[port];
    ips.run.analog_previous[port] = current;
    // A self-centring relative device starts each update from rest, so its value shows this
    // frame's movement alone.
    if (!absolute && (row->type & IPF_CENTER))
        current = rest;

    int d = y ? ips.run.track_dy[player] : ips.run.track_dx[player];
    if (seq_active(dec))
        d -= step;
    if (type_byte(row->type) == IPT_PEDAL) {
        // The second sequence of a pedal is an auto-release switch. With step 10, a held pedal has
        // d = -10, turned into +10 below; with nothing moving and Y assigned, d = 10 turns into
        // -10 and the pedal comes back up.
        if (d == 0 && inc->code[0] == KEYCODE_Y)
            d = step;
        d = -d;
    } else if (seq_active(inc)) {
        d += step;
    }
    if (row->type & IPF_REVERSE)
        d = -d;

    if (absolute) {
        // Without input the device drifts back toward rest, about one port step per update: at
        // sensitivity 50 that is 100 / 50 = 2 stored units.
        if (d == 0 && (row->type & IPF_CENTER)) {
            if (current > rest)
                d = -100 / sens;
            else if (current < rest)
                d = 100 / sens;
        }
        int j = y ? ips.run.joy_y[player] : ips.run.joy_x[player];
        int jp = y ? ips.run.joy_prev_y[player] : ips.run.joy_prev_x[player];
        // A deflected stick overrides keys and mouse. The previous position is tested too so that
        // the frame in which the stick returns to 0 still runs this and puts the device back on
        // its default.
        if (j || jp) {
            d = 0;
            if (row->type & IPF_REVERSE)
                j = -j;
            int limit = j > 0 ? max : min;
            double range = row->mask <= 0xFF ? 128.0 : 32768.0;
            // Sensitivity bends the curve. With an 8-bit mask, default 128, max 255 and j = 64,
            // sensitivity 100 gives 128 + 127 * 0.5 = 191.5; sensitivity 50 squares the deflection
            // and gives 128 + 127 * 0.25 = 159.75, stored as 319.
            double v = row->default_value +
                       (limit - row->default_value) * std::pow(std::abs(j) / range, 100.0 / sens);
            current = int(v * 100 / sens);
        }
    }
    current += d;

    if (clipped) {
        // Limits are compared in port units, then written back in stored units, so the position
        // cannot build up beyond the end and delay the way back.
        int v = round_half_away(double(current) * sens / 100.0);
        if (v < min)
            current = to_scaled(min, sens);
        if (v > max)
            current = to_scaled(max, sens);
    }
}

void analog_port_read(int port)
{
    if (port < 0 || port >= MAX_INPUT_PORTS || !ips.run.analog_row[port])
        return;
    const InputPort *row = ips.run.analog_row[port];
    int sens = sensitivity_of(row + 1);
    // Moves only as far from the previous to the current position as the frame has progressed, so
    // several reads in one frame see a smooth motion. From 200 to 260, a scaled difference of 30
    // gives 230, which at sensitivity 50 reads as 115.
    int s = ips.hooks.scale_by_frame(ips.run.analog_current[port] - ips.run.analog_previous[port]);
    int value = round_half_away(double(ips.run.analog_previous[port] + s) * sens / 100.0);
    // Replaces the analog field only and keeps the digital bits of the port. The unsigned cast
    // wraps negative positions: -1 under mask 0xFF becomes 255.
    ips.run.port_value[port] = UINT16((ips.run.port_value[port] & ~row->mask) | (UINT32(value) & row->mask));
    // One word is taken or recorded per read, not per frame, so playback stays in step only if the
    // machine reads its analog ports in the same order and number as when recording.
    if (playback_file)
        read_u16(playback_file, &ips.run.port_value[port]);
    record_u16(ips.run.port_value[port]);
}

UINT16 input_port_current(int port)
{
    if (port < 0 || port >= MAX_INPUT_PORTS)
        return 0;
    // Reading an analog port recomputes it and moves the recording or playback on, so extra reads
    // are not free of effect. Digital ports just return the frame's value.
    if (ips.run.analog_row[port])
        analog_port_read(port);
    return ips.run.port_value[port];
}

// Takes effect at the next frame update, where each analog port goes back to its default position.
void input_port_analog_reset()
{
    for (bool &f : ips.run.analog_first)
        f = true;
}

// Makes the 8-bit and 16-bit read handlers for each port number. The handlers ignore offset and
// mask, and the 8-bit one returns the low byte.
#define INPUT_PORT_DEFINE_READERS(n) \
    UINT8 port##n##_read8(UINT32) { return UINT8(input_port_current(n)); } \
    UINT16 port##n##_read16(UINT32, UINT16) { return input_port_current(n); }
INPUT_PORT_NUMBERS(INPUT_PORT_DEFINE_READERS)
#undef INPUT_PORT_DEFINE_READERS

void input_port_set_hooks(const InputPortHooks *h) { ips.hooks = h ? *h : default_hooks; }

void input_port_reset_state()
{
    // Has to come before the state is cleared, which would lose the only pointer to the block.
    guarded_free(ips.run.row_state);
    ips.run = {};
    input_port_analog_reset();
}
MODULE_RESET(input_port_reset_state);
