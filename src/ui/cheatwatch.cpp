// Cheat watches: up to 20 memory locations shown over the game picture,
// and the pages that edit them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpuintrf.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "driver.h"
#include "osd.h"
#include "inptport.h"
#include "input.h"
#include "ui/cheat.h"
#include "ui/cheatmenu.h"
#include "ui/uidraw.h"
#include "ui/uitext.h"
#include "video.h"
#include "zyla.h"

namespace {

// Kept between frames, because each page function runs once per frame and returns. An edit_page of
// 0 means the list itself is showing. edit_selection uses the pages' "selection + 1" form, and
// text_entry is 1 while typed keys go into the address or label row.
struct WatchMenuState {
    int edit_page;          // watch edit page open: watch index + 1
    int edit_selection;
    int text_entry;
};
WatchMenuState wm;

void watch_menu_reset_state() { wm = {}; }
MODULE_RESET(watch_menu_reset_state);

// Hex digits needed for an address of this CPU, rounded up to whole digits: 16 bits give 19 / 4 =
// 4, and 20 bits give 23 / 4 = 5.
int digits(int cpu) { return (int)(cheat_cpu_access.address_bits(cpu) + 3) / 4; }

UINT32 mask(int cpu)
{
    // A width of 32 needs its own case, because shifting a 32-bit 1 by 32 is undefined. With 16
    // bits the result is 0xffff.
    UINT32 bits = cheat_cpu_access.address_bits(cpu);
    return bits >= 32 ? 0xffffffffu : (1u << bits) - 1;
}

bool shift_down() { return code_down(KEYCODE_LSHIFT) || code_down(KEYCODE_RSHIFT); }

// The text serves both as the name of a cheat made from a watch and as the last field of a saved
// line.
void watch_name(const WatchEntry *w, char *out, size_t size)
{
    snprintf(out, size, "%s - %.*X (%d)", ui_text(UI_watch), digits(w->cpu), w->address, w->cpu);
}

// Rebuilds the shared "present" flag from the entry lengths. watch_display returns early when that
// flag is clear, so code that sets a length to or from 0 has to bring it up to date.
void recompute_present()
{
    int any = 0;
    for (int i = 0; i < MAX_WATCHES; i++)
        any |= watch_entry(i)->num_bytes > 0;
    watch_set_present(any);
}

// Steps v by d inside 0 to count - 1. Adding count first keeps the left operand of % from going
// negative: v 0, d -1, count 3 gives 2. count must be above 0.
int step_wrap(int v, int d, int count) { return (v + d + count) % count; }

// Common way out of both pages. Ending text entry here keeps the next opened edit page from taking
// keys as typing straight away.
int leave(int result)
{
    wm.text_entry = 0;
    vh_request_full_redraw();
    return result;
}

}  // namespace

void watch_display(Bitmap *bitmap)
{
    if (!watches_present() || !watches_shown())
        return;
    for (int i = 0; i < MAX_WATCHES; i++) {
        const WatchEntry *w = watch_entry(i);
        if (w->num_bytes <= 0)
            continue;
        // Binary is the widest form: 16 bytes of 8 digits and a space take 144 characters, and the
        // other 300 hold the label or address with its brackets.
        char text[16 * 9 + 300] = "";
        size_t len = 0;
        // A length of 0 was skipped above, and the bound of 16 matches the space reserved in text.
        for (int b = 0; b < w->num_bytes && b < 16; b++) {
            UINT8 v = cheat_cpu_access.read_byte(w->cpu, w->address + (UINT32)b);
            if (b)
                text[len++] = ' ';
            if (w->display_type == 1) {
                len += (size_t)snprintf(text + len, sizeof(text) - len, "%.3d", v);
            } else if (w->display_type == 2) {
                // Highest bit first, so 5 is shown as 00000101.
                for (int bit = 7; bit >= 0; bit--)
                    text[len++] = (char)('0' + (v >> bit & 1));
                // The digits were stored one by one, so the string must be ended here in case no
                // label follows.
                text[len] = 0;
            } else {
                len += (size_t)snprintf(text + len, sizeof(text) - len, "%.2X", v);
            }
        }
        // A label_type of 0 matches neither case and leaves the bytes without a suffix.
        if (w->label_type == 1)
            snprintf(text + len, sizeof(text) - len, " (%.*X)", digits(w->cpu), w->address);
        else if (w->label_type == 2)
            snprintf(text + len, sizeof(text) - len, " (%s)", w->label);
        ui_draw_text(bitmap, text, w->x, w->y);
    }
}

// An entry counts as free when its length is 0; there is no separate flag. The result is -1 when
// all are taken.
int watch_find_free()
{
    for (int i = 0; i < MAX_WATCHES; i++)
        if (watch_entry(i)->num_bytes == 0)
            return i;
    return -1;
}

// Makes one watch for each part of the cheat that carries a watch flag, and stops early when no
// entry can be had. Watches already made by then stay.
void cheat_add_watches(int cheat)
{
    CheatEntry *c = cheat_entry(cheat);
    if (!c)
        return;
    // last is the index of the final part, not a count, so the loop includes it.
    for (int i = 0; i <= c->last; i++) {
        const SubCheat *s = &c->subcheats[i];
        if (!(s->flags & (SUBCHEAT_WATCH_BITS | SUBCHEAT_WATCH_VALUE)))
            continue;
        WatchEntry *w = watch_entry(watch_find_free());
        if (!w)
            return;
        w->cheat = -1;
        w->address = s->address;
        w->cpu = s->cpu;
        // A length above 0 is what takes the entry: without it the next watch_find_free would
        // return the same one again. Type 0 below means hex display and no label. Position and
        // label text keep what the entry held before.
        w->num_bytes = 1;
        w->display_type = 0;
        w->label_type = 0;
        watch_set_present(1);
    }
}

// Appends a cheat for the watch's address, using the value in memory at this moment as its data.
// Only the first byte of a longer watch is used. Nothing happens when the cheat list is full.
void watch_add_cheat(int watch)
{
    WatchEntry *w = watch_entry(watch);
    if (!w || cheat_count() >= MAX_CHEATS)
        return;
    UINT8 v = cheat_cpu_access.read_byte(w->cpu, w->address);
    // Taken before the insert, so it is the position just past the last cheat and becomes the new
    // cheat's own index.
    int index = cheat_count();
    cheat_insert_new(index);
    CheatEntry *c = cheat_entry(index);
    if (!c)
        return;
    char name[300];
    watch_name(w, name, sizeof(name));
    char *copy = guarded_strdup(name);
    // The old name is released only once the copy exists, so a failed allocation leaves the cheat
    // with the name it got on insertion.
    if (copy) {
        guarded_free(c->name);
        c->name = copy;
    }
    c->subcheats[0].cpu = w->cpu;
    c->subcheats[0].address = w->address;
    c->subcheats[0].data = v;
    subcheat_set_type(&c->subcheats[0], 0, index, 1);
}

// Writes the watch as one line of the cheat file. Nothing is written when no file name is set or
// the file can't be opened.
void watch_save(int watch)
{
    WatchEntry *w = watch_entry(watch);
    if (!w || !cheat_save_file()[0])
        return;
    OsdFile *f = osd_fopen(nullptr, cheat_save_file(), FT_CHEAT, 1);
    if (!f)
        return;
    // Origin 2 is the end of the file, so the line goes after what is already there.
    osd_file_seek(f, 0, 2);
    char name[300], line[400];
    watch_name(w, name, sizeof(name));
    const char *game = Machine && Machine->gamedrv ? Machine->gamedrv->name : "";
    // With a 16-bit CPU 0 and address 0xC010 the fields after the game name read 0:C010:00:998,
    // followed by the watch name.
    snprintf(line, sizeof(line), "%s:%d:%.*X:%02X:%03d:%s\n", game, w->cpu, digits(w->cpu),
             w->address, 0, 998, name);
    osd_file_write(f, line, (UINT32)strlen(line));
    osd_file_close(f);
}

// Draws the list and handles one frame of its keys. While an edit page is open it only passes the
// frame on to that page.
int cheat_menu_watches(Bitmap *bitmap, int selection)
{
    int sel = selection > 0 ? selection - 1 : 0;
    if (wm.edit_page) {
        // A result of -1 closes the whole menu, so it is passed up, and clearing edit_page makes
        // the menu reopen on the list. A 0 only returns to the list. Other results are the row to
        // hand back next frame. The list's own selection is returned unchanged, so it is still on
        // the edited watch afterwards.
        int r = cheat_menu_watch_edit(bitmap, wm.edit_selection, wm.edit_page - 1);
        if (r == -1) {
            wm.edit_page = 0;
            return -1;
        }
        if (r == 0)
            wm.edit_page = 0;
        else
            wm.edit_selection = r;
        return sel + 1;
    }
    static char texts[MAX_WATCHES][64];
    const char *items[MAX_WATCHES + 2];
    for (int i = 0; i < MAX_WATCHES; i++) {
        const WatchEntry *w = watch_entry(i);
        int n = snprintf(texts[i], sizeof texts[i], "%s %d: ", ui_text(UI_watchpoint), i);
        if (w->num_bytes)
            snprintf(texts[i] + n, sizeof texts[i] - (size_t)n, "%.*X", digits(w->cpu), w->address);
        else
            snprintf(texts[i] + n, sizeof texts[i] - (size_t)n, "%s", ui_text(UI_disabled));
        items[i] = texts[i];
    }
    items[MAX_WATCHES] = ui_text(UI_returntoprior);
    items[MAX_WATCHES + 1] = nullptr;
    const int rows = MAX_WATCHES + 1;
    ui_draw_menu(bitmap, items, nullptr, nullptr, sel, 0);
    cheat_set_menu_shown();
    if (cheat_key_repeat(IPT_UI_DOWN, 8))
        sel = (sel + 1) % rows;
    if (cheat_key_repeat(IPT_UI_UP, 8))
        sel = (sel + rows - 1) % rows;
    // Rows that fit on the screen at one and a half font heights each: 240 lines with an 8-line
    // font give 20. Paging stops at the first and last row, while single steps wrap round.
    int page = Machine->uiheight / (Machine->uifontheight * 3 / 2);
    if (cheat_key_repeat(IPT_UI_PAN_DOWN, 8))
        sel = sel + page < rows ? sel + page : rows - 1;
    if (cheat_key_repeat(IPT_UI_PAN_UP, 8))
        sel = sel - page > 0 ? sel - page : 0;
    // The last row is the return entry and has no watch behind it, so the watch keys must not act
    // there.
    if (sel < MAX_WATCHES) {
        if (cheat_key_repeat(IPT_UI_DELETE_CHEAT, 4)) {
            // With Shift held, Delete clears the whole list instead of the selected watch.
            if (shift_down())
                for (int i = 0; i < MAX_WATCHES; i++)
                    watch_entry(i)->num_bytes = 0;
            else
                watch_entry(sel)->num_bytes = 0;
            recompute_present();
            vh_request_full_redraw();
        }
        if (cheat_key_repeat(IPT_UI_ADD_CHEAT, 8))
            watch_add_cheat(sel);
        if (input_type_hit(IPT_UI_SAVE_CHEAT))
            watch_save(sel);
    }
    if (input_type_hit(IPT_UI_SELECT)) {
        if (sel == MAX_WATCHES)
            return leave(0);
        // The edit page is first drawn on the next call. edit_selection is 0 only before the first
        // use; later the page opens on the row it was left at.
        wm.edit_page = sel + 1;
        if (wm.edit_selection == 0)
            wm.edit_selection = 1;
        vh_request_full_redraw();
    }
    if (input_type_hit(IPT_UI_CANCEL))
        return leave(0);
    if (input_type_hit(IPT_UI_CONFIGURE))
        return leave(-1);
    return sel + 1;
}

// Edits the live entry directly: a change takes effect at once, and Cancel leaves the page without
// undoing it. Returns 0, back to the list, when there is no such entry.
int cheat_menu_watch_edit(Bitmap *bitmap, int selection, int watch)
{
    WatchEntry *w = watch_entry(watch);
    if (!w)
        return 0;
    int sel = selection > 0 ? selection - 1 : 0;
    static const int texts[9] = {UI_cpu, UI_address, UI_watchlength, UI_watchdisplaytype,
                                 UI_watchlabeltype, UI_watchlabel, UI_watchx, UI_watchy,
                                 UI_returntoprior};
    static const int display_texts[3] = {UI_hex, UI_decimal, UI_binary};
    static const int label_texts[3] = {UI_none, UI_address, UI_text};
    char v[8][300];
    snprintf(v[0], sizeof v[0], "%d", w->cpu);
    snprintf(v[1], sizeof v[1], "%.*X", digits(w->cpu), w->address);
    snprintf(v[2], sizeof v[2], "%d", w->num_bytes);
    // The remainder keeps the table index below 3 for larger type numbers.
    snprintf(v[3], sizeof v[3], "%s", ui_text(display_texts[w->display_type % 3]));
    snprintf(v[4], sizeof v[4], "%s", ui_text(label_texts[w->label_type % 3]));
    snprintf(v[5], sizeof v[5], "%s", w->label[0] ? w->label : ui_text(UI_none));
    snprintf(v[6], sizeof v[6], "%d", w->x);
    snprintf(v[7], sizeof v[7], "%d", w->y);
    const char *items[10], *subs[10];
    for (int i = 0; i < 9; i++) {
        items[i] = ui_text(texts[i]);
        subs[i] = i < 8 ? v[i] : nullptr;
    }
    items[9] = nullptr;
    ui_draw_menu(bitmap, items, subs, nullptr, sel, sel < 8 ? 3 : 0);
    cheat_set_menu_shown();

    if (cheat_key_repeat(IPT_UI_DOWN, 8)) {
        sel = (sel + 1) % 9;
        // Typing belongs to the row it was started on, so moving to another row ends it.
        wm.text_entry = 0;
    }
    if (cheat_key_repeat(IPT_UI_UP, 8)) {
        sel = (sel + 8) % 9;
        wm.text_entry = 0;
    }
    int d = 0;
    if (cheat_key_repeat(IPT_UI_LEFT, 5))
        d = -1;
    if (cheat_key_repeat(IPT_UI_RIGHT, 5))
        d = 1;
    bool changed = d != 0;
    if (d) {
        switch (sel) {
        case 0: {
            // Steps to the next CPU, passing over audio CPUs while the sample rate is 0. The try
            // count bounds the search: with 3 CPUs starting at 0 it visits 1, 2 and 0, so if none
            // qualifies it ends on the CPU it began with.
            int total = cheat_cpu_access.cpu_total();
            int cpu = w->cpu;
            for (int tries = 0; total > 0 && tries < total; tries++) {
                cpu = step_wrap(cpu, d, total);
                bool audio = Machine->drv && (Machine->drv->cpus[cpu].type & CPUFLAG_AUDIO) &&
                             Machine->sample_rate == 0;
                if (!audio)
                    break;
            }
            w->cpu = cpu;
            // The new CPU may have a narrower address range: 0x12345 becomes 0x2345 on a 16-bit
            // one.
            w->address &= mask(cpu);
            break;
        }
        case 1:
            // The mask makes the address wrap: one step left from 0 on a 16-bit CPU gives 0xFFFF.
            w->address = (w->address + (UINT32)d) & mask(w->cpu);
            wm.text_entry = 0;
            break;
        // 17 values, 0 to 16. Length 0 disables the watch, and one step left from there gives 16.
        case 2: w->num_bytes = step_wrap(w->num_bytes, d, 17); break;
        case 3: w->display_type = step_wrap(w->display_type, d, 3); break;
        case 4: w->label_type = step_wrap(w->label_type, d, 3); break;
        case 5: wm.text_entry = 0; break;
        // The fallback to 1 avoids a remainder by zero when the screen size is not set.
        case 6: w->x = step_wrap(w->x, d, Machine->uiwidth > 0 ? Machine->uiwidth : 1); break;
        case 7: w->y = step_wrap(w->y, d, Machine->uiheight > 0 ? Machine->uiheight : 1); break;
        default: break;
        }
    }
    // Covers a length changed by the arrow keys above. Delete comes later in the frame and so
    // makes its own call.
    recompute_present();
    if (input_type_hit(IPT_UI_SELECT)) {
        if (sel == 8)
            return leave(0);
        // Select toggles typing on the address and label rows; on the other value rows it does
        // nothing.
        if (sel == 1 || sel == 5) {
            wm.text_entry ^= 1;
            osd_unicode_key_read(1);
        }
    }
    // Save, add and delete are read only outside text entry, so keys typed into a label can't
    // trigger them.
    if (!wm.text_entry) {
        if (input_type_hit(IPT_UI_SAVE_CHEAT))
            watch_save(watch);
        if (cheat_key_repeat(IPT_UI_ADD_CHEAT, 8))
            watch_add_cheat(watch);
        if (cheat_key_repeat(IPT_UI_DELETE_CHEAT, 4)) {
            w->num_bytes = 0;
            recompute_present();
            changed = true;
        }
    } else if (sel == 1) {
        int digit = code_hex_digit_new_press();
        if (digit >= 0) {
            // Digits enter from the right and the mask drops the oldest: on a 16-bit CPU, 0x1234
            // followed by 5 becomes 0x2345.
            w->address = ((w->address << 4) | (UINT32)digit) & mask(w->cpu);
            changed = true;
        }
    } else if (sel == 5 && strlen(w->label) <= 253) {
        int c = osd_unicode_key_read(0);
        size_t len = strlen(w->label);
        // Code 8 is backspace. Otherwise only printable ASCII is accepted, and the terminator
        // moves along with the end.
        if (c == 8 && len > 0) {
            w->label[len - 1] = 0;
            changed = true;
        } else if (c >= 0x20 && c < 0x7f) {
            w->label[len] = (char)c;
            w->label[len + 1] = 0;
            changed = true;
        }
    }
    // The watch text lies over the game picture, so a changed value needs the whole picture drawn
    // again.
    if (changed)
        vh_request_full_redraw();
    if (input_type_hit(IPT_UI_CANCEL))
        return leave(0);
    if (input_type_hit(IPT_UI_CONFIGURE))
        return leave(-1);
    return sel + 1;
}
