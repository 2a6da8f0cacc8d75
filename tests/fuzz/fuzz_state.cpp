// Fuzz target: a save state loaded into the running board test set the
// whole way a user's load goes (the file found by the file layer, checked,
// restored per CPU, the modules' after-load steps), then a few frames run
// on what was restored. Each input is followed by a load of the state saved
// at the start, so every input meets the same machine.
//
// The board runs in a thread of its own; after each drawn frame it waits
// for the fuzzer's next input, which the run loop then loads.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "board_run.h"
#include "cpuexec.h"
#include "fuzz_support.h"
#include "state.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t max_size);

namespace {

enum { WARM_FRAMES = 90, FRAMES_AFTER_LOAD = 2 };

struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    bool ready = false;          // the baseline is saved: inputs may come
    const uint8_t *input = nullptr;
    size_t size = 0;
    bool done = false;           // the input was loaded, run and undone
    std::string baseline;        // the state saved at the start
    std::string board_dir;
    // Where the file holds the small entries (registers, counters, flags;
    // not memory blocks): offset and length of each.
    std::vector<std::pair<UINT32, UINT32>> small_entries;
} *shared = new Shared;          // never freed: the board thread outlives main

enum Phase { WARMING, SAVING, WAITING, RUNNING, RESTORING } phase = WARMING;
int frames_left;

const char *STATE_DIR = "sta";

std::string state_path(char slot) { return std::string(STATE_DIR) + "/gradius2-" + slot + ".sta"; }

// Blocks until an input comes, puts it where the load will find it and asks
// the run loop to load it.
void take_input()
{
    std::unique_lock<std::mutex> hold(shared->lock);
    shared->changed.wait(hold, [] { return shared->input != nullptr; });
    fuzz::write_file(state_path('f'), shared->input, shared->size);
    machine_request_state_io(2, 'f');
    phase = RUNNING;
    frames_left = FRAMES_AFTER_LOAD;
}

void on_frame(int frame, const BoardRun &)
{
    switch (phase) {
    case WARMING:
        if (frame >= WARM_FRAMES) {
            machine_request_state_io(1, 'b');
            phase = SAVING;
        }
        return;
    case SAVING: {
        std::string saved = fuzz::read_file(state_path('b'));
        if (saved.empty()) {
            fprintf(stderr, "fuzz_state: the board's state could not be saved\n");
            exit(1);
        }
        char cwd[4096];
        std::lock_guard<std::mutex> hold(shared->lock);
        static const UINT32 type_bytes[] = {1, 1, 2, 2, 4, 4, 4, 8};
        for (const StateModule *m = state_save_modules(); m; m = m->next)
            for (const StateEntry *e : m->instances)
                for (; e; e = e->next) {
                    UINT32 bytes = type_bytes[e->type & 7] * e->count;
                    if (bytes <= 512)
                        shared->small_entries.push_back({e->offset, bytes});
                }
        shared->baseline = saved;
        shared->board_dir = getcwd(cwd, sizeof cwd) ? cwd : "";
        shared->ready = true;
        shared->changed.notify_all();
        phase = WAITING;
        break;
    }
    case WAITING:
        break;
    case RUNNING:
        if (--frames_left > 0)
            return;
        machine_request_state_io(2, 'b');
        phase = RESTORING;
        return;
    case RESTORING: {
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->input = nullptr;
        shared->done = true;
        shared->changed.notify_all();
        phase = WAITING;
        break;
    }
    }
    take_input();
}

void board_thread()
{
    BoardRunOptions options;
    options.rompath = board_rompath();
    options.frames_to_run = 1 << 30;
    options.keys = board_start_keys();
    options.start_keys = options.keys.size();
    options.on_frame = on_frame;
    board_run(options);
    fprintf(stderr, "fuzz_state: the board run ended\n");
    exit(1);
}

void remove_board_dir()
{
    if (shared->board_dir.empty())
        return;
    std::string cmd = "rm -rf '" + shared->board_dir + "'";
    if (chdir("/") != 0 || system(cmd.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", shared->board_dir.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start("state", argc, argv);
    setenv("ZYLA_HEADLESS", "1", 1);
    std::thread(board_thread).detach();
    std::unique_lock<std::mutex> hold(shared->lock);
    shared->changed.wait(hold, [] { return shared->ready; });
    atexit(remove_board_dir);
    if (fuzz::seed_dir()) {
        fuzz::write_seed("board.sta", shared->baseline.data(), shared->baseline.size());
        exit(0);
    }
    return 0;
}

// Most mutations of a whole state change a few bytes of the small entries,
// where the values the code uses as shifts, indexes and counts live; the
// rest are libFuzzer's own over the whole file.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t max_size, unsigned seed)
{
    std::minstd_rand rng(seed);
    const std::vector<std::pair<UINT32, UINT32>> &small = shared->small_entries;
    if (size != shared->baseline.size() || small.empty() || rng() % 8 == 0)
        return LLVMFuzzerMutate(data, size, max_size);
    static const UINT8 interesting[] = {0x00, 0x01, 0x7f, 0x80, 0xff, 0x20, 0x40, 0x10};
    int changes = 1 + int(rng() % 4);
    for (int i = 0; i < changes; i++) {
        const std::pair<UINT32, UINT32> &e = small[rng() % small.size()];
        if (e.first + e.second > size)
            continue;
        uint8_t *at = data + e.first + rng() % e.second;
        switch (rng() % 4) {
        case 0: *at = (uint8_t)rng(); break;
        case 1: *at ^= (uint8_t)(1u << (rng() % 8)); break;
        case 2: *at = interesting[rng() % sizeof interesting]; break;
        default: *at = (uint8_t)(*at + 1 + rng() % 8); break;
        }
    }
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::unique_lock<std::mutex> hold(shared->lock);
    shared->input = data;
    shared->size = size;
    shared->done = false;
    shared->changed.notify_all();
    shared->changed.wait(hold, [] { return shared->done; });
    return 0;
}
