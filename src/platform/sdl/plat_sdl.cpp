// SDL2 display and audio back ends. The window shows each picture 1:1 at the
// place the host asks for; keyboard, mouse and joystick events are turned
// into the input back end's states (PC scan codes, joystick OS codes).
#include "platform/sdl/plat_sdl.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/hostinput.h"
#include "platform/plat_input.h"

namespace {

// ---- Keyboard: SDL scancodes to PC set-1 scan codes ----------------------------

struct KeyMap {
    SDL_Scancode sdl;
    UINT8 pc;
};
const KeyMap key_map[] = {
    {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_1, 2}, {SDL_SCANCODE_2, 3}, {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5}, {SDL_SCANCODE_5, 6}, {SDL_SCANCODE_6, 7}, {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9}, {SDL_SCANCODE_9, 10}, {SDL_SCANCODE_0, 11}, {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13}, {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_E, 18}, {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20}, {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24}, {SDL_SCANCODE_P, 25}, {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27}, {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_S, 31}, {SDL_SCANCODE_D, 32}, {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34}, {SDL_SCANCODE_H, 35}, {SDL_SCANCODE_J, 36}, {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38}, {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41}, {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44}, {SDL_SCANCODE_X, 45}, {SDL_SCANCODE_C, 46}, {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48}, {SDL_SCANCODE_N, 49}, {SDL_SCANCODE_M, 50}, {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52}, {SDL_SCANCODE_SLASH, 53}, {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_LALT, 56}, {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58}, {SDL_SCANCODE_F1, 59}, {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61}, {SDL_SCANCODE_F4, 62}, {SDL_SCANCODE_F5, 63}, {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65}, {SDL_SCANCODE_F8, 66}, {SDL_SCANCODE_F9, 67}, {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_SCROLLLOCK, 70}, {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72}, {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75}, {SDL_SCANCODE_KP_5, 76}, {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78}, {SDL_SCANCODE_KP_1, 79}, {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_0, 82}, {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_F11, 87}, {SDL_SCANCODE_F12, 88}, {SDL_SCANCODE_F13, 100},
    {SDL_SCANCODE_F14, 101}, {SDL_SCANCODE_F15, 102}, {SDL_SCANCODE_KP_ENTER, 156},
    {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_PRINTSCREEN, 183},
    {SDL_SCANCODE_RALT, 184}, {SDL_SCANCODE_HOME, 199}, {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_PAGEUP, 201}, {SDL_SCANCODE_LEFT, 203}, {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207}, {SDL_SCANCODE_DOWN, 208}, {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_INSERT, 210}, {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_LGUI, 219},
    {SDL_SCANCODE_RGUI, 220}, {SDL_SCANCODE_APPLICATION, 221},
};

UINT8 pc_code_of[SDL_NUM_SCANCODES];

void key_map_build()
{
    if (pc_code_of[SDL_SCANCODE_ESCAPE])
        return;
    for (const KeyMap &k : key_map)
        pc_code_of[k.sdl] = k.pc;
}

// ---- Joysticks and mice ----------------------------------------------------------

enum { STICKS = 4, AXES = 2, BUTTONS = 8, HAT_KINDS = 4 };
SDL_Joystick *sticks[STICKS];
int mouse_dx, mouse_dy;

int stick_index(SDL_JoystickID id)
{
    for (int s = 0; s < STICKS; s++)
        if (sticks[s] && SDL_JoystickInstanceID(sticks[s]) == id)
            return s;
    return -1;
}

void joysticks_open()
{
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK))
        return;
    for (int i = 0, s = 0; i < SDL_NumJoysticks() && s < STICKS; i++)
        if ((sticks[s] = SDL_JoystickOpen(i)))
            s++;
}

void joy_axis(int s, int axis, int value)
{
    if (axis >= AXES)
        return;
    plat_input_set_joy(plat_joy_os_code(s, PLAT_JOY_AXIS_MIN, axis),
                       hostinput_axis_active(JOY_AXIS_MIN, value, -32768, 32767));
    plat_input_set_joy(plat_joy_os_code(s, PLAT_JOY_AXIS_MAX, axis),
                       hostinput_axis_active(JOY_AXIS_MAX, value, -32768, 32767));
    int x = hostinput_analog(SDL_JoystickGetAxis(sticks[s], 0), -32768, 32767);
    int y = hostinput_analog(SDL_JoystickGetAxis(sticks[s], 1), -32768, 32767);
    plat_input_set_analog(s, x, y);
}

// ---- Display ---------------------------------------------------------------------

SDL_Window *window;
SDL_Renderer *renderer;
SDL_Texture *texture;
int texture_w, texture_h, texture_depth;
int led_bits;

int sdl_open(const char *title, int width, int height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO))
        return -1;
    key_map_build();
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, SDL_WINDOW_RESIZABLE);
    if (!window)
        return -1;
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) {
        SDL_DestroyWindow(window);
        window = nullptr;
        return -1;
    }
    joysticks_open();
    return 0;
}

void sdl_close()
{
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    texture_w = texture_h = texture_depth = 0;
}

void sdl_set_size(int width, int height, int full)
{
    if (!window)
        return;
    SDL_SetWindowFullscreen(window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!full)
        SDL_SetWindowSize(window, width, height);
}

void sdl_client_size(int *width, int *height)
{
    *width = *height = 0;
    if (renderer)
        SDL_GetRendererOutputSize(renderer, width, height);
}

void sdl_screen_size(int *width, int *height)
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w;
        *height = mode.h;
    } else {
        *width = 640;
        *height = 480;
    }
}

void sdl_present(const void *pixels, int pitch, int width, int height, int depth, int x, int y,
                 int)
{
    if (!renderer)
        return;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (width > 0 && height > 0) {
        if (!texture || texture_w != width || texture_h != height || texture_depth != depth) {
            if (texture)
                SDL_DestroyTexture(texture);
            texture = SDL_CreateTexture(renderer,
                                        depth == 16 ? SDL_PIXELFORMAT_RGB555
                                                    : SDL_PIXELFORMAT_RGB888,
                                        SDL_TEXTUREACCESS_STREAMING, width, height);
            texture_w = width;
            texture_h = height;
            texture_depth = depth;
        }
        if (texture && SDL_UpdateTexture(texture, nullptr, pixels, pitch) == 0) {
            SDL_Rect dst = {x, y, width, height};
            SDL_RenderCopy(renderer, texture, nullptr, &dst);
        }
    }
    SDL_RenderPresent(renderer);
}

int sdl_pump()
{
    int events = 0;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            // Closing the last window also sends a quit: that is a close.
            if (!(events & PLAT_EVENT_CLOSED))
                events |= PLAT_EVENT_QUIT;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                events = (events & ~PLAT_EVENT_QUIT) | PLAT_EVENT_CLOSED;
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                     e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                events |= PLAT_EVENT_EXPOSE;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (UINT8 pc = pc_code_of[e.key.keysym.scancode])
                plat_input_set_key(pc, e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button >= 1 && e.button.button <= 2)
                plat_input_set_joy(plat_joy_os_code(0, PLAT_MOUSE_BUTTON, e.button.button - 1),
                                   e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEMOTION:
            mouse_dx += e.motion.xrel;
            mouse_dy += e.motion.yrel;
            break;
        case SDL_JOYAXISMOTION:
            if (int s = stick_index(e.jaxis.which); s >= 0)
                joy_axis(s, e.jaxis.axis, e.jaxis.value);
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (int s = stick_index(e.jbutton.which); s >= 0 && e.jbutton.button < BUTTONS)
                plat_input_set_joy(plat_joy_os_code(s, PLAT_JOY_BUTTON, e.jbutton.button),
                                   e.type == SDL_JOYBUTTONDOWN);
            break;
        default:
            break;
        }
    }
    if (mouse_dx || mouse_dy) {
        plat_input_set_mouse_delta(0, mouse_dx, mouse_dy);
        mouse_dx = mouse_dy = 0;
    }
    return events;
}

int sdl_leds_get()
{
    SDL_Keymod mod = SDL_GetModState();
    return (mod & KMOD_NUM ? 1 : 0) | (mod & KMOD_CAPS ? 2 : 0) | (mod & KMOD_SCROLL ? 4 : 0) |
           (led_bits & ~7);
}

// SDL cannot drive the keyboard LEDs; the wanted state is only kept.
void sdl_leds_set(int bits) { led_bits = bits & 7; }

void sdl_show_cursor(int show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

// ---- Audio -----------------------------------------------------------------------

SDL_AudioDeviceID audio_device;
UINT8 *ring;
int ring_size;
int play_pos;
float gain = 1.0f;

void audio_callback(void *, Uint8 *stream, int len)
{
    // Signed 16-bit samples: the gain applies per sample.
    for (int i = 0; i + 1 < len; i += 2) {
        INT16 s;
        memcpy(&s, ring + play_pos, 2);
        float v = (float)s * gain;
        s = (INT16)(v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : v);
        memcpy(stream + i, &s, 2);
        play_pos = (play_pos + 2) % ring_size;
    }
}

int sdl_audio_open(int sample_rate, int channels, int ring_bytes)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) || ring_bytes <= 0 || ring_bytes % 2)
        return -1;
    ring = (UINT8 *)calloc((size_t)ring_bytes, 1);
    if (!ring)
        return -1;
    ring_size = ring_bytes;
    play_pos = 0;
    SDL_AudioSpec want = {}, have;
    want.freq = sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = (Uint8)channels;
    want.samples = 512;
    want.callback = audio_callback;
    audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audio_device) {
        free(ring);
        ring = nullptr;
        return -1;
    }
    SDL_PauseAudioDevice(audio_device, 0);
    return 0;
}

void sdl_audio_close()
{
    if (audio_device)
        SDL_CloseAudioDevice(audio_device);
    audio_device = 0;
    free(ring);
    ring = nullptr;
    ring_size = 0;
}

int sdl_audio_play_position()
{
    if (!audio_device)
        return 0;
    SDL_LockAudioDevice(audio_device);
    int p = play_pos;
    SDL_UnlockAudioDevice(audio_device);
    return p;
}

int sdl_audio_write(int offset, const void *data, int bytes)
{
    if (!audio_device || bytes > ring_size || offset < 0 || offset >= ring_size)
        return -1;
    SDL_LockAudioDevice(audio_device);
    const UINT8 *src = (const UINT8 *)data;
    int first = ring_size - offset < bytes ? ring_size - offset : bytes;
    memcpy(ring + offset, src, (size_t)first);
    memcpy(ring, src + first, (size_t)(bytes - first));
    SDL_UnlockAudioDevice(audio_device);
    return 0;
}

void sdl_audio_set_volume(int centibels)
{
    float g = centibels <= -10000 ? 0.0f : (float)std::pow(10.0, centibels / 2000.0);
    if (audio_device)
        SDL_LockAudioDevice(audio_device);
    gain = g;
    if (audio_device)
        SDL_UnlockAudioDevice(audio_device);
}

}  // namespace

const PlatDisplayBackend plat_display_sdl = {
    .name = "sdl",
    .open = sdl_open,
    .close = sdl_close,
    .set_size = sdl_set_size,
    .client_size = sdl_client_size,
    .screen_size = sdl_screen_size,
    .present = sdl_present,
    .pump = sdl_pump,
    .leds_get = sdl_leds_get,
    .leds_set = sdl_leds_set,
    .show_cursor = sdl_show_cursor,
};

const PlatAudioBackend plat_audio_sdl = {
    .name = "sdl",
    .open = sdl_audio_open,
    .close = sdl_audio_close,
    .play_position = sdl_audio_play_position,
    .write = sdl_audio_write,
    .set_volume = sdl_audio_set_volume,
};

int plat_sdl_video_available()
{
    if (getenv("ZYLA_HEADLESS"))
        return 0;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

int plat_sdl_audio_available()
{
    if (getenv("ZYLA_HEADLESS"))
        return 0;
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}
