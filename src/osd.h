// The host services the core calls: game-related files, the display, the
// sound output, the clock and the option values the core reads. The core
// owns this interface and includes nothing of the host; the host layer
// implements it (src/host/fileio.cpp, display.cpp, sound.cpp, throttle.cpp,
// config.cpp).
#pragma once

#include <cstdio>

#include "zytypes.h"

struct Bitmap;

// ---- Files ---------------------------------------------------------------

// File-type codes passed to osd_fopen; the values are part of the interface.
enum OsdFileType {
    FT_ROM = 1,          // ROM list, read whole with its CRC
    FT_ROM_STREAM,       // ROM list, read
    FT_DISK_IMAGE,       // ROM list, ".chd", read
    FT_DISK_IMAGE_RW,    // ROM list searched last entry first, ".chd", read-write
    FT_DISK_DIFF,        // diff_directory, ".dif", read-write
    FT_SAMPLE,           // sample list, ".wav", read
    FT_ARTWORK,          // artwork_directory, ".png", read
    FT_NVRAM,            // nvram_directory, ".nv"
    FT_HISCORE,          // hiscore_directory, ".hi"
    FT_HISCORE_DB,       // current directory, read
    FT_CONFIG,           // cfg_directory, ".cfg"
    FT_INPUT_LOG,        // input_directory, ".inp"
    FT_STATE,            // state_directory, ".sta", "game-file"
    FT_MEMCARD,          // memcard_directory, ".mem"
    FT_SNAPSHOT,         // snapshot_directory, ".png", write only
    FT_DATA_FILE,        // current directory, read
    FT_CHEAT,            // current directory, read or read-write
    FT_LANGUAGE,         // current directory, ".lng", read
    FT_END
};

// What an OsdFile wraps.
enum OsdFileKind : UINT8 {
    OSD_KIND_PLAIN = 0,     // an open stream
    OSD_KIND_MEMORY = 1,    // a whole plain file loaded into data
    OSD_KIND_ZIPPED = 2,    // a zip member loaded into data
    OSD_KIND_CRC_ONLY = 3   // a zip member's CRC and length, no contents
};

// An open file. Offsets and lengths are 64-bit so that plain files over
// 4 GiB are addressed whole.
struct OsdFile {
    FILE *stream;       // kind 0
    UINT8 *data;        // kinds 1 and 2, owned by the handle
    UINT64 offset;      // read position in data
    UINT64 length;      // kinds 1, 2, 3
    UINT64 full_length; // kinds 1, 2: the whole file's length when only its
                        // first `length` bytes were read, else 0
    UINT8 kind;         // OsdFileKind
    UINT32 crc;         // CRC-32 of the contents (kinds 1, 2, 3); 0 for kind 0
    // A file opened for writing (kind 0): `target` is the file written;
    // for a replacing write the stream is the temporary `temp` beside it,
    // put in its place by the close. Both owned; NULL for other handles.
    char *target;
    char *temp;
    // A direct write (a recording, kept as it is written): the old file
    // waits here until the close removes it, or gives it back when the
    // write failed. Owned; NULL for other handles.
    char *backup;
    int write_error;    // the first write failure's errno, 0 while none
    UINT8 writing;      // opened in a writing mode
    UINT8 reported;     // the failure was told
    UINT8 quiet;        // failures are left to the caller to tell
    UINT8 claimed;      // the target was made empty by an exclusive open:
                        // a write that fails removes it
    UINT8 unnamed;      // written as the temporary alone, named by a link
    UINT8 named;        // an unnamed file that got its name
    // The name an unnamed file got (its folder included), owned; NULL
    // before. Messages name it, or `target` before it has one: the user
    // never sees the temporary.
    char *linked;
};

OsdFile *osd_fopen(const char *game, const char *filename, int filetype, int openforwrite);
// The folders ROM sets are looked for in, in search order, each quoted,
// for a message: "\"roms\", \"/mnt/sets\"" (cut to size).
void osd_rom_folders(char *text, int size);
// Opens for writing a file of the type whose name must be free: the name
// is taken at once (created exclusively), so that two programs never pick
// the same one. NULL with errno EEXIST when the name is taken (not told),
// else as osd_fopen.
OsdFile *osd_fopen_new(const char *game, const char *filename, int filetype);
// Opens for writing a new file of the type that has no name until it is
// whole: it is written as a temporary named after `filename` in the type's
// folder (made when missing), osd_file_link_name gives it its name, and the
// close removes the temporary, so a run that dies meanwhile leaves no
// file under a name. NULL when it cannot be made (told).
OsdFile *osd_fopen_unnamed(const char *filename, int filetype);
// Puts what was written to an unnamed file on the disk and gives it the
// name `filename` (with the type's extension) beside its temporary, only
// when that name is free. 0; -1 with errno EEXIST when the name is taken
// (not told); -1 otherwise (told).
int osd_file_link_name(OsdFile *file, const char *filename, int filetype);
// Opens a ROM (FT_ROM) of which only the first `use` bytes are needed: no
// more than those are read (0: the whole file), while osd_file_size tells
// the whole length. The CRC is the whole file's: a plain file's rest is
// run through a small block for it; a zip member's is its directory's.
OsdFile *osd_fopen_rom(const char *game, const char *filename, UINT64 use);
// The plain file of (game, filename, type) in the type's first folder: its
// spelling on disk when it is there, else where a write would put it. 0, or
// -1 when it does not fit `size`.
int osd_file_path(const char *game, const char *filename, int filetype, char *path, int size);
// Keeps a file the program refused, out of the way of the one it writes:
// the file at `path` is renamed to the first free name of "<path>.bad",
// "<path>.bad1" ... "<path>.bad999", never over another file. 0 with the new
// name in `moved`, or -1 with errno set (ENOENT: no file there).
int osd_file_move_aside(const char *path, char *moved, int size);
// 1 when name (with the type's extension) or name.zip is present directly in
// a directory of the type's list.
int osd_file_exists(const char *name, int filetype);
int osd_show_loading(const char *name);
// Whether high scores may be read or written this run (default: yes).
void fileio_set_highscores_allowed(int (*allowed)());

// ---- handles -------------------------------------------------------------

UINT32 osd_file_read(OsdFile *file, void *buffer, UINT32 length);
UINT32 osd_file_read_swapped(OsdFile *file, void *buffer, UINT32 length);
UINT32 osd_file_write(OsdFile *file, const void *buffer, UINT32 length);
UINT32 osd_file_write_swapped(OsdFile *file, void *buffer, UINT32 length);
int osd_file_seek(OsdFile *file, INT64 offset, int whence);   // 0 start, 1 current, 2 end
void osd_file_close(OsdFile *file);
// Closes like osd_file_close; a file opened for writing is flushed and
// synced and a replacing write put in place. 0 when all of it succeeded;
// otherwise -1 (errno set), the old file left as it was and the failure
// told: one console line naming the file and the system's error, the error
// log and the message line.
int osd_file_close_checked(OsdFile *file);
// Marks a file being written as failed (errno value `error`) and tells it:
// nothing more is written, and closing leaves the old file as it was.
void osd_file_fail(OsdFile *file, int error);
// 1 once a write to the file has failed.
int osd_file_failed(const OsdFile *file);
UINT64 osd_file_size(OsdFile *file);
UINT32 osd_file_crc(OsdFile *file);
int osd_file_getc(OsdFile *file);
int osd_file_ungetc(int c, OsdFile *file);
int osd_file_eof(OsdFile *file);
INT64 osd_file_tell(OsdFile *file);
char *osd_file_read_line(char *buffer, int size, OsdFile *file);

// ---- Display ---------------------------------------------------------------

// 0 when the display was created.
int osd_display_start(int width, int height, int depth, int fps, UINT32 video_flags,
                      int orientation);
void osd_display_shutdown();
void osd_display_set_visible(int min_x, int max_x, int min_y, int max_y);
// Non-zero when the frame now emulated will not be drawn.
int osd_frame_will_skip();
// Sets the LEDs, paces the frame, shows it unless skipped, polls the inputs.
void osd_frame_handoff(Bitmap *bitmap, Bitmap *debug_bitmap, UINT32 led_bits);
// While on, the frames handed off belong to a screen that waits for the user
// (start screens, prompts): each is paced by sleeping until its time, with
// or without the throttle option, and with -frames_to_run set they count
// toward it, so a run that waits that many frames is asked to end.
void osd_waiting_screen(int on);
// One frame's time of waiting outside the hand-off (a prompt's pass that
// has waited 1/fps seconds); returns nonzero once the run is asked to end.
int osd_waiting_frame();
// The ROM warnings prompt: the report and the prompt line while it waits
// for a key, for a window whose run has no terminal to show them on; both
// NULL once it has passed.
void osd_show_prompt(const char *report, const char *prompt);

// Marks a screen-bitmap rectangle (inclusive) for redrawing; nothing while
// dirty tracking is off.
void osd_dirty_rect(int min_x, int min_y, int max_x, int max_y);
// Hands the display the palette's colours (count RGB triplets). A direct-
// colour display writes each colour's pixel value into pens; an indexed one
// keeps its own copy plus black and white at count and count + 1. Both set
// the UI font's four colours. 0 = done, 1 = out of memory.
int osd_display_setup_palette(int count, const UINT8 *rgb, UINT32 *pens,
                              const UINT8 *debug_palette, UINT32 *debug_pens);
// Changes one colour of an indexed display.
void osd_modify_pen(UINT32 pen, UINT8 r, UINT8 g, UINT8 b);
// The colour an indexed display holds for a pen; 0 when it has none.
int osd_display_pen_color(UINT32 pen, UINT8 *r, UINT8 *g, UINT8 *b);

// ---- Colour and screen state of the display -------------------

// Gamma (start 1.0), brightness in percent (start 100) and the dimming of a
// paused display; each change marks every pen for the next drawn frame.
void osd_gamma_set(float gamma);
float osd_gamma_get();
void osd_brightness_set(int percent);
int osd_brightness_get();
void osd_display_pause_state(int paused);
void osd_mark_pens_dirty();
void osd_take_snapshot(Bitmap *bitmap);

// ---- Sound output ----------------------------------------------------------

// Samples (per channel) of the first frame.
int osd_audio_open();
// `samples`: interleaved signed 16-bit, the last returned count x channels.
// Returns the count for the next frame.
int osd_audio_push_frame(const INT16 *samples);
void osd_audio_close();
// Output attenuation in dB, -32..0.
void osd_attenuation_set(int db);
int osd_attenuation_get();
// 0 mutes the output, 1 restores the attenuation.
void osd_audio_set_audible(int audible);

// ---- Input -------------------------------------------------------------------

// Reads the input devices now (outside the frame loop, as a prompt does).
void osd_poll_input();
// The player's (0-3) analog joystick axes, -128..128 (0, 0 without one), and
// the movement of the player's mouse since the last call. The first read of
// either tells the host that the game uses the mouse.
void osd_joystick_read_analog(int player, int *x, int *y);
void osd_mouse_read_delta(int player, int *dx, int *dy);
// Typed characters and joystick calibration for the menus of the UI.
int osd_unicode_key_read(int any);
int osd_calibration_required();
void osd_calibration_begin();
void osd_calibration_sample();
void osd_calibration_finish();
const char *osd_calibration_prompt();

// ---- Clock -----------------------------------------------------------------

// The host clock; calibrates on first use.
INT64 osd_cycles();
INT64 osd_cycles_per_second();
// The vector generator's update counter, copied once per emulated second.
extern int vector_updates;

// ---- Options ---------------------------------------------------------------

struct CoreOptions {
    OsdFile *record_file;     // input recording, opened by the start-up
    OsdFile *playback_file;   // input playback, opened by the start-up
    OsdFile *language_file;   // no option opens it; closed at exit
    int debug_enabled;
    int cheat_enabled;
    int warnings_no_wait;     // ROM-loading warnings do not wait for a key
    int samplerate;           // 0 when sound is off
    int use_samples;
    int resample_filter;
    int color_depth_option;   // option bpp: 0 auto, 8, 15, 16, 32
    int vector_width;         // 0 means 640
    int vector_height;        // 0 means 480
    int debug_width;
    int debug_height;
    int norotate;
    int ror;
    int rol;
    int flipx;
    int flipy;
    int beam_width;           // 16.16, 0x10000 - 0x100000
    float vector_flicker;     // 0 - 255
    int translucency;
    int antialias;
    int use_artwork;
    char savegame_char;       // state position to load at start, 0 = none
};

extern CoreOptions core_options;

// Texts of the path and directory options. The two re-split marks are set
// by the rompath and samplepath options (and at start); the file layer
// splits the list again when it finds its mark set and clears it.
struct PathOptions {
    char *rompath;            // ';'-separated list
    char *samplepath;         // ';'-separated list
    char *cfg_directory;
    char *nvram_directory;
    char *memcard_directory;
    char *input_directory;
    char *hiscore_directory;
    char *state_directory;
    char *artwork_directory;
    char *snapshot_directory;
    char *diff_directory;
    char *cheat_file;
    char *history_file;
    char *zylainfo_file;
    int rompath_changed;
    int samplepath_changed;
};

extern PathOptions path_options;

// The program's version text (banner, game list header, information screen).
extern const char frontend_version[];
