// A minimal CP/M stand-in for the zexdoc and zexall exercisers, over the
// flat test machine: the program at 0x0100, OUT (0),A at 0x0000 ends the run,
// IN A,(0); RET at 0x0005 is the system-call entry (C = 2 prints E, C = 9
// the '$'-terminated text at DE), and the word at 0x0006 is the top of memory.
#pragma once

#include "z80_testbus.h"

#include <cstdio>
#include <string>

struct Z80CpmRun {
    std::string output;
    bool done;
    bool echo;          // also print the output as it comes
};

inline Z80CpmRun z80t_cpm;

inline void z80t_cpm_put(char c)
{
    z80t_cpm.output += c;
    if (z80t_cpm.echo) {
        std::fputc(c, stdout);
        if (c == '\n') std::fflush(stdout);
    }
}

inline UINT8 z80t_cpm_port_in(UINT32 port)
{
    (void)port;
    if (z80_cpu_get_reg(REG_PREVIOUSPC) != 0x0005) return 0xFF;
    UINT32 bc = z80_cpu_get_reg(Z80_BC), de = z80_cpu_get_reg(Z80_DE);
    if ((bc & 0xFF) == 2) {
        z80t_cpm_put((char)(de & 0xFF));
    } else if ((bc & 0xFF) == 9) {
        for (UINT32 a = de, n = 0; z80t_bus.ram[a & 0xFFFF] != '$' && n < 0x10000; a++, n++)
            z80t_cpm_put((char)z80t_bus.ram[a & 0xFFFF]);
    }
    return 0;
}

inline void z80t_cpm_port_out(UINT32 port, UINT8 data)
{
    (void)port;
    (void)data;
    if (z80_cpu_get_reg(REG_PREVIOUSPC) == 0x0000) {
        z80t_cpm.done = true;
        z80_cycles_left = 0;   // end the slice
    }
}

// Loads a .com image and prepares the machine; false when the file cannot be
// read or does not fit.
inline bool z80t_cpm_load(const char *path)
{
    if (!z80t_machine_start()) return false;
    std::FILE *f = std::fopen(path, "rb");
    if (!f) return false;
    size_t n = std::fread(z80t_bus.ram + 0x100, 1, 0x10000 - 0x100, f);
    bool fits = std::fgetc(f) == EOF;
    std::fclose(f);
    if (n == 0 || !fits) return false;
    static const UINT8 boot[] = {0xD3, 0x00, 0x00, 0x00, 0x00, 0xDB, 0x00, 0xC9};
    z80t_load(0x0000, boot, sizeof boot);
    z80t_bus.port_in = z80t_cpm_port_in;
    z80t_bus.port_out = z80t_cpm_port_out;
    z80t_cpm.output.clear();
    z80t_cpm.done = false;
    z80_cpu_reset(nullptr);
    z80_cpu_set_reg(Z80_SP, 0xF000);
    z80_cpu_set_reg(REG_PC, 0x0100);
    return true;
}

// Runs until the program ends or the budget of T-states is used; returns the
// T-states run.
inline UINT64 z80t_cpm_run(UINT64 budget, int slice = 100000)
{
    UINT64 used = 0;
    while (!z80t_cpm.done && used < budget) used += (UINT64)z80_cpu_execute(slice);
    return used;
}

inline bool z80t_cpm_passed()
{
    return z80t_cpm.output.find("Tests complete") != std::string::npos &&
           z80t_cpm.output.find("ERROR") == std::string::npos;
}
