// One run of the board test set in this process, through the real start-up
// (options, ROM loading with its warnings prompt, start screens) with keys
// queued: each key is held for two polls of the keyboard, then released for
// two, before the next. Every drawn frame's last picture and every sample
// of the sound output are kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GameRecord;

struct BoardRunOptions {
    std::string rompath;                 // folder holding gradius2/
    int frames_to_run = 200;             // the program's -frames_to_run
    std::vector<std::string> args;       // more options
    // The games offered, ended by NULL, one named "gradius2" (NULL: the
    // drivers' own list).
    const GameRecord *const *games = nullptr;
    std::vector<uint32_t> keys;          // standard key codes, in order
    int key_gap = 0;                     // polls between the start-up keys and the rest
    size_t start_keys = 0;               // how many of `keys` pass the start-up prompts
    bool keep_frames = false;            // keep every frame, not only the last
    bool keep_output = true;             // keep the last frame and the sound (off: speed runs)
    // Called after each drawn frame with its number (from 1) and the run so
    // far; tests use it to keep frames and to save or load states.
    void (*on_frame)(int frame, const struct BoardRun &run) = nullptr;
};

struct BoardRun {
    int status = -1;                     // emulate_game's result; -1 = no game chosen
    int width = 0, height = 0;           // visible area
    std::vector<uint32_t> frame;         // last drawn frame, 0xRRGGBB
    std::vector<std::vector<uint32_t>> frames;   // every drawn frame (keep_frames)
    std::vector<int16_t> audio;          // output samples, left/right interleaved
    std::vector<size_t> audio_marks;     // size of `audio` as each frame was drawn
    int channels = 2;
    int sample_rate = 0;
    int frames_drawn = 0;
    double emulated_seconds = 0;
};

// The folder the build lays the test set out in.
std::string board_rompath();
// Runs the test set in a new temporary folder, removed afterwards (the
// current folder is given back); runs may follow one another in a process.
BoardRun board_run(const BoardRunOptions &options);
// The keys that pass the ROM warnings prompt, the legal notice (O, K) and
// the game information screen.
std::vector<uint32_t> board_start_keys();
// A run of `frames` frames of the test set as fast as it goes (no
// throttle, no frame skipping), the start keys queued.
BoardRunOptions board_unthrottled(int frames);
