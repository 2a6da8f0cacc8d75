// Choice of the display and audio back ends.
#include <cstdlib>

#include "platform/plat_audio.h"
#include "platform/plat_display.h"

#if ZYLA_HAVE_SDL2
#include "platform/sdl/plat_sdl.h"
#endif

namespace {
// The back ends in use: chosen on first use (or by a test) for the whole
// process, so no module reset forgets them.
struct BackendChoice {
    const PlatDisplayBackend *display;
    const PlatAudioBackend *audio;
};
BackendChoice chosen;
}  // namespace

const PlatDisplayBackend *plat_display()
{
    if (!chosen.display) {
#if ZYLA_HAVE_SDL2
        chosen.display = plat_sdl_video_available() ? &plat_display_sdl : &plat_display_headless;
#else
        chosen.display = &plat_display_headless;
#endif
    }
    return chosen.display;
}

void plat_display_use(const PlatDisplayBackend *backend) { chosen.display = backend; }

const char *plat_display_unreached()
{
#if ZYLA_HAVE_SDL2
    if (plat_display() == &plat_display_headless)
        return plat_sdl_display_unreached();
#endif
    return nullptr;
}

const PlatAudioBackend *plat_audio()
{
    const char *file = getenv("ZYLA_AUDIO_FILE");
    if (!chosen.audio && file && *file)
        chosen.audio = &plat_audio_file;
    if (!chosen.audio) {
#if ZYLA_HAVE_SDL2
        // Sound goes with the window: a run without one is headless whole.
        // With a window SDL's sound is used, and a device that cannot be
        // opened is told by its open.
        chosen.audio =
            plat_display() != &plat_display_headless ? &plat_audio_sdl : &plat_audio_headless;
#else
        chosen.audio = &plat_audio_headless;
#endif
    }
    return chosen.audio;
}

void plat_audio_use(const PlatAudioBackend *backend) { chosen.audio = backend; }
