/*
 * Holds the host's video and input settings and the tables that describe them to the option
 * parser. Plain rows point straight at a field, while resolution, effect and screen_aspect go
 * through callbacks that check the text and store a parsed result in separate fields. A callback
 * returns 0 and records the priority when it accepts the text; otherwise it prints an error and
 * returns -1 with the entry's priority unchanged. The reset restores only those parsed results.
 */
#include "host/hostopts.h"

#include <cstdio>
#include <cstring>

#include "host/blit.h"
#include "host/config.h"
#include "base/reset.h"

VideoOptions video_options;
InputOptions input_options;

// Accepts "auto", WIDTHxHEIGHT or WIDTHxHEIGHTxDEPTH. Zeros stand for no request, so "auto" also
// clears the vector size below.
int resolution_option_set(OptionDef *entry, const char *arg, int priority)
{
    VideoOptions &v = video_options;
    if (!strcmp(arg, "auto")) {
        v.requested_width = v.requested_height = v.requested_depth = 0;
    } else {
        // A depth left out keeps its previous value.
        int mode[3] = {0, 0, v.requested_depth};
        int count = rc_scan_ints(arg, 'x', mode, 3);
        // At least width and height are needed, so "640" alone fails. With "800x600x16" followed
        // by "640x480", the depth stays 16; a depth of 0 is accepted as no request.
        if (count < 2 || (mode[2] != 0 && mode[2] != 16 && mode[2] != 24 && mode[2] != 32)) {
            // A bad value drops an earlier request as well, where the effect and aspect callbacks
            // keep theirs.
            v.requested_width = v.requested_height = v.requested_depth = 0;
            fprintf(stderr, "error: invalid value for resolution: %s%s\n", arg, rc_where());
            return -1;
        }
        v.requested_width = mode[0];
        v.requested_height = mode[1];
        v.requested_depth = mode[2];
    }
    // A vector game is drawn at the requested size.
    core_options.vector_width = v.requested_width;
    core_options.vector_height = v.requested_height;
    entry->priority = priority;
    return 0;
}

int effect_option_set(OptionDef *entry, const char *arg, int priority)
{
    // The row of the blitter's effect table is what the option stores.
    int row = effect_lookup(arg);
    // Row 0 is a valid effect, so only a negative result means an unknown name; the earlier row
    // then stays in force.
    if (row >= 0) {
        video_options.effect_row = row;
        entry->priority = priority;
        return 0;
    }
    fprintf(stderr, "error: invalid value for effect: %s%s\n", arg, rc_where());
    return -1;
}

int screen_aspect_option_set(OptionDef *entry, const char *arg, int priority)
{
    // "auto" (the default): the monitor has the desktop's shape, its pixels
    // square. A settings file written by -createconfig keeps that.
    if (!strcmp(arg, "auto")) {
        // Only the flag is cleared. After "16:9" and then "auto", monitor_aspect still holds 1.78,
        // so readers must test screen_aspect_given first.
        video_options.screen_aspect_given = 0;
        entry->priority = priority;
        return 0;
    }
    int ratio[2];
    // Both numbers must be present and non-zero; a zero second number would otherwise be divided
    // by below.
    if (rc_scan_ints(arg, ':', ratio, 2) != 2 || !ratio[0] || !ratio[1]) {
        fprintf(stderr, "error: invalid value for aspect ratio: %s%s\n", arg, rc_where());
        return -1;
    }
    // The casts keep the fraction: 4:3 gives 1.333, where integer division would give 1.
    video_options.monitor_aspect = (float)ratio[0] / (float)ratio[1];
    video_options.screen_aspect_given = 1;
    entry->priority = priority;
    return 0;
}

// The rows hold addresses of fields in the global video_options, so parsing writes there directly.
// For the three rows with a callback, `dest` names the text field, and the values to use are
// requested_*, effect_row and monitor_aspect. OPTION_END must stay last.
OptionDef hostopts_video[] = {
    OPTION_TITLE("Video options"),
    OPTION_BOOL("autoframeskip", "afs", &video_options.autoframeskip, "1",
         "skip frames to speed up emulation"),
    {.name = "frameskip", .short_name = "fs", .type = OPTION_TYPE_INT,
     .dest = &video_options.frameskip, .default_text = "0", .max = 12,
     .help = "set frameskip explicitly (autoframeskip needs to be off)"},
    OPTION_BOOL("waitvsync", nullptr, &video_options.waitvsync, "0",
         "wait for vertical sync (reduces tearing)"),
    OPTION_BOOL("triplebuffer", "tb", &video_options.triplebuffer, "0",
         "triple buffering (only if fullscreen)"),
    OPTION_BOOL("window", "w", &video_options.window, "0", "run in a window/run on full screen"),
    OPTION_BOOL("ddraw", "dd", &video_options.ddraw, "1", "draw through SDL display surfaces (off: software scaling, full screen as a borderless window)"),
    OPTION_BOOL("hwstretch", "hws", &video_options.hwstretch, "1", "stretch the picture through SDL (needs ddraw)"),
    {.name = "resolution", .short_name = "r", .type = OPTION_TYPE_STRING,
     .dest = &video_options.resolution, .default_text = "auto", .callback = resolution_option_set,
     .help = "set resolution"},
    {.name = "refresh", .type = OPTION_TYPE_INT, .dest = &video_options.refresh,
     .default_text = "0", .help = "set specific monitor refresh rate"},
    OPTION_BOOL("scanlines", "sl", &video_options.scanlines, "0", "black lines between the picture's rows when it is scaled up"),
    OPTION_BOOL("switchres", nullptr, &video_options.switchres, "1", "switch resolutions to best fit"),
    OPTION_BOOL("switchbpp", nullptr, &video_options.switchbpp, "1", "switch color depths to best fit"),
    OPTION_BOOL("maximize", "max", &video_options.maximize, "1", "start out maximized"),
    OPTION_BOOL("keepaspect", "ka", &video_options.keepaspect, "1", "enforce aspect ratio"),
    OPTION_BOOL("matchrefresh", nullptr, &video_options.matchrefresh, "0",
         "attempt to match the game's refresh rate"),
    OPTION_BOOL("syncrefresh", nullptr, &video_options.syncrefresh, "0",
         "synchronize only to the monitor refresh"),
    OPTION_BOOL("dirty", nullptr, &video_options.dirty, "1", "enable dirty video optimization"),
    OPTION_BOOL("throttle", nullptr, &video_options.throttle, "1",
         "throttle speed to the game's framerate"),
    {.name = "full_screen_brightness", .short_name = "fsb", .type = OPTION_TYPE_FLOAT,
     .dest = &video_options.full_screen_brightness, .default_text = "0.0", .max = 4,
     .help = "sets the brightness in full screen mode"},
    {.name = "frames_to_run", .short_name = "ftr", .type = OPTION_TYPE_INT,
     .dest = &video_options.frames_to_run, .default_text = "0",
     .help = "sets the number of frames to run within the game"},
    {.name = "effect", .type = OPTION_TYPE_STRING, .dest = &video_options.effect,
     .default_text = "none", .callback = effect_option_set, .help = "specify the blitting effect"},
    {.name = "screen_aspect", .type = OPTION_TYPE_STRING, .dest = &video_options.screen_aspect,
     .default_text = "auto", .callback = screen_aspect_option_set,
     .help = "specify an alternate monitor aspect ratio"},
    OPTION_BOOL("sleep", nullptr, &video_options.sleep, "1",
         "allow ZYLA to give back time to the system when it's not needed"),
    OPTION_END};

// Holds nothing but the end mark, so it can be linked like the other tables while adding no
// options.
OptionDef hostopts_sound[] = {OPTION_END};

// These are read at different times: mouse and joystick when directinput_start opens the devices,
// the two hotrod switches when the default assignments are adjusted, and steadykey at each key
// query. A later change of mouse or joystick therefore waits for the next start.
OptionDef hostopts_input[] = {
    OPTION_TITLE("Input device options"),
    OPTION_BOOL("hotrod", nullptr, &input_options.hotrod, "0", "preconfigure for hotrod"),
    OPTION_BOOL("hotrodse", nullptr, &input_options.hotrodse, "0", "preconfigure for hotrod se"),
    OPTION_BOOL("mouse", nullptr, &input_options.mouse, "0", "enable mouse input"),
    OPTION_BOOL("joystick", "joy", &input_options.joystick, "0", "enable joystick input"),
    OPTION_BOOL("steadykey", "steady", &input_options.steadykey, "0", "enable steadykey support"),
    OPTION_END};

// Leaves the fields that the plain rows fill untouched. The 4:3 here must agree with the
// initializer in VideoOptions, so that a reset and a fresh start give the same aspect.
void hostopts_reset()
{
    video_options.requested_width = 0;
    video_options.requested_height = 0;
    video_options.requested_depth = 0;
    video_options.effect_row = 0;
    video_options.monitor_aspect = 4.0f / 3.0f;
    video_options.screen_aspect_given = 0;
}
MODULE_RESET(hostopts_reset);
