#include "base/reset.h"

#include <vector>

// Built on first use: registrations run during static initialisation, in
// an order no file can rely on.
static std::vector<module_reset_fn> &module_resets()
{
    static std::vector<module_reset_fn> resets;
    return resets;
}

int module_register_reset(module_reset_fn fn)
{
    std::vector<module_reset_fn> &resets = module_resets();
    bool known = false;
    for (module_reset_fn f : resets)
        known = known || f == fn;
    if (fn && !known)
        resets.push_back(fn);
    return static_cast<int>(resets.size());
}

void reset_all_modules()
{
    for (module_reset_fn fn : module_resets())
        fn();
}
