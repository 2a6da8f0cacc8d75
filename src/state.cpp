// Save states: the registry of modules, entries and hooks, the layout
// signature, and the state file's writer and checked reader.
#include "state.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <cstdarg>
#include <cstdio>

#include <zlib.h>

#include "base/message.h"
#include "driver.h"
#include "base/errorlog.h"
#include "osd.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "zyla.h"

namespace {

// The header is 24 bytes: these eight characters, version at 8, flags at 9, the name field at 10
// to 19 and the layout CRC at 20 to 23. The array has no terminating zero, so it is copied and
// compared by its size.
const char SIGNATURE[8] = { 'Z', 'Y', 'L', 'A', 'S', 'A', 'V', 'E' };
enum { VERSION = 1, FLAG_SOUND_OFF = 1, FLAG_SWAPPED = 2, NAME_FIELD = 10 };

// Bytes per element, indexed by StateType, so the order must follow that enumeration. The 4 for
// STATE_INT is its size in the file.
const UINT32 type_size[8] = { 1, 1, 2, 2, 4, 4, 4, 8 };

// The module's state, back to its start by state_save_clear_registry (which
// frees the registry, the hooks and the buffers first).
struct SaveStateState {
    StateModule *modules;
    StateHook *save_hooks, *load_hooks;
    int current_tag;

    UINT8 *buffer;
    UINT32 buffer_size;
    // During a load: the machine's values before it, by the same offsets, so
    // that a refused load can put them back; and the first reason of refusal.
    UINT8 *backup;
    // An empty string means that the load is not refused; the first character is the test used
    // throughout.
    char refusal[160];
    OsdFile *state_file;
    UINT8 loaded_flags;
    int write_failed;
    UINT32 load_serial;   // loads begun (each check of a file)
};
SaveStateState ss;

// Finds the module or links a new one in at its sorted place. Sorting by name makes the file
// layout independent of the order in which modules register. Returns NULL when memory runs out.
StateModule *find_or_add_module(const char *name)
{
    // Walks the links rather than the nodes, so inserting at the head and in the middle is the
    // same two assignments.
    StateModule **at = &ss.modules;
    while (*at && strcmp((*at)->name, name) < 0)
        at = &(*at)->next;
    if (*at && strcmp((*at)->name, name) == 0)
        return *at;
    StateModule *m = static_cast<StateModule *>(guarded_calloc(1, sizeof(StateModule)));
    if (!m || !(m->name = guarded_strdup(name))) {
        guarded_free(m);
        return nullptr;
    }
    m->next = *at;
    *at = m;
    return m;
}

// Keeps the pointer, not the values: data must stay valid for as long as the registry holds the
// entry, since saves and loads go straight through it. A registration that fails is left out of
// the layout.
void state_add(const char *module, int instance, const char *name, int type, void *data,
               unsigned count)
{
    if (instance < 0 || instance >= STATE_MAX_INSTANCES) {
        errorlog_printf("Save state registration with instance %d out of range (%s, %s)\n", instance,
                        module, name);
        return;
    }
    StateModule *m = find_or_add_module(module);
    if (!m)
        return;
    StateEntry **at = &m->instances[instance];
    while (*at && strcmp((*at)->name, name) < 0)
        at = &(*at)->next;
    // The tag is not part of the key: the same module, instance and name under another tag is
    // still a duplicate, and the first registration stays.
    if (*at && strcmp((*at)->name, name) == 0) {
        errorlog_printf("Duplicate save state registration entry (%s, %d, %s)\n", module, instance, name);
        return;
    }
    StateEntry *e = static_cast<StateEntry *>(guarded_calloc(1, sizeof(StateEntry)));
    if (!e || !(e->name = guarded_strdup(name))) {
        guarded_free(e);
        return;
    }
    e->type = type;
    e->data = data;
    e->count = count;
    e->tag = ss.current_tag;
    e->next = *at;
    *at = e;
}

// Puts the hook at the front, so hooks of one tag run in the reverse of their registration order.
// One function may be registered under several tags, but twice under the same tag ends the
// program; state_save_has_load_hook lets a caller test first.
void hook_add(StateHook **list, void (*function)())
{
    for (StateHook *h = *list; h; h = h->next) {
        if (h->function == function && h->tag == ss.current_tag) {
            errorlog_printf("Duplicate save state function (%d, 0x%lx)\n", ss.current_tag,
                            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(function)));
            exit(1);
        }
    }
    StateHook *h = static_cast<StateHook *>(guarded_malloc(sizeof(StateHook)));
    if (!h) {
        errorlog_printf("malloc failed in ss_register_func\n");
        return;
    }
    *h = { *list, function, ss.current_tag };
    *list = h;
}

void run_hooks(const StateHook *list)
{
    for (const StateHook *h = list; h; h = h->next)
        if (h->tag == ss.current_tag)
            h->function();
}

// Every entry in file order: modules by name, instances 0-24, entries by name.
template <typename F> void for_each_entry(F f)
{
    for (StateModule *m = ss.modules; m; m = m->next)
        for (int i = 0; i < STATE_MAX_INSTANCES; i++)
            for (StateEntry *e = m->instances[i]; e; e = e->next)
                f(e);
}

// The product is made in 64 bits: 0x40000000 elements of 4 bytes would wrap to 0 in 32 bits and
// slip past the size limit.
UINT64 entry_bytes(const StateEntry *e) { return UINT64(type_size[e->type]) * e->count; }

// Assigns the offsets; the total size of the file, or 0 beyond 4 GiB.
UINT32 assign_offsets()
{
    // Data start right after the header and are packed without alignment: three UINT8 followed by
    // a double get offsets 24 and 27. This is why values are moved with memcpy. As no real offset
    // is below 24, 0 is free to mean failure.
    UINT64 at = STATE_HEADER_SIZE;
    for_each_entry([&](StateEntry *e) {
        e->offset = at <= 0xFFFFFFFFu ? UINT32(at) : 0;
        at += entry_bytes(e);
    });
    return at <= 0xFFFFFFFFu ? UINT32(at) : 0;
}

// Low byte first whatever the host's order: 0x12345678 is stored as 78 56 34 12.
void put_le32(UINT8 *p, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        p[i] = UINT8(v >> (8 * i));
}

UINT32 get_le32(const UINT8 *p)
{
    // Each byte is widened to UINT32 before the shift; as a plain int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return UINT32(p[0]) | UINT32(p[1]) << 8 | UINT32(p[2]) << 16 | UINT32(p[3]) << 24;
}

// Clears the pointers too, because a NULL buffer is how the store, restore and write steps know
// that no save or load is in progress. The refusal reason is left for state_save_release to
// report.
void free_buffer()
{
    guarded_free(ss.buffer);
    ss.buffer = nullptr;
    ss.buffer_size = 0;
    guarded_free(ss.backup);
    ss.backup = nullptr;
}

// Reverses the bytes of each `size`-byte element.
void swap_elements(UINT8 *data, UINT32 size, unsigned count)
{
    for (unsigned n = 0; n < count; n++, data += size)
        for (UINT32 i = 0; i < size / 2; i++) {
            // Swaps from both ends towards the middle: for 4 bytes, 0 with 3 and then 1 with 2.
            UINT8 t = data[i];
            data[i] = data[size - 1 - i];
            data[size - 1 - i] = t;
        }
}

// Copies the current tag's entries into buf (type 6 as its four
// little-endian bytes), after the before-save hooks when asked.
void store_into(UINT8 *buf, bool with_hooks)
{
    // The hooks must come first: they may fill the registered variables, as the timer's hook packs
    // its image, and the copy below would otherwise take old values.
    if (with_hooks)
        run_hooks(ss.save_hooks);
    for_each_entry([buf](StateEntry *e) {
        if (e->tag != ss.current_tag)
            return;
        if (e->type == STATE_INT)
            put_le32(buf + e->offset, UINT32(*static_cast<int *>(e->data)));
        else
            memcpy(buf + e->offset, e->data, size_t(entry_bytes(e)));
    });
}

// Copies the current tag's entries out of buf, swapping each element when
// asked, then runs the after-load hooks of the tag.
void restore_from(const UINT8 *buf, bool swapped)
{
    // The offsets must be those of the current registrations, so assign_offsets has to run before
    // this.
    for_each_entry([buf, swapped](StateEntry *e) {
        if (e->tag != ss.current_tag)
            return;
        const UINT8 *src = buf + e->offset;
        // An int is stored low byte first on any host, so the swap flag does not concern it.
        if (e->type == STATE_INT) {
            *static_cast<int *>(e->data) = int(get_le32(src));
            return;
        }
        memcpy(e->data, src, size_t(entry_bytes(e)));
        // The swap is done in the destination, after the copy, so the buffer stays as it was read.
        if (swapped && type_size[e->type] > 1)
            swap_elements(static_cast<UINT8 *>(e->data), type_size[e->type], e->count);
    });
    // Run after the whole tag is copied, so a hook can check values against each other.
    run_hooks(ss.load_hooks);
}

int sample_rate() { return Machine ? Machine->sample_rate : 0; }

const char *game_name()
{
    // Gives an empty string rather than NULL, so callers can take its length directly.
    return Machine && Machine->gamedrv && Machine->gamedrv->name ? Machine->gamedrv->name : "";
}

// The file is marked failed, so closing it keeps the slot's old state.
void report_write_failure(int error)
{
    ss.write_failed = 1;
    osd_file_fail(ss.state_file, error);
    message_show("Error: Could not write the save file");
}

} // namespace

// ---- Registration ------------------------------------------------------------

void state_save_add_u8(const char *module, int instance, const char *name, UINT8 *data, unsigned count)
{
    state_add(module, instance, name, STATE_U8, data, count);
}
void state_save_add_s8(const char *module, int instance, const char *name, INT8 *data, unsigned count)
{
    state_add(module, instance, name, STATE_S8, data, count);
}
void state_save_add_u16(const char *module, int instance, const char *name, UINT16 *data, unsigned count)
{
    state_add(module, instance, name, STATE_U16, data, count);
}
void state_save_add_s16(const char *module, int instance, const char *name, INT16 *data, unsigned count)
{
    state_add(module, instance, name, STATE_S16, data, count);
}
void state_save_add_u32(const char *module, int instance, const char *name, UINT32 *data, unsigned count)
{
    state_add(module, instance, name, STATE_U32, data, count);
}
void state_save_add_s32(const char *module, int instance, const char *name, INT32 *data, unsigned count)
{
    state_add(module, instance, name, STATE_S32, data, count);
}
void state_save_add_double(const char *module, int instance, const char *name, double *data, unsigned count)
{
    state_add(module, instance, name, STATE_DOUBLE, data, count);
}
// The count is fixed at 1: the store and restore paths convert a single int for this type.
void state_save_add_int(const char *module, int instance, const char *name, int *data)
{
    state_add(module, instance, name, STATE_INT, data, 1);
}

void state_save_add_save_hook(void (*function)()) { hook_add(&ss.save_hooks, function); }
void state_save_add_load_hook(void (*function)()) { hook_add(&ss.load_hooks, function); }

int state_save_has_load_hook(void (*function)())
{
    // Only the current tag is searched, so the caller selects the tag before asking, as the timer
    // does with tag 0.
    for (const StateHook *h = ss.load_hooks; h; h = h->next)
        if (h->function == function && h->tag == ss.current_tag)
            return 1;
    return 0;
}
void state_save_select_tag(int tag) { ss.current_tag = tag; }

// ---- The signature -----------------------------------------------------------

const StateModule *state_save_modules() { return ss.modules; }

// Covers names, instance numbers, types and counts in file order, but not values, addresses or
// tags. A changed count or renamed item therefore makes older files incompatible, while moving an
// item to another tag goes unnoticed.
UINT32 state_save_layout_crc()
{
    uLong crc = crc32(0L, Z_NULL, 0);
    auto add = [&crc](const void *p, size_t n) { crc = crc32(crc, static_cast<const Bytef *>(p), uInt(n)); };
    for (StateModule *m = ss.modules; m; m = m->next) {
        // The terminating zero is included so that neighbouring names cannot run together: "ab"
        // then "c" differs from "a" then "bc".
        add(m->name, strlen(m->name) + 1);
        for (int i = 0; i < STATE_MAX_INSTANCES; i++) {
            UINT8 instance = UINT8(i);
            // Added even for an empty instance, so moving an item from instance 0 to 1 changes the
            // result.
            add(&instance, 1);
            for (StateEntry *e = m->instances[i]; e; e = e->next) {
                // One type byte and the count low byte first: 256 elements of STATE_U8 give 01 00
                // 01 00 00.
                UINT8 tail[5] = { UINT8(e->type) };
                put_le32(tail + 1, e->count);
                add(e->name, strlen(e->name) + 1);
                add(tail, sizeof tail);
            }
        }
    }
    return UINT32(crc);
}

UINT32 state_save_file_size() { return assign_offsets(); }

UINT32 state_save_entry_offset(const char *module, int instance, const char *name)
{
    // Offsets are worked out afresh, since registrations may have been added after the last save
    // or load.
    assign_offsets();
    UINT32 offset = 0;
    for (StateModule *m = ss.modules; m; m = m->next)
        if (strcmp(m->name, module) == 0 && instance >= 0 && instance < STATE_MAX_INSTANCES)
            for (StateEntry *e = m->instances[instance]; e; e = e->next)
                if (strcmp(e->name, name) == 0)
                    offset = e->offset;
    return offset;
}

// ---- Saving ------------------------------------------------------------------

void state_save_save_begin(OsdFile *file)
{
    // Drops whatever an unfinished save or load left behind. Registrations must then stay
    // unchanged until the file is written: offsets and buffer size are fixed here, but the CRC is
    // taken at the write.
    free_buffer();
    ss.write_failed = 0;
    ss.state_file = file;
    UINT32 size = assign_offsets();
    // Zeroed, so entries whose tag is never stored are written as zeros. On failure the buffer
    // stays NULL, state_save_store_tag does nothing and state_save_write_file reports the error.
    ss.buffer = size ? static_cast<UINT8 *>(guarded_calloc(1, size)) : nullptr;
    if (!ss.buffer) {
        errorlog_printf("malloc failed in state_save_save_begin\n");
        return;
    }
    ss.buffer_size = size;
}

void state_save_store_tag()
{
    if (ss.buffer)
        store_into(ss.buffer, true);
}

void state_save_write_file()
{
    if (!ss.buffer) {
        errorlog_printf("state save without a buffer\n");
        report_write_failure(ENOMEM);
        ss.state_file = nullptr;
        return;
    }
    // The header can go in last because the entries begin behind it.
    memcpy(ss.buffer, SIGNATURE, sizeof SIGNATURE);
    ss.buffer[8] = VERSION;
    ss.buffer[9] = sample_rate() == 0 ? FLAG_SOUND_OFF : 0;
    memset(ss.buffer + 10, 0, NAME_FIELD);
    // The name field keeps a terminating zero: a longer name is cut.
    size_t len = strlen(game_name());
    // At most 9 characters are copied, so the tenth byte stays zero. The check on loading does not
    // compare this name.
    memcpy(ss.buffer + 10, game_name(), len < NAME_FIELD - 1 ? len : NAME_FIELD - 1);
    put_le32(ss.buffer + 20, state_save_layout_crc());
    // Cleared so that an error left by an earlier call is not reported as this one's; EIO stands
    // in when the failing call sets none.
    errno = 0;
    // The flush brings out errors of data still held in the stream, such as a full disk, while the
    // file can still be marked failed.
    if (!ss.state_file || osd_file_write(ss.state_file, ss.buffer, ss.buffer_size) != ss.buffer_size ||
        (ss.state_file->stream && fflush(ss.state_file->stream) != 0))
        report_write_failure(errno ? errno : EIO);
    free_buffer();
    ss.state_file = nullptr;
}

void state_save_open_failed(const char *game, const char *name)
{
    message_show("Error: Could not create save file %s-%s", game ? game : "", name ? name : "");
}

int state_save_write_failed() { return ss.write_failed; }

// ---- Loading -----------------------------------------------------------------

// A load that is refused is told with its reason on the screen, in the
// error log and on the terminal (a run without a window has no screen to
// read it from).
static void load_refused(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void load_refused(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text is passed as an argument, so a percent sign in a file name is not read as
    // a format.
    message_show("%s", text);
    if (message_has_hook())
        errorlog_printf("%s\n", text);
    fprintf(stderr, "%s\n", text);
}

void state_save_load_open_failed(const char *game, const char *name)
{
    load_refused("Error: Could not open save file %s-%s", game ? game : "", name ? name : "");
}

// Checks identity, version, layout and size in that order, then reads the whole file into memory,
// so a bad file is found before a registered variable is touched. On success the buffer and backup
// stay allocated until state_save_release.
int state_save_check_file(OsdFile *file)
{
    free_buffer();
    // Zero is skipped when the counter wraps, because hooks such as the timer's use 0 for no load.
    if (++ss.load_serial == 0)
        ss.load_serial = 1;
    UINT32 signature = state_save_layout_crc();
    // Besides the size, this sets the offsets that the following restores read from.
    UINT32 expected = assign_offsets();
    UINT8 header[STATE_HEADER_SIZE];

    if (!file || osd_file_seek(file, 0, 0) != 0 ||
        osd_file_read(file, header, sizeof header) != sizeof header ||
        memcmp(header, SIGNATURE, sizeof SIGNATURE) != 0) {
        load_refused("Error: This is not a zyla save file");
        return 1;
    }
    if (header[8] != VERSION) {
        load_refused("Error: Wrong version in save file (%d, 1 expected)", header[8]);
        return 1;
    }
    UINT32 file_signature = get_le32(header + 20);
    if (file_signature != signature) {
        load_refused("Error: Incompatible save file (signature %08x, expected %08x)", file_signature,
                        signature);
        return 1;
    }
    // Entries are read at their offsets: the file must hold exactly the
    // registered data, so a short (or padded) file is refused before
    // anything is restored.
    UINT64 size = osd_file_size(file);
    if (expected == 0 || size != expected) {
        load_refused("Error: Save file has the wrong size (%llu bytes, %u expected)",
                        static_cast<unsigned long long>(size), expected);
        return 1;
    }
    ss.buffer = static_cast<UINT8 *>(guarded_malloc(expected));
    ss.backup = static_cast<UINT8 *>(guarded_calloc(1, expected));
    ss.refusal[0] = 0;
    if (!ss.buffer || !ss.backup) {
        free_buffer();
        load_refused("Error: Not enough memory to load the save file");
        return 1;
    }
    memcpy(ss.buffer, header, sizeof header);
    // Cannot wrap: a nonzero expected size includes the header.
    UINT32 rest = expected - STATE_HEADER_SIZE;
    if (osd_file_read(file, ss.buffer + STATE_HEADER_SIZE, rest) != rest) {
        free_buffer();
        load_refused("Error: Save file has the wrong size (%llu bytes, %u expected)",
                        static_cast<unsigned long long>(size), expected);
        return 1;
    }
    ss.buffer_size = expected;
    ss.loaded_flags = header[9];
    // A difference in the sound setting only warns; the load goes on.
    if ((ss.loaded_flags & FLAG_SOUND_OFF) && sample_rate() != 0)
        message_show("Warning: Game was saved with sound off, but sound is on.  Result may be interesting.");
    else if (!(ss.loaded_flags & FLAG_SOUND_OFF) && sample_rate() == 0)
        message_show("Warning: Game was saved with sound on, but sound is off.  Result may be interesting.");
    return 0;
}

void state_save_restore_tag()
{
    if (!ss.buffer)
        return;
    // What the entries hold now is kept first, in case the load is refused
    // (the before-save hooks do not run: a load runs only after-load hooks).
    if (ss.backup)
        store_into(ss.backup, false);
    restore_from(ss.buffer, (ss.loaded_flags & FLAG_SWAPPED) != 0);
}

void state_save_refuse(const char *format, ...)
{
    // Later reasons are dropped, since they may only follow from the first.
    if (ss.refusal[0])
        return;
    va_list args;
    va_start(args, format);
    vsnprintf(ss.refusal, sizeof ss.refusal, format, args);
    va_end(args);
    // A reason that formats to nothing would look like no refusal, so a general text replaces it.
    if (!ss.refusal[0])
        snprintf(ss.refusal, sizeof ss.refusal, "a value out of range");
}

int state_save_refused() { return ss.refusal[0] != 0; }

UINT32 state_save_load_serial() { return ss.load_serial; }

void state_save_rollback_tag()
{
    // The backup is in this host's byte order, so nothing is swapped. It holds zeros for tags that
    // were not restored, so roll back only tags that went through state_save_restore_tag. The
    // refusal is still set while the hooks run, which tells them to undo their own changes.
    if (ss.backup)
        restore_from(ss.backup, false);
}

void state_save_release()
{
    // Call this after any rollback, as the backup is freed here.
    if (ss.refusal[0]) {
        load_refused("Error: Save file refused: %s", ss.refusal);
        ss.refusal[0] = 0;
    }
    free_buffer();
}

// ---- Lifetime ----------------------------------------------------------------

void state_save_clear_registry()
{
    while (StateModule *m = ss.modules) {
        ss.modules = m->next;
        // Taken by reference, so each removal also moves the instance's list head on. Only the
        // entry and its name are freed; the variables belong to the modules that registered them.
        for (StateEntry *&head : m->instances)
            while (StateEntry *e = head) {
                head = e->next;
                guarded_free(e->name);
                guarded_free(e);
            }
        guarded_free(m->name);
        guarded_free(m);
    }
    for (StateHook **list : { &ss.save_hooks, &ss.load_hooks })
        while (StateHook *h = *list) {
            *list = h->next;
            guarded_free(h);
        }
    // Must precede the assignment below, which would lose the buffer pointers. That assignment
    // also returns the tag and the load serial to 0.
    free_buffer();
    ss = {};
}
MODULE_RESET(state_save_clear_registry);

void state_save_on_machine_reset() {}
