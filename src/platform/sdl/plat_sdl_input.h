// SDL2 input back end: the keyboard, the mouse and the joysticks SDL finds,
// their events turned into the input states (PC scan codes, joystick OS
// codes). The window's event pump hands it every event it does not handle.
#pragma once

#include "platform/plat_input.h"

union SDL_Event;

extern const PlatInputBackend plat_input_sdl;

void plat_sdl_input_event(const SDL_Event *event);
