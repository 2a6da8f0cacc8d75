// Save states and input recordings resume the running board exactly: the
// test set (with game keys pressed, so that its inputs show on screen)
// saved at frame N and run on to N + M, then loaded and run to N + M again,
// draws the same frames and makes the same samples, and so does a state
// saved while any one of the sound chips sounds; a run recorded with
// -record and played back with -playback draws the recorded run's frames.
// Samples are compared as the sound chips' streams make them and as they
// leave the mixer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "board_run.h"
#include "cpuexec.h"
#include "input.h"
#include "sndchips/mixer.h"
#include "sndchips/streams.h"

namespace {

// The game keys are pressed in the first 20 frames, before N; the interval
// holds scrolling, the end of the YM2151 tone and both samples.
constexpr int N = 30, M = 100;

BoardRunOptions options(int frames)
{
    BoardRunOptions o = board_unthrottled(frames);
    o.key_gap = 0;
    for (uint32_t k : {KEYCODE_5, KEYCODE_1, KEYCODE_RIGHT, KEYCODE_LCONTROL, KEYCODE_UP})
        o.keys.push_back(k);
    return o;
}

uint64_t fnv(const void *data, size_t bytes, uint64_t h = 1469598103934665603ull)
{
    const unsigned char *p = (const unsigned char *)data;
    for (size_t i = 0; i < bytes; i++)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

std::vector<std::vector<uint32_t>> kept_frames;
// Per frame: a hash of the first samples each sound chip's stream made for
// it (every stream of the board makes more than this many a frame).
constexpr size_t STREAM_SAMPLES = 256;
std::vector<uint64_t> kept_streams;
size_t loud_stream_samples;

void save_then_load(int frame, const BoardRun &run)
{
    kept_frames.push_back(run.frame);
    uint64_t h = fnv(nullptr, 0);
    for (int ch = 0; ch < MIXER_MAX_CHANNELS; ch++)
        if (const INT16 *b = stream_buffer(ch)) {
            h = fnv(b, STREAM_SAMPLES * sizeof *b, h);
            if (frame > N && frame <= N + M)
                for (size_t i = 0; i < STREAM_SAMPLES; i++)
                    loud_stream_samples += b[i] > 1000 || b[i] < -1000;
        }
    kept_streams.push_back(h);
    if (frame == N)
        machine_request_state_io(1, 'r');
    else if (frame == N + M)
        machine_request_state_io(2, 'r');
}

// Saving while one sound chip sounds: the chip's streams (the mixer
// channels whose names begin with `resume_chip`) are hashed each frame; the
// state is saved at the third frame they are loud and loaded CHIP_M frames
// later, and the frames after the load must make what those after the save
// made.
constexpr int CHIP_M = 20;
const char *resume_chip;
int chip_loud_frames, chip_save_frame;
std::vector<uint64_t> chip_hashes;
std::vector<size_t> chip_loud;

void save_while_sounding(int frame, const BoardRun &)
{
    uint64_t h = fnv(nullptr, 0);
    size_t loud = 0;
    for (int ch = 0; ch < MIXER_MAX_CHANNELS; ch++) {
        const INT16 *b = stream_buffer(ch);
        const char *name = mixer_channel_name(ch);
        if (!b || !name || strncmp(name, resume_chip, strlen(resume_chip)) != 0)
            continue;
        h = fnv(b, STREAM_SAMPLES * sizeof *b, h);
        for (size_t i = 0; i < STREAM_SAMPLES; i++)
            loud += b[i] > 1000 || b[i] < -1000;
    }
    chip_hashes.push_back(h);
    chip_loud.push_back(loud);
    if (!chip_save_frame && loud > STREAM_SAMPLES / 10 && ++chip_loud_frames == 3) {
        chip_save_frame = frame;
        machine_request_state_io(1, 'c');
    } else if (chip_save_frame && frame == chip_save_frame + CHIP_M) {
        machine_request_state_io(2, 'c');
    }
}

struct ChipResume {
    int status = -1;
    int save_frame = 0;     // 0: the chip never sounded
    int loud_after = 0;     // the chip still sounded in the frame after the save
    int differ = -1;        // frames whose samples differ after the load
    int first = -1;
};

// What `fn` makes (bytes), made in a child process (a board run owns the
// process's module state); false when the child failed.
template <typename Fn> bool bytes_of_child(Fn fn, std::string *bytes)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string made;
        bool ok = fn(&made) && write(fds[1], made.data(), made.size()) == ssize_t(made.size());
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    bytes->clear();
    char block[4096];
    ssize_t n;
    while ((n = read(fds[0], block, sizeof block)) > 0)
        bytes->append(block, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The run of one chip's case.
ChipResume resume_while_sounding(const char *chip)
{
    std::string bytes;
    bool ok = bytes_of_child(
        [chip](std::string *made) {
            resume_chip = chip;
            BoardRunOptions o = options(250);
            o.on_frame = save_while_sounding;
            BoardRun run = board_run(o);
            ChipResume r;
            r.status = run.status;
            r.save_frame = chip_save_frame;
            const size_t n = size_t(chip_save_frame);
            if (n && chip_hashes.size() >= n + 2 * CHIP_M) {
                r.loud_after = chip_loud[n] > STREAM_SAMPLES / 10;
                r.differ = 0;
                // Frame k (from 1) is entry k - 1: frames n + 1 ... n + M
                // again as n + M + 1 ... n + 2M.
                for (size_t k = n + 1; k <= n + CHIP_M; k++)
                    if (chip_hashes[k - 1] != chip_hashes[k + CHIP_M - 1] && r.differ++ == 0)
                        r.first = int(k);
            }
            made->assign(reinterpret_cast<const char *>(&r), sizeof r);
            return true;
        },
        &bytes);
    ChipResume r;
    if (ok && bytes.size() == sizeof r)
        memcpy(&r, bytes.data(), sizeof r);
    return r;
}

// One hash per drawn frame of a run, or an empty list when the run failed.
std::vector<uint64_t> frame_hashes_of_child(const std::vector<std::string> &args, bool game_keys)
{
    std::string bytes;
    bool ok = bytes_of_child(
        [&](std::string *made) {
            BoardRunOptions o = options(2 * M);
            if (!game_keys)
                o.keys.resize(o.start_keys);
            o.args.insert(o.args.end(), args.begin(), args.end());
            o.keep_frames = true;
            BoardRun run = board_run(o);
            for (const std::vector<uint32_t> &f : run.frames) {
                uint64_t h = fnv(f.data(), f.size() * sizeof f[0]);
                made->append(reinterpret_cast<const char *>(&h), sizeof h);
            }
            return run.status == 0;
        },
        &bytes);
    std::vector<uint64_t> h(ok ? bytes.size() / 8 : 0);
    if (!h.empty())
        memcpy(h.data(), bytes.data(), h.size() * 8);
    return h;
}

} // namespace

TEST(BoardResume, LoadedStateRedrawsTheSameFramesAndSamples)
{
    BoardRunOptions o = options(N + 2 * M + 1);
    o.on_frame = save_then_load;
    BoardRun run = board_run(o);
    ASSERT_EQ(run.status, 0);
    // The run's frame count goes back with the loaded state, so the run
    // draws more than -frames_to_run frames.
    ASSERT_GE(kept_frames.size(), size_t(N + 2 * M + 1));
    ASSERT_EQ(run.audio_marks.size(), kept_frames.size());
    // Frame k (from 1) is kept_frames[k - 1]; the state was saved after
    // frame N and loaded after frame N + M had been drawn and its sound
    // made, so frames N + 1 ... N + M come again as N + M + 1 ... N + 2M.
    int differ = 0, first = -1;
    for (int k = N + 1; k <= N + M; k++)
        if (kept_frames[size_t(k - 1)] != kept_frames[size_t(k + M - 1)] && differ++ == 0)
            first = k;
    EXPECT_EQ(differ, 0) << "first differing frame " << first;
    // The frames of the interval are not all alike (scrolling, inputs).
    EXPECT_NE(kept_frames[size_t(N)], kept_frames[size_t(N + M - 1)]);
    // The sound chips' streams make the same samples again, and so the
    // output does: the samples made after frame N was drawn up to frame
    // N + M against those after frame N + M up to N + 2M (the sound of a
    // frame is made just before its picture, so the marks split the sound
    // where the state was saved and loaded).
    differ = 0, first = -1;
    for (int k = N + 1; k <= N + M; k++)
        if (kept_streams[size_t(k - 1)] != kept_streams[size_t(k + M - 1)] && differ++ == 0)
            first = k;
    EXPECT_EQ(differ, 0) << "first frame whose stream samples differ " << first;
    EXPECT_GT(loud_stream_samples, size_t(M) * STREAM_SAMPLES / 10) << "the interval holds sound";
    const std::vector<size_t> &at = run.audio_marks;
    auto interval = [&](int from) {   // after frame `from` up to frame from + M
        return std::vector<int16_t>(run.audio.begin() + long(at[size_t(from - 1)]),
                                    run.audio.begin() + long(at[size_t(from + M - 1)]));
    };
    std::vector<int16_t> once = interval(N), again = interval(N + M);
    ASSERT_GT(once.size(), size_t(M) * 500);
    // Every sample, the first one too (the mixer's sample mixed ahead of
    // each frame goes with the state).
    ASSERT_EQ(once.size(), again.size());
    size_t first_sample = 0;
    while (first_sample < once.size() && once[first_sample] == again[first_sample])
        first_sample++;
    EXPECT_EQ(first_sample, once.size()) << "output samples differ from sample " << first_sample
                                         << " of " << once.size();
}

TEST(BoardResume, EachSoundChipPlaysOnFromAStateSavedWhileItSounds)
{
    for (const char *chip : {"YM2151", "007232", "uPD7759"}) {
        SCOPED_TRACE(chip);
        ChipResume r = resume_while_sounding(chip);
        ASSERT_EQ(r.status, 0);
        ASSERT_GT(r.save_frame, 0) << "the chip never sounded";
        EXPECT_TRUE(r.loud_after) << "saved at frame " << r.save_frame << " as the sound ended";
        EXPECT_EQ(r.differ, 0) << "saved at frame " << r.save_frame << "; first differing frame "
                               << r.first;
    }
}

TEST(BoardResume, PlaybackDrawsTheRecordedRunsFrames)
{
    char dir[] = "/tmp/zyla_board_record_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::vector<uint64_t> recorded =
        frame_hashes_of_child({"-input_directory", dir, "-record", "run"}, true);
    ASSERT_GE(recorded.size(), size_t(2 * M));   // -frames_to_run counts from a later frame
    // Played back without the game keys: the ports come from the file.
    std::vector<uint64_t> played =
        frame_hashes_of_child({"-input_directory", dir, "-playback", "run"}, false);
    ASSERT_EQ(played.size(), recorded.size());
    int differ = 0, first = -1;
    for (size_t k = 0; k < recorded.size(); k++)
        if (recorded[k] != played[k] && differ++ == 0)
            first = int(k) + 1;
    EXPECT_EQ(differ, 0) << "first differing frame " << first;
    // Without the file the same keys-less run draws other frames (the
    // recorded inputs show on screen).
    std::vector<uint64_t> plain = frame_hashes_of_child({}, false);
    ASSERT_EQ(plain.size(), recorded.size());
    EXPECT_NE(plain.back(), recorded.back());
    std::string cmd = "rm -rf '" + std::string(dir) + "'";
    (void)!system(cmd.c_str());
}
