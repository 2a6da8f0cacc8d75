// z80_zex FILE.com: runs a CP/M instruction exerciser (zexdoc, zexall) through
// the Z80 core and passes when it reports "Tests complete" and no "ERROR".
#include "z80_cpm.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: z80_zex FILE.com\n");
        return 2;
    }
    z80t_cpm.echo = true;
    if (!z80t_cpm_load(argv[1])) {
        std::fprintf(stderr, "z80_zex: cannot load %s\n", argv[1]);
        return 2;
    }
    UINT64 used = z80t_cpm_run(100000000000ull);
    std::printf("\n%llu T-states\n", (unsigned long long)used);
    if (!z80t_cpm.done) std::printf("did not finish\n");
    bool ok = z80t_cpm.done && z80t_cpm_passed();
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
