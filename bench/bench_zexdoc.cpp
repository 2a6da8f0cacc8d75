// bench_zexdoc [RUNS] [FILE.com]: times the whole zexdoc exerciser (about
// 46.7 G T-states) through the Z80 core on the flat RAM machine of the real
// memory system, RUNS times (default 1), and prints the T-states per second
// of each run and their median, by wall-clock time and by the process' CPU
// time (the steadier figure on a busy machine). Exits 1 when a run does not
// pass, 77 when the file is absent.
#include "../tests/cpu/z80/z80_cpm.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    int runs = argc > 1 ? std::atoi(argv[1]) : 1;
    if (runs < 1) runs = 1;
    const std::string path =
        argc > 2 ? std::string(argv[2]) : std::string(ZYLA_TESTDATA_DIR) + "/zex/zexdoc.com";
    std::vector<double> rates, cpu_rates;
    for (int run = 0; run < runs; run++) {
        if (!z80t_cpm_load(path.c_str())) {
            std::printf("bench_zexdoc: cannot load %s (skipped)\n", path.c_str());
            return 77;
        }
        auto start = std::chrono::steady_clock::now();
        std::clock_t cpu_start = std::clock();
        UINT64 tstates = z80t_cpm_run(100000000000ull);
        double cpu = (double)(std::clock() - cpu_start) / CLOCKS_PER_SEC;
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        bool passed = z80t_cpm.done && z80t_cpm_passed();
        double rate = (double)tstates / took.count();
        double cpu_rate = cpu > 0 ? (double)tstates / cpu : 0;
        rates.push_back(rate);
        cpu_rates.push_back(cpu_rate);
        std::printf("run %d: %llu T-states in %.3f s: %.3f G T-states/s (CPU time %.3f s: %.3f G "
                    "T-states/s)%s\n",
                    run + 1, (unsigned long long)tstates, took.count(), rate / 1e9, cpu,
                    cpu_rate / 1e9, passed ? "" : " (zexdoc FAILED)");
        std::fflush(stdout);
        if (!passed) return 1;
    }
    auto report = [](const char *what, std::vector<double> &v) {
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        std::printf("median of %zu by %s: %.3f G T-states/s (min %.3f, max %.3f)\n", n, what,
                    median / 1e9, v.front() / 1e9, v.back() / 1e9);
    };
    report("wall time", rates);
    report("CPU time", cpu_rates);
    return 0;
}
