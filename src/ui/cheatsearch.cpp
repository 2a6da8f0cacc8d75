// The cheat search. Five lists of identical areas hold the start values,
// the last values, the candidate bytes and backups of the last two for one
// step of undo.
#include "ui/cheatsearch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpuintrf.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "driver.h"
#include "inptport.h"
#include "input.h"
#include "memory.h"
#include "romload.h"
#include "ui/cheat.h"
#include "ui/cheatmenu.h"
#include "ui/uidraw.h"
#include "ui/uitext.h"
#include "ui/usrintrf.h"
#include "video.h"
#include "zyla.h"

namespace {

// The five lists own their areas' buffers; search_engine_start frees them
// and starts the search over.
struct CheatSearchState {
    // One slot more than the area limit, so an entry with a null buffer ends each list; the walks
    // below stop there instead of keeping a count.
    SearchArea lists[SEARCH_LISTS][SEARCH_MAX_AREAS + 1];
    SearchSettings ss;
    // Also holds that page's selection + 1 between calls; 0 means closed.
    int options_sub_page;   // the memory-area page is open
};
CheatSearchState cs;

// Indexed by energy_op, so the order must match the cases of the energy switch in search_continue.
const char *const energy_names[7] = {"E", "L", "G", "LE", "GE", "NE", "FE"};
// Shared by status_op and slow_op: 0 keeps what is equal, 1 what differs.
const char *const status_names[2] = {"E", "NE"};

// Gives null when no machine is set up or the CPU number is out of range; callers test the map
// before walking it.
const MemWriteEntry *write_map(int cpu)
{
    if (!Machine || !Machine->drv || cpu < 0 || cpu >= MAX_CPU_SLOTS)
        return nullptr;
    return Machine->drv->cpus[cpu].memory_write;
}

UINT8 read_byte(UINT32 a) { return cheat_cpu_access.read_byte(cs.ss.cpu, a); }

bool shift_down() { return code_down(KEYCODE_LSHIFT) || code_down(KEYCODE_RSHIFT); }

// Hex digits needed for an address, rounded up: 16 bits give 19 / 4 = 4, 17 bits give 20 / 4 = 5.
int digits(int cpu) { return (int)(cheat_cpu_access.address_bits(cpu) + 3) / 4; }

// Decides whether a row of the write map is searched by default. Speeds 0 to 3 let in ever more
// rows; speed 4 doesn't use the map, and search_select_areas returns before asking. Rows with a
// real handler function come in at speed 2 if they have a base_out, and at speed 3 regardless.
bool area_enabled_for(const MemWriteEntry &row, int speed)
{
    if (!row.handler.is_code()) {
        if (speed == 2)
            return row.base_out != nullptr;
        return speed == 3;
    }
    int code = row.handler.code;
    switch (speed) {
    case 0: return code == MH_RAM;
    case 1: return (code >= MH_BANK1 && code <= MH_BANK24) || code == MH_RAM;
    default: return code != MH_ROM && code != MH_NOP;
    }
}

// Calls fn(list index, area, offset) for every address of the areas.
template <typename Fn> void each_address(Fn fn)
{
    // Walks the match list, but fn may use the same index and offset in the other lists, because
    // search_alloc_buffers gives all five the same areas.
    for (int a = 0; cs.lists[SEARCH_MATCHES][a].buffer; a++) {
        const SearchArea &area = cs.lists[SEARCH_MATCHES][a];
        // The 64-bit counter lets an area of 0 to 0xffffffff end; a 32-bit one would wrap to 0 and
        // loop forever.
        for (UINT64 off = 0; off <= (UINT64)(area.last - area.first); off++)
            fn(a, (UINT32)off);
    }
}

void copy_list(int to, int from)
{
    // Lengths come from the source alone, which relies on both lists having identical areas. Empty
    // lists copy nothing.
    for (int a = 0; cs.lists[from][a].buffer && cs.lists[to][a].buffer; a++)
        memcpy(cs.lists[to][a].buffer, cs.lists[from][a].buffer,
               (size_t)(cs.lists[from][a].last - cs.lists[from][a].first) + 1u);
}

void read_into(int list)
{
    for (int a = 0; cs.lists[list][a].buffer; a++) {
        SearchArea &area = cs.lists[list][a];
        for (UINT64 off = 0; off <= (UINT64)(area.last - area.first); off++)
            area.buffer[off] = read_byte(area.first + (UINT32)off);
    }
}

void report_matches()
{
    // A lone match goes straight into the cheat list as match 0, so the user needn't open the
    // results page.
    int n = search_match_count();
    if (n == 1) {
        search_add_match(0);
        ui_show_message_seconds(1, "%s", ui_text(UI_search_one_match_found_added));
    } else {
        ui_show_message_seconds(1, "%s: %d", ui_text(UI_search_matches_found), n);
    }
}

bool lives_match(UINT8 n, int exact)
{
    // Many games store lives as one less than shown: a value of 3 accepts 3 and 2, or just 3 when
    // exact. The cast wraps, so 0 also accepts 255.
    return n == cs.ss.value || (!exact && n == (UINT8)(cs.ss.value - 1));
}

// ---- page helpers ------------------------------------------------------------

int page_leave(int result)
{
    vh_request_full_redraw();
    return result;
}

// Up/Down with wrap-around; Cancel and Config Menu leave. 0 or -1 to leave,
// else the (possibly moved) selection + 1.
int page_navigate(int sel, int total)
{
    if (cheat_key_repeat(IPT_UI_DOWN, 8))
        sel = (sel + 1) % total;
    // Adding total first keeps the dividend from going negative: with 7 rows, row 0 moves to (0 +
    // 7 - 1) % 7 = 6.
    if (cheat_key_repeat(IPT_UI_UP, 8))
        sel = (sel + total - 1) % total;
    if (input_type_hit(IPT_UI_CANCEL))
        return page_leave(0);
    if (input_type_hit(IPT_UI_CONFIGURE))
        return page_leave(-1);
    return sel + 1;
}

// Returns -1, 0 or 1; Right wins when both keys fire.
int left_right()
{
    int d = 0;
    if (cheat_key_repeat(IPT_UI_LEFT, 5))
        d = -1;
    if (cheat_key_repeat(IPT_UI_RIGHT, 5))
        d = 1;
    return d;
}

// Runs one call of the start or continue page: draws the current settings, then applies the input,
// so a change shows at the next call. Row 0 is the CPU, rows 1 to 5 are the search kinds and row 6
// goes back.
int search_page(Bitmap *bitmap, int selection, bool starting)
{
    int sel = selection > 0 ? selection - 1 : 0;
    char sub[7][32];
    const char *items[8], *subs[8];
    static const int texts[7] = {UI_cpu, UI_search_lives, UI_search_timers, UI_search_energy,
                                 UI_search_status, UI_search_slow, UI_returntoprior};
    for (int i = 0; i < 7; i++) {
        items[i] = ui_text(texts[i]);
        subs[i] = nullptr;
    }
    items[7] = nullptr;
    snprintf(sub[0], sizeof sub[0], "%d", cs.ss.cpu);
    snprintf(sub[1], sizeof sub[1], "%.2X (%d)", cs.ss.value, cs.ss.value);
    subs[0] = sub[0];
    subs[1] = sub[1];
    // These operators compare with earlier values, which a new search doesn't have yet, so the
    // start page neither shows nor changes them.
    if (!starting) {
        snprintf(sub[2], sizeof sub[2], "%+d", cs.ss.delta);
        subs[2] = sub[2];
        subs[3] = energy_names[cs.ss.energy_op];
        subs[4] = status_names[cs.ss.status_op];
        subs[5] = status_names[cs.ss.slow_op];
    }
    ui_draw_menu(bitmap, items, subs, nullptr, sel, subs[sel] ? 3 : 0);
    cheat_set_menu_shown();

    // Select is read before the digit keys take new presses.
    bool select = input_type_hit(IPT_UI_SELECT);
    int d = left_right();
    // The CPU can be changed on the start page alone, as the continue page works on buffers laid
    // out for the CPU of the running search.
    if (sel == 0 && starting && d) {
        int total = cheat_cpu_access.cpu_total();
        int cpu = cs.ss.cpu;
        for (int tries = 0; tries < total; tries++) {
            cpu = (cpu + d + total) % total;
            // Audio CPUs are passed over while sound is off. If none qualifies, total steps lead
            // back to the CPU it began with and nothing changes.
            bool audio = Machine && Machine->drv &&
                         (Machine->drv->cpus[cpu].type & CPUFLAG_AUDIO) && Machine->sample_rate == 0;
            if (!audio)
                break;
        }
        // The area flags are indexed by rows of the CPU's own write map, so they must be rebuilt
        // for the new one.
        if (cpu != cs.ss.cpu) {
            cs.ss.cpu = cpu;
            search_select_areas(cpu);
        }
    } else if (sel == 1) {
        cs.ss.value = (UINT8)(cs.ss.value + d);
        int digit = code_hex_digit_new_press();
        // Typed digits shift in from the right and the old high digit drops out: 0x12 followed by
        // 3 becomes 0x23.
        if (digit >= 0)
            cs.ss.value = (UINT8)(((cs.ss.value << 4) & 0xf0) | digit);
    } else if (!starting && d) {
        // The delta isn't wrapped. Bytes differ by 255 at most, so a delta beyond that matches
        // nothing.
        if (sel == 2)
            cs.ss.delta += d;
        else if (sel == 3)
            cs.ss.energy_op = (cs.ss.energy_op + d + 7) % 7;
        else if (sel == 4)
            cs.ss.status_op = d > 0;
        else if (sel == 5)
            cs.ss.slow_op = d > 0;
    }
    if (select) {
        if (sel == 6)
            return page_leave(0);
        // Row minus one is passed as the search kind, so the rows must keep the order of the
        // SEARCH_ kinds. Shift asks for an exact lives match; Select on the CPU row does nothing.
        if (sel >= 1) {
            if (starting)
                search_start(sel - 1, shift_down());
            else
                search_continue(sel - 1, shift_down());
        }
    }
    return page_navigate(sel, 7);
}

}  // namespace

// Hands out the live settings, not a copy: writes take effect at once, and search_engine_start
// resets them in place.
SearchSettings *search_settings() { return &cs.ss; }
// The array ends at the first null buffer. Buffer pointers taken from it go stale when
// search_start allocates anew.
const SearchArea *search_list(int list) { return cs.lists[list]; }

void search_select_areas(int cpu)
{
    // Speed 4 covers the whole address space and returns with every flag left on.
    memset(cs.ss.area_enabled, 1, sizeof(cs.ss.area_enabled));
    if (cs.ss.speed == 4)
        return;
    const MemWriteEntry *map = write_map(cpu);
    int i = 0;
    for (int r = 0; map && !map_row_is_end(map[r].start, map[r].end) && i < 32; r++) {
        if (map_row_is_marker(map[r].start, map[r].end))
            continue;
        // Markers don't use up a flag, so flag i belongs to the i-th real row.
        // search_alloc_buffers and cheat_menu_memory_areas count the same way and must stay in
        // step.
        cs.ss.area_enabled[i++] = area_enabled_for(map[r], cs.ss.speed) ? 1 : 0;
    }
}

void search_free_all()
{
    for (auto &list : cs.lists) {
        for (SearchArea &a : list) {
            // Unused slots pass a null buffer here. Clearing each slot afterwards restores the end
            // marks and keeps a second call from freeing a buffer twice.
            guarded_free(a.buffer);
            a = SearchArea{};
        }
    }
}

// Replaces all five lists with fresh buffers for the enabled areas. Returns 0 on success, or 1
// with every list empty.
int search_alloc_buffers(int cpu)
{
    // A failed attempt has already freed everything, so there is nothing left to release.
    if (!cs.ss.alloc_failed)
        search_free_all();
    cs.ss.alloc_failed = 0;
    SearchArea areas[SEARCH_MAX_AREAS];
    int n = 0;
    if (cs.ss.speed == 4) {
        UINT32 bits = cheat_cpu_access.address_bits(cpu);
        // Shifting a 32-bit one by 32 is undefined, hence the separate case. With 16 bits the area
        // is 0 to 0xffff.
        areas[n++] = {0, bits >= 32 ? 0xffffffffu : (1u << bits) - 1, (int)REGION_CPU1 + cpu, nullptr};
    } else {
        const MemWriteEntry *map = write_map(cpu);
        int i = 0;
        for (int r = 0; map && !map_row_is_end(map[r].start, map[r].end) && i < 32; r++) {
            if (map_row_is_marker(map[r].start, map[r].end))
                continue;
            // The flag is tested first so that i advances for each real row, even one that is then
            // turned down. Rows ending before they start are dropped, since their unsigned size
            // would wrap; rows past the area limit are left out.
            if (cs.ss.area_enabled[i++] && n < SEARCH_MAX_AREAS && map[r].end >= map[r].start)
                areas[n++] = {map[r].start, map[r].end, (int)REGION_CPU1 + cpu, nullptr};
        }
    }
    for (int l = 0; l < SEARCH_LISTS; l++) {
        for (int a = 0; a < n; a++) {
            cs.lists[l][a] = areas[a];
            // Widened before adding one, so a full 32-bit area gives 0x100000000 and not 0.
            UINT64 size = (UINT64)(areas[a].last - areas[a].first) + 1;
            cs.lists[l][a].buffer = (UINT8 *)guarded_malloc((size_t)size);
            // All or nothing: a partly filled set would break the rule that the lists are
            // identical.
            if (!cs.lists[l][a].buffer) {
                search_free_all();
                cs.ss.alloc_failed = 1;
                return 1;
            }
        }
    }
    return 0;
}

void search_engine_start()
{
    // Must come before the reset, which would otherwise lose the only pointers to the buffers.
    search_free_all();
    cs = {};
}

// Counts nonzero bytes, not bits: a candidate that a status search has cut down to 0x04 is still
// one match.
int search_match_count()
{
    int n = 0;
    each_address([&](int a, UINT32 off) { n += cs.lists[SEARCH_MATCHES][a].buffer[off] != 0; });
    return n;
}

// Adds the n-th match, counted from 0 in walking order, with its value from the start of the
// search. An n past the last match adds nothing.
void search_add_match(int n)
{
    bool added = false;
    each_address([&](int a, UINT32 off) {
        // each_address can't be stopped early, so the flag makes the remaining calls do nothing.
        if (added || !cs.lists[SEARCH_MATCHES][a].buffer[off])
            return;
        if (n-- == 0) {
            cheat_add_from_address(cs.lists[SEARCH_MATCHES][a].first + off,
                                   cs.lists[SEARCH_START_VALUES][a].buffer[off], cs.ss.cpu);
            added = true;
        }
    });
}

void search_start(int kind, int exact)
{
    search_alloc_buffers(cs.ss.cpu);
    read_into(SEARCH_START_VALUES);
    // Last values begin equal to the start values, so the first continue compares with the moment
    // the search started.
    copy_list(SEARCH_LAST_VALUES, SEARCH_START_VALUES);
    // All eight bits start as candidates; the status search strikes them out one by one, the other
    // kinds clear whole bytes.
    for (int a = 0; cs.lists[SEARCH_MATCHES][a].buffer; a++)
        memset(cs.lists[SEARCH_MATCHES][a].buffer, 0xff,
               (size_t)(cs.lists[SEARCH_MATCHES][a].last - cs.lists[SEARCH_MATCHES][a].first) + 1);
    // Only the lives search can filter at once, by the value entered. The others need a second
    // reading, so every address stays a candidate.
    if (kind != SEARCH_LIVES) {
        ui_show_message_seconds(1, "%s", ui_text(UI_search_all_values_saved));
    } else {
        each_address([&](int a, UINT32 off) {
            if (!lives_match(cs.lists[SEARCH_START_VALUES][a].buffer[off], exact))
                cs.lists[SEARCH_MATCHES][a].buffer[off] = 0;
        });
        report_matches();
    }
    copy_list(SEARCH_BACKUP_VALUES, SEARCH_LAST_VALUES);
    copy_list(SEARCH_BACKUP_MATCHES, SEARCH_MATCHES);
    cs.ss.state = 1;
}

void search_continue(int kind, int exact)
{
    // Must run before the filter overwrites the matches and the last values are read anew, or
    // search_restore would have nothing older to return to.
    copy_list(SEARCH_BACKUP_VALUES, SEARCH_LAST_VALUES);
    copy_list(SEARCH_BACKUP_MATCHES, SEARCH_MATCHES);
    each_address([&](int a, UINT32 off) {
        UINT8 &m = cs.lists[SEARCH_MATCHES][a].buffer[off];
        if (!m)
            return;
        UINT32 address = cs.lists[SEARCH_MATCHES][a].first + off;
        int n = read_byte(address);
        int p = cs.lists[SEARCH_LAST_VALUES][a].buffer[off];
        int s = cs.lists[SEARCH_START_VALUES][a].buffer[off];
        bool stays = true;
        switch (kind) {
        case SEARCH_LIVES: stays = lives_match((UINT8)n, exact); break;
        // Done in int, so nothing wraps: a last value of 250 with a delta of +10 asks for 260,
        // which no byte can match.
        case SEARCH_TIMERS: stays = p + cs.ss.delta == n; break;
        case SEARCH_ENERGY:
            switch (cs.ss.energy_op) {
            case 0: stays = n == p; break;
            case 1: stays = n < p; break;
            case 2: stays = n > p; break;
            case 3: stays = n <= p; break;
            case 4: stays = n >= p; break;
            case 5: stays = n != p; break;
            // FE accepts the same value or one less: after 5, either 5 or 4. Unlike lives_match it
            // doesn't wrap, so after 0 only 0 stays.
            default: stays = n == p || n == p - 1; break;
            }
            break;
        case SEARCH_STATUS:
            // Works bit by bit and narrows the mask over successive searches. From 0x01 to 0x03
            // the changed bits are 0x02, so a full mask becomes 0xfd for E and 0x02 for NE.
            m = (UINT8)(cs.ss.status_op == 0 ? m & ~(p ^ n) : m & (p ^ n));
            stays = m != 0;
            break;
        // Compares with the start of the search, not the last step, so slow changes can add up.
        case SEARCH_SLOW: stays = cs.ss.slow_op == 0 ? n == s : n != s; break;
        default: break;
        }
        if (!stays)
            m = 0;
    });
    // Only after the filter, which still needs the previous values. Addresses already ruled out
    // are refreshed too.
    read_into(SEARCH_LAST_VALUES);
    cs.ss.state = 3;
    report_matches();
}

void search_restore()
{
    static const int texts[4] = {UI_search_noinit, UI_search_nosave, UI_search_done,
                                 UI_search_OK};
    // Chosen before the state changes: 0 is no search yet, 1 started but not continued, 2 already
    // restored, 3 ready to restore.
    ui_show_message_seconds(1, "%s", ui_text(texts[cs.ss.state & 3]));
    // Dropping to state 2 limits undo to one step until the next continue. Start values need no
    // backup, as search_continue leaves them alone.
    if (cs.ss.state == 3) {
        copy_list(SEARCH_LAST_VALUES, SEARCH_BACKUP_VALUES);
        copy_list(SEARCH_MATCHES, SEARCH_BACKUP_MATCHES);
        cs.ss.state = 2;
    }
}

int cheat_menu_search_start(Bitmap *bitmap, int selection)
{
    return search_page(bitmap, selection, true);
}

int cheat_menu_search_continue(Bitmap *bitmap, int selection)
{
    return search_page(bitmap, selection, false);
}

int cheat_menu_search_results(Bitmap *bitmap, int selection)
{
    static char texts[SEARCH_MAX_RESULTS][32];
    static UINT32 addresses[SEARCH_MAX_RESULTS];
    static UINT8 *match_bytes[SEARCH_MAX_RESULTS];
    const char *items[SEARCH_MAX_RESULTS + 2];
    int total = 0;
    each_address([&](int a, UINT32 off) {
        // Matches past the limit aren't listed; they appear once earlier ones are deleted or a
        // search narrows the list.
        if (total >= SEARCH_MAX_RESULTS || !cs.lists[SEARCH_MATCHES][a].buffer[off])
            return;
        addresses[total] = cs.lists[SEARCH_MATCHES][a].first + off;
        // Kept so that the delete key can clear this match directly. The table is refilled on each
        // call, before it is used.
        match_bytes[total] = &cs.lists[SEARCH_MATCHES][a].buffer[off];
        snprintf(texts[total], sizeof texts[total], "%.*X = %.2X %.2X", digits(cs.ss.cpu),
                 addresses[total], cs.lists[SEARCH_START_VALUES][a].buffer[off],
                 cs.lists[SEARCH_LAST_VALUES][a].buffer[off]);
        items[total] = texts[total];
        total++;
    });
    items[total] = ui_text(UI_returntoprior);
    items[total + 1] = nullptr;
    int sel = selection > 0 ? selection - 1 : 0;
    // The list may have shrunk since the last call, so a stale selection falls back to the return
    // row.
    if (sel > total)
        sel = total;
    ui_draw_menu(bitmap, items, nullptr, nullptr, sel, 0);
    cheat_set_menu_shown();
    if (sel < total) {
        if (input_type_hit(IPT_UI_WATCH_VALUE)) {
            int first = shift_down() ? 0 : sel, last = shift_down() ? total - 1 : sel;
            for (int k = first; k <= last; k++) {
                // Adding all results stops at the first one that gets no watch entry.
                WatchEntry *w = watch_entry(watch_find_free());
                if (!w)
                    break;
                w->cheat = -1;
                watch_set_present(1);
                w->address = addresses[k];
                w->cpu = cs.ss.cpu;
                w->num_bytes = 1;
                w->display_type = 0;
                w->label_type = 0;
            }
        }
        if (input_type_hit(IPT_UI_ADD_CHEAT)) {
            if (shift_down())
                for (int k = 0; k < total; k++)
                    search_add_match(k);
            else
                search_add_match(sel);
        }
        // Clears the live match but not its backup, so search_restore can bring it back.
        if (cheat_key_repeat(IPT_UI_DELETE_CHEAT, 6))
            *match_bytes[sel] = 0;
    } else if (input_type_hit(IPT_UI_SELECT)) {
        return page_leave(0);
    }
    return page_navigate(sel, total + 1);
}

int cheat_menu_memory_areas(Bitmap *bitmap, int selection)
{
    static char texts[32][48];
    const char *items[34], *subs[34];
    const MemWriteEntry *map = write_map(cs.ss.cpu);
    int total = 0;
    for (int r = 0; map && !map_row_is_end(map[r].start, map[r].end) && total < 32; r++) {
        if (map_row_is_marker(map[r].start, map[r].end))
            continue;
        char handler[16];
        // Rows with a handler function get -1, which equals none of the codes below and ends up as
        // CUSTOM.
        int code = map[r].handler.is_code() ? map[r].handler.code : -1;
        if (code >= MH_BANK1 && code <= MH_BANK24)
            snprintf(handler, sizeof handler, "BANK%d", code);
        else
            snprintf(handler, sizeof handler, "%s",
                     code == MH_RAM ? "RAM" : code == MH_ROM ? "ROM" : code == MH_RAMROM ? "RAMROM"
                                        : code == MH_NOP ? "NOP" : "CUSTOM");
        snprintf(texts[total], sizeof texts[total], "%.*X-%.*X %.6s", digits(cs.ss.cpu),
                 map[r].start, digits(cs.ss.cpu), map[r].end, handler);
        items[total] = texts[total];
        subs[total] = ui_text(cs.ss.area_enabled[total] ? UI_on : UI_off);
        total++;
    }
    items[total] = ui_text(UI_returntoprior);
    subs[total] = nullptr;
    items[total + 1] = nullptr;
    int sel = selection > 0 ? selection - 1 : 0;
    if (sel > total)
        sel = total;
    ui_draw_menu(bitmap, items, subs, nullptr, sel, sel < total ? 3 : 0);
    cheat_set_menu_shown();
    // Left and Right both toggle. Buffers are laid out in search_start, so a running search keeps
    // its old areas.
    if (sel < total && left_right())
        cs.ss.area_enabled[sel] ^= 1;
    if (sel == total && input_type_hit(IPT_UI_SELECT))
        return page_leave(0);
    return page_navigate(sel, total + 1);
}

int cheat_menu_options(Bitmap *bitmap, int selection)
{
    int sel = selection > 0 ? selection - 1 : 0;
    // While the memory-area page is open it gets all the input, and this page returns its own row
    // unchanged. A result of 0 closes just the sub-page; -1 closes it and is passed on to close
    // the setup menu.
    if (cs.options_sub_page) {
        cs.options_sub_page = cheat_menu_memory_areas(bitmap, cs.options_sub_page);
        if (cs.options_sub_page == -1) {
            cs.options_sub_page = 0;
            return -1;
        }
        return sel + 1;
    }
    static const int speed_texts[5] = {UI_search_speed_fast, UI_search_speed_medium,
                                       UI_search_speed_slow, UI_search_speed_veryslow,
                                       UI_search_speed_allmemory};
    const char *items[] = {ui_text(UI_search_select_memory_areas), ui_text(UI_search_speed),
                           ui_text(UI_reloaddatabase), ui_text(UI_returntoprior), nullptr};
    const char *subs[] = {nullptr, ui_text(speed_texts[cs.ss.speed]), nullptr, nullptr, nullptr};
    ui_draw_menu(bitmap, items, subs, nullptr, sel, sel == 1 ? 3 : 0);
    cheat_set_menu_shown();
    if (sel == 1) {
        int d = left_right();
        if (d) {
            // Wraps both ways: left from 0 gives (0 - 1 + 5) % 5 = 4.
            cs.ss.speed = (cs.ss.speed + d + 5) % 5;
            // Loads the new speed's defaults, discarding areas switched by hand.
            search_select_areas(cs.ss.cpu);
        }
    }
    if (input_type_hit(IPT_UI_SELECT)) {
        if (sel == 0) {
            // Opens the page on its first row, but it isn't drawn until the next call.
            cs.options_sub_page = 1;
            return sel + 1;
        }
        if (sel == 2) {
            cheat_list_clear();
            cheat_load_all();
        }
        if (sel == 3)
            return page_leave(0);
    }
    return page_navigate(sel, 4);
}
