/*
 * Resets the program's modules and then runs the registered hooks in the order they were added. It
 * also makes temporary directories and finds test data. Both directory functions answer failure
 * with an empty string.
 */
#include "support/zyla_test.h"

#include <sys/stat.h>

#include <cstdlib>

#include <vector>

#include "base/reset.h"
#include "host/modules.h"

// Every test program runs with the program's modules joined up.
static const int modules_registered = (modules_register(), 1);

// Built on first use, so hooks can be registered from other files' static initialisers in whatever
// order those run.
static std::vector<test_reset_hook> &test_hooks()
{
    static std::vector<test_reset_hook> hooks;
    return hooks;
}

int test_register_reset(test_reset_hook hook)
{
    test_hooks().push_back(hook);
    return static_cast<int>(test_hooks().size());
}

void test_reset_all()
{
    reset_all_modules();
    for (test_reset_hook hook : test_hooks())
        hook();
}

std::string test_temp_dir(const char *tag)
{
    std::string pattern = std::string("/tmp/zyla-") + tag + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

std::string test_data_dir(const char *sub)
{
    std::string path = std::string(ZYLA_TESTDATA_DIR) + "/" + sub;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "";
    return path;
}
