// z80_zex FILE.com [GROUP...]: runs a CP/M instruction exerciser (zexdoc,
// zexall) through the Z80 core. It passes when the program reports
// "Tests complete", every group that reports an ERROR is one of the GROUPs
// named (the groups whose flags this core defines otherwise) and every
// GROUP named does report one (an excuse no group needs fails).
#include "z80_cpm.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The group name of an exerciser line: the text before the run of dots.
std::string zex_group(const std::string &line)
{
    size_t dots = line.find("..");
    return line.substr(0, dots == std::string::npos ? line.size() : dots);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: z80_zex FILE.com [GROUP...]\n");
        return 2;
    }
    z80t_cpm.echo = true;
    if (std::FILE *f = std::fopen(argv[1], "rb")) {
        std::fclose(f);
    } else {
        std::printf("z80_zex: independent test data not found: %s (skipped)\n", argv[1]);
        return 77;
    }
    if (!z80t_cpm_load(argv[1])) {
        std::fprintf(stderr, "z80_zex: cannot load %s\n", argv[1]);
        return 2;
    }
    UINT64 used = z80t_cpm_run(100000000000ull);
    std::printf("\n%llu T-states\n", (unsigned long long)used);

    bool ok = z80t_cpm.done && z80t_cpm.output.find("Tests complete") != std::string::npos;
    if (!ok) std::printf("did not complete\n");
    std::vector<bool> needed(argc > 2 ? argc : 2);
    size_t start = 0;
    const std::string &out = z80t_cpm.output;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        line.erase(0, line.find_first_not_of('\r'));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find("ERROR") != std::string::npos) {
            std::string group = zex_group(line);
            bool allowed = false;
            for (int i = 2; i < argc; i++)
                if (group == argv[i]) {
                    allowed = true;
                    needed[i] = true;
                }
            std::printf("%s: %s\n", group.c_str(), allowed ? "differs as this core defines" : "FAILED");
            ok = ok && allowed;
        }
        start = end + 1;
    }
    for (int i = 2; i < argc; i++)
        if (!needed[i]) {
            std::printf("%s: excused but never differs\n", argv[i]);
            ok = false;
        }
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
