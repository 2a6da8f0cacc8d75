/*
 * Ties option names to variables through tables and fills the variables from defaults, the command
 * line and ini files. An rc_struct holds links to the registered tables, and lookup, writing and
 * help walk that tree recursively until an entry of type zero. New values end in rc_apply_value,
 * which compares priorities, converts the text, stores it and runs the entry's callback. Tables
 * must be registered before anything is parsed, since a name found in no table is an error.
 * rc_free gives back the strings and streams held by the variables of the tables still linked.
 */
#include "host/rc.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/guardalloc.h"
#include "base/reset.h"
#include "host/fileio.h"
#include "platform/plat_file.h"

// RC_GROW is the step for both the option slots and the argument list. RC_LINE_MAX does not count
// the closing zero, so line buffers are one longer.
enum { RC_GROW = 512, RC_LINE_MAX = 511 };

// Where the ini line being applied comes from, for the messages of the
// values it gives: ", on line N of file: F", empty outside ini files.
struct RcState {
    char where[600];
};
static RcState rcs;

const char *rc_where() { return rcs.where; }

static void rc_reset() { rcs = {}; }
MODULE_RESET(rc_reset);

rc_struct *rc_new()
{
    // Zeroed memory is the valid empty state: no slots, no arguments and both sizes 0, so the
    // first use of each array allocates it.
    rc_struct *rc = (rc_struct *)guarded_calloc(1, sizeof(rc_struct));
    if (!rc)
        fprintf(stderr, "error: malloc failed for: struct rc_struct\n");
    return rc;
}

// The values go first, because finding them needs the links in rc->option. The argument array is
// freed but not its strings, which belong to the caller's argv. A table taken out with
// rc_remove_table is no longer reached, so its values are left alone.
void rc_free(rc_struct *rc)
{
    if (!rc)
        return;
    if (rc->option) {
        rc_release_values(rc->option);
        guarded_free(rc->option);
    }
    guarded_free(rc->arg);
    guarded_free(rc);
}

// Only a pointer to the table is kept, so the table must outlive the link.
int rc_register_option(rc_struct *rc, OptionDef *table)
{
    // Finds the first slot whose type is not positive. With no slots yet, 0 >= -1 holds and 512
    // are made; slots 0 to 510 can then be filled, and needing slot 511 grows the array to 1024.
    int slot = 0;
    while (slot < rc->option_size && rc->option[slot].type > 0)
        slot++;
    // The last slot stays an end entry, so grow before it is taken.
    if (slot >= rc->option_size - 1) {
        size_t size = (size_t)(rc->option_size + RC_GROW);
        OptionDef *grown = (OptionDef *)guarded_realloc(rc->option, size * sizeof(OptionDef));
        if (!grown) {
            fprintf(stderr, "error: malloc failed in rc_register_option\n");
            return -1;
        }
        // Only the added part is cleared. A zero type marks the end of the table, so stale bytes
        // here would be walked as entries.
        memset(grown + rc->option_size, 0, RC_GROW * sizeof(OptionDef));
        rc->option = grown;
        rc->option_size += RC_GROW;
    }
    // The defaults are applied before the link is made, so a table whose defaults fail is never
    // found by rc_find.
    if (rc_set_defaults(table))
        return -1;
    OptionDef *link = &rc->option[slot];
    memset(link, 0, sizeof(*link));
    link->type = OPTION_TYPE_LINK;
    link->dest = table;
    return 0;
}

// The slot keeps a nonzero type, as a zero would end the walk there and hide the links behind it.
// Only the rc's own slots are searched, not links inside registered tables.
int rc_remove_table(rc_struct *rc, OptionDef *table)
{
    for (int i = rc->option_size - 1; i >= 0; i--) {
        OptionDef *link = &rc->option[i];
        if (link->type == OPTION_TYPE_LINK && link->dest == table) {
            memset(link, 0, sizeof(*link));
            link->type = OPTION_TYPE_REMOVED;
            return 0;
        }
    }
    return -1;
}

// Each default is applied at the entry's own priority. That equals the one rc_apply_value compares
// it with, so the default is not turned away.
int rc_set_defaults(OptionDef *table)
{
    for (OptionDef *e = table; e->type; e++) {
        if (e->type == OPTION_TYPE_LINK) {
            if (rc_set_defaults((OptionDef *)e->dest))
                return -1;
        } else if (e->type != OPTION_TYPE_REMOVED && e->default_text) {
            if (rc_apply_value(e, e->default_text, e->priority))
                return -1;
        }
    }
    return 0;
}

// Only strings and open streams own anything; the numeric types live in the variables themselves.
void rc_release_values(OptionDef *table)
{
    for (OptionDef *e = table; e->type; e++) {
        switch (e->type) {
        case OPTION_TYPE_LINK:
            rc_release_values((OptionDef *)e->dest);
            break;
        case OPTION_TYPE_STRING: {
            char **text = (char **)e->dest;
            if (*text)
                guarded_free(*text);
            break;
        }
        case OPTION_TYPE_FILE: {
            FILE **stream = (FILE **)e->dest;
            if (*stream)
                fclose(*stream);
            break;
        }
        default:
            break;
        }
    }
}

// Searches depth first and returns the first match, so with a duplicate name the table registered
// in the earlier slot wins. Titles are skipped because their name is heading text, not an option.
OptionDef *rc_lookup(OptionDef *table, const char *name)
{
    for (OptionDef *e = table; e->type; e++) {
        switch (e->type) {
        case OPTION_TYPE_LINK: {
            OptionDef *found = rc_lookup((OptionDef *)e->dest, name);
            if (found)
                return found;
            break;
        }
        case OPTION_TYPE_TITLE:
        case OPTION_TYPE_REMOVED:
            break;
        default:
            if ((e->name && !strcmp(name, e->name)) ||
                (e->short_name && !strcmp(name, e->short_name)))
                return e;
            break;
        }
    }
    return nullptr;
}

OptionDef *rc_find(rc_struct *rc, const char *name)
{
    return rc->option ? rc_lookup(rc->option, name) : nullptr;
}

static int rc_invalid_value(const OptionDef *entry, const char *arg)
{
    fprintf(stderr, "error invalid value for %s: %s%s\n", entry->name, arg, rc_where());
    return -1;
}

// The value must lie in [min, max] unless the two are equal.
static bool rc_in_range(const OptionDef *entry, double value)
{
    // Equal limits, such as 0 and 0, mean that no range was given.
    return entry->min == entry->max || (entry->min <= value && value <= entry->max);
}

// Integer in base 0 that fits the 32-bit variable, with nothing left over.
static int rc_parse_int(const OptionDef *entry, const char *arg, INT32 *out)
{
    // Base 0 follows the prefix: "0x10" is 16 and "010" is 8. errno is cleared first because
    // strtol sets it only on failure, and an old ERANGE would reject a good number.
    char *end;
    errno = 0;
    long value = strtol(arg, &end, 0);
    if (end == arg || *end || errno == ERANGE || value < INT32_MIN || value > INT32_MAX ||
        !rc_in_range(entry, (double)value))
        return rc_invalid_value(entry, arg);
    *out = (INT32)value;
    return 0;
}

static int rc_parse_float(const OptionDef *entry, const char *arg, float *out)
{
    char *end;
    double value = strtod(arg, &end);
    // Narrowed before the checks, so they judge the value that is stored: "1e39" fits a double but
    // becomes infinite as a float and is refused.
    float narrow = (float)value;
    if (end == arg || *end || !std::isfinite(narrow) || !rc_in_range(entry, narrow))
        return rc_invalid_value(entry, arg);
    *out = narrow;
    return 0;
}

// Stores one value and returns 0, or prints why not and returns -1. A value of lower priority than
// the current one is dropped and still returns 0; one of equal priority replaces it.
int rc_apply_value(OptionDef *entry, const char *arg, int priority)
{
    if (priority < entry->priority)
        return 0;
    // A callback that takes an argument is let through without one, so it has to cope with a null
    // arg itself.
    if (!arg && rc_type_needs_argument(entry) && entry->type != OPTION_TYPE_CALLBACK_ARG) {
        fprintf(stderr, "error: %s requires an argument\n", entry->name);
        return -1;
    }

    switch (entry->type) {
    case OPTION_TYPE_BOOL:
    case OPTION_TYPE_INT:
        if (rc_parse_int(entry, arg, (INT32 *)entry->dest))
            return -1;
        break;
    case OPTION_TYPE_FLOAT:
        if (rc_parse_float(entry, arg, (float *)entry->dest))
            return -1;
        break;
    case OPTION_TYPE_STRING: {
        // Copied before the old string is freed: if memory runs out the variable keeps its value,
        // and arg may even point into the old string.
        char *copy = guarded_strdup(arg);
        if (!copy) {
            fprintf(stderr, "error: malloc failed for %s\n", entry->name);
            return -1;
        }
        char **text = (char **)entry->dest;
        if (*text)
            guarded_free(*text);
        *text = copy;
        break;
    }
    // For this type min is not a limit but the value to store.
    case OPTION_TYPE_SET_INT:
        *(INT32 *)entry->dest = (INT32)entry->min;
        break;
    case OPTION_TYPE_FILE: {
        // A nonzero min opens the file for writing, zero for reading. The old stream is closed
        // only after the new one has opened, so a failure leaves the variable as it was.
        int not_regular = 0;
        FILE *stream = entry->min != 0 ? fopen(arg, "w") : plat_fopen_regular(arg, &not_regular);
        if (!stream) {
            fprintf(stderr, "error: couldn't open file: %s%s\n", arg, rc_where());
            return -1;
        }
        FILE **old = (FILE **)entry->dest;
        if (*old)
            fclose(*old);
        *old = stream;
        break;
    }
    // Nothing is stored for these types; the callback below does all the work.
    case OPTION_TYPE_CALLBACK_ARG:
    case OPTION_TYPE_CALLBACK:
        break;
    default:
        fprintf(stderr, "error: unknown option type: %d, this should not happen!\n",
                (int)entry->type);
        return -1;
    }

    // The value is already in the variable here, which is how rc_power_of_two_check can read it.
    // Setting the priority is left to the callback, as the line after this return is not reached.
    if (entry->callback)
        return entry->callback(entry, arg, priority);
    entry->priority = priority;
    return 0;
}

int rc_apply_by_name(OptionDef *table, const char *name, const char *arg, int priority)
{
    OptionDef *entry = rc_lookup(table, name);
    if (!entry) {
        fprintf(stderr, "error: unknown option %s\n", name);
        return -1;
    }
    return rc_apply_value(entry, arg, priority);
}

int rc_apply_by_name(rc_struct *rc, const char *name, const char *arg, int priority)
{
    return rc_apply_by_name(rc_table_of(rc), name, arg, priority);
}

// A boolean counts too: an ini line must spell out its value, while rc_parse_commadline supplies
// "1" or "0" itself.
int rc_type_needs_argument(const OptionDef *entry)
{
    switch (entry->type) {
    case OPTION_TYPE_BOOL:
    case OPTION_TYPE_STRING:
    case OPTION_TYPE_INT:
    case OPTION_TYPE_FLOAT:
    case OPTION_TYPE_FILE:
    case OPTION_TYPE_CALLBACK_ARG:
        return 1;
    default:
        return 0;
    }
}

// Has three results: 1, 0, or -1 for an unknown name, so test for a negative before using it as a
// yes or no.
int rc_needs_argument(OptionDef *table, const char *name)
{
    OptionDef *entry = rc_lookup(table, name);
    if (!entry) {
        fprintf(stderr, "error: unknown option %s\n", name);
        return -1;
    }
    return rc_type_needs_argument(entry);
}

int rc_needs_argument(rc_struct *rc, const char *name)
{
    return rc_needs_argument(rc_table_of(rc), name);
}

int rc_entry_priority(const OptionDef *entry)
{
    return entry->priority;
}

int rc_priority(OptionDef *table, const char *name)
{
    OptionDef *entry = rc_lookup(table, name);
    if (!entry) {
        fprintf(stderr, "error: unknown option %s\n", name);
        return -1;
    }
    return rc_entry_priority(entry);
}

int rc_priority(rc_struct *rc, const char *name)
{
    return rc_priority(rc_table_of(rc), name);
}

// The parser state as a table; an empty one has no links.
static OptionDef rc_empty_table[1];

// Before the first registration there is no slot array. The shared empty table lets callers walk
// the result without a null check.
OptionDef *rc_table_of(rc_struct *rc)
{
    return rc->option ? rc->option : rc_empty_table;
}

static int rc_add_argument(rc_struct *rc, char *arg)
{
    // The array grows by 512 pointers when full. The strings are not copied, so argv must live as
    // long as the list is used.
    if (rc->arg_count >= rc->arg_size) {
        size_t size = (size_t)(rc->arg_size + RC_GROW);
        char **grown = (char **)guarded_realloc(rc->arg, size * sizeof(char *));
        if (!grown) {
            fprintf(stderr, "error: malloc failed in rc_parse_commadline\n");
            return -1;
        }
        rc->arg = grown;
        rc->arg_size += RC_GROW;
    }
    rc->arg[rc->arg_count++] = arg;
    return 0;
}

// Handles the words from left to right, skipping argv[0]. A word without a leading '-' is kept as
// an argument and also offered to arg_callback, where a nonzero result stops the parse. On an
// error the options before it stay applied.
int rc_parse_commadline(rc_struct *rc, int argc, char **argv, int priority,
                        rc_arg_callback arg_callback)
{
    for (int i = 1; i < argc; i++) {
        char *arg = argv[i];
        if (arg[0] != '-') {
            if (rc_add_argument(rc, arg))
                return -1;
            if (arg_callback && arg_callback(arg))
                return -1;
            continue;
        }

        // One dash or two make no difference: "-name" and "--name" both look up "name".
        const char *name = arg + (arg[1] == '-' ? 2 : 1);
        const char *value = nullptr;
        OptionDef *entry = rc_find(rc, name);
        if (entry) {
            if (entry->type == OPTION_TYPE_BOOL) {
                value = "1";
            } else if (rc_type_needs_argument(entry)) {
                if (i + 1 >= argc) {
                    fprintf(stderr, "error: %s requires an argument\n", arg);
                    return -1;
                }
                // The next word is taken as it stands, even with a leading '-', so a negative
                // number can be given. Advancing i keeps it from being parsed again as an option.
                value = argv[++i];
            }
        } else {
            // "-noname" switches a boolean option off.
            if (!strncmp(name, "no", 2))
                entry = rc_find(rc, name + 2);
            // The full name was tried first, so an option whose own name starts with "no" wins.
            // Otherwise "-nosound" is looked up as "sound", which must be a boolean.
            if (!entry || entry->type != OPTION_TYPE_BOOL) {
                fprintf(stderr, "error: unknown option %s\n", arg);
                return -1;
            }
            value = "0";
        }
        if (rc_apply_value(entry, value, priority))
            return -1;
    }
    return 0;
}

static bool rc_is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads one line into buf (at most RC_LINE_MAX characters, line end not
// kept). Returns 0 at the end of the stream, 1 for a line, 2 for a line too
// long for the buffer, which is consumed whole.
static int rc_read_line(FILE *f, char *buf)
{
    // The end is reported only when nothing was read, so a last line without a line end still
    // counts, and an empty line returns 1.
    int c = getc(f);
    if (c == EOF)
        return 0;
    int len = 0;
    bool too_long = false;
    while (c != EOF && c != '\n') {
        if (len < RC_LINE_MAX)
            buf[len++] = (char)c;
        else
            too_long = true;
        c = getc(f);
    }
    buf[len] = 0;
    return too_long ? 2 : 1;
}

// Splits one ini line and applies it; 0, or -1 after printing why.
static int rc_apply_ini_line(rc_struct *rc, char *line, const char *description,
                             int line_no, int priority)
{
    // The line is split in place: zeros are written over separators, and name and value point into
    // the caller's buffer. In "width 320 # note" the name is "width", the value "320", and the
    // rest is a comment.
    char *p = line;
    while (rc_is_blank(*p))
        p++;
    if (!*p || *p == '#')
        return 0;
    char *name = p;
    while (*p && !rc_is_blank(*p))
        p++;
    // Stepping past the zero happens only if a separator was there; at the end of the line p must
    // stay on the closing zero.
    if (*p)
        *p++ = 0;

    // The value: quoted text, or the next token.
    while (*p == ' ' || *p == '\t')
        p++;
    char *value = nullptr;
    if (*p == '"' || *p == '\'') {
        char quote = *p++;
        value = p;
        char *close = strchr(p, quote);
        // The first matching quote closes the value and there are no escapes, so text holding one
        // kind of quote needs the other kind around it. rc_write_string relies on this.
        if (close) {
            *close = 0;
            p = close + 1;
        } else {
            // No closing quote: the value runs to the end of the line.
            p += strcspn(p, "\r\n");
            *p = 0;
        }
    } else if (*p && *p != '\r' && *p != '\n') {
        value = p;
        while (*p && !rc_is_blank(*p))
            p++;
        if (*p)
            *p++ = 0;
    }

    OptionDef *entry = rc_find(rc, name);
    if (!entry) {
        fprintf(stderr, "error: unknown option %s, on line %d of file: %s\n", name, line_no,
                description);
        return -1;
    }
    // An option without a value (set-int, callback) is a command-line word:
    // an ini file that names one would run it at every start.
    if (entry->type == OPTION_TYPE_SET_INT || entry->type == OPTION_TYPE_CALLBACK) {
        fprintf(stderr, "%s, line %d: %s is a command, not a setting\n", description, line_no,
                name);
        return 0;
    }
    if (rc_type_needs_argument(entry) && !value) {
        fprintf(stderr, "error: %s requires an argument, on line %d of file: %s\n", name,
                line_no, description);
        return -1;
    }
    // Only blanks or a '#' comment may follow the value. This is checked before the value is
    // applied, so a line with leftovers changes nothing.
    while (rc_is_blank(*p))
        p++;
    if (*p && *p != '#') {
        char *garbage = p;
        while (*p && !rc_is_blank(*p))
            p++;
        *p = 0;
        fprintf(stderr, "error: trailing garbage: \"%s\" on line: %d of file: %s\n", garbage,
                line_no, description);
        return -1;
    }
    // Set only around this call, so that rc_where adds the location to messages from here and adds
    // nothing for values from the command line.
    snprintf(rcs.where, sizeof rcs.where, ", on line %d of file: %s", line_no, description);
    int result = rc_apply_value(entry, value, priority);
    rcs.where[0] = 0;
    return result;
}

int rc_read_ini(rc_struct *rc, FILE *f, const char *description, int priority,
                int continue_on_errors)
{
    char line[RC_LINE_MAX + 1];
    int line_no = 0;
    for (;;) {
        int got = rc_read_line(f, line);
        // getc returns EOF for a failed read as well as for the end, and ferror tells them apart.
        // A read error returns -1 even with continue_on_errors.
        if (!got && ferror(f)) {
            fprintf(stderr, "error: cannot read %s: %s\n", description, strerror(errno));
            return -1;
        }
        if (!got)
            return 0;
        line_no++;
        int failed;
        if (got == 2) {
            fprintf(stderr, "error: line too long (over %d characters), on line %d of file: %s\n",
                    RC_LINE_MAX, line_no, description);
            failed = -1;
        } else {
            failed = rc_apply_ini_line(rc, line, description, line_no, priority);
        }
        if (failed) {
            // Lines applied before the failing one keep their effect. With continue_on_errors set,
            // bad lines do not show in the result.
            if (!continue_on_errors)
                return -1;
            fprintf(stderr, "   ignoring line\n");
        }
    }
}

// A missing file is normal and gives a null without a message; any other failure is printed.
FILE *rc_open_ini(const char *path)
{
    int not_regular = 0;
    FILE *f = plat_fopen_regular(path, &not_regular);
    if (!f && not_regular)
        fprintf(stderr, "error: %s is not a regular file, not read\n", path);
    else if (!f && errno != ENOENT)
        fprintf(stderr, "error: cannot read %s: %s\n", path, strerror(errno));
    return f;
}

// A file that cannot be opened also returns 0, so success does not mean that anything was read.
int rc_load_ini(rc_struct *rc, const char *path, int priority, int continue_on_errors)
{
    fprintf(stderr, "info: trying to parse: %s\n", path);
    FILE *f = rc_open_ini(path);
    if (!f)
        return 0;
    int result = rc_read_ini(rc, f, path, priority, continue_on_errors);
    fclose(f);
    return result;
}

// Writes a string value so that the ini reader gives it back unchanged:
// bare when it is one token, else between quotes it does not contain.
static void rc_write_string(FILE *f, const char *name, const char *value)
{
    // An empty value must be quoted, or the reader would find no value. A quote mark matters only
    // as the first character: it's can go bare, since the reader looks for an opening quote only
    // there.
    bool bare = *value && *value != '"' && *value != '\'' && !strpbrk(value, " \t\r\n#");
    if (bare) {
        fprintf(f, "%-21s   %s\n", name, value);
        return;
    }
    if (!strpbrk(value, "\r\n")) {
        // Double quotes are preferred; a value such as say "hi" goes between single quotes. One
        // with both kinds falls to the comment line below.
        if (!strchr(value, '"')) {
            fprintf(f, "%-21s   \"%s\"\n", name, value);
            return;
        }
        if (!strchr(value, '\'')) {
            fprintf(f, "%-21s   '%s'\n", name, value);
            return;
        }
    }
    fprintf(f, "# %-19s   <value holds a line break or both quote marks: not written>\n", name);
}

// "%f", or more digits when six decimals would not read back to the value.
static void rc_write_float(FILE *f, const char *name, float value)
{
    char text[64];
    // 0.1 prints as 0.100000 and reads back the same. 0.0000001 would print as 0.000000, so it is
    // written with nine significant digits, which are enough for any 32-bit float.
    snprintf(text, sizeof(text), "%f", (double)value);
    if (strtof(text, nullptr) != value)
        snprintf(text, sizeof(text), "%.9g", (double)value);
    fprintf(f, "%-21s   %s\n", name, text);
}

// Writes the current values, not the defaults. Streams, set-int options and callbacks are left
// out. Linked tables get no description, so the heading and the closing blank line appear once,
// around the whole output.
int rc_write_table(OptionDef *table, FILE *f, const char *description)
{
    if (description)
        fprintf(f, "### %s ###\n", description);
    for (OptionDef *e = table; e->type; e++) {
        switch (e->type) {
        case OPTION_TYPE_STRING: {
            const char *value = *(char **)e->dest;
            if (value)
                rc_write_string(f, e->name, value);
            else
                fprintf(f, "# %-19s   <NULL> (not set)\n", e->name);
            break;
        }
        case OPTION_TYPE_BOOL:
        case OPTION_TYPE_INT:
            fprintf(f, "%-21s   %d\n", e->name, (int)*(INT32 *)e->dest);
            break;
        case OPTION_TYPE_FLOAT:
            rc_write_float(f, e->name, *(float *)e->dest);
            break;
        case OPTION_TYPE_TITLE:
            fprintf(f, "\n### %s ###\n", e->name);
            break;
        case OPTION_TYPE_LINK:
            if (rc_write_table((OptionDef *)e->dest, f, nullptr))
                return -1;
            break;
        default:
            break;
        }
    }
    if (description)
        fprintf(f, "\n");
    return 0;
}

int rc_write_ini(rc_struct *rc, FILE *f, const char *description)
{
    return rc_write_table(rc_table_of(rc), f, description);
}

int rc_save_ini(rc_struct *rc, const char *path, int append)
{
    if (append) {
        FILE *f = fopen(path, "a");
        if (!f)
            return -1;
        int result = rc_write_ini(rc, f, path);
        // rc_write_table does not check its prints, so a failed write shows up only in the
        // stream's error flag.
        if (ferror(f))
            result = -1;
        // fclose may change errno, so the first error is saved across it; the error from fclose is
        // reported only when nothing failed before.
        int saved = errno;
        if (fclose(f) && !result) {
            result = -1;
            saved = errno;
        }
        errno = saved;
        return result;
    }
    // A new file replaces the old one only when written whole.
    OsdFile *file = osd_fopen_replacing(path);
    if (!file)
        return -1;
    // EIO stands in when errno is 0, so the failure is passed on with a real error number.
    if (rc_write_ini(rc, file->stream, path))
        osd_file_fail(file, errno ? errno : EIO);
    return osd_file_close_checked(file);
}

static const char *rc_help_text(const OptionDef *e)
{
    return e->help ? e->help : "no help available";
}

int rc_help_table(OptionDef *table, FILE *f)
{
    // Indexed by the type number, so the order must follow the OPTION_TYPE_ values. Types outside
    // 0 to 8 get no suffix.
    static const char *const suffix[] = {"", "", " <string>", " <int>", " <float>", "",
                                         "", " <filename>", " <arg>"};
    for (OptionDef *e = table; e->type; e++) {
        switch (e->type) {
        case OPTION_TYPE_TITLE:
            fprintf(f, "\n*** %s ***\n", e->name);
            break;
        case OPTION_TYPE_LINK:
            rc_help_table((OptionDef *)e->dest, f);
            break;
        case OPTION_TYPE_REMOVED:
            break;
        default: {
            // A boolean with a short name comes out as "-[no]name / -[no]short", other options
            // without the "[no]".
            bool is_bool = e->type == OPTION_TYPE_BOOL;
            bool has_short = e->short_name != nullptr;
            const char *type_suffix = (e->type >= 0 && e->type <= 8) ? suffix[e->type] : "";
            char left[RC_LINE_MAX + 1];
            snprintf(left, sizeof(left), "-%s%s%s%s%s%s", is_bool ? "[no]" : "", e->name,
                     has_short ? " / -" : "", has_short && is_bool ? "[no]" : "",
                     has_short ? e->short_name : "", type_suffix);
            print_columns(f, left, rc_help_text(e));
            break;
        }
        }
    }
    return 0;
}

int rc_help(rc_struct *rc, FILE *f)
{
    return rc_help_table(rc_table_of(rc), f);
}

// The same walk as rc_help_table, but written as mdoc list items; the list around them is not
// opened or closed here.
int rc_man_table(OptionDef *table, FILE *f)
{
    static const char *const suffix[] = {"", "", " Ar string", " Ar int", " Ar float", "",
                                         "", " Ar filename", " Ar arg"};
    for (OptionDef *e = table; e->type; e++) {
        switch (e->type) {
        case OPTION_TYPE_TITLE:
            fprintf(f, ".It \\fB*** %s ***\\fR\n", e->name);
            break;
        case OPTION_TYPE_LINK:
            rc_man_table((OptionDef *)e->dest, f);
            break;
        case OPTION_TYPE_REMOVED:
            break;
        default: {
            bool is_bool = e->type == OPTION_TYPE_BOOL;
            bool has_short = e->short_name != nullptr;
            fprintf(f, ".It Fl %s%s%s%s%s%s\n%s\n", is_bool ? "[no]" : "", e->name,
                    has_short ? " , " : "", has_short && is_bool ? "[no]" : "",
                    has_short ? e->short_name : "",
                    (e->type >= 0 && e->type <= 8) ? suffix[e->type] : "", rc_help_text(e));
            break;
        }
        }
    }
    return 0;
}

int rc_man(rc_struct *rc, FILE *f)
{
    return rc_man_table(rc_table_of(rc), f);
}

// Hands out the rc's own array, not a copy: it goes with rc_free and may move when another command
// line is parsed.
void rc_arguments(rc_struct *rc, int *count, char ***args)
{
    *count = rc->arg_count;
    *args = rc->arg;
}

// A callback for integer options: it reads the value that rc_apply_value has just stored. As a
// callback it must set the priority itself.
int rc_power_of_two_check(OptionDef *entry, const char *arg, int priority)
{
    UINT32 value = (UINT32) * (INT32 *)entry->dest;
    // Subtracting 1 flips the lowest set bit and the zeros below it: 8 & 7 is 0 and passes, 12 &
    // 11 is 8 and is refused. Zero would pass that test, so it is checked separately.
    if (value == 0 || (value & (value - 1))) {
        fprintf(stderr, "error invalid value for %s: %s%s\n", entry->name, arg, rc_where());
        return -1;
    }
    entry->priority = priority;
    return 0;
}

// Returns how many numbers were stored: "640x480" with 'x' gives 2, "640x" gives 1. Text after the
// last number is not reported, and entries beyond the count are left untouched.
int rc_scan_ints(const char *text, char separator, int *values, int max)
{
    int count = 0;
    while (count < max) {
        // Every number but the first needs the separator directly before it.
        if (count && *text++ != separator)
            break;
        char *end;
        errno = 0;
        long value = strtol(text, &end, 10);
        if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX)
            break;
        values[count++] = (int)value;
        text = end;
    }
    return count;
}

// Screen width from COLUMNS, 80 when unset; kept within 6..32767 so that
// the column arithmetic stays small.
static int rc_columns()
{
    const char *text = getenv("COLUMNS");
    if (!text)
        return 80;
    long width = strtol(text, nullptr, 10);
    // Text that is no number parses as 0 and lands here too. At 6 the left column is (int)(5 *
    // 0.4) = 2 wide and holds one character a line; at 5 it would be 1 wide and hold none, and
    // print_columns would never finish.
    if (width <= 5)
        return 6;
    return width > 32767 ? 32767 : (int)width;
}

// Length of the next chunk of `text` that fits `width` columns.
static size_t rc_chunk(const char *text, int width)
{
    size_t len = strlen(text);
    size_t n = len < (size_t)(width - 1) ? len : (size_t)(width - 1);
    // The search starts at the second character, so a leading line break cannot give an empty
    // chunk, and text that is not empty always moves forward.
    const char *nl = n > 1 ? (const char *)memchr(text + 1, '\n', n - 1) : nullptr;
    if (nl)
        n = (size_t)(nl - text);
    if (len > n) {
        // Break after a word; the character after the chunk counts.
        size_t k = n;
        // With "one two three" and width 9, n starts at 8, inside "three", and k steps back to the
        // blank at 7, leaving "one two". A word too long for the column has no such blank and is
        // cut at n.
        while (k >= 1 && text[k] != ' ' && text[k] != '\n')
            k--;
        if (k >= 1)
            n = k;
    }
    return n;
}

void print_columns(FILE *f, const char *left, const char *right)
{
    int width = rc_columns();
    // At 80 columns the left part gets (int)(79 * 0.4) = 31 and the right one 48. rc_chunk fills
    // at most one less than that, so a blank always parts the columns.
    int left_width = (int)((width - 1) * 0.4);
    int right_width = (width - 1) - left_width;
    const char *text[2] = {left ? left : "", right ? right : ""};
    const int column[2] = {left_width, right_width};

    while (*text[0] || *text[1]) {
        for (int i = 0; i < 2; i++) {
            size_t n = rc_chunk(text[i], column[i]);
            // The width pads the chunk to its column and the precision stops it after n
            // characters. A column that has run out prints only padding, which keeps the other one
            // in place.
            fprintf(f, "%-*.*s", column[i], (int)n, text[i]);
            text[i] += n;
            // Drops the blank or line break the chunk ended at, so the next line starts with a
            // word; several line breaks in a row count as one.
            while (*text[i] == ' ' || *text[i] == '\n')
                text[i]++;
        }
        fprintf(f, "\n");
    }
}

void print_columns_stdout(const char *left, const char *right)
{
    print_columns(stdout, left, right);
}

// Standard C defines clock() as processor time used, not time of day. Widening to 64 bits before
// multiplying keeps the product from overflowing, and dividing last keeps the fraction of a
// second.
INT64 clock_us()
{
    return (INT64)clock() * 1000000 / CLOCKS_PER_SEC;
}
