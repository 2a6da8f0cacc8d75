// Whole-board speed: the board test set run headless and unthrottled for a
// fixed number of frames, every frame drawn and every sound sample made.
// Each run is a child process of its own (a run owns the process's module
// state); the clock starts at the first frame of the running game, so the
// ROM loading and the start screens are not counted.
//   bench_board [frames] [runs]        defaults: 6000 frames, 5 runs
// Prints each run and the median: frames per second of CPU time and
// emulated seconds per CPU second.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "board_run.h"
#include "timer.h"

namespace {

struct Mark {
    double cpu = 0, emulated = 0;
    int frame = 0;
};
Mark first_mark, last_mark;

double cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void on_frame(int frame, const BoardRun &)
{
    Mark m{cpu_seconds(), timer_now(), frame};
    if (frame == 1)
        first_mark = m;
    last_mark = m;
}

struct Result {
    double fps, speed;
};

// One run in a child; its result comes back through a pipe.
bool run_child(int frames, Result *r)
{
    fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        BoardRunOptions o = board_unthrottled(frames);
        o.on_frame = on_frame;
        o.keep_output = false;
        // The run's messages (ROM warnings, blit notes) are not the bench's.
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(3);
        BoardRun run = board_run(o);
        double cpu = last_mark.cpu - first_mark.cpu;
        Result res{double(last_mark.frame - first_mark.frame) / cpu,
                   (last_mark.emulated - first_mark.emulated) / cpu};
        bool ok = run.status == 0 && cpu > 0 && write(fds[1], &res, sizeof res) == sizeof res;
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    bool ok = pid > 0 && read(fds[0], r, sizeof *r) == sizeof *r;
    close(fds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    int frames = argc > 1 ? atoi(argv[1]) : 6000;
    int runs = argc > 2 ? atoi(argv[2]) : 5;
    setenv("ZYLA_HEADLESS", "1", 1);
    if (frames < 2 || runs < 1) {
        fprintf(stderr, "usage: bench_board [frames >= 2] [runs >= 1]\n");
        return 2;
    }
    printf("board test set, %d frames headless, unthrottled, sound at the default rate\n", frames);
    std::vector<Result> results;
    for (int i = 0; i < runs; i++) {
        Result r;
        if (!run_child(frames, &r)) {
            fprintf(stderr, "bench_board: run %d failed (is the test set built in %s?)\n", i + 1,
                    board_rompath().c_str());
            return 1;
        }
        printf("run %d: %8.1f frames/s  %6.1f emulated s per CPU s\n", i + 1, r.fps, r.speed);
        results.push_back(r);
    }
    auto median = [&](double Result::*field) {
        std::vector<double> v;
        for (const Result &r : results)
            v.push_back(r.*field);
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    printf("median of %d: %.1f frames/s, %.1f emulated s per CPU s\n", runs, median(&Result::fps),
           median(&Result::speed));
    return 0;
}
