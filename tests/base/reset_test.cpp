#include "base/reset.h"

#include <string>

#include "cpuexec.h"
#include "cpuintrf.h"
#include "inptport.h"
#include "input.h"
#include "memory.h"
#include "sndintrf.h"
#include "state.h"
#include "timer.h"
#include "sndchips/mixer.h"
#include "video.h"
#include "support/zyla_test.h"

namespace {

std::string reset_log;
void reset_a() { reset_log += 'a'; }
void reset_b() { reset_log += 'b'; }

// A second registration of one function is ignored, a null one too; the
// resets run once each, in the order they came.
TEST(ModuleReset, EachResetRunsOnceInRegistrationOrder)
{
    int before = module_register_reset(nullptr);
    EXPECT_EQ(module_register_reset(reset_b), before + 1);
    EXPECT_EQ(module_register_reset(reset_a), before + 2);
    EXPECT_EQ(module_register_reset(reset_b), before + 2);
    reset_log.clear();
    reset_all_modules();
    EXPECT_EQ(reset_log, "ba");
}

// The core modules register their resets where they are defined: linking
// one in registers it, and registering it again adds nothing.
TEST(ModuleReset, CoreModulesRegisterTheirOwn)
{
    const struct {
        const char *name;
        module_reset_fn fn;
    } modules[] = {
        {"input ports", input_port_reset_state},
        {"input port defaults", input_port_default_table_reset},
        {"input", input_reset_state},
        {"run loop", cpuexec_reset_state},
        {"CPU interface", cpuintrf_reset_state},
        {"timers", timer_reset_state},
        {"mixer", mixer_reset_program_state},
        {"memory", memory_shutdown},
        {"save states", state_save_clear_registry},
        {"sound latches", sound_latches_reset_state},
        {"video", video_reset},
    };
    for (const auto &m : modules) {
        int count = module_register_reset(nullptr);
        EXPECT_EQ(module_register_reset(m.fn), count) << m.name;
    }
}

} // namespace
