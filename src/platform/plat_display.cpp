// Choice of the display and audio back ends.
#include "platform/plat_audio.h"
#include "platform/plat_display.h"

#if ZYLA_HAVE_SDL2
#include "platform/sdl/plat_sdl.h"
#endif

namespace {
const PlatDisplayBackend *display_chosen;
const PlatAudioBackend *audio_chosen;
}  // namespace

const PlatDisplayBackend *plat_display()
{
    if (!display_chosen) {
#if ZYLA_HAVE_SDL2
        display_chosen = plat_sdl_video_available() ? &plat_display_sdl : &plat_display_headless;
#else
        display_chosen = &plat_display_headless;
#endif
    }
    return display_chosen;
}

void plat_display_use(const PlatDisplayBackend *backend) { display_chosen = backend; }

const PlatAudioBackend *plat_audio()
{
    if (!audio_chosen) {
#if ZYLA_HAVE_SDL2
        audio_chosen = plat_sdl_audio_available() ? &plat_audio_sdl : &plat_audio_headless;
#else
        audio_chosen = &plat_audio_headless;
#endif
    }
    return audio_chosen;
}

void plat_audio_use(const PlatAudioBackend *backend) { audio_chosen = backend; }
