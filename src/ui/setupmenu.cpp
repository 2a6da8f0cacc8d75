// The setup menu: a main list of screens, all kept in one state word. The
// state is (screen state << 12 | main row) + 1; screen state 0 shows the
// main list with that row selected.
#include "ui/setupmenu.h"

#include <cstdio>
#include <cstring>

#include "cpuexec.h"
#include "osd.h"
#include "inptport.h"
#include "input.h"
#include "ui/cheatmenu.h"
#include "ui/infoscreens.h"
#include "ui/uidraw.h"
#include "ui/uitext.h"
#include "video.h"
#include "zyla.h"
#include "base/reset.h"

namespace {

// Runs the setup menu as a state machine, one step per call: setup_menu_step draws either the main
// list or, through run_screen, one sub screen, reads the keys and returns the state to pass in
// next time. The list screens here return their row + 1, so that 0 can mean back to the main list
// and -1 close the menu. setup_menu_init must have filled the main list first; until then a step
// returns 0. Tables and run state are shared through setup, and a reset clears just the run half.
enum ScreenId {
    SCREEN_DIP = 0, SCREEN_INPUT_GENERAL, SCREEN_INPUT_GAME, SCREEN_ANALOG, SCREEN_CALIBRATE,
    SCREEN_BOOKKEEPING, SCREEN_GAME_INFO, SCREEN_HISTORY, SCREEN_CHEAT, SCREEN_RESET,
    SCREEN_MEMCARD, SCREEN_RETURN
};

// SEQ_ROWS must stay below RECORDING, because the input screens keep the row in the low 12 bits
// and the recording flag in the bit above.
enum { MAIN_ROWS = 20, SEQ_ROWS = 400, SEQ_TEXT = 96, RECORDING = 0x1000 };

// The menus as built by setup_menu_init and the pages' texts.
struct SetupMenuTables {
    const char *main_texts[MAIN_ROWS + 1];
    int main_ids[MAIN_ROWS];
    int main_count;
    char calibration_message[256];
    char seq_texts[SEQ_ROWS][SEQ_TEXT];
};

// The state of a run, back to its start by setup_menu_reset_program_state.
struct SetupMenuRun {
    // Kept without the + 1 of the passed state, so a step called with -1 can use it directly and
    // reopen the same screen and row.
    int last_used_state;
    // Handed to seq_record_step. It becomes 0 after a completed recording, and returns to 1 when
    // the row changes, the screen is left or the recording ends with 1.
    int record_first = 1;
    int calibrating;
};

// The module's state: the tables are kept by a reset (setup_menu_init
// builds them anew, in whichever order the resets run).
struct SetupMenuState {
    SetupMenuTables menus;
    SetupMenuRun run;
};
SetupMenuState setup;

bool listed(const InputPort *p)
{
    if (p->type & IPF_SPARE)
        return false;
    return core_options.cheat_enabled || !(p->type & IPF_CHEAT);
}

bool is_analog(UINT32 type)
{
    UINT32 t = type & IPT_TYPE_MASK;
    return t >= 0x1a && t <= 0x22;
}

// A full list silently drops the row. The null is rewritten behind each new row, so the list is
// terminated after every call.
void main_add(int text, int id)
{
    if (setup.menus.main_count < MAIN_ROWS) {
        setup.menus.main_texts[setup.menus.main_count] = ui_text(text);
        setup.menus.main_ids[setup.menus.main_count++] = id;
        setup.menus.main_texts[setup.menus.main_count] = nullptr;
    }
}

int list_keys(int sel, int rows)
{
    if (input_type_hit_repeat(IPT_UI_DOWN, 8))
        sel = (sel + 1) % rows;
    // Adding rows before the subtraction keeps the remainder from going negative: row 0 of 5 gives
    // 4. rows must not be 0.
    if (input_type_hit_repeat(IPT_UI_UP, 8))
        sel = (sel + rows - 1) % rows;
    return sel;
}

// Select on the return row and Cancel go back (-1), Config Menu closes (-2).
int leave_keys(int sel, int rows)
{
    // Callers add 1 to the result, which turns -1 into 0 (back), -2 into -1 (close) and a row into
    // its state.
    if ((input_type_hit(IPT_UI_SELECT) && sel == rows - 1) || input_type_hit(IPT_UI_CANCEL)) {
        vh_request_full_redraw();
        return -1;
    }
    if (input_type_hit(IPT_UI_CONFIGURE)) {
        vh_request_full_redraw();
        return -2;
    }
    return sel;
}

int screen_dip_switches(Bitmap *bitmap, int state)
{
    enum { MAX = 128 };
    InputPort *ports = Machine->input_ports;
    InputPort *titles[MAX];
    const char *texts[MAX + 2], *subs[MAX + 2];
    int n = 0;
    for (InputPort *p = ports; p && (p->type & IPT_TYPE_MASK) != IPT_LIST_END && n < MAX; p++)
        if ((p->type & IPT_TYPE_MASK) == IPT_DIP_TITLE && listed(p) && port_display_name(p))
            titles[n++] = p;
    if (n == 0)
        return 0;
    InputPort *current[MAX];
    for (int i = 0; i < n; i++) {
        texts[i] = port_display_name(titles[i]);
        current[i] = nullptr;
        // The choices follow their title directly in the port array, and the one whose value
        // equals the title's is the current setting. Without a match the row reads as invalid and
        // current stays null.
        for (InputPort *c = titles[i] + 1; (c->type & IPT_TYPE_MASK) == IPT_DIP_CHOICE; c++)
            if (c->default_value == titles[i]->default_value) {
                current[i] = c;
                break;
            }
        subs[i] = current[i] ? port_display_name(current[i]) : ui_text(UI_INVALID);
    }
    texts[n] = ui_text(UI_returntomain);
    subs[n] = nullptr;
    texts[n + 1] = nullptr;
    int rows = n + 1;
    int sel = state - 1;
    if (sel < 0 || sel >= rows)
        sel = 0;
    // Stepping off the choices lands on an entry of another type, such as the title before the
    // first one, so the type test is what stops the arrows and keys there.
    auto usable = [](const InputPort *c) {
        return (c->type & IPT_TYPE_MASK) == IPT_DIP_CHOICE && listed(c);
    };
    int arrows = 0;
    if (sel < n) {
        InputPort *cur = current[sel];
        if (!cur || usable(cur - 1))
            arrows |= 1;
        if (!cur || usable(cur + 1))
            arrows |= 2;
    }
    ui_draw_menu(bitmap, texts, subs, nullptr, sel, arrows);
    sel = list_keys(sel, rows);
    if (sel < n) {
        // Looked up again because list_keys may have moved the selection after the arrows were
        // worked out.
        InputPort *t = titles[sel], *cur = current[sel];
        if (input_type_hit_repeat(IPT_UI_RIGHT, 8)) {
            // With no valid current choice, both directions pick the first one after the title.
            InputPort *next = cur ? cur + 1 : t + 1;
            if (usable(next)) {
                t->default_value = (UINT16)(next->default_value & t->mask);
                vh_request_full_redraw();
            }
        }
        if (input_type_hit_repeat(IPT_UI_LEFT, 8)) {
            InputPort *prev = cur ? cur - 1 : t + 1;
            if (usable(prev)) {
                t->default_value = (UINT16)(prev->default_value & t->mask);
                vh_request_full_redraw();
            }
        }
    }
    return leave_keys(sel, rows) + 1;
}

// Both input screens: rows of sequences, recorded on Select.
int screen_input(Bitmap *bitmap, int state, bool general)
{
    if (!Machine->input_ports)
        return 0;
    const char *texts[SEQ_ROWS + 2], *subs[SEQ_ROWS + 2];
    CodeSequence *seqs[SEQ_ROWS];
    UINT8 highlights[SEQ_ROWS + 2] = {};
    int n = 0;
    if (general) {
        InputPortDefault *t = input_port_default_table();
        for (; t && (t->type & IPT_TYPE_MASK) != IPT_LIST_END && n < SEQ_ROWS; t++) {
            UINT32 type = t->type & IPT_TYPE_MASK;
            if (!t->name || type == 0x35 || type == 0x36)
                continue;
            texts[n] = t->name;
            seq_to_text(&t->seq, setup.menus.seq_texts[n], SEQ_TEXT);
            seqs[n++] = &t->seq;
        }
    } else {
        for (InputPort *p = Machine->input_ports;
             (p->type & IPT_TYPE_MASK) != IPT_LIST_END && n < SEQ_ROWS; p++) {
            UINT32 type = p->type & IPT_TYPE_MASK;
            if (!port_display_name(p) || p->seq.code[0] == CODE_NONE || type == 0x35 ||
                type == 0x36)
                continue;
            texts[n] = port_display_name(p);
            seq_to_text(port_effective_seq(p), setup.menus.seq_texts[n], SEQ_TEXT);
            highlights[n] = p->seq.code[0] != CODE_DEFAULT;
            seqs[n++] = &p->seq;
        }
    }
    for (int i = 0; i < n; i++)
        subs[i] = setup.menus.seq_texts[i];
    texts[n] = ui_text(UI_returntomain);
    subs[n] = nullptr;
    texts[n + 1] = nullptr;
    int rows = n + 1;
    int sel = state - 1;
    bool recording = (sel & RECORDING) != 0;
    int row = sel & 0xfff;
    if (row >= rows)
        row = 0;
    // list_keys and leave_keys are not called while recording, so a pressed key does not also move
    // or close the menu.
    if (recording && row < n) {
        subs[row] = "    ";
        ui_draw_menu(bitmap, texts, subs, highlights, row, 3);
        int r = seq_record_step(seqs[row], setup.run.record_first);
        if (r == -1)
            return (row | RECORDING) + 1;
        // A result of 1 or an empty sequence puts back the default. In the game list that must be
        // CODE_DEFAULT, since a port whose sequence starts with CODE_NONE is left out above and
        // its row would vanish.
        if (r == 1 || seqs[row]->code[0] == CODE_NONE)
            seq_from_code(seqs[row], general ? CODE_NONE : CODE_DEFAULT);
        setup.run.record_first = r == 1 ? 1 : 0;
        vh_request_full_redraw();
        return row + 1;
    }
    ui_draw_menu(bitmap, texts, subs, highlights, row, 0);
    int moved = list_keys(row, rows);
    if (moved != row)
        setup.run.record_first = 1;
    row = moved;
    if (row < n && input_type_hit(IPT_UI_SELECT)) {
        seq_record_begin();
        vh_request_full_redraw();
        // Row 5 gives 0x1005 + 1, which the next call unpacks into the flag and the row.
        return (row | RECORDING) + 1;
    }
    int result = leave_keys(row, rows);
    if (result < 0)
        setup.run.record_first = 1;
    return result + 1;
}

int screen_analog(Bitmap *bitmap, int state)
{
    enum { MAX_ENTRIES = 10 };
    InputPort *entries[MAX_ENTRIES];
    int n = 0;
    for (InputPort *p = Machine->input_ports;
         p && (p->type & IPT_TYPE_MASK) != IPT_LIST_END && n < MAX_ENTRIES; p++)
        if (is_analog(p->type) && listed(p))
            entries[n++] = p;
    if (n == 0)
        return 0;
    static char labels[3 * MAX_ENTRIES][64], values[3 * MAX_ENTRIES][16];
    const char *texts[3 * MAX_ENTRIES + 2], *subs[3 * MAX_ENTRIES + 2];
    for (int i = 0; i < n; i++) {
        // An analog control takes two neighbouring ports: the second carries the speed in bits 16
        // to 23 and the sensitivity in bits 8 to 15 of its type word.
        InputPort *e = entries[i], *c = entries[i] + 1;
        const char *name = port_display_name(e) ? port_display_name(e) : "";
        int speed = (int)(c->type >> 16 & 0xff), sens = (int)(c->type >> 8 & 0xff);
        snprintf(labels[3 * i], 64, "%s %s", name, ui_text(UI_keyjoyspeed));
        snprintf(labels[3 * i + 1], 64, "%s %s", name, ui_text(UI_reverse));
        snprintf(labels[3 * i + 2], 64, "%s %s", name, ui_text(UI_sensitivity));
        snprintf(values[3 * i], 16, "%d", speed);
        snprintf(values[3 * i + 1], 16, "%s", ui_text(e->type & IPF_REVERSE ? UI_on : UI_off));
        snprintf(values[3 * i + 2], 16, "%3d%%", sens);
        for (int k = 0; k < 3; k++) {
            texts[3 * i + k] = labels[3 * i + k];
            subs[3 * i + k] = values[3 * i + k];
        }
    }
    int rows = 3 * n + 1;
    texts[rows - 1] = ui_text(UI_returntomain);
    subs[rows - 1] = nullptr;
    texts[rows] = nullptr;
    int sel = state - 1;
    if (sel < 0 || sel >= rows)
        sel = 0;
    ui_draw_menu(bitmap, texts, subs, nullptr, sel, sel < rows - 1 ? 3 : 0);
    sel = list_keys(sel, rows);
    if (sel < rows - 1) {
        int d = 0;
        if (input_type_hit_repeat(IPT_UI_LEFT, 8))
            d = -1;
        if (input_type_hit_repeat(IPT_UI_RIGHT, 8))
            d = 1;
        // Three rows per control: row 7 is control 2, field 1, its reverse flag.
        InputPort *e = entries[sel / 3], *c = entries[sel / 3] + 1;
        if (d && sel % 3 == 1) {
            e->type ^= IPF_REVERSE;
        } else if (d) {
            int shift = sel % 3 == 0 ? 16 : 8;
            int v = (int)(c->type >> shift & 0xff) + d;
            // The clamp keeps the value inside its byte, so the neighbouring bits are not
            // disturbed.
            v = v < 1 ? 1 : v > 255 ? 255 : v;
            c->type = (c->type & ~(0xffu << shift)) | (UINT32)v << shift;
        }
    }
    return leave_keys(sel, rows) + 1;
}

int screen_calibrate(Bitmap *bitmap, int state)
{
    int sel = state - 1;
    // Begun once per visit. Each way out clears the flag and calls osd_calibration_finish, so the
    // next visit begins again.
    if (!setup.run.calibrating) {
        osd_calibration_begin();
        setup.menus.calibration_message[0] = 0;
        setup.run.calibrating = 1;
        sel = 0;
    }
    // Without the flag a new prompt is fetched; with it the shown prompt waits for a key. A null
    // prompt ends the calibration.
    if (!(sel & RECORDING)) {
        const char *prompt = osd_calibration_prompt();
        if (!prompt) {
            osd_calibration_finish();
            setup.run.calibrating = 0;
            vh_request_full_redraw();
            return 0;
        }
        snprintf(setup.menus.calibration_message, sizeof(setup.menus.calibration_message), "%s",
                 prompt);
        ui_message_window(bitmap, setup.menus.calibration_message);
        vh_request_full_redraw();
        return (sel | RECORDING) + 1;
    }
    ui_message_window(bitmap, setup.menus.calibration_message);
    if (input_type_hit(IPT_UI_CANCEL)) {
        osd_calibration_finish();
        setup.run.calibrating = 0;
        vh_request_full_redraw();
        return 0;
    }
    if (input_type_hit(IPT_UI_SELECT)) {
        osd_calibration_sample();
        // State 1 has the flag clear, so the next call fetches another prompt.
        return 1;
    }
    if (input_type_hit(IPT_UI_CONFIGURE)) {
        osd_calibration_finish();
        setup.run.calibrating = 0;
        vh_request_full_redraw();
        return -1;
    }
    return sel + 1;
}

int run_screen(int id, Bitmap *bitmap, int state)
{
    switch (id) {
    case SCREEN_DIP: return screen_dip_switches(bitmap, state);
    case SCREEN_INPUT_GENERAL: return screen_input(bitmap, state, true);
    case SCREEN_INPUT_GAME: return screen_input(bitmap, state, false);
    case SCREEN_ANALOG: return screen_analog(bitmap, state);
    case SCREEN_CALIBRATE: return screen_calibrate(bitmap, state);
    case SCREEN_BOOKKEEPING: return ui_screen_bookkeeping(bitmap, state);
    case SCREEN_GAME_INFO: return ui_screen_game_info(bitmap, state);
    case SCREEN_HISTORY: return ui_screen_history(bitmap, state);
    case SCREEN_CHEAT: return cheat_menu(bitmap, state);
    // Ids with no screen of their own close the menu.
    default: return -1;
    }
}

}  // namespace

// The rows are chosen here from the machine's ports, the calibration query and cheat_enabled, so a
// later change to these shows after another call. Starting from a count of 0 makes that call
// replace the list.
void setup_menu_init()
{
    setup.menus.main_count = 0;
    setup.menus.main_texts[0] = nullptr;
    main_add(UI_inputgeneral, SCREEN_INPUT_GENERAL);
    main_add(UI_inputspecific, SCREEN_INPUT_GAME);
    main_add(UI_dipswitches, SCREEN_DIP);
    bool analog = false;
    for (InputPort *p = Machine ? Machine->input_ports : nullptr;
         p && (p->type & IPT_TYPE_MASK) != IPT_LIST_END; p++)
        if (is_analog(p->type) && listed(p))
            analog = true;
    if (analog)
        main_add(UI_analogcontrols, SCREEN_ANALOG);
    if (osd_calibration_required())
        main_add(UI_calibrate, SCREEN_CALIBRATE);
    main_add(UI_bookkeeping, SCREEN_BOOKKEEPING);
    main_add(UI_gameinfo, SCREEN_GAME_INFO);
    main_add(UI_history, SCREEN_HISTORY);
    if (core_options.cheat_enabled)
        main_add(UI_cheat, SCREEN_CHEAT);
    main_add(UI_resetgame, SCREEN_RESET);
    main_add(UI_returntogame, SCREEN_RETURN);
}

int setup_menu_step(Bitmap *bitmap, int state)
{
    int sel = state == -1 ? setup.run.last_used_state : state - 1;
    // An empty list would also make list_keys divide by 0.
    if (setup.menus.main_count == 0)
        return 0;
    // Above 0xfff the upper bits are the screen's own state. For row 2 at screen state 6, sel is
    // 0x6002: the screen gets 6, and if it returns 7 the new state is 0x7003.
    if (sel > 0xfff) {
        int row = sel & 0xfff;
        int result = row < setup.menus.main_count
                         ? run_screen(setup.menus.main_ids[row], bitmap, sel >> 12)
                         : -1;
        if (result == -1) {
            // The whole word is kept, so reopening lands in the screen just closed.
            setup.run.last_used_state = sel;
            vh_request_full_redraw();
            return 0;
        }
        // A result of 0 leaves just row + 1, which is the main list on the same row.
        return ((result << 12) | row) + 1;
    }
    if (sel < 0 || sel >= setup.menus.main_count)
        sel = 0;
    ui_draw_menu(bitmap, setup.menus.main_texts, nullptr, nullptr, sel, 0);
    sel = list_keys(sel, setup.menus.main_count);
    if (input_type_hit(IPT_UI_SELECT)) {
        int id = setup.menus.main_ids[sel];
        if (id == SCREEN_RESET) {
            // There is no return here, so the menu stays open on this row unless Cancel or Config
            // Menu is hit too.
            machine_request_reset();
        } else if (id == SCREEN_RETURN) {
            // This row forgets the place, unlike Cancel, so the next opening starts at the top.
            setup.run.last_used_state = 0;
            vh_request_full_redraw();
            return 0;
        } else {
            vh_request_full_redraw();
            // Screens start at state 1, since 0 would mean the main list.
            return (sel | 0x1000) + 1;
        }
    }
    if (input_type_hit(IPT_UI_CANCEL) || input_type_hit(IPT_UI_CONFIGURE)) {
        setup.run.last_used_state = sel;
        vh_request_full_redraw();
        return 0;
    }
    return sel + 1;
}

const char *setup_menu_row_text(int row)
{
    return row >= 0 && row < setup.menus.main_count ? setup.menus.main_texts[row] : nullptr;
}
void setup_menu_reset_program_state()
{
    // Value-initialising applies the member default too, so record_first goes back to 1 rather
    // than 0.
    setup.run = {};
}
MODULE_RESET(setup_menu_reset_program_state);
