// SDL2 display and audio back ends. The window shows each picture 1:1 at the
// place the host asks for; keyboard, mouse and joystick events go to the
// input back end (plat_sdl_input.cpp).
#include "platform/sdl/plat_sdl.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/guardalloc.h"
#include "platform/sdl/plat_leds.h"
#include "platform/sdl/plat_sdl_input.h"

namespace {

// SDL's back ends print their own probing on the standard error stream
// (alsa-lib its configuration walk when no card is there, libwayland
// "XDG_RUNTIME_DIR is invalid" when it finds no compositor). What failed is
// told by SDL_GetError and by the host, so while SDL starts a subsystem or
// opens the sound device the stream goes to /dev/null. These calls are made
// by the program's one thread; a thread SDL starts in them writes nothing
// the user needs (the probing again).
struct QuietStderr {
    int saved;
    QuietStderr()
    {
        fflush(stderr);
        saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
        int null = saved < 0 ? -1 : open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0 || dup2(null, 2) < 0) {
            if (saved >= 0)
                close(saved);
            saved = -1;
        }
        if (null >= 0)
            close(null);
    }
    ~QuietStderr()
    {
        if (saved < 0)
            return;
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }
    QuietStderr(const QuietStderr &) = delete;
    QuietStderr &operator=(const QuietStderr &) = delete;
};

// The wanted LED state, kept for a keyboard whose LEDs cannot be reached.
struct SdlInputState {
    int led_bits = 0;
};
SdlInputState sdl_in;

// ---- Display ---------------------------------------------------------------------

// Output surfaces: the primary is a render-target texture that keeps its
// picture between frames; locking it hands out a shadow copy that the
// unlock uploads through a streaming texture. The blit surface is a
// streaming texture with its own shadow.
struct SdlSurface {
    SDL_Texture *texture;     // primary: the target; blit: the stretched source
    SDL_Texture *upload;      // primary: the direct path's upload texture
    UINT8 *shadow;
    UINT8 *shown;             // the shadow as last uploaded (guarded block)
    int width, height, pitch;
    UINT32 format;
};

// The display back end's state; the window and textures are released when
// the display closes.
struct SdlDisplayState {
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    int texture_w = 0, texture_h = 0, texture_depth = 0;
    int window_full = 0;          // the window covers the screen
    int mode_is_set = 0;          // a display mode was set: exclusive full screen
    // The frame of the framed window as last reported (top, left, bottom,
    // right); frame_known = there is one.
    int frame[4] = {};
    int frame_known = 0;

    SdlSurface surfaces[2] = {};
    PlatPixelFormat primary_format = {};
    int chain = 0;                // the primary is a flipping chain
    int output_full = 0;          // the primary is the whole screen
    int output_lost = 0;          // the renderer lost its targets
    int vblank_armed = 0;         // the next show waits for the vertical blank
    int gamma_changed = 0;
    Uint16 saved_gamma[3][256] = {};

    // A picture the same as the one on the screen is not shown again: the
    // window shows it still (pause, waiting screens). `changed` = the next
    // show has something new; the blit surface's last stretch is kept.
    int changed = 1;
    int blit_changed = 1;
    SDL_Rect stretch_src = {}, stretch_dst = {};
    // The last present of the window's own picture and a copy of its pixels.
    UINT8 *presented = nullptr;
    size_t presented_size = 0;
    int presented_args[6] = {};
};
SdlDisplayState sd;

// Copies src into the kept copy `shown` when they differ; true if they did.
bool keep_if_new(UINT8 *shown, const UINT8 *src, size_t bytes)
{
    if (!shown)
        return true;
    if (!memcmp(shown, src, bytes))
        return false;
    memcpy(shown, src, bytes);
    return true;
}

// Mesa's software rasterisers (no GPU: VMs, remote X, CI) draw through
// OpenGL at a far greater cost than SDL's own software path.
bool renderer_is_software_gl()
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sd.renderer, &info) || !info.name || strncmp(info.name, "opengl", 6))
        return false;
    void *proc = SDL_GL_GetProcAddress("glGetString");
    if (!proc)
        return false;
    using GetString = const unsigned char *(*)(unsigned);
    GetString get;
    memcpy(&get, &proc, sizeof get);
    const char *name = (const char *)get(0x1F01);   // GL_RENDERER
    return name && (strstr(name, "llvmpipe") || strstr(name, "softpipe") || strstr(name, "swrast"));
}

// The renderer for the window: SDL's choice, unless that is OpenGL on a
// software rasteriser or none, then SDL's software renderer straight onto
// the window (no texture framebuffer). A renderer or framebuffer the person
// named in SDL's variables stays.
SDL_Renderer *renderer_open()
{
    sd.renderer = SDL_CreateRenderer(sd.window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (!sd.renderer)
        sd.renderer = SDL_CreateRenderer(sd.window, -1, 0);
    if (getenv(SDL_HINT_RENDER_DRIVER) || getenv(SDL_HINT_FRAMEBUFFER_ACCELERATION))
        return sd.renderer;
    if (sd.renderer && !renderer_is_software_gl())
        return sd.renderer;
    if (sd.renderer)
        SDL_DestroyRenderer(sd.renderer);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sd.renderer = SDL_CreateRenderer(sd.window, -1, SDL_RENDERER_SOFTWARE);
    return sd.renderer;
}

int sdl_open(const char *title, int width, int height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO))
        return -1;
    sd.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, SDL_WINDOW_RESIZABLE);
    if (!sd.window)
        return -1;
    if (!renderer_open()) {
        SDL_DestroyWindow(sd.window);
        sd.window = nullptr;
        return -1;
    }
    sd.window_full = sd.mode_is_set = 0;
    sd.frame_known = 0;
    sd.changed = sd.blit_changed = 1;
    return 0;
}

void output_surfaces_free();

void sdl_close()
{
    output_surfaces_free();
    if (sd.texture)
        SDL_DestroyTexture(sd.texture);
    if (sd.renderer)
        SDL_DestroyRenderer(sd.renderer);
    if (sd.window)
        SDL_DestroyWindow(sd.window);
    sd.texture = nullptr;
    sd.renderer = nullptr;
    sd.window = nullptr;
    sd.texture_w = sd.texture_h = sd.texture_depth = 0;
    sd.window_full = sd.mode_is_set = sd.frame_known = 0;
    guarded_free(sd.presented);
    sd.presented = nullptr;
    sd.presented_size = 0;
}

void sdl_screen_size(int *width, int *height)
{
    SDL_DisplayMode mode;
    int display = sd.window ? SDL_GetWindowDisplayIndex(sd.window) : 0;
    if (display < 0)
        display = 0;
    if ((sd.mode_is_set ? SDL_GetCurrentDisplayMode(display, &mode)
                     : SDL_GetDesktopDisplayMode(display, &mode)) == 0) {
        *width = mode.w;
        *height = mode.h;
    } else {
        *width = 640;
        *height = 480;
    }
}

void sdl_place(int x, int y, int width, int height, int full)
{
    if (!sd.window)
        return;
    if (full) {
        // The window is first made to cover the screen by itself, so that it
        // does so without a window manager too; one that is there then
        // takes it to full screen.
        int sw, sh;
        sdl_screen_size(&sw, &sh);
        if (!sd.window_full) {
            SDL_SetWindowBordered(sd.window, SDL_FALSE);
            SDL_SetWindowSize(sd.window, sw, sh);
            SDL_SetWindowPosition(sd.window, 0, 0);
        }
        Uint32 want = sd.mode_is_set ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
        if ((SDL_GetWindowFlags(sd.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != want)
            SDL_SetWindowFullscreen(sd.window, want);
        sd.window_full = 1;
        return;
    }
    // Back to a framed window whatever took the full screen away (leaving
    // an exclusive mode ends SDL's full screen but not the missing frame).
    const Uint32 flags = SDL_GetWindowFlags(sd.window);
    if (flags & SDL_WINDOW_FULLSCREEN_DESKTOP)
        SDL_SetWindowFullscreen(sd.window, 0);
    if (flags & SDL_WINDOW_BORDERLESS)
        SDL_SetWindowBordered(sd.window, SDL_TRUE);
    sd.window_full = 0;
    SDL_SetWindowSize(sd.window, width, height);
    SDL_SetWindowPosition(sd.window, x, y);
}

void sdl_client_size(int *width, int *height)
{
    *width = *height = 0;
    if (sd.renderer)
        SDL_GetRendererOutputSize(sd.renderer, width, height);
}

void sdl_client_position(int *x, int *y)
{
    *x = *y = 0;
    if (sd.window)
        SDL_GetWindowPosition(sd.window, x, y);
}

void sdl_work_area(PlatRect *area)
{
    SDL_Rect r;
    int display = sd.window ? SDL_GetWindowDisplayIndex(sd.window) : 0;
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &r) == 0 && r.w > 0 && r.h > 0) {
        *area = {r.x, r.y, r.x + r.w, r.y + r.h};
    } else {
        int w, h;
        sdl_screen_size(&w, &h);
        *area = {0, 0, w, h};
    }
}

void sdl_frame_sizes(int *left, int *top, int *right, int *bottom)
{
    *left = *top = *right = *bottom = 0;
    if (!sd.window || sd.window_full)
        return;
    // A window manager reports the frame a moment after it framed the
    // window; without one there is none.
    for (int tries = 0; tries < 10; tries++) {
        SDL_PumpEvents();
        if (SDL_GetWindowBordersSize(sd.window, top, left, bottom, right) == 0 &&
            (*top || *left || *bottom || *right)) {
            const int frame[4] = {*top, *left, *bottom, *right};
            memcpy(sd.frame, frame, sizeof frame);
            sd.frame_known = 1;
            return;
        }
        SDL_Delay(10);
    }
    *left = *top = *right = *bottom = 0;
    sd.frame_known = 0;
}

void sdl_present(const void *pixels, int pitch, int width, int height, int depth, int x, int y,
                 int)
{
    if (!sd.renderer)
        return;
    // The same picture at the same place, nothing else changed: it is on
    // the screen already.
    const int args[6] = {pitch, width, height, depth, x, y};
    const size_t bytes = width > 0 && height > 0 ? (size_t)pitch * (size_t)height : 0;
    bool same = !sd.changed && !memcmp(args, sd.presented_args, sizeof args);
    if (bytes != sd.presented_size) {
        guarded_free(sd.presented);
        sd.presented = bytes ? (UINT8 *)guarded_calloc(bytes, 1) : nullptr;
        sd.presented_size = sd.presented ? bytes : 0;
        same = false;
    }
    if (sd.presented && keep_if_new(sd.presented, (const UINT8 *)pixels, bytes))
        same = false;
    if (same && sd.presented)
        return;
    memcpy(sd.presented_args, args, sizeof args);
    sd.changed = 0;
    SDL_SetRenderTarget(sd.renderer, nullptr);
    SDL_SetRenderDrawColor(sd.renderer, 0, 0, 0, 255);
    SDL_RenderClear(sd.renderer);
    if (width > 0 && height > 0) {
        if (!sd.texture || sd.texture_w != width || sd.texture_h != height || sd.texture_depth != depth) {
            if (sd.texture)
                SDL_DestroyTexture(sd.texture);
            sd.texture = SDL_CreateTexture(sd.renderer,
                                        depth == 16 ? SDL_PIXELFORMAT_RGB555
                                                    : SDL_PIXELFORMAT_RGB888,
                                        SDL_TEXTUREACCESS_STREAMING, width, height);
            sd.texture_w = width;
            sd.texture_h = height;
            sd.texture_depth = depth;
        }
        if (sd.texture && SDL_UpdateTexture(sd.texture, nullptr, pixels, pitch) == 0) {
            SDL_Rect dst = {x, y, width, height};
            SDL_RenderCopy(sd.renderer, sd.texture, nullptr, &dst);
        }
    }
    SDL_RenderPresent(sd.renderer);
}

// ---- Output ----------------------------------------------------------------------

int bpp_of(Uint32 format)
{
    int bytes = SDL_BYTESPERPIXEL(format);
    return bytes == 4 ? 32 : bytes == 3 ? 24 : SDL_BITSPERPIXEL(format);
}

Uint32 texture_format(int bpp)
{
    return bpp == 16 ? SDL_PIXELFORMAT_RGB565
                     : bpp == 24 ? SDL_PIXELFORMAT_BGR24 : SDL_PIXELFORMAT_RGB888;
}

PlatPixelFormat format_of(Uint32 format)
{
    int bpp;
    Uint32 r, g, b, a;
    PlatPixelFormat f = {bpp_of(format), 0, 0, 0};
    if (SDL_PixelFormatEnumToMasks(format, &bpp, &r, &g, &b, &a)) {
        f.red_mask = r;
        f.green_mask = g;
        f.blue_mask = b;
    }
    // Three bytes in memory order blue, green, red.
    if (format == SDL_PIXELFORMAT_BGR24)
        f = {24, 0xff0000, 0x00ff00, 0x0000ff};
    return f;
}

void surface_free(int s)
{
    SdlSurface &f = sd.surfaces[s];
    if (f.texture)
        SDL_DestroyTexture(f.texture);
    if (f.upload)
        SDL_DestroyTexture(f.upload);
    guarded_free(f.shadow);
    guarded_free(f.shown);
    f = {};
}

void output_surfaces_free()
{
    surface_free(PLAT_SURFACE_PRIMARY);
    surface_free(PLAT_SURFACE_BLIT);
}

UINT32 surface_make(int s, int width, int height, Uint32 format, int access)
{
    surface_free(s);
    SdlSurface &f = sd.surfaces[s];
    f.width = width;
    f.height = height;
    f.format = format;
    // Rows on 16-byte boundaries, as the blitter's wide stores want.
    f.pitch = (width * SDL_BYTESPERPIXEL(format) + 15) & ~15;
    f.texture = SDL_CreateTexture(sd.renderer, format, access, width, height);
    f.shadow = (UINT8 *)guarded_calloc((size_t)f.pitch * (size_t)height, 1);
    f.shown = (UINT8 *)guarded_calloc((size_t)f.pitch * (size_t)height, 1);
    sd.changed = sd.blit_changed = 1;
    if (s == PLAT_SURFACE_PRIMARY)
        f.upload = SDL_CreateTexture(sd.renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!f.texture || !f.shadow || (s == PLAT_SURFACE_PRIMARY && !f.upload)) {
        surface_free(s);
        return f.shadow ? PLAT_ERR_FAILED : PLAT_ERR_NOMEM;
    }
    if (s == PLAT_SURFACE_PRIMARY) {
        // Black, and no blending when the upload is laid over the target.
        SDL_SetTextureBlendMode(f.upload, SDL_BLENDMODE_NONE);
        SDL_SetRenderTarget(sd.renderer, f.texture);
        SDL_SetRenderDrawColor(sd.renderer, 0, 0, 0, 255);
        SDL_RenderClear(sd.renderer);
        SDL_SetRenderTarget(sd.renderer, nullptr);
    } else {
        SDL_UpdateTexture(f.texture, nullptr, f.shadow, f.pitch);
    }
    return PLAT_OK;
}

UINT32 sdl_output_open(int full, int *caps)
{
    if (!sd.renderer)
        return PLAT_ERR_FAILED;
    sd.output_full = full;
    if (!SDL_RenderTargetSupported(sd.renderer))
        return PLAT_ERR_UNSUPPORTED;
    sd.output_lost = 0;
    *caps = PLAT_CAP_STRETCH;
    return PLAT_OK;
}

void sdl_output_close()
{
    output_surfaces_free();
    if (sd.gamma_changed && sd.window)
        SDL_SetWindowGammaRamp(sd.window, sd.saved_gamma[0], sd.saved_gamma[1], sd.saved_gamma[2]);
    sd.gamma_changed = 0;
    sd.chain = 0;
    if (sd.renderer)
        SDL_RenderSetVSync(sd.renderer, 0);
}

UINT32 sdl_mode_list(PlatMode *modes, int max, int *count)
{
    *count = 0;
    int display = sd.window ? SDL_GetWindowDisplayIndex(sd.window) : 0;
    int n = SDL_GetNumDisplayModes(display < 0 ? 0 : display);
    if (n < 0)
        return PLAT_ERR_FAILED;
    for (int i = 0; i < n && *count < max; i++) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display < 0 ? 0 : display, i, &m) == 0)
            modes[(*count)++] = {m.w, m.h, bpp_of(m.format), m.refresh_rate};
    }
    return PLAT_OK;
}

UINT32 sdl_mode_current(PlatMode *mode)
{
    SDL_DisplayMode m;
    int display = sd.window ? SDL_GetWindowDisplayIndex(sd.window) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &m))
        return PLAT_ERR_FAILED;
    *mode = {m.w, m.h, bpp_of(m.format), m.refresh_rate};
    return PLAT_OK;
}

UINT32 sdl_mode_set(const PlatMode *mode)
{
    if (!sd.window)
        return PLAT_ERR_FAILED;
    int display = SDL_GetWindowDisplayIndex(sd.window);
    SDL_DisplayMode want = {0, mode->width, mode->height, mode->refresh, nullptr};
    SDL_DisplayMode got;
    // The listed mode of that size and depth (with that rate when one is asked).
    int n = SDL_GetNumDisplayModes(display < 0 ? 0 : display);
    bool found = false;
    for (int i = 0; i < n && !found; i++) {
        if (SDL_GetDisplayMode(display < 0 ? 0 : display, i, &got) == 0 && got.w == mode->width &&
            got.h == mode->height && bpp_of(got.format) == mode->bpp &&
            (!mode->refresh || got.refresh_rate == mode->refresh)) {
            want = got;
            found = true;
        }
    }
    if (!found)
        return PLAT_ERR_BADMODE;
    if (SDL_SetWindowDisplayMode(sd.window, &want))
        return PLAT_ERR_FAILED;
    sd.mode_is_set = 1;
    sd.window_full = 0;
    int x, y, w, h;
    sdl_client_size(&w, &h);
    SDL_GetWindowPosition(sd.window, &x, &y);
    sdl_place(x, y, w, h, 1);
    if (!(SDL_GetWindowFlags(sd.window) & SDL_WINDOW_FULLSCREEN)) {
        sd.mode_is_set = 0;
        return PLAT_ERR_FAILED;
    }
    return PLAT_OK;
}

void sdl_mode_restore()
{
    if (!sd.mode_is_set || !sd.window)
        return;
    sd.mode_is_set = 0;
    // Leaving exclusive full screen puts the desktop's mode back; the
    // window's next placement decides what it becomes.
    SDL_SetWindowFullscreen(sd.window, 0);
}

// The screen in full screen (the window may not have followed yet), else the
// client area.
void primary_size(int *w, int *h)
{
    if (sd.output_full)
        sdl_screen_size(w, h);
    else
        sdl_client_size(w, h);
}

UINT32 sdl_primary_create(int back_buffers, PlatPixelFormat *format, int *width, int *height)
{
    if (!sd.renderer)
        return PLAT_ERR_FAILED;
    PlatMode m;
    int bpp = 32;
    if (sdl_mode_current(&m) == PLAT_OK && (m.bpp == 16 || m.bpp == 24))
        bpp = m.bpp;
    int w, h;
    primary_size(&w, &h);
    if (w < 1 || h < 1)
        return PLAT_ERR_FAILED;
    Uint32 f = texture_format(bpp);
    if (UINT32 e = surface_make(PLAT_SURFACE_PRIMARY, w, h, f, SDL_TEXTUREACCESS_TARGET))
        return e;
    sd.chain = back_buffers > 0;
    SDL_RenderSetVSync(sd.renderer, sd.chain);
    sd.primary_format = *format = format_of(f);
    *width = w;
    *height = h;
    sd.output_lost = 0;
    return PLAT_OK;
}

UINT32 sdl_blit_surface_create(int width, int height, int, PlatPixelFormat *format)
{
    if (!sd.surfaces[PLAT_SURFACE_PRIMARY].texture)
        return PLAT_ERR_FAILED;
    Uint32 f = sd.surfaces[PLAT_SURFACE_PRIMARY].format;
    if (UINT32 e = surface_make(PLAT_SURFACE_BLIT, width, height, f, SDL_TEXTUREACCESS_STREAMING))
        return e;
    *format = format_of(f);
    return PLAT_OK;
}

void sdl_surface_release(int s) { surface_free(s); }

// The primary follows the client area: a window resized since its creation
// has lost it.
bool primary_stale()
{
    int w, h;
    primary_size(&w, &h);
    const SdlSurface &p = sd.surfaces[PLAT_SURFACE_PRIMARY];
    return sd.output_lost || !p.texture || p.width != w || p.height != h;
}

UINT32 sdl_surface_lock(int s, int, UINT8 **pixels, int *pitch)
{
    if (primary_stale() || !sd.surfaces[s].shadow)
        return PLAT_ERR_LOST;
    *pixels = sd.surfaces[s].shadow;
    *pitch = sd.surfaces[s].pitch;
    return PLAT_OK;
}

void sdl_surface_unlock(int s)
{
    SdlSurface &f = sd.surfaces[s];
    // Only what changed is uploaded.
    if (!keep_if_new(f.shown, f.shadow, (size_t)f.pitch * (size_t)f.height))
        return;
    if (s == PLAT_SURFACE_BLIT) {
        if (f.texture)
            SDL_UpdateTexture(f.texture, nullptr, f.shadow, f.pitch);
        sd.blit_changed = 1;
        return;
    }
    if (!f.texture || !f.upload)
        return;
    sd.changed = 1;
    SDL_UpdateTexture(f.upload, nullptr, f.shadow, f.pitch);
    SDL_SetRenderTarget(sd.renderer, f.texture);
    SDL_RenderCopy(sd.renderer, f.upload, nullptr, nullptr);
    SDL_SetRenderTarget(sd.renderer, nullptr);
}

UINT32 sdl_stretch(const PlatRect *src, const PlatRect *dst)
{
    if (primary_stale() || !sd.surfaces[PLAT_SURFACE_BLIT].texture)
        return PLAT_ERR_LOST;
    SDL_Rect s = {src->left, src->top, src->right - src->left, src->bottom - src->top};
    SDL_Rect d = {dst->left, dst->top, dst->right - dst->left, dst->bottom - dst->top};
    // The target holds this stretch already.
    if (!sd.blit_changed && !memcmp(&s, &sd.stretch_src, sizeof s) &&
        !memcmp(&d, &sd.stretch_dst, sizeof d))
        return PLAT_OK;
    sd.stretch_src = s;
    sd.stretch_dst = d;
    sd.blit_changed = 0;
    sd.changed = 1;
    if (SDL_SetRenderTarget(sd.renderer, sd.surfaces[PLAT_SURFACE_PRIMARY].texture))
        return PLAT_ERR_FAILED;
    int e = SDL_RenderCopy(sd.renderer, sd.surfaces[PLAT_SURFACE_BLIT].texture, &s, &d);
    SDL_SetRenderTarget(sd.renderer, nullptr);
    return e ? PLAT_ERR_FAILED : PLAT_OK;
}

UINT32 sdl_fill(int s, const PlatRect *rect)
{
    SdlSurface &f = sd.surfaces[s];
    if (!f.texture)
        return PLAT_ERR_LOST;
    int x0 = rect->left < 0 ? 0 : rect->left, y0 = rect->top < 0 ? 0 : rect->top;
    int x1 = rect->right > f.width ? f.width : rect->right;
    int y1 = rect->bottom > f.height ? f.height : rect->bottom;
    if (x1 <= x0 || y1 <= y0)
        return PLAT_OK;
    const int bytes = SDL_BYTESPERPIXEL(f.format);
    for (int y = y0; y < y1; y++)
        memset(f.shadow + (size_t)y * (size_t)f.pitch + (size_t)(x0 * bytes), 0,
               (size_t)((x1 - x0) * bytes));
    if (s == PLAT_SURFACE_BLIT) {
        sd.blit_changed = 1;
        if (f.shown)
            memcpy(f.shown, f.shadow, (size_t)f.pitch * (size_t)f.height);
        return SDL_UpdateTexture(f.texture, nullptr, f.shadow, f.pitch) ? PLAT_ERR_FAILED
                                                                         : PLAT_OK;
    }
    // The target loses what was stretched or uploaded there.
    sd.changed = sd.blit_changed = 1;
    if (f.shown)
        memset(f.shown, 0xff, (size_t)f.pitch * (size_t)f.height);
    SDL_Rect r = {x0, y0, x1 - x0, y1 - y0};
    SDL_SetRenderTarget(sd.renderer, f.texture);
    SDL_SetRenderDrawColor(sd.renderer, 0, 0, 0, 255);
    int e = SDL_RenderFillRect(sd.renderer, &r);
    SDL_SetRenderTarget(sd.renderer, nullptr);
    return e ? PLAT_ERR_FAILED : PLAT_OK;
}

UINT32 sdl_flip(int)
{
    const SdlSurface &p = sd.surfaces[PLAT_SURFACE_PRIMARY];
    if (!p.texture)
        return PLAT_ERR_LOST;
    if (!sd.changed) {
        sd.vblank_armed = 0;
        return PLAT_OK;
    }
    sd.changed = 0;
    if (sd.vblank_armed && !sd.chain)
        SDL_RenderSetVSync(sd.renderer, 1);
    SDL_SetRenderTarget(sd.renderer, nullptr);
    SDL_RenderCopy(sd.renderer, p.texture, nullptr, nullptr);
    SDL_RenderPresent(sd.renderer);
    if (sd.vblank_armed && !sd.chain)
        SDL_RenderSetVSync(sd.renderer, 0);
    sd.vblank_armed = 0;
    return PLAT_OK;
}

// The window system shows the whole client area of a window on top.
UINT32 sdl_clip_visible(const PlatRect *dst, PlatRect *visible)
{
    *visible = *dst;
    return PLAT_OK;
}

UINT32 sdl_gamma_set(const UINT16 *ramp)
{
    if (!sd.window)
        return PLAT_ERR_FAILED;
    if (!sd.gamma_changed &&
        SDL_GetWindowGammaRamp(sd.window, sd.saved_gamma[0], sd.saved_gamma[1], sd.saved_gamma[2]))
        return PLAT_ERR_UNSUPPORTED;
    if (SDL_SetWindowGammaRamp(sd.window, ramp, ramp + 256, ramp + 512))
        return PLAT_ERR_FAILED;
    sd.gamma_changed = 1;
    return PLAT_OK;
}

// SDL tells no beam position: the wait is the next show's vertical sync.
UINT32 sdl_vblank_status(int *in_vblank)
{
    *in_vblank = 0;
    return PLAT_OK;
}

UINT32 sdl_vblank_wait()
{
    sd.vblank_armed = 1;
    return PLAT_OK;
}

// SDL places a window by its frame as the window manager last told it. A
// window manager that maximizes takes frame borders away (openbox: the
// sides and the bottom, one pixel of the title) and gives them back when the
// maximize is undone, a moment later: until then a window placed would land
// that much lower right, past the work area. Waits (at most 250 ms) until
// the frame is the framed window's again; with none known, until it is no
// longer the maximized one.
void frame_settle(const int maximized[4])
{
    for (int tries = 0; tries < 50; tries++) {
        SDL_PumpEvents();
        int now[4];
        if (SDL_GetWindowBordersSize(sd.window, &now[0], &now[1], &now[2], &now[3]))
            return;
        if (sd.frame_known ? !memcmp(now, sd.frame, sizeof now)
                           : memcmp(now, maximized, sizeof now))
            return;
        SDL_Delay(5);
    }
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
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                events = (events & ~PLAT_EVENT_QUIT) | PLAT_EVENT_CLOSED;
            } else if (e.window.event == SDL_WINDOWEVENT_MAXIMIZED && !sd.window_full) {
                // The program maximizes at whole scales itself: the window
                // manager's maximize is undone and reported, once the
                // window has its frame back.
                int maximized[4] = {};
                SDL_GetWindowBordersSize(sd.window, &maximized[0], &maximized[1], &maximized[2],
                                         &maximized[3]);
                SDL_RestoreWindow(sd.window);
                frame_settle(maximized);
                events |= PLAT_EVENT_MAXIMIZE;
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                events |= PLAT_EVENT_EXPOSE;
                sd.changed = 1;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            sd.output_lost = 1;
            sd.changed = sd.blit_changed = 1;
            events |= PLAT_EVENT_EXPOSE;
            break;
        default:
            plat_sdl_input_event(&e);
            break;
        }
    }
    return events;
}

int sdl_leds_get()
{
    int bits = plat_leds_read();
    if (bits >= 0)
        return bits;
    SDL_Keymod mod = SDL_GetModState();
    return (mod & KMOD_NUM ? 1 : 0) | (mod & KMOD_CAPS ? 2 : 0) | (mod & KMOD_SCROLL ? 4 : 0) |
           (sdl_in.led_bits & ~7);
}

void sdl_leds_set(int bits)
{
    sdl_in.led_bits = bits & 7;
    plat_leds_write(sdl_in.led_bits);
}

void sdl_show_cursor(int show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

// ---- Audio -----------------------------------------------------------------------

// The sound back end's state; the device and ring are released when sound
// closes.
struct SdlAudioState {
    SDL_AudioDeviceID audio_device = 0;
    UINT8 *ring = nullptr;
    int ring_size = 0;
    int play_pos = 0;
    float gain = 1.0f;
    char error[256] = "";   // SDL's words for the last failed open
};
SdlAudioState sa;

void audio_failed(const char *reason)
{
    snprintf(sa.error, sizeof sa.error, "%s", reason ? reason : "");
}

void audio_callback(void *, Uint8 *stream, int len)
{
    // Signed 16-bit samples: the gain applies per sample. A played sample is
    // cleared, so that a writer that falls behind is heard as silence.
    for (int i = 0; i + 1 < len; i += 2) {
        INT16 s;
        memcpy(&s, sa.ring + sa.play_pos, 2);
        memset(sa.ring + sa.play_pos, 0, 2);
        float v = (float)s * sa.gain;
        s = (INT16)(v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : v);
        memcpy(stream + i, &s, 2);
        sa.play_pos = (sa.play_pos + 2) % sa.ring_size;
    }
}

int sdl_audio_open(int sample_rate, int channels, int ring_bytes)
{
    sa.error[0] = 0;
    if (ring_bytes <= 0 || ring_bytes % 2) {
        audio_failed("no sound buffer");
        return -1;
    }
    int failed;
    {
        QuietStderr quiet;
        failed = SDL_InitSubSystem(SDL_INIT_AUDIO);
    }
    if (failed) {
        audio_failed(SDL_GetError());
        return -1;
    }
    sa.ring = (UINT8 *)guarded_calloc((size_t)ring_bytes, 1);
    if (!sa.ring) {
        audio_failed("out of memory");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return -1;
    }
    sa.ring_size = ring_bytes;
    sa.play_pos = 0;
    SDL_AudioSpec want = {}, have;
    want.freq = sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = (Uint8)channels;
    want.samples = 512;
    want.callback = audio_callback;
    {
        QuietStderr quiet;
        sa.audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (!sa.audio_device) {
        audio_failed(SDL_GetError());
        guarded_free(sa.ring);
        sa.ring = nullptr;
        // The driver's threads (device hotplug) end with the subsystem.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return -1;
    }
    SDL_PauseAudioDevice(sa.audio_device, 0);
    return 0;
}

void sdl_audio_close()
{
    if (sa.audio_device) {
        SDL_CloseAudioDevice(sa.audio_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    sa.audio_device = 0;
    guarded_free(sa.ring);
    sa.ring = nullptr;
    sa.ring_size = 0;
}

int sdl_audio_play_position()
{
    if (!sa.audio_device)
        return 0;
    SDL_LockAudioDevice(sa.audio_device);
    int p = sa.play_pos;
    SDL_UnlockAudioDevice(sa.audio_device);
    return p;
}

int sdl_audio_write(int offset, const void *data, int bytes)
{
    if (!sa.audio_device || bytes > sa.ring_size || offset < 0 || offset >= sa.ring_size)
        return -1;
    SDL_LockAudioDevice(sa.audio_device);
    const UINT8 *src = (const UINT8 *)data;
    int first = sa.ring_size - offset < bytes ? sa.ring_size - offset : bytes;
    memcpy(sa.ring + offset, src, (size_t)first);
    memcpy(sa.ring, src + first, (size_t)(bytes - first));
    SDL_UnlockAudioDevice(sa.audio_device);
    return 0;
}

void sdl_audio_set_volume(int centibels)
{
    float g = centibels <= -10000 ? 0.0f : (float)std::pow(10.0, centibels / 2000.0);
    if (sa.audio_device)
        SDL_LockAudioDevice(sa.audio_device);
    sa.gain = g;
    if (sa.audio_device)
        SDL_UnlockAudioDevice(sa.audio_device);
}

const char *sdl_audio_error() { return sa.error; }

}  // namespace

const PlatDisplayBackend plat_display_sdl = {
    .name = "sdl",
    .open = sdl_open,
    .close = sdl_close,
    .place = sdl_place,
    .client_size = sdl_client_size,
    .client_position = sdl_client_position,
    .screen_size = sdl_screen_size,
    .work_area = sdl_work_area,
    .frame_sizes = sdl_frame_sizes,
    .present = sdl_present,
    .pump = sdl_pump,
    .leds_get = sdl_leds_get,
    .leds_set = sdl_leds_set,
    .show_cursor = sdl_show_cursor,
    .output_open = sdl_output_open,
    .output_close = sdl_output_close,
    .mode_list = sdl_mode_list,
    .mode_current = sdl_mode_current,
    .mode_set = sdl_mode_set,
    .mode_restore = sdl_mode_restore,
    .primary_create = sdl_primary_create,
    .blit_surface_create = sdl_blit_surface_create,
    .surface_release = sdl_surface_release,
    .surface_lock = sdl_surface_lock,
    .surface_unlock = sdl_surface_unlock,
    .stretch = sdl_stretch,
    .fill = sdl_fill,
    .flip = sdl_flip,
    .clip_visible = sdl_clip_visible,
    .gamma_set = sdl_gamma_set,
    .vblank_status = sdl_vblank_status,
    .vblank_wait = sdl_vblank_wait,
};

const PlatAudioBackend plat_audio_sdl = {
    .name = "sdl",
    .open = sdl_audio_open,
    .close = sdl_audio_close,
    .play_position = sdl_audio_play_position,
    .write = sdl_audio_write,
    .set_volume = sdl_audio_set_volume,
    .error = sdl_audio_error,
};

namespace {

bool env_set(const char *name)
{
    const char *v = getenv(name);
    return v && *v;
}

// ZYLA_HEADLESS=0 or a video driver named in SDL_VIDEODRIVER: the person
// asked for SDL, so SDL's own choice stands.
bool sdl_asked_for()
{
    const char *h = getenv("ZYLA_HEADLESS");
    return (h && !strcmp(h, "0")) || env_set("SDL_VIDEODRIVER");
}

// Headless without asking SDL: ZYLA_HEADLESS (other than 0), or no display
// to show a window on, unless SDL was asked for. SDL is then never
// started, so its audio and display probes print nothing.
bool headless_wanted()
{
    const char *h = getenv("ZYLA_HEADLESS");
    if (h && strcmp(h, "0"))
        return true;
    return !sdl_asked_for() && !env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY");
}

}  // namespace

namespace {
// The display named in the environment that SDL could not reach.
struct SdlDisplayChoice {
    char unreached[256] = "";
    int tried_and_failed = 0;
};
SdlDisplayChoice sdl_choice;

void display_unreached()
{
    const char *name = getenv("DISPLAY");
    if (!name || !*name)
        name = getenv("WAYLAND_DISPLAY");
    snprintf(sdl_choice.unreached, sizeof sdl_choice.unreached, "%s", name ? name : "");
    sdl_choice.tried_and_failed = 1;
}
}  // namespace

int plat_sdl_video_available()
{
    sdl_choice = {};
    if (headless_wanted())
        return 0;
    int failed;
    {
        QuietStderr quiet;
        failed = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (failed) {
        display_unreached();
        return 0;
    }
    // SDL falls back to drivers that show nothing; that is no display.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!sdl_asked_for() && driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy"))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        display_unreached();
        return 0;
    }
    return 1;
}

const char *plat_sdl_display_unreached()
{
    return sdl_choice.tried_and_failed ? sdl_choice.unreached : nullptr;
}

int plat_sdl_audio_available()
{
    if (headless_wanted())
        return 0;
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}
