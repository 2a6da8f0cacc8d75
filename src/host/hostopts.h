// The host layer's option tables: video ("Video options"), the empty
// sound table and input ("Input device options"), linked from the root
// table right after the path table.
#pragma once

#include "host/rc.h"

struct VideoOptions {
    int autoframeskip;
    int frameskip;            // 0-12
    int waitvsync;
    int triplebuffer;
    int window;
    int ddraw;
    int hwstretch;
    char *resolution;
    int refresh;
    int scanlines;
    int switchres;
    int switchbpp;
    int maximize;
    int keepaspect;
    int matchrefresh;
    int syncrefresh;
    int dirty;
    int throttle;
    float full_screen_brightness;  // 0-4
    int frames_to_run;
    char *effect;
    char *screen_aspect;
    int sleep;
    // Set by the resolution, effect and screen_aspect callbacks.
    int requested_width;      // 0 = no request
    int requested_height;
    int requested_depth;
    int effect_row;           // row of the blitter's effect table
    float monitor_aspect = 4.0f / 3.0f;  // width / height
    int screen_aspect_given;  // 0 ("auto"): the monitor has the desktop's shape
};

struct InputOptions {
    int hotrod;
    int hotrodse;
    int mouse;
    int joystick;
    int steadykey;
};

extern VideoOptions video_options;
extern InputOptions input_options;

extern OptionDef hostopts_video[];
extern OptionDef hostopts_sound[];
extern OptionDef hostopts_input[];

int resolution_option_set(OptionDef *entry, const char *arg, int priority);
int effect_option_set(OptionDef *entry, const char *arg, int priority);
int screen_aspect_option_set(OptionDef *entry, const char *arg, int priority);

// Puts the callback results back to their start (tests).
void hostopts_reset();
