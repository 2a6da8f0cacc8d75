// Option parser: option tables, priorities, command line and ini files.
//
// An option table is an array of OptionDef ended by an entry of type
// OPTION_TYPE_END. Values arrive from defaults (priority 0), ini files (1)
// and the command line (2); a value is replaced only by a source of equal or
// higher priority.
#pragma once

#include <cstdio>

#include "zytypes.h"

enum OptionType : INT32 {
    OPTION_TYPE_REMOVED = -1,     // a link taken out of the parser state
    OPTION_TYPE_END = 0,          // ends a table
    OPTION_TYPE_BOOL = 1,         // INT32, parsed like an int; "no" prefix negates
    OPTION_TYPE_STRING = 2,       // char *, an owned copy of the text
    OPTION_TYPE_INT = 3,          // INT32
    OPTION_TYPE_FLOAT = 4,        // float
    OPTION_TYPE_SET_INT = 5,      // INT32 = (int)min, takes no argument
    OPTION_TYPE_TITLE = 6,        // section title, name is the title
    OPTION_TYPE_FILE = 7,         // FILE *, opened for reading (min 0) or writing
    OPTION_TYPE_CALLBACK_ARG = 8, // callback alone handles the argument
    OPTION_TYPE_CALLBACK = 9,     // callback alone runs, no argument
    OPTION_TYPE_LINK = 10,        // dest is another table
};

struct OptionDef;

// Called after the value is stored; records the priority in the entry and
// returns 0 when it accepts the value, else returns -1.
typedef int (*option_callback)(OptionDef *entry, const char *arg, int priority);

struct OptionDef {
    const char *name;
    const char *short_name;
    INT32 type;
    void *dest;
    const char *default_text;
    float min;                 // set-int: the value stored
    float max;                 // max == min: no range check
    option_callback callback;
    const char *help;          // NULL prints "no help available"
    INT32 priority;            // priority of the source of the current value
};

struct rc_struct {
    OptionDef *option;         // link table, one OPTION_TYPE_LINK per table
    int option_size;           // capacity in entries
    char **arg;                // non-option arguments in command-line order
    int arg_size;              // capacity
    int arg_count;
};

typedef int (*rc_arg_callback)(char *arg);

// Rows for writing option tables.
#define OPTION_TITLE(text) {.name = text, .type = OPTION_TYPE_TITLE}
#define OPTION_LINK(table) {.type = OPTION_TYPE_LINK, .dest = table}
#define OPTION_BOOL(name_, short_name_, var, def, help_)                                        \
    {.name = name_, .short_name = short_name_, .type = OPTION_TYPE_BOOL, .dest = var,            \
     .default_text = def, .help = help_}
#define OPTION_SET_INT(name_, short_name_, var, value, help_)                                   \
    {.name = name_, .short_name = short_name_, .type = OPTION_TYPE_SET_INT, .dest = var,         \
     .min = value, .help = help_}
#define OPTION_END {.type = OPTION_TYPE_END}

rc_struct *rc_new();
void rc_free(rc_struct *rc);
int rc_register_option(rc_struct *rc, OptionDef *table);
int rc_remove_table(rc_struct *rc, OptionDef *table);

int rc_set_defaults(OptionDef *table);
void rc_release_values(OptionDef *table);

OptionDef *rc_lookup(OptionDef *table, const char *name);
OptionDef *rc_find(rc_struct *rc, const char *name);

int rc_apply_value(OptionDef *entry, const char *arg, int priority);
int rc_apply_by_name(rc_struct *rc, const char *name, const char *arg, int priority);
int rc_apply_by_name(OptionDef *table, const char *name, const char *arg, int priority);

int rc_type_needs_argument(const OptionDef *entry);
int rc_needs_argument(rc_struct *rc, const char *name);
int rc_needs_argument(OptionDef *table, const char *name);

int rc_entry_priority(const OptionDef *entry);
int rc_priority(rc_struct *rc, const char *name);
int rc_priority(OptionDef *table, const char *name);

int rc_parse_commadline(rc_struct *rc, int argc, char **argv, int priority,
                        rc_arg_callback arg_callback);
// Options that take no value (set-int and callback entries) are
// command-line words: an ini line naming one is told and passed over.
int rc_read_ini(rc_struct *rc, FILE *f, const char *description, int priority,
                int continue_on_errors);
int rc_load_ini(rc_struct *rc, const char *path, int priority, int continue_on_errors);
// Opens an ini file for reading; NULL when there is none, or (told on
// stderr, naming the file) when it cannot be read or is not a regular file
// (a FIFO or a device is never waited on).
FILE *rc_open_ini(const char *path);

int rc_write_table(OptionDef *table, FILE *f, const char *description);
int rc_write_ini(rc_struct *rc, FILE *f, const char *description);
// Writes every option to path ("a" with append set, else "w"); -1 when the
// file cannot be opened or written (errno tells why).
int rc_save_ini(rc_struct *rc, const char *path, int append);

int rc_help_table(OptionDef *table, FILE *f);
int rc_help(rc_struct *rc, FILE *f);
int rc_man_table(OptionDef *table, FILE *f);
int rc_man(rc_struct *rc, FILE *f);

void rc_arguments(rc_struct *rc, int *count, char ***args);
OptionDef *rc_table_of(rc_struct *rc);

// Ready-made callback for int options: accepts powers of two only.
int rc_power_of_two_check(OptionDef *entry, const char *arg, int priority);
// While an ini line is applied: ", on line N of file: F", else empty. A
// callback that refuses a value adds it to its message.
const char *rc_where();

// Reads up to `max` decimal ints separated by `separator` from the start of
// text, as sscanf with "%dx%d" would, but refusing numbers that do not fit
// an int; returns how many were read.
int rc_scan_ints(const char *text, char separator, int *values, int max);

// Two-column printer, wrapped to the COLUMNS environment variable.
void print_columns(FILE *f, const char *left, const char *right);
void print_columns_stdout(const char *left, const char *right);

// Processor time in microseconds.
INT64 clock_us();
