// Save states: the registry of modules, entries and hooks, the layout
// signature, and the state file's writer and checked reader.
#include "state.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include <zlib.h>

#include "base/message.h"
#include "driver.h"
#include "base/errorlog.h"
#include "osd.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "zyla.h"

namespace {

const char SIGNATURE[8] = { 'Z', 'Y', 'L', 'A', 'S', 'A', 'V', 'E' };
enum { VERSION = 1, FLAG_SOUND_OFF = 1, FLAG_SWAPPED = 2, NAME_FIELD = 10 };

const UINT32 type_size[8] = { 1, 1, 2, 2, 4, 4, 4, 8 };

StateModule *modules;
StateHook *save_hooks, *load_hooks;
int current_tag;

UINT8 *buffer;
UINT32 buffer_size;
OsdFile *state_file;
UINT8 loaded_flags;
int write_failed;

char *copy_name(const char *name)
{
    size_t n = strlen(name) + 1;
    char *c = static_cast<char *>(guarded_malloc(n));
    if (c)
        memcpy(c, name, n);
    return c;
}

StateModule *find_or_add_module(const char *name)
{
    StateModule **at = &modules;
    while (*at && strcmp((*at)->name, name) < 0)
        at = &(*at)->next;
    if (*at && strcmp((*at)->name, name) == 0)
        return *at;
    StateModule *m = static_cast<StateModule *>(guarded_calloc(1, sizeof(StateModule)));
    if (!m || !(m->name = copy_name(name))) {
        guarded_free(m);
        return nullptr;
    }
    m->next = *at;
    *at = m;
    return m;
}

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
    if (*at && strcmp((*at)->name, name) == 0) {
        errorlog_printf("Duplicate save state registration entry (%s, %d, %s)\n", module, instance, name);
        return;
    }
    StateEntry *e = static_cast<StateEntry *>(guarded_calloc(1, sizeof(StateEntry)));
    if (!e || !(e->name = copy_name(name))) {
        guarded_free(e);
        return;
    }
    e->type = type;
    e->data = data;
    e->count = count;
    e->tag = current_tag;
    e->next = *at;
    *at = e;
}

void hook_add(StateHook **list, void (*function)())
{
    for (StateHook *h = *list; h; h = h->next) {
        if (h->function == function && h->tag == current_tag) {
            errorlog_printf("Duplicate save state function (%d, 0x%lx)\n", current_tag,
                            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(function)));
            exit(1);
        }
    }
    StateHook *h = static_cast<StateHook *>(guarded_malloc(sizeof(StateHook)));
    if (!h) {
        errorlog_printf("malloc failed in ss_register_func\n");
        return;
    }
    *h = { *list, function, current_tag };
    *list = h;
}

void run_hooks(const StateHook *list)
{
    for (const StateHook *h = list; h; h = h->next)
        if (h->tag == current_tag)
            h->function();
}

// Every entry in file order: modules by name, instances 0-24, entries by name.
template <typename F> void for_each_entry(F f)
{
    for (StateModule *m = modules; m; m = m->next)
        for (int i = 0; i < STATE_MAX_INSTANCES; i++)
            for (StateEntry *e = m->instances[i]; e; e = e->next)
                f(e);
}

UINT64 entry_bytes(const StateEntry *e) { return UINT64(type_size[e->type]) * e->count; }

// Assigns the offsets; the total size of the file, or 0 beyond 4 GiB.
UINT32 assign_offsets()
{
    UINT64 at = STATE_HEADER_SIZE;
    for_each_entry([&](StateEntry *e) {
        e->offset = at <= 0xFFFFFFFFu ? UINT32(at) : 0;
        at += entry_bytes(e);
    });
    return at <= 0xFFFFFFFFu ? UINT32(at) : 0;
}

void put_le32(UINT8 *p, UINT32 v)
{
    for (int i = 0; i < 4; i++)
        p[i] = UINT8(v >> (8 * i));
}

UINT32 get_le32(const UINT8 *p)
{
    return UINT32(p[0]) | UINT32(p[1]) << 8 | UINT32(p[2]) << 16 | UINT32(p[3]) << 24;
}

void free_buffer()
{
    guarded_free(buffer);
    buffer = nullptr;
    buffer_size = 0;
}

// Reverses the bytes of each `size`-byte element.
void swap_elements(UINT8 *data, UINT32 size, unsigned count)
{
    for (unsigned n = 0; n < count; n++, data += size)
        for (UINT32 i = 0; i < size / 2; i++) {
            UINT8 t = data[i];
            data[i] = data[size - 1 - i];
            data[size - 1 - i] = t;
        }
}

int sample_rate() { return Machine ? Machine->sample_rate : 0; }

const char *game_name()
{
    return Machine && Machine->gamedrv && Machine->gamedrv->name ? Machine->gamedrv->name : "";
}

// The file is marked failed, so closing it keeps the slot's old state.
void report_write_failure(int error)
{
    write_failed = 1;
    osd_file_fail(state_file, error);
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
void state_save_add_int(const char *module, int instance, const char *name, int *data)
{
    state_add(module, instance, name, STATE_INT, data, 1);
}

void state_save_add_save_hook(void (*function)()) { hook_add(&save_hooks, function); }
void state_save_add_load_hook(void (*function)()) { hook_add(&load_hooks, function); }
void state_save_select_tag(int tag) { current_tag = tag; }

// ---- The signature -----------------------------------------------------------

const StateModule *state_save_modules() { return modules; }

UINT32 state_save_layout_crc()
{
    uLong crc = crc32(0L, Z_NULL, 0);
    auto add = [&crc](const void *p, size_t n) { crc = crc32(crc, static_cast<const Bytef *>(p), uInt(n)); };
    for (StateModule *m = modules; m; m = m->next) {
        add(m->name, strlen(m->name) + 1);
        for (int i = 0; i < STATE_MAX_INSTANCES; i++) {
            UINT8 instance = UINT8(i);
            add(&instance, 1);
            for (StateEntry *e = m->instances[i]; e; e = e->next) {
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

// ---- Saving ------------------------------------------------------------------

void state_save_save_begin(OsdFile *file)
{
    free_buffer();
    write_failed = 0;
    state_file = file;
    UINT32 size = assign_offsets();
    buffer = size ? static_cast<UINT8 *>(guarded_calloc(1, size)) : nullptr;
    if (!buffer) {
        errorlog_printf("malloc failed in state_save_save_begin\n");
        return;
    }
    buffer_size = size;
}

void state_save_store_tag()
{
    if (!buffer)
        return;
    run_hooks(save_hooks);
    for_each_entry([](StateEntry *e) {
        if (e->tag != current_tag)
            return;
        if (e->type == STATE_INT)
            put_le32(buffer + e->offset, UINT32(*static_cast<int *>(e->data)));
        else
            memcpy(buffer + e->offset, e->data, size_t(entry_bytes(e)));
    });
}

void state_save_write_file()
{
    if (!buffer) {
        errorlog_printf("state save without a buffer\n");
        report_write_failure(ENOMEM);
        state_file = nullptr;
        return;
    }
    memcpy(buffer, SIGNATURE, sizeof SIGNATURE);
    buffer[8] = VERSION;
    buffer[9] = sample_rate() == 0 ? FLAG_SOUND_OFF : 0;
    memset(buffer + 10, 0, NAME_FIELD);
    // The name field keeps a terminating zero: a longer name is cut.
    size_t len = strlen(game_name());
    memcpy(buffer + 10, game_name(), len < NAME_FIELD - 1 ? len : NAME_FIELD - 1);
    put_le32(buffer + 20, state_save_layout_crc());
    errno = 0;
    if (!state_file || osd_file_write(state_file, buffer, buffer_size) != buffer_size ||
        (state_file->stream && fflush(state_file->stream) != 0))
        report_write_failure(errno ? errno : EIO);
    free_buffer();
    state_file = nullptr;
}

void state_save_open_failed(const char *game, const char *name)
{
    message_show("Error: Could not create save file %s-%s", game ? game : "", name ? name : "");
}

int state_save_write_failed() { return write_failed; }

// ---- Loading -----------------------------------------------------------------

int state_save_check_file(OsdFile *file)
{
    free_buffer();
    UINT32 signature = state_save_layout_crc();
    UINT32 expected = assign_offsets();
    UINT8 header[STATE_HEADER_SIZE];

    if (!file || osd_file_seek(file, 0, 0) != 0 ||
        osd_file_read(file, header, sizeof header) != sizeof header ||
        memcmp(header, SIGNATURE, sizeof SIGNATURE) != 0) {
        message_show("Error: This is not a zyla save file");
        return 1;
    }
    if (header[8] != VERSION) {
        message_show("Error: Wrong version in save file (%d, 1 expected)", header[8]);
        return 1;
    }
    UINT32 file_signature = get_le32(header + 20);
    if (file_signature != signature) {
        message_show("Error: Incompatible save file (signature %08x, expected %08x)", file_signature,
                        signature);
        return 1;
    }
    // Entries are read at their offsets: the file must hold exactly the
    // registered data, so a short (or padded) file is refused before
    // anything is restored.
    UINT64 size = osd_file_size(file);
    if (expected == 0 || size != expected) {
        message_show("Error: Save file has the wrong size (%llu bytes, %u expected)",
                        static_cast<unsigned long long>(size), expected);
        return 1;
    }
    buffer = static_cast<UINT8 *>(guarded_malloc(expected));
    if (!buffer) {
        message_show("Error: Not enough memory to load the save file");
        return 1;
    }
    memcpy(buffer, header, sizeof header);
    UINT32 rest = expected - STATE_HEADER_SIZE;
    if (osd_file_read(file, buffer + STATE_HEADER_SIZE, rest) != rest) {
        free_buffer();
        message_show("Error: Save file has the wrong size (%llu bytes, %u expected)",
                        static_cast<unsigned long long>(size), expected);
        return 1;
    }
    buffer_size = expected;
    loaded_flags = header[9];
    if ((loaded_flags & FLAG_SOUND_OFF) && sample_rate() != 0)
        message_show("Warning: Game was saved with sound off, but sound is on.  Result may be interesting.");
    else if (!(loaded_flags & FLAG_SOUND_OFF) && sample_rate() == 0)
        message_show("Warning: Game was saved with sound on, but sound is off.  Result may be interesting.");
    return 0;
}

void state_save_restore_tag()
{
    if (!buffer)
        return;
    for_each_entry([](StateEntry *e) {
        if (e->tag != current_tag)
            return;
        const UINT8 *src = buffer + e->offset;
        if (e->type == STATE_INT) {
            *static_cast<int *>(e->data) = int(get_le32(src));
            return;
        }
        memcpy(e->data, src, size_t(entry_bytes(e)));
        if ((loaded_flags & FLAG_SWAPPED) && type_size[e->type] > 1)
            swap_elements(static_cast<UINT8 *>(e->data), type_size[e->type], e->count);
    });
    run_hooks(load_hooks);
}

void state_save_release() { free_buffer(); }

// ---- Lifetime ----------------------------------------------------------------

void state_save_clear_registry()
{
    while (StateModule *m = modules) {
        modules = m->next;
        for (StateEntry *&head : m->instances)
            while (StateEntry *e = head) {
                head = e->next;
                guarded_free(e->name);
                guarded_free(e);
            }
        guarded_free(m->name);
        guarded_free(m);
    }
    for (StateHook **list : { &save_hooks, &load_hooks })
        while (StateHook *h = *list) {
            *list = h->next;
            guarded_free(h);
        }
    current_tag = 0;
    free_buffer();
    state_file = nullptr;
    loaded_flags = 0;
    write_failed = 0;
}
MODULE_RESET(state_save_clear_registry);

void state_save_on_machine_reset() {}
