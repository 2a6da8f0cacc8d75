// A small CPU type of the core tests' own. It records what the CPU interface
// asks of it, keeps a little register file that context switches must carry,
// and "runs" by using up its budget in steps, calling an optional hook per
// step so that a test can act from inside a time slice.
#pragma once

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpuintrf.h"
#include "base/errorlog.h"
#include "support/zyla_test.h"

namespace testcpu {

struct Regs {
    UINT32 pc, ppc, sp;
    UINT32 r[4];
    int lines[128];             // last state set per line
    irq_ack_callback ack;
    UINT32 serial;              // which CPU these registers belong to
};

// The record of calls made to any test core, in order.
inline std::vector<std::string> &log()
{
    static std::vector<std::string> entries;
    return entries;
}

inline void note(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline void note(const char *format, ...)
{
    char text[160];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    log().push_back(text);
}

// Called before every step of `step_cycles` cycles while a test core runs;
// the argument is the active CPU number.
inline std::function<void(int)> &step_hook()
{
    static std::function<void(int)> hook;
    return hook;
}

inline int &step_cycles()
{
    static int cycles = 10;
    return cycles;
}

// The register layout the test cores report (ids, 0xff = new line, 0 = end).
inline UINT8 *reg_layout()
{
    static UINT8 layout[32] = { 1, 2, 0xff, 3, 4, 0 };
    return layout;
}

// Two cores: CPUs of one core share its live registers (a family).
template <int Core> struct TestCore {
    static inline Regs live;
    static inline int icount;
    static inline int burned;

    static void init() { note("init %d core %d", activecpu, Core); live = Regs{}; live.serial = 0x100u + (UINT32)activecpu; }
    static void reset(void *param)
    {
        note("reset %d param %p", activecpu, param);
        UINT32 serial = live.serial;
        live = Regs{};
        live.serial = serial;
    }
    static void exit_core() { note("exit core %d", Core); }
    static int execute(int cycles)
    {
        note("execute %d %d", activecpu, cycles);
        icount = cycles;
        while (icount > 0) {
            if (step_hook())
                step_hook()(activecpu);
            live.ppc = live.pc;
            live.pc += 2;
            icount -= step_cycles();
        }
        return cycles - icount;
    }
    static void burn(int cycles)
    {
        burned += cycles;
        icount -= cycles;
    }
    static int get_context(void *buffer)
    {
        if (buffer)
            memcpy(buffer, &live, sizeof(live));
        return (int)sizeof(Regs);
    }
    static void set_context(void *buffer)
    {
        if (buffer)
            memcpy(&live, buffer, sizeof(live));
        note("set_context %d serial %x", activecpu, live.serial);
    }
    static UINT32 get_reg(int id)
    {
        switch (id) {
        case REG_PC: return live.pc;
        case REG_PREVIOUSPC: return live.ppc;
        case REG_SP: return live.sp;
        case 1: case 2: case 3: case 4: return live.r[id - 1];
        default: return 0;
        }
    }
    static void set_reg(int id, UINT32 value)
    {
        switch (id) {
        case REG_PC: live.pc = value; break;
        case REG_SP: live.sp = value; break;
        case 1: case 2: case 3: case 4: live.r[id - 1] = value; break;
        default: break;
        }
    }
    static void set_irq_line(int line, int state)
    {
        note("irq %d line %d state %d", activecpu, line, state);
        if (line >= 0 && line < 128)
            live.lines[line] = state;
    }
    static void set_irq_ack_callback(irq_ack_callback callback) { live.ack = callback; }
    static const char *info(void *, int which)
    {
        static char text[4][32];
        static int next;
        char *out = text[next++ & 3];
        switch (which) {
        case CPU_INFO_NAME: return Core == 0 ? "TESTA" : "TESTB";
        case CPU_INFO_FAMILY: return "Test CPU";
        case CPU_INFO_VERSION: return "1.0";
        case CPU_INFO_FILE: return Core == 0 ? "tests/core_test_cpu_a" : "tests/core_test_cpu_b";
        case CPU_INFO_CREDITS: return "tests";
        case CPU_INFO_REG_LAYOUT: return (const char *)reg_layout();
        case CPU_INFO_FLAGS: return "----";
        case 1: case 2: case 3: case 4:
            snprintf(out, 32, "R%d:%08X", which, live.r[which - 1]);
            return out;
        default: return "";
        }
    }
    static int dasm(char *buffer, UINT32 pc)
    {
        sprintf(buffer, "NOP @%X", pc);
        return 2;
    }
    static void set_op_base(UINT32 pc) { note("op_base %d %X", activecpu, pc); }
    static UINT8 read_byte(UINT32 address) { return (UINT8)(address ^ 0x5a); }
    static void write_byte(UINT32 address, UINT8 data) { note("write %d %X %02X", activecpu, address, data); }

    static CpuTypeRecord record(int id, UINT32 address_bits, int burn_op)
    {
        CpuTypeRecord r{};
        r.id = id;
        r.init = init;
        r.reset = reset;
        r.exit = exit_core;
        r.execute = execute;
        r.burn_cycles = burn_op ? burn : nullptr;
        r.get_context = get_context;
        r.set_context = set_context;
        r.get_reg = get_reg;
        r.set_reg = set_reg;
        r.set_irq_line = set_irq_line;
        r.set_irq_ack_callback = set_irq_ack_callback;
        r.info = info;
        r.dasm = dasm;
        r.irq_line_count = 4;
        r.default_irq_vector = 0x40 + id;
        r.icount = &icount;
        r.clock_scale = 1.0;
        r.databus_width = 8;
        r.memory_read = read_byte;
        r.memory_write = write_byte;
        r.set_op_base = set_op_base;
        r.address_bits = address_bits;
        r.endianess = 1;
        r.align_unit = 2;
        r.max_inst_len = 6;
        return r;
    }
};

// Rows 1 and 3 are core A (one family), row 2 is core B; the no-CPU row 0
// stays built in.
inline void install()
{
    static const UINT8 default_layout[] = { 1, 2, 0xff, 3, 4, 0 };
    memcpy(reg_layout(), default_layout, sizeof(default_layout));
    static const CpuTypeRecord a1 = TestCore<0>::record(1, 16, 0);
    static const CpuTypeRecord b2 = TestCore<1>::record(2, 16, 1);
    static const CpuTypeRecord a3 = TestCore<0>::record(3, 24, 0);
    cpuintrf_set_type_record(1, &a1);
    cpuintrf_set_type_record(2, &b2);
    cpuintrf_set_type_record(3, &a3);
    log().clear();
    step_hook() = nullptr;
    step_cycles() = 10;
    TestCore<0>::burned = TestCore<1>::burned = 0;
}

inline void uninstall()
{
    for (int t = 1; t < CPU_TYPE_COUNT; t++)
        cpuintrf_set_type_record(t, nullptr);
    step_hook() = nullptr;
}

// How many log entries begin with `prefix`.
inline int count(const std::string &prefix)
{
    int n = 0;
    for (const std::string &e : log())
        if (e.compare(0, prefix.size(), prefix) == 0)
            n++;
    return n;
}

// Runs the error log into a file of a scratch folder while it lives.
class LogCapture {
public:
    LogCapture()
    {
        dir_ = test_temp_dir("core");
        if (dir_.empty())
            dir_ = "/tmp";
        old_ = getcwd(nullptr, 0);
        if (chdir(dir_.c_str()) != 0)
            ADD_FAILURE() << "cannot enter " << dir_;
        log_enabled = 1;
        errorlog_open();
    }
    ~LogCapture()
    {
        errorlog_close();
        log_enabled = 0;
        unlink((dir_ + "/error.log").c_str());
        if (old_ && chdir(old_) != 0)
            ADD_FAILURE() << "cannot return to " << old_;
        free(old_);
        rmdir(dir_.c_str());
    }
    std::string text() const
    {
        fflush(errorlog_file());
        std::ifstream file(dir_ + "/error.log");
        std::stringstream all;
        all << file.rdbuf();
        return all.str();
    }
    bool has(const std::string &line) const { return text().find(line) != std::string::npos; }

private:
    std::string dir_;
    char *old_;
};

} // namespace testcpu
