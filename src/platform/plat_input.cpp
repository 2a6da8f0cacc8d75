// Choice of the input back end, and the names the back ends give the
// controls of the devices they open.
#include "platform/plat_display.h"
#include "platform/plat_input.h"

#if ZYLA_HAVE_SDL2
#include "platform/sdl/plat_sdl.h"
#include "platform/sdl/plat_sdl_input.h"
#endif

const char *const plat_joy_axis_names[PLAT_JOY_AXES] = {
    "X", "Y", "Z", "X Rotation", "Y Rotation", "Z Rotation", "Slider 0", "Slider 1",
};
const char *const plat_joy_button_names[PLAT_JOY_BUTTONS] = {
    "Button 1",  "Button 2",  "Button 3",  "Button 4",  "Button 5",  "Button 6",  "Button 7",
    "Button 8",  "Button 9",  "Button 10", "Button 11", "Button 12", "Button 13", "Button 14",
    "Button 15", "Button 16", "Button 17", "Button 18", "Button 19", "Button 20", "Button 21",
    "Button 22", "Button 23", "Button 24", "Button 25", "Button 26", "Button 27", "Button 28",
    "Button 29", "Button 30", "Button 31", "Button 32",
};
const char *const plat_joy_hat_names[PLAT_JOY_HATS] = {"Hat 1", "Hat 2", "Hat 3", "Hat 4"};
const char *const plat_mouse_button_names[PLAT_MOUSE_BUTTONS] = {"B1", "B2", "B3", "B4"};

namespace {
// A test's choice; otherwise the one that goes with the display.
struct InputBackendChoice {
    const PlatInputBackend *backend;
};
InputBackendChoice input_chosen;
}  // namespace

const PlatInputBackend *plat_input_backend()
{
    if (input_chosen.backend)
        return input_chosen.backend;
#if ZYLA_HAVE_SDL2
    // SDL's devices send their events to the window's queue.
    if (plat_display() == &plat_display_sdl)
        return &plat_input_sdl;
#endif
    return &plat_input_headless;
}

void plat_input_backend_use(const PlatInputBackend *backend) { input_chosen.backend = backend; }
