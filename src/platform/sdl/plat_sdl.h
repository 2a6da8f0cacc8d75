// SDL2 back ends of the display and audio records; SDL's keyboard, mouse
// and joystick events feed the input back end's state.
#pragma once

#include "platform/plat_audio.h"
#include "platform/plat_display.h"

extern const PlatDisplayBackend plat_display_sdl;
extern const PlatAudioBackend plat_audio_sdl;

// Nonzero when SDL can open a window / play sound. Without a display
// (neither DISPLAY nor WAYLAND_DISPLAY, or only SDL's offscreen or dummy
// driver) and with ZYLA_HEADLESS (other than 0) both are 0; ZYLA_HEADLESS=0
// or SDL_VIDEODRIVER leaves the choice to SDL.
int plat_sdl_video_available();
int plat_sdl_audio_available();
// After plat_sdl_video_available gave 0 for a display SDL tried and could
// not reach: the display's name (DISPLAY, else WAYLAND_DISPLAY; "" when
// neither is set); NULL when SDL was not tried or reached it.
const char *plat_sdl_display_unreached();
