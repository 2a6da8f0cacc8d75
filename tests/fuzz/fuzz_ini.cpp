// Fuzz target: the ini reader over the program's whole option table (every
// option type, the option callbacks, quoting, comments, long lines).
#include <cstdio>

#include "fuzz_support.h"
#include "host/config.h"
#include "host/rc.h"

static rc_struct *rc;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start("ini", argc, argv);
    rc = rc_new();
    if (!rc || rc_register_option(rc, config_root_opts) || rc_set_defaults(config_root_opts))
        exit(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = fmemopen(const_cast<uint8_t *>(size ? data : (const uint8_t *)""), size ? size : 1, "r");
    if (!f)
        return 0;
    rc_read_ini(rc, f, "fuzz.ini", 1, 1);
    fclose(f);
    // and once more stopping at the first error, as the command line's files do
    f = fmemopen(const_cast<uint8_t *>(size ? data : (const uint8_t *)""), size ? size : 1, "r");
    if (f) {
        rc_read_ini(rc, f, "fuzz.ini", 2, 0);
        fclose(f);
    }
    // what was read is written back as -showconfig does
    if (FILE *out = fopen("/dev/null", "w")) {
        rc_write_ini(rc, out, "fuzz");
        fclose(out);
    }
    return 0;
}
