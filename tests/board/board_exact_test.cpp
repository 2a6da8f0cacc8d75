// Exactness by state: a state saved at frame S of the running test set and
// loaded at frame L of another run, whatever that run was doing, resumes
// the saving run exactly: each frame after the load is the picture of the
// frame as far after the save, and every sample from the load on is the
// sample as far after the save, up to the end of the saving run (after the
// last sound has died away). A grid of save moments (each frame of the
// first 30 from each sound chip's start, every 10th elsewhere) meets a grid
// of load moments (the game's first frame, each of the first 20, every
// 10th after).
//
// The saving run is made once, in a child, keeping each state and the
// picture and samples of every frame. A loading run is made in another
// child; at each load moment it forks one process per state, which loads
// the state there (as the keys do: a request served by the run loop) and
// runs on, comparing as it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "board_child.h"
#include "board_run.h"
#include "cpuexec.h"
#include "testset_data.h"
#include "ui/usrintrf.h"

namespace {

// The drawn frame in which the main 68000's vblank count reaches n is
// frame n + COMMAND_FRAME; its sound command is served in that frame.
constexpr int COMMAND_FRAME = 1;
// The saving run ends here, ten frames after the last sample has died away.
constexpr int END_FRAME = 160;
// Loads in flight at once within one loading run (fewer in a shard of the
// full grid, whose shards run side by side).
int in_flight = 4;

struct Grid {
    std::vector<int> saves, loads;   // ascending
};

std::vector<int> chip_starts()
{
    return {testset::FRAME_YM_ON + COMMAND_FRAME, testset::FRAME_K007232 + COMMAND_FRAME,
            testset::FRAME_UPD7759 + COMMAND_FRAME};
}

// Saves: each frame of the first 30 from each chip's start (and the frame
// before, which sends the command), every 10th elsewhere, leaving at least
// 10 frames to compare. Loads: each of the first 20 frames (the first is
// the game's first), every 10th after. Shard k of n takes every n-th load
// moment from the k-th.
Grid full_grid(int shard = 0, int shards = 1)
{
    Grid g;
    for (int f = 1; f <= END_FRAME - 10; f++) {
        bool in_chip = false;
        for (int start : chip_starts())
            in_chip |= f >= start - 1 && f < start + 30;
        if (in_chip || f % 10 == 0)
            g.saves.push_back(f);
    }
    int n = 0;
    for (int f = 1; f <= END_FRAME; f++)
        if ((f <= 20 || f % 10 == 0) && n++ % shards == shard)
            g.loads.push_back(f);
    return g;
}

// The moments where a state did not resume exactly before: saves made
// while vblank interrupts were still on their way (the YM2151's 4th
// frame among them), loads in the game's first frames and while the
// loading run's own interrupts were on their way, and saves in each chip's
// stretch and late, loaded there.
Grid reduced_grid()
{
    return {{14, 15, 20, 33, 62, 81, 102, 140}, {1, 2, 5, 14, 15, 33, 100}};
}

struct PairResult {
    int save, load;
    int frames;             // frames compared
    int picture_differ;     // frames whose picture differs
    int first_picture;      // the first of them (frames after the load), -1 = none
    int loaded;             // 1 = the load was served and not refused
    int64_t sample_differ;  // samples that differ
    int64_t first_sample;   // the first of them (from the load on), -1 = none
    int status;             // 0 = ran to the end
};

// The saving run as kept: each frame's picture hash, its samples, where
// each frame's samples end (marks[f - 1] after frame f).
struct Reference {
    std::vector<uint64_t> picture;
    std::vector<int16_t> audio;
    std::vector<size_t> marks;
};

std::string read_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string &path, const std::string &data)
{
    std::ofstream(path, std::ios::binary) << data;
}

template <typename T> std::string bytes_of(const std::vector<T> &v)
{
    return std::string(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(T));
}

template <typename T> std::vector<T> vector_of(const std::string &bytes)
{
    std::vector<T> v(bytes.size() / sizeof(T));
    memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
    return v;
}

std::string state_path(char slot) { return std::string("sta/gradius2-") + slot + ".sta"; }
std::string kept_state(const std::string &dir, int frame) { return dir + "/" + std::to_string(frame) + ".sta"; }

uint64_t frame_hash(const BoardRun &run) { return board_fnv(run.frame.data(), run.frame.size() * 4); }

size_t frame_begin(const std::vector<size_t> &marks, int frame) { return frame <= 1 ? 0 : marks[size_t(frame - 2)]; }

// ---- The saving run ------------------------------------------------------------

struct SavingRun {
    std::string dir;
    const std::vector<int> *saves;
    std::vector<uint64_t> picture;
} saving;

void saving_frame(int frame, const BoardRun &run)
{
    saving.picture.push_back(frame_hash(run));
    // The state asked for after the last frame was written before this one.
    if (std::binary_search(saving.saves->begin(), saving.saves->end(), frame - 1))
        write_bytes(kept_state(saving.dir, frame - 1), read_bytes(state_path('s')));
    if (std::binary_search(saving.saves->begin(), saving.saves->end(), frame))
        machine_request_state_io(1, 's');
}

bool make_reference(const std::string &dir, const Grid &grid)
{
    std::vector<uint64_t> ok = board_in_child([&](std::vector<uint64_t> *out) {
        saving.dir = dir;
        saving.saves = &grid.saves;
        BoardRunOptions o = board_unthrottled(END_FRAME + 2);
        o.on_frame = saving_frame;
        BoardRun run = board_run(o);
        if (run.status != 0 || saving.picture.size() < size_t(END_FRAME) ||
            run.audio_marks.size() < size_t(END_FRAME))
            return false;
        saving.picture.resize(END_FRAME);
        std::vector<uint64_t> marks(run.audio_marks.begin(), run.audio_marks.begin() + END_FRAME);
        run.audio.resize(marks.back());
        write_bytes(dir + "/pictures", bytes_of(saving.picture));
        write_bytes(dir + "/marks", bytes_of(marks));
        write_bytes(dir + "/audio", bytes_of(run.audio));
        out->push_back(1);
        return true;
    });
    return ok.size() == 1;
}

Reference read_reference(const std::string &dir)
{
    Reference r;
    r.picture = vector_of<uint64_t>(read_bytes(dir + "/pictures"));
    std::vector<uint64_t> marks = vector_of<uint64_t>(read_bytes(dir + "/marks"));
    r.marks.assign(marks.begin(), marks.end());
    r.audio = vector_of<int16_t>(read_bytes(dir + "/audio"));
    return r;
}

// ---- The loading runs ---------------------------------------------------------

struct LoadingRun {
    std::string dir;
    const Grid *grid;
    Reference ref;
    std::vector<PairResult> results;
    // In a process that loaded: its pair, the frame of the load, where the
    // result goes.
    bool loaded = false;
    PairResult pair;
    int load_frame;
    int result_fd;
} loading;

// In a process that loaded the state: frame load_frame + k against the
// saving run's frame save + k, the picture and every sample.
void compare_frame(int frame, const BoardRun &run)
{
    PairResult &p = loading.pair;
    const Reference &ref = loading.ref;
    const int k = frame - loading.load_frame, at = p.save + k;
    if (k == 1) {
        const char *message = ui_message_text();
        p.loaded = !(message && strncmp(message, "Error", 5) == 0);
    }
    if (frame_hash(run) != ref.picture[size_t(at - 1)] && p.picture_differ++ == 0)
        p.first_picture = k;
    const size_t mine = frame_begin(run.audio_marks, frame), mine_end = run.audio_marks[size_t(frame - 1)];
    const size_t theirs = frame_begin(ref.marks, at), theirs_end = ref.marks[size_t(at - 1)];
    const int64_t before = int64_t(theirs - frame_begin(ref.marks, p.save + 1));
    if (mine_end - mine != theirs_end - theirs) {
        if (p.sample_differ == 0)
            p.first_sample = before;
        p.sample_differ += int64_t(theirs_end - theirs);
    } else {
        for (size_t i = 0; i < mine_end - mine; i++)
            if (run.audio[mine + i] != ref.audio[theirs + i] && p.sample_differ++ == 0)
                p.first_sample = before + int64_t(i);
    }
    p.frames = k;
    if (at == END_FRAME) {
        p.status = 0;
        bool sent = write(loading.result_fd, &p, sizeof p) == ssize_t(sizeof p);
        _exit(sent ? 0 : 1);
    }
}

// At a load moment: one process per state, in_flight at a time, each with
// its own slot.
void load_each_state(int frame)
{
    const std::vector<int> &saves = loading.grid->saves;
    std::error_code ec;
    std::filesystem::create_directories("sta", ec);
    for (size_t first = 0; first < saves.size(); first += size_t(in_flight)) {
        const size_t last = std::min(saves.size(), first + size_t(in_flight));
        std::vector<std::pair<pid_t, int>> children;
        for (size_t i = first; i < last; i++) {
            PairResult p{saves[i], frame, 0, 0, -1, 0, 0, -1, 1};
            const char slot = char('a' + (i - first));
            write_bytes(state_path(slot), read_bytes(kept_state(loading.dir, p.save)));
            loading.results.push_back(p);
            int fds[2];
            if (pipe(fds) != 0) {
                children.push_back({-1, -1});
                continue;
            }
            fflush(nullptr);
            pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                loading.loaded = true;
                loading.pair = p;
                loading.load_frame = frame;
                loading.result_fd = fds[1];
                machine_request_state_io(2, slot);
                return;   // the run goes on in this process
            }
            close(fds[1]);
            if (pid < 0)
                close(fds[0]);
            children.push_back({pid, pid < 0 ? -1 : fds[0]});
        }
        for (size_t c = 0; c < children.size(); c++) {
            PairResult &result = loading.results[loading.results.size() - children.size() + c];
            if (children[c].first < 0)
                continue;
            PairResult got;
            if (read(children[c].second, &got, sizeof got) == ssize_t(sizeof got))
                result = got;
            close(children[c].second);
            int status = 0;
            waitpid(children[c].first, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                result.status = 2;
        }
        if (loading.loaded)
            return;
    }
}

void loading_frame(int frame, const BoardRun &run)
{
    if (loading.loaded) {
        compare_frame(frame, run);
        return;
    }
    if (frame == 1) {
        // The run ends by _exit: its folder goes with the test's.
        std::error_code ec;
        write_bytes(loading.dir + "/run_dir", std::filesystem::current_path(ec).string());
    }
    const std::vector<int> &loads = loading.grid->loads;
    if (std::binary_search(loads.begin(), loads.end(), frame))
        load_each_state(frame);
    if (!loading.loaded && frame == loads.back()) {
        write_bytes(loading.dir + "/results", bytes_of(loading.results));
        fflush(nullptr);
        _exit(0);
    }
}

std::vector<PairResult> run_grid(const Grid &grid)
{
    char dir[] = "/tmp/zyla_board_exact_XXXXXX";
    if (!mkdtemp(dir))
        return {};
    std::vector<PairResult> results;
    if (make_reference(dir, grid)) {
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            loading.dir = dir;
            loading.grid = &grid;
            loading.ref = read_reference(dir);
            if (loading.ref.picture.size() == size_t(END_FRAME)) {
                // Long enough for a load at the last moment to run to the end.
                BoardRunOptions o = board_unthrottled(grid.loads.back() + END_FRAME + 50);
                o.on_frame = loading_frame;
                board_run(o);
            }
            _exit(1);
        }
        int status = 0;
        if (pid > 0)
            waitpid(pid, &status, 0);
        std::string run_dir = read_bytes(std::string(dir) + "/run_dir");
        std::error_code ec;
        if (run_dir.rfind("/tmp/zyla_board_", 0) == 0)
            std::filesystem::remove_all(run_dir, ec);
        if (pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            results = vector_of<PairResult>(read_bytes(std::string(dir) + "/results"));
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return results;
}

void expect_exact(const Grid &grid)
{
    std::vector<PairResult> results = run_grid(grid);
    ASSERT_EQ(results.size(), grid.saves.size() * grid.loads.size()) << "the runs failed";
    int bad = 0;
    for (const PairResult &p : results) {
        bool exact = p.status == 0 && p.loaded && p.picture_differ == 0 && p.sample_differ == 0;
        if (!exact && bad++ < 60)
            ADD_FAILURE() << "saved at frame " << p.save << ", loaded at frame " << p.load << ": "
                          << (p.status ? "the run failed; " : "") << (p.loaded ? "" : "the load was refused; ")
                          << p.picture_differ << " of " << p.frames << " frames differ (the first "
                          << p.first_picture << " after the load), " << p.sample_differ
                          << " samples differ (the first " << p.first_sample << " from the load on)";
    }
    EXPECT_EQ(bad, 0) << "save/load pairs not exact, of " << results.size();
    printf("%zu save/load pairs, %d not exact\n", results.size(), bad);
}

} // namespace

TEST(BoardExact, StatesResumeExactlyOnAReducedGrid) { expect_exact(reduced_grid()); }

// The full grid, in shards (ZYLA_EXACT_SHARD=k/n; CTest runs each shard as
// a test of its own, labelled long).
TEST(BoardExact, DISABLED_FullGrid)
{
    int shard = 0, shards = 1;
    if (const char *s = getenv("ZYLA_EXACT_SHARD"))
        if (sscanf(s, "%d/%d", &shard, &shards) != 2 || shards < 1 || shard < 0 || shard >= shards)
            shard = 0, shards = 1;
    if (shards > 1)
        in_flight = 2;
    expect_exact(full_grid(shard, shards));
}
