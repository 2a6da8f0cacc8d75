// The cheat menu: enabling cheats, choosing values, editing cheats and
// their sub-cheats, and the way into the search and watch pages.
#include "ui/cheatmenu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "osd.h"
#include "inptport.h"
#include "input.h"
#include "ui/cheat.h"
#include "ui/cheatsearch.h"
#include "ui/uidraw.h"
#include "ui/uitext.h"
#include "video.h"
#include "zyla.h"
#include "base/guardalloc.h"
#include "base/reset.h"

namespace {

// Display widths: enable-list names, and name and comment on the edit page.
constexpr int ENABLE_NAME_WIDTH = 79;
// The edit page cuts only the displayed text to this width. The stored name and comment keep their
// full length.
constexpr int EDIT_TEXT_WIDTH = 29;

// Left and Right on the edit page's name row step through this table. The wrap arithmetic there
// uses 34 as a literal, so the size and that code must change together.
const char *const predefined_names[34] = {
    "Infinite Lives", "Infinite Lives PL1", "Infinite Lives PL2", "Infinite Time",
    "Infinite Time PL1", "Infinite Time PL2", "Invincibility", "Invincibility PL1",
    "Invincibility PL2", "Infinite Energy", "Infinite Energy PL1", "Infinite Energy PL2",
    "Select next level", "Select current level", "Infinite Ammo", "Infinite Ammo PL1",
    "Infinite Ammo PL2", "Infinite Bombs", "Infinite Bombs PL1", "Infinite Bombs PL2",
    "Infinite Smart Bombs", "Infinite Smart Bombs PL1", "Infinite Smart Bombs PL2",
    "Select Score PL1", "Select Score PL2", "Drain all Energy Now! PL1",
    "Drain all Energy Now! PL2", "Watch me for good answer", "Infinite", "Always have", "Get",
    "Lose", "Finish this", "---> <ENTER> To Edit <---",
};

// Indexed directly by CheatEntry::key, so the order has to follow the keyboard codes 0 to 104. Any
// key outside that range is shown as "none" instead of being looked up.
const char *const key_names[105] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "[0]",
    "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]", "F1", "F2", "F3", "F4", "F5",
    "F6", "F7", "F8", "F9", "F10", "F11", "F12", "ESC", "~", "-", "=", "BACKSPACE", "TAB", "[",
    "]", "ENTER", ":", "'", "\\", "\\", ",", ".", "/", "SPACE", "INS", "DEL", "HOME", "END",
    "PGUP", "PGDN", "LEFT", "RIGHT", "UP", "DOWN", "[/]", "[*]", "[-]", "[+]", "[DEL]", "[ENT]",
    "PTSCR", "PAUSE", "LSHIFT", "RSHIFT", "LCONTROL", "RCONTROL", "LALT", "RALT", "SCRLLK",
    "NUMLK", "CAPSLK", "LWIN", "RWIN", "MENU",
};

// Lists the type codes that the edit page can step to; numbers in the gaps, such as 12 to 14, are
// passed over. 0 and 999 have to stay valid, because next_type wraps onto them.
bool valid_type(int t)
{
    return (t >= 0 && t <= 11) || (t >= 15 && t <= 17) || (t >= 20 && t <= 24) ||
           (t >= 40 && t <= 44) || (t >= 60 && t <= 65) || (t >= 70 && t <= 75) ||
           (t >= 80 && t <= 85) || (t >= 90 && t <= 95) || (t >= 100 && t <= 103) ||
           (t >= 110 && t <= 113) || (t >= 120 && t <= 122) || t == 998 || t == 999;
}

// Walks from t in direction d (1 or -1) to the nearest valid code and wraps at both ends. Going
// up, 11 leads to 15, 122 to 998 and 999 to 0; going down, 0 leads to 999.
int next_type(int t, int d)
{
    do {
        t += d;
        if (t < 0)
            t = 999;
        if (t > 999)
            t = 0;
    } while (!valid_type(t));
    return t;
}

// The one held key that the pages track for their repeat.
struct KeyRepeat {
    // Input type being tracked; it means something only while held is set.
    UINT32 type;
    // Repeat speed handed to input_type_hit_repeat. It is halved as the key stays down, but not
    // below 1.
    int speed;
    // Polls left until the next halving of speed.
    int countdown;
    bool held;
};

// Menu state that survives between frames, since each page function runs once per frame and
// returns. Selections are kept as row + 1, which leaves 0 free to mean "none" or "go back".
struct CheatMenuState {
    int top_page;           // open page of the top menu, 0 none
    int top_page_selection[10];   // each page's last selection + 1
    int enable_window;      // 0 list, 1 more information, 2 value
    KeyRepeat key_repeat;
    int edit_page;          // edit list: cheat index + 1 of the open edit page
    // Row + 1 on the edit page. It is kept when the page closes, so the next cheat opened starts
    // on the same row.
    int edit_selection;
    // Value being chosen in the value window; -1 means it must first be loaded from the cheat's
    // first sub-cheat.
    int pending_value = -1;
    // Position in predefined_names. It starts at 0, so the first Right gives entry 1 and the first
    // Left gives entry 33.
    int predefined_index;
    int text_entry;         // edit page: the item under text entry + 1
};
CheatMenuState cm;

bool shift_down() { return code_down(KEYCODE_LSHIFT) || code_down(KEYCODE_RSHIFT); }
bool alt_down() { return code_down(KEYCODE_LALT) || code_down(KEYCODE_RALT); }

// Hex digits needed for an address on this CPU, rounded up: 16 bits give 4 digits, 17 bits give 5
// and 24 bits give 6.
int digits(int cpu) { return (int)(cheat_cpu_access.address_bits(cpu) + 3) / 4; }
UINT32 mask(int cpu)
{
    // Shifting a 32-bit value by 32 is undefined in C++, so full-width CPUs get their mask as a
    // constant. 24 bits give 0xffffff.
    UINT32 bits = cheat_cpu_access.address_bits(cpu);
    return bits >= 32 ? 0xffffffffu : (1u << bits) - 1;
}

// Both hex digits must be decimal: 0x19 passes, 0x1A does not. Bits above the low byte are not
// looked at.
bool is_bcd_ok(int v) { return (v & 0x0f) <= 9 && (v >> 4 & 0x0f) <= 9; }

// Common exit of the pages. It ends any text entry and asks for a full redraw, then passes the
// result on: 0 goes back one level, -1 closes the whole menu.
int leave(int result)
{
    cm.text_entry = 0;
    vh_request_full_redraw();
    return result;
}

// Closing step for the list pages. Without a Cancel or Configure press it returns row + 1, so that
// row 0 is not taken for the "go back" result.
int back_or_close(int sel)
{
    if (input_type_hit(IPT_UI_CANCEL))
        return leave(0);
    if (input_type_hit(IPT_UI_CONFIGURE))
        return leave(-1);
    return sel + 1;
}

// Appends the framed closing line to the text already in buf. The buffer must hold a terminated
// string, because its length decides where writing starts and how much room is left; text that
// doesn't fit is cut.
void return_line(char *buf, size_t size, int text)
{
    size_t len = strlen(buf);
    snprintf(buf + len, size - len, "\n\n\t%s %s %s", ui_text(UI_rightarrow), ui_text(text),
             ui_text(UI_leftarrow));
}

// Comment rows are headings that the cursor skips. The index must be that of an existing cheat, so
// callers test for the extra Return row first.
bool selectable(int i) { return !(cheat_entry(i)->flags & CHEAT_COMMENT); }

// Replaces a string owned by a cheat entry. The copy is made before the old string is released, so
// a failed allocation leaves the field as it was.
void replace_text(char **field, const char *text)
{
    char *copy = guarded_strdup(text);
    if (!copy)
        return;
    guarded_free(*field);
    *field = copy;
}

// Applies at most one typed character per call. Code 8 removes the last character, printable ASCII
// is appended while the buffer has room, and other codes are ignored. A null field counts as empty
// text.
void type_into(char **field)
{
    int c = osd_unicode_key_read(0);
    const char *old = *field ? *field : "";
    size_t len = strlen(old);
    char buf[300];
    if (c == 8 && len > 0) {
        snprintf(buf, sizeof(buf), "%.*s", (int)len - 1, old);
        replace_text(field, buf);
        // The text has become shorter, so the screen is redrawn to clear what the longer line
        // covered.
        vh_request_full_redraw();
    } else if (c >= 0x20 && c < 0x7f && len < sizeof(buf) - 2) {
        snprintf(buf, sizeof(buf), "%s%c", old, c);
        replace_text(field, buf);
    }
}

}  // namespace

// Returns the selection unchanged while it stays open, so the caller must pass a non-zero one; 0
// would close the page at once.
int cheat_menu_help(Bitmap *bitmap, int selection)
{
    char buf[256];
    snprintf(buf, sizeof(buf), "%s", ui_text(UI_no_help_available));
    return_line(buf, sizeof(buf), UI_returntoprior);
    ui_message_window(bitmap, buf);
    cheat_set_menu_shown();
    if (input_type_hit(IPT_UI_SELECT) || input_type_hit(IPT_UI_CANCEL))
        return leave(0);
    if (input_type_hit(IPT_UI_CONFIGURE))
        return leave(-1);
    return selection;
}

// Shows the cheat's comment in a window. It returns state while open and 0 once dismissed, or
// straight away if the cheat has no comment to show.
int cheat_menu_more_info(Bitmap *bitmap, int state, int cheat)
{
    CheatEntry *c = cheat_entry(cheat);
    if (!c || !c->comment || !c->comment[0])
        return 0;
    char buf[2048];
    snprintf(buf, sizeof(buf), "\t%s\n\t%s\n\n%s", ui_text(UI_moreinfoheader),
             c->name ? c->name : "", c->comment);
    return_line(buf, sizeof(buf), UI_returntoprior);
    ui_message_window(bitmap, buf);
    cheat_set_menu_shown();
    if (input_type_hit(IPT_UI_SELECT) || input_type_hit(IPT_UI_CANCEL))
        return leave(0);
    return state;
}

// Lets the user pick the value for the first sub-cheat. Changes collect in cm.pending_value and
// reach the cheat only on Select, which also activates it. Returns state while open and 0 when
// done.
int cheat_menu_select_value(Bitmap *bitmap, int state, int cheat)
{
    CheatEntry *c = cheat_entry(cheat);
    if (!c)
        return 0;
    SubCheat *first = &c->subcheats[0];
    bool bcd = (c->flags & CHEAT_SELECT_BCD) != 0;
    if (cm.pending_value < 0)
        cm.pending_value = first->data;
    // Select and Cancel are read before the digit keys take new presses.
    bool select = input_type_hit(IPT_UI_SELECT);
    bool cancel = !select && input_type_hit(IPT_UI_CANCEL);
    int d = 0;
    if (cheat_key_repeat(IPT_UI_LEFT, 5))
        d = -1;
    if (cheat_key_repeat(IPT_UI_RIGHT, 5))
        d = 1;
    // In hex mode a digit pushes the old low digit up: 0x12 followed by 3 becomes 0x23.
    int digit = code_hex_digit_new_press();
    if (d || digit >= 0) {
        int v = cm.pending_value;
        if (digit >= 0) {
            v = bcd ? ((v * 10) & 0xff) + digit : ((v << 4) & 0xf0) | digit;
            d = 1;
        } else {
            v += d;
        }
        // Wraps the value into min to max, then in BCD mode keeps stepping until both digits are
        // decimal. Right from 0x09 passes 0x0A to 0x0F and stops at 0x10, if the range allows it.
        // The step limit ends the search when the range holds no BCD value.
        for (int steps = 0; steps < 1000; steps++) {
            if (v < first->min)
                v = first->max;
            else if (v > first->max)
                v = first->min;
            if (!bcd || is_bcd_ok(v))
                break;
            v += d;
        }
        cm.pending_value = v;
    }
    // The plus-one flag affects the display only; pending_value stays the number that gets stored.
    // In BCD mode the shown number also skips invalid digits, so a stored 0x09 appears as 10.
    int shown = cm.pending_value + ((c->flags & CHEAT_SHOW_PLUS_ONE) ? 1 : 0);
    if (bcd)
        for (int steps = 0; steps < 1000 && !is_bcd_ok(shown & 0xff); steps++)
            shown++;
    char buf[256];
    if (bcd)
        snprintf(buf, sizeof(buf), "\t%s\n\t%.2X\n", ui_text(UI_search_select_value), shown & 0xff);
    else
        snprintf(buf, sizeof(buf), "\t%s\n\t%.2X (%d)\n", ui_text(UI_search_select_value),
                 shown & 0xff, shown);
    size_t len = strlen(buf);
    snprintf(buf + len, sizeof(buf) - len, "\t%s %s %s", ui_text(UI_rightarrow), ui_text(UI_OK),
             ui_text(UI_leftarrow));
    ui_message_window(bitmap, buf);
    cheat_set_menu_shown();
    if (select) {
        // The value has to be in place before activation. Resetting pending_value afterwards makes
        // the next opening load from the cheat again.
        first->data = (UINT8)cm.pending_value;
        cheat_set_active(cheat, 1);
        cm.pending_value = -1;
        cheat_set_enabled(1);
        return leave(0);
    }
    if (cancel)
        return leave(0);
    return state;
}

// The on/off list. Row n, after the last cheat, is the Return row. While the information or value
// window is open it takes over the frame, and the list is neither drawn nor given input.
int cheat_menu_enable(Bitmap *bitmap, int selection)
{
    int n = cheat_count();
    int sel = selection > 0 ? selection - 1 : 0;
    // The list may have become shorter since the last frame, so a stale selection falls back to
    // the Return row.
    if (sel > n)
        sel = n;
    if (cm.enable_window) {
        int r = cm.enable_window == 1 ? cheat_menu_more_info(bitmap, 1, sel)
                                   : cheat_menu_select_value(bitmap, 1, sel);
        if (r <= 0)
            cm.enable_window = 0;
        return sel + 1;
    }
    // A name shows at most ENABLE_NAME_WIDTH characters, after the "+".
    static char names[MAX_CHEATS][ENABLE_NAME_WIDTH + 2];
    // Two slots beyond the cheats: one for the Return row and one for the null that ends the menu.
    static const char *items[MAX_CHEATS + 2], *subs[MAX_CHEATS + 2];
    for (int i = 0; i < n; i++) {
        CheatEntry *c = cheat_entry(i);
        snprintf(names[i], sizeof names[i], "%s%.*s", c->comment && c->comment[0] ? "+" : "",
                 ENABLE_NAME_WIDTH, c->name ? c->name : "");
        items[i] = names[i];
        if (c->flags & CHEAT_COMMENT)
            subs[i] = nullptr;
        else if (c->flags & CHEAT_ONE_SHOT)
            subs[i] = ui_text(UI_set);
        else
            subs[i] = ui_text(c->flags & CHEAT_ACTIVE ? UI_on : UI_off);
    }
    items[n] = ui_text(UI_returntoprior);
    subs[n] = nullptr;
    items[n + 1] = nullptr;
    ui_draw_menu(bitmap, items, subs, nullptr, sel, 0);
    cheat_set_menu_shown();

    int rows = n + 1;
    // Moves the cursor past comment rows. Adding rows keeps the modulo from going negative: with 5
    // rows, up from 0 gives 4. The Return row always stops the search, even when every cheat is a
    // comment.
    auto move = [&](int d) {
        for (int tries = 0; tries < rows; tries++) {
            sel = (sel + d + rows) % rows;
            if (sel == n || selectable(sel))
                break;
        }
    };
    if (cheat_key_repeat(IPT_UI_DOWN, 8))
        move(1);
    if (cheat_key_repeat(IPT_UI_UP, 8))
        move(-1);
    if (sel < n) {
        CheatEntry *c = cheat_entry(sel);
        bool user_value = c->flags & (CHEAT_SELECT_HEX | CHEAT_SELECT_BCD);
        // The single | is deliberate: both directions must be polled each frame, because
        // cheat_key_repeat tracks press and release. With || a Left hit would skip the poll for
        // Right.
        bool lr = cheat_key_repeat(IPT_UI_LEFT, 5) | cheat_key_repeat(IPT_UI_RIGHT, 5);
        if (lr && !(c->flags & (CHEAT_COMMENT | CHEAT_ONE_SHOT))) {
            // A cheat with a user-chosen value needs that value before it is switched on, so Left
            // or Right opens the value window. Switching it off needs no value and happens
            // directly.
            if (!user_value || (c->flags & CHEAT_ACTIVE)) {
                cheat_set_active(sel, !(c->flags & CHEAT_ACTIVE));
                cheat_set_enabled(1);
            } else {
                cm.enable_window = 2;
            }
        }
        if (input_type_hit(IPT_UI_SELECT)) {
            // Shift with Select opens the comment, and is tested first so that it also works on
            // cheats which would otherwise open the value window.
            if (shift_down() && c->comment && c->comment[0]) {
                cm.enable_window = 1;
            } else if (user_value) {
                cm.enable_window = 2;
            } else if (!(c->flags & CHEAT_COMMENT)) {
                // A one-shot cheat is switched off first, so that each Select starts it anew even
                // if it is still marked active.
                if (c->flags & CHEAT_ONE_SHOT)
                    cheat_set_active(sel, 0);
                cheat_set_active(sel, 1);
                cheat_set_enabled(1);
            }
        }
        if (input_type_hit(IPT_UI_SAVE_CHEAT))
            cheat_save(sel);
        if (input_type_hit(IPT_UI_WATCH_VALUE))
            cheat_add_watches(sel);
    } else if (input_type_hit(IPT_UI_SELECT)) {
        return leave(0);
    }
    return back_or_close(sel);
}

// Edits one cheat. Rows 0 to 2 are name, comment and key, then come four rows per sub-cheat (CPU,
// address, value, type) and the Return row. Two sub-cheats give 12 rows, with Return at row 11.
int cheat_menu_edit(Bitmap *bitmap, int selection, int cheat)
{
    CheatEntry *c = cheat_entry(cheat);
    if (!c)
        return 0;
    int subs_n = c->last + 1;
    int rows = 3 + 4 * subs_n + 1;
    int sel = selection > 0 ? selection - 1 : 0;
    if (sel >= rows)
        sel = rows - 1;
    // The arrays are sized for MAX_SUBCHEATS, so c->last must stay below that number.
    static char values[3 + 4 * MAX_SUBCHEATS][300];
    static const char *items[3 + 4 * MAX_SUBCHEATS + 2], *subs[3 + 4 * MAX_SUBCHEATS + 2];
    static UINT8 highlights[3 + 4 * MAX_SUBCHEATS + 2];
    bool user_value = c->flags & (CHEAT_SELECT_HEX | CHEAT_SELECT_BCD);
    items[0] = ui_text(UI_cheatname);
    items[1] = ui_text(UI_cheatdescription);
    items[2] = ui_text(UI_cheatactivationkey);
    snprintf(values[0], 300, "%.*s", EDIT_TEXT_WIDTH, c->name && c->name[0] ? c->name : ui_text(UI_none));
    snprintf(values[1], 300, "%.*s", EDIT_TEXT_WIDTH,
             c->comment && c->comment[0] ? c->comment : ui_text(UI_none));
    snprintf(values[2], 300, "%s", c->key >= 0 && c->key <= 104 ? key_names[c->key] : ui_text(UI_none));
    for (int i = 0; i < subs_n; i++) {
        const SubCheat *s = &c->subcheats[i];
        int k = 3 + 4 * i;
        bool select = s->flags & SUBCHEAT_SELECT;
        items[k] = ui_text(UI_cpu);
        items[k + 1] = ui_text(UI_address);
        items[k + 2] = ui_text(select ? UI_max : UI_value);
        items[k + 3] = ui_text(UI_code);
        int byte = select ? s->max : s->data;
        snprintf(values[k], 300, "%d", s->cpu);
        snprintf(values[k + 1], 300, "%.*X", digits(s->cpu), s->address);
        snprintf(values[k + 2], 300, "%.2X (%d)", byte, byte);
        snprintf(values[k + 3], 300, "%d", s->type);
    }
    for (int i = 0; i < rows - 1; i++) {
        subs[i] = values[i];
        highlights[i] = cm.text_entry == i + 1;
    }
    items[rows - 1] = ui_text(UI_returntoprior);
    subs[rows - 1] = nullptr;
    highlights[rows - 1] = 0;
    items[rows] = nullptr;
    ui_draw_menu(bitmap, items, subs, highlights, sel, 0);
    cheat_set_menu_shown();

    // Moving the cursor ends text entry, so typed keys cannot go to a row the user has left.
    if (cheat_key_repeat(IPT_UI_DOWN, 8)) {
        sel = (sel + 1) % rows;
        cm.text_entry = 0;
    }
    if (cheat_key_repeat(IPT_UI_UP, 8)) {
        sel = (sel + rows - 1) % rows;
        cm.text_entry = 0;
    }
    // Maps the row back to a sub-cheat and its field: row 8 gives (8 - 3) / 4 = 1 and (8 - 3) % 4
    // = 1, the address of the second sub-cheat. Both are -1 on the other rows.
    int sub_index = sel >= 3 && sel < rows - 1 ? (sel - 3) / 4 : -1;
    int field = sub_index >= 0 ? (sel - 3) % 4 : -1;
    SubCheat *s = sub_index >= 0 ? &c->subcheats[sub_index] : nullptr;
    int d = 0;
    if (cheat_key_repeat(IPT_UI_LEFT, 5))
        d = -1;
    if (cheat_key_repeat(IPT_UI_RIGHT, 5))
        d = 1;
    if (d) {
        if (sel == 0) {
            cm.predefined_index = (cm.predefined_index + d + 34) % 34;
            replace_text(&c->name, predefined_names[cm.predefined_index]);
        } else if (field == 0) {
            int total = cheat_cpu_access.cpu_total();
            int cpu = s->cpu;
            // Steps to the next CPU, passing over audio CPUs when the sample rate is 0. After
            // total tries the search is back at the CPU it began with, so it ends even if none
            // qualifies.
            for (int tries = 0; total > 0 && tries < total; tries++) {
                cpu = (cpu + d + total) % total;
                bool audio = Machine->drv && (Machine->drv->cpus[cpu].type & CPUFLAG_AUDIO) &&
                             Machine->sample_rate == 0;
                if (!audio)
                    break;
            }
            s->cpu = cpu;
            // The new CPU may have a narrower address space, so the address is cut to fit it.
            s->address &= mask(cpu);
        } else if (field == 1) {
            // Unsigned arithmetic plus the mask makes the address wrap: on a 16-bit CPU, one below
            // 0 is 0xffff. Alt steps by 0x100.
            s->address = (s->address + (UINT32)(d * (alt_down() ? 0x100 : 1))) & mask(s->cpu);
            cm.text_entry = 0;
        } else if (field == 2) {
            UINT8 &b = user_value ? s->max : s->data;
            // The cast wraps within a byte, so 0xff + 1 gives 0. Alt steps by 16 and so changes
            // the high digit: 0x15 becomes 0x25.
            b = (UINT8)(b + d * (alt_down() ? 16 : 1));
            cm.text_entry = 0;
        } else if (field == 3) {
            subcheat_set_type(s, next_type(s->type, d), cheat, 0);
            cm.text_entry = 0;
        }
    }
    // The shortcuts are off during text entry, where the same keys may be meant as input. On rows
    // outside the sub-cheats they act on the last one, and the only remaining sub-cheat cannot be
    // deleted.
    if (!cm.text_entry) {
        int at = sub_index >= 0 ? sub_index : c->last;
        if (cheat_key_repeat(IPT_UI_ADD_CHEAT, 8))
            subcheat_insert_new(cheat, at);
        if (cheat_key_repeat(IPT_UI_DELETE_CHEAT, 8) && c->last > 0)
            subcheat_delete(cheat, at);
        if (input_type_hit(IPT_UI_WATCH_VALUE))
            cheat_add_watches(cheat);
        if (input_type_hit(IPT_UI_SAVE_CHEAT))
            cheat_save(cheat);
    }
    bool select_now = input_type_hit(IPT_UI_SELECT);
    if (select_now) {
        if (sel == rows - 1)
            return leave(0);
        // Select toggles entry on the name, comment, key, address and value rows. CPU and type
        // change only with Left and Right.
        if (sel <= 2 || field == 1 || field == 2) {
            osd_unicode_key_read(1);
            cm.text_entry = cm.text_entry ? 0 : sel + 1;
        }
    }
    if (cm.text_entry && cm.text_entry == sel + 1) {
        if (sel == 2) {
            // While a key is awaited, Cancel removes the activation key. The return here keeps the
            // same press from also closing the page below.
            if (input_type_hit(IPT_UI_CANCEL)) {
                c->key = -1;
                cm.text_entry = 0;
                return sel + 1;
            }
            // The Select press that opened the entry must not be taken as the chosen key, so that
            // frame is skipped. Codes above 104 are refused because key_names ends there.
            if (!select_now) {
                InputCodeId code = code_first_new_press();
                if (code != CODE_NONE && code != KEYCODE_ENTER && code <= 104) {
                    c->key = (int)code;
                    cm.text_entry = 0;
                }
            }
            return sel + 1;
        }
        if (sel == 0)
            type_into(&c->name);
        else if (sel == 1)
            type_into(&c->comment);
        else if (field == 1 || field == 2) {
            int digit = code_hex_digit_new_press();
            if (digit >= 0) {
                if (field == 1) {
                    // Digits enter from the right and the mask drops the oldest: on a 16-bit CPU,
                    // 0x1234 followed by 5 becomes 0x2345.
                    s->address = ((s->address << 4) | (UINT32)digit) & mask(s->cpu);
                } else {
                    UINT8 &b = user_value ? s->max : s->data;
                    b = (UINT8)((b << 4) | digit);
                }
            }
        }
    }
    if (input_type_hit(IPT_UI_CANCEL)) {
        osd_unicode_key_read(1);
        return leave(0);
    }
    if (input_type_hit(IPT_UI_CONFIGURE)) {
        osd_unicode_key_read(1);
        return leave(-1);
    }
    return sel + 1;
}

// Lists all cheats, comment rows included, and opens the edit page for the chosen one. While that
// page is open it takes the whole frame, and this list only interprets its result.
int cheat_menu_edit_list(Bitmap *bitmap, int selection)
{
    int n = cheat_count();
    int sel = selection > 0 ? selection - 1 : 0;
    if (sel > n)
        sel = n;
    if (cm.edit_page) {
        int r = cheat_menu_edit(bitmap, cm.edit_selection, cm.edit_page - 1);
        // -1 is handed upwards so that the whole menu closes; 0 closes just the edit page and
        // brings the list back.
        if (r == -1) {
            cm.edit_page = 0;
            return -1;
        }
        if (r == 0)
            cm.edit_page = 0;
        else
            cm.edit_selection = r;
        return sel + 1;
    }
    static const char *items[MAX_CHEATS + 2];
    for (int i = 0; i < n; i++) {
        CheatEntry *c = cheat_entry(i);
        items[i] = c->name ? c->name : ui_text(UI_none);
    }
    items[n] = ui_text(UI_returntoprior);
    items[n + 1] = nullptr;
    ui_draw_menu(bitmap, items, nullptr, nullptr, sel, 0);
    cheat_set_menu_shown();
    int rows = n + 1;
    if (cheat_key_repeat(IPT_UI_DOWN, 8))
        sel = (sel + 1) % rows;
    if (cheat_key_repeat(IPT_UI_UP, 8))
        sel = (sel + rows - 1) % rows;
    // Rows per page, counting one and a half font heights per row: a height of 240 with an 8-pixel
    // font gives 240 / 12 = 20. Paging stops at the ends instead of wrapping.
    int page = Machine->uiheight / (Machine->uifontheight * 3 / 2);
    if (cheat_key_repeat(IPT_UI_PAN_DOWN, 8))
        sel = sel + page < rows ? sel + page : rows - 1;
    if (cheat_key_repeat(IPT_UI_PAN_UP, 8))
        sel = sel - page > 0 ? sel - page : 0;
    if (cheat_key_repeat(IPT_UI_ADD_CHEAT, 8))
        cheat_insert_new(sel);
    // The count is read again because the insert above may have changed it; n is out of date from
    // here on.
    if (sel < cheat_count()) {
        if (cheat_key_repeat(IPT_UI_DELETE_CHEAT, 4))
            cheat_delete(sel);
        if (input_type_hit(IPT_UI_SAVE_CHEAT))
            cheat_save(sel);
        if (input_type_hit(IPT_UI_WATCH_VALUE))
            cheat_add_watches(sel);
    }
    if (input_type_hit(IPT_UI_SELECT)) {
        if (sel >= cheat_count())
            return leave(0);
        cm.edit_page = sel + 1;
        // Row + 1 is never 0, so a fresh state starts on the first row.
        if (cm.edit_selection == 0)
            cm.edit_selection = 1;
        vh_request_full_redraw();
    }
    return back_or_close(sel);
}

// Input repeat that speeds up while a key is held. Starting at 8, the speed becomes 4 after 80
// further polls, 2 after another 80 and 1 after another 40. The counter runs per call, so each
// type should be polled once per frame.
int cheat_key_repeat(UINT32 type, int start_speed)
{
    KeyRepeat &r = cm.key_repeat;
    // One record serves all types, so a newly held type takes it over and starts again at its own
    // speed.
    bool mine = r.held && r.type == type;
    if (seq_active(default_seq_for_type(type))) {
        if (!mine) {
            r = {type, start_speed, 10 * start_speed, true};
        } else if (--r.countdown <= 0) {
            r.countdown = 10 * r.speed;
            r.speed = r.speed / 2 > 1 ? r.speed / 2 : 1;
        }
        return input_type_hit_repeat(type, r.speed);
    }
    // Only the tracked type may end the hold. Other types are polled as inactive in the same frame
    // and must leave the record alone.
    if (mine)
        r.held = false;
    return input_type_hit_repeat(type, start_speed);
}

// Top of the cheat menu. An open page gets the whole frame, and its result decides what follows:
// -1 closes everything, 0 returns to this list, and anything else is remembered as that page's
// selection.
int cheat_menu(Bitmap *bitmap, int selection)
{
    int sel = selection > 0 ? selection - 1 : 0;
    if (cm.top_page) {
        int r = 0;
        switch (cm.top_page) {
        case 1: r = cheat_menu_enable(bitmap, cm.top_page_selection[cm.top_page]); break;
        case 2: r = cheat_menu_edit_list(bitmap, cm.top_page_selection[cm.top_page]); break;
        case 3: r = cheat_menu_search_start(bitmap, cm.top_page_selection[cm.top_page]); break;
        case 4: r = cheat_menu_search_continue(bitmap, cm.top_page_selection[cm.top_page]); break;
        case 5: r = cheat_menu_search_results(bitmap, cm.top_page_selection[cm.top_page]); break;
        case 7: r = cheat_menu_watches(bitmap, cm.top_page_selection[cm.top_page]); break;
        case 8: r = cheat_menu_help(bitmap, cm.top_page_selection[cm.top_page]); break;
        case 9: r = cheat_menu_options(bitmap, cm.top_page_selection[cm.top_page]); break;
        default: r = 0; break;
        }
        if (r == -1) {
            cm.top_page = 0;
            return -1;
        }
        if (r == 0)
            cm.top_page = 0;
        else
            cm.top_page_selection[cm.top_page] = r;
        return sel + 1;
    }
    // The order is tied to the switch above, since row + 1 is the page number. Row 5 restores
    // search results on the spot and opens no page, which is why the switch has no case 6.
    static const int texts[10] = {UI_enabledisablecheat, UI_addeditcheat, UI_startcheat,
                                  UI_continuesearch, UI_viewresults, UI_restoreresults,
                                  UI_memorywatch, UI_generalhelp, UI_options, UI_returntomain};
    const char *items[11];
    for (int i = 0; i < 10; i++)
        items[i] = ui_text(texts[i]);
    items[10] = nullptr;
    ui_draw_menu(bitmap, items, nullptr, nullptr, sel, 0);
    cheat_set_menu_shown();
    if (cheat_key_repeat(IPT_UI_DOWN, 8))
        sel = (sel + 1) % 10;
    if (cheat_key_repeat(IPT_UI_UP, 8))
        sel = (sel + 9) % 10;
    if (input_type_hit(IPT_UI_SELECT)) {
        if (sel == 9)
            return leave(0);
        if (sel == 5) {
            search_restore();
        } else {
            cm.top_page = sel + 1;
            // A first visit must not pass 0: a page that returns its selection unchanged, as the
            // help page does, would close immediately.
            if (cm.top_page_selection[cm.top_page] == 0)
                cm.top_page_selection[cm.top_page] = 1;
            vh_request_full_redraw();
        }
    }
    return back_or_close(sel);
}

void cheat_menu_reset()
{
    // Assigning a fresh object also applies the member default, so pending_value returns to -1 and
    // not to 0.
    cm = {};
}
MODULE_RESET(cheat_menu_reset);
