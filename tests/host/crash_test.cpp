// Crash report: the fault's name from its signal, the map file's symbols
// and code section, and the report of a real fault (death tests).
#include "host/crash.h"

#include <csignal>
#include <cstring>
#include <string>

#include "host/startup.h"
#include "run_program.h"
#include "support/zyla_test.h"

namespace {

TEST(CrashNames, FromSignalsAndCodes)
{
    struct Case {
        int signal, code;
        UINT64 address, sp;
        const char *name;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0, 0x7fff0000, "ACCESS VIOLATION"},
        {SIGSEGV, SEGV_MAPERR, 0x7ffefff8, 0x7fff0000, "STACK OVERFLOW"},
        {SIGBUS, BUS_ADRALN, 0, 0, "DATATYPE MISALIGNMENT"},
        {SIGBUS, BUS_ADRERR, 0, 0, "IN PAGE ERROR"},
        {SIGILL, ILL_ILLOPC, 0, 0, "ILLEGAL INSTRUCTION"},
        {SIGILL, ILL_PRVOPC, 0, 0, "PRIVILEGED INSTRUCTION"},
        {SIGFPE, FPE_INTDIV, 0, 0, "INTEGER DIVIDE BY ZERO"},
        {SIGFPE, FPE_INTOVF, 0, 0, "INTEGER OVERFLOW"},
        {SIGFPE, FPE_FLTDIV, 0, 0, "FLOAT DIVIDE BY ZERO"},
        {SIGFPE, FPE_FLTINV, 0, 0, "FLOAT INVALID OPERATION"},
        {SIGFPE, SI_USER, 0, 0, "UNKNOWN EXCEPTION"},
        {SIGTRAP, TRAP_BRKPT, 0, 0, "BREAKPOINT"},
        {SIGABRT, 0, 0, 0, "UNKNOWN EXCEPTION"},
    };
    for (const Case &c : cases) {
        PlatFaultInfo info = {};
        info.signal = c.signal;
        info.code = c.code;
        info.address = c.address;
        info.sp = c.sp;
        EXPECT_STREQ(crash_exception_name(crash_fault_code(&info)), c.name) << c.name;
    }
    EXPECT_STREQ(crash_exception_name(0x12345678), "UNKNOWN EXCEPTION");
    EXPECT_STREQ(crash_exception_name(CRASH_INVALID_HANDLE), "INVALID HANDLE");
}

class MapFileTest : public ZylaTest {
protected:
    std::string dir;
    void SetUp() override
    {
        ZylaTest::SetUp();
        dir = make_temp_dir();
        snprintf(map_file_name, MAP_FILE_NAME_SIZE, "%s/prog.map", dir.c_str());
    }
    void TearDown() override
    {
        unlink(map_file_name);
        rmdir(dir.c_str());
        map_file_name[0] = 0;
    }
};

TEST_F(MapFileTest, NearestSymbolAndCodeSection)
{
    // The run-time addresses are the map's shifted by the program's load
    // address; symbols outside the map only ever give "".
    UINT64 start = 0, length = 0;
    EXPECT_EQ(map_text_segment_read(&start, &length), 0);
    EXPECT_STREQ(map_symbol_lookup(0x1234), "");

    write_file(map_file_name,
               "Memory Configuration\n"
               "\n"
               ".text           0x0000000000001040     0x2000\n"
               " .text          0x0000000000001040       0x20 /tmp/a.o\n"
               "                0x0000000000001040                first\n"
               "                0x0000000000001100                second\n"
               "                0x0000000000001100                second_alias\n"
               "                0x0000000000001200                . = ALIGN (0x8)\n"
               "                0x0000000000001300                osd_frame_handoff(Bitmap*, int)\n"
               "                0x0000000000030000                far_away\n"
               " .debug_loclists\n"
               "                0x0000000000001320    0x31517 /tmp/b.o\n");
    ASSERT_EQ(map_text_segment_read(&start, &length), 1);
    EXPECT_EQ(length, 0x2000u);
    UINT64 bias = start - 0x1040;
    EXPECT_STREQ(map_symbol_lookup(bias + 0x1040), " (first+0x0000)");
    EXPECT_STREQ(map_symbol_lookup(bias + 0x10ff), " (first+0x00bf)");
    EXPECT_STREQ(map_symbol_lookup(bias + 0x1234), " (second+0x0134)");
    // A demangled C++ name is shown whole.
    EXPECT_STREQ(map_symbol_lookup(bias + 0x1349), " (osd_frame_handoff(Bitmap*, int)+0x0049)");
    EXPECT_STREQ(map_symbol_lookup(bias + 0x1300 + 0x10000), " (osd_frame_handoff(Bitmap*, int)+0x10000)");
    EXPECT_STREQ(map_symbol_lookup(bias + 0x1300 + 0x10001), "");
    EXPECT_STREQ(map_symbol_lookup(bias + 0x1000), "");
}

// The fault handler reports and ends the process by the signal. The
// division is the processor's own, which the compiler cannot rewrite.
int divide(int a, int b)
{
    int quotient = a;
    int high = 0;
    asm volatile("cltd\n\tidivl %2" : "+a"(quotient), "+d"(high) : "r"(b) : "cc");
    return quotient;
}

void crash_by_division()
{
    crash_install();
    volatile int zero = 0;
    printf("%d\n", divide(1, zero));
}

__attribute__((no_sanitize_undefined)) void crash_by_null_read()
{
    crash_install();
    volatile int *volatile nowhere = nullptr;
    printf("%d\n", *nowhere);
}

// A direct call found on the stack: its displacement counts from the
// return address, as the processor counts it.
__attribute__((noinline)) UINT64 return_address_here()
{
    asm volatile("");
    return (UINT64)(uintptr_t)__builtin_extract_return_addr(__builtin_return_address(0));
}

TEST(CrashCallTarget, CountsFromTheReturnAddress)
{
    const UINT8 code[] = {0x90, 0xE8, 0x10, 0x00, 0x00, 0x00, 0xE8, 0xF0, 0xFF, 0xFF, 0xFF};
    const UINT64 base = (UINT64)(uintptr_t)code;
    EXPECT_EQ(crash_call_target(base + 6, base), base + 6 + 0x10);
    EXPECT_EQ(crash_call_target(base + 11, base), base + 11 - 0x10);
    EXPECT_EQ(crash_call_target(base + 5, base), 0u) << "no E8 five bytes back";
    EXPECT_EQ(crash_call_target(base + 6, base + 2), 0u) << "before the code section";

    // a call this program made lands where the report computes
    UINT64 v = return_address_here();
    if (*(const UINT8 *)(uintptr_t)(v - 5) != 0xE8)
        GTEST_SKIP() << "the compiler made no direct call here";
    EXPECT_EQ(crash_call_target(v, v - 5), (UINT64)(uintptr_t)&return_address_here);
}

TEST(CrashDeathTest, DivisionByZero)
{
    map_file_name[0] = 0;   // no map: the report ends after the registers
    EXPECT_EXIT(crash_by_division(), testing::KilledBySignal(SIGFPE),
                "Exception at RIP=[0-9A-F]{16}: INTEGER DIVIDE BY ZERO\n"
                "-----------------------------------------------------\n"
                "RAX=[0-9A-F]{16} RBX=");
    EXPECT_EXIT(crash_by_division(), testing::KilledBySignal(SIGFPE),
                "EFL=[0-9A-F]{16}\n$");
}

// A fatal signal sent by a process is no fault at an address: the report
// names the signal and its sender.
void crash_by_kill()
{
    crash_install();
    kill(getpid(), SIGSEGV);
    for (;;)
        pause();
}

TEST(CrashDeathTest, SignalSentByAProcess)
{
    map_file_name[0] = 0;
    EXPECT_EXIT(crash_by_kill(), testing::KilledBySignal(SIGSEGV),
                "ACCESS VIOLATION\nSignal 11 \\(Segmentation fault\\) was sent by process [0-9]+\n");
}

TEST(CrashDeathTest, NullRead)
{
    map_file_name[0] = 0;
    EXPECT_EXIT(crash_by_null_read(), testing::KilledBySignal(SIGSEGV),
                "ACCESS VIOLATION\nWhile attempting to read memory at 0000000000000000\n");
}

}  // namespace
