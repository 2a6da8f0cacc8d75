/*
 * Checks the platform layer against what Linux itself reports, rather than against the layer's own
 * word. Page protections are read back from the process's memory map, and forbidden accesses are
 * made in death tests, whose child process must die of the expected signal. File tests build real
 * entries in a temporary directory, then compare results and errno. Fault hooks are installed only
 * inside death-test children, so the parent process never carries one; the hooks report through
 * stderr, which the parent matches.
 */
#include "platform/plat.h"
#include "platform/plat_file.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "support/zyla_test.h"

namespace {

// The permissions ("rw-p", "---p", ...) of the mapping holding `addr`.
std::string mapping_perms(const void *addr)
{
    // The map is opened afresh on each call, so a commit or release made just before is seen.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    uintptr_t a = reinterpret_cast<uintptr_t>(addr);
    while (std::getline(maps, line)) {
        uintptr_t lo = 0, hi = 0;
        char perms[8] = "";
        // The width 7 leaves room in perms for the terminating zero. The upper bound is exclusive:
        // an address equal to hi belongs to the next mapping, if there is one.
        if (sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %7s", &lo, &hi, perms) == 3 &&
            a >= lo && a < hi)
            return perms;
    }
    return "";
}

TEST(PlatPages, CommittedPagesAreReadWriteAndZeroTheRestNoAccess)
{
    const size_t page = plat_page_size();
    ASSERT_EQ(page, 4096u);
    UINT8 *base = static_cast<UINT8 *>(plat_page_reserve(4 * page));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(mapping_perms(base), "---p");

    // Pages 1 and 2 of 0 to 3 are committed, leaving a no-access page on each side, so a commit
    // that reaches too far either way shows up.
    ASSERT_EQ(plat_page_commit(base + page, 2 * page), 0);
    EXPECT_EQ(mapping_perms(base), "---p");
    EXPECT_EQ(mapping_perms(base + page), "rw-p");
    // With 4096-byte pages this is offset 12287, the last committed byte; offset 12288 on the next
    // line must still be closed.
    EXPECT_EQ(mapping_perms(base + 3 * page - 1), "rw-p");
    EXPECT_EQ(mapping_perms(base + 3 * page), "---p");
    for (size_t i = 0; i < 2 * page; i++)
        ASSERT_EQ(base[page + i], 0) << i;
    base[page] = 1;
    base[3 * page - 1] = 2;
    EXPECT_EQ(base[page] + base[3 * page - 1], 3);

    EXPECT_EQ(plat_page_release(base, 4 * page), 0);
    // A released page belongs to no mapping at all, unlike a reserved one, which still shows as
    // "---p".
    EXPECT_EQ(mapping_perms(base + page), "");
}

TEST(PlatPagesDeathTest, ReservedPagesHaveNoAccess)
{
    const size_t page = plat_page_size();
    // volatile keeps the compiler from dropping the read below, whose value is thrown away.
    volatile UINT8 *base = static_cast<volatile UINT8 *>(plat_page_reserve(2 * page));
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(plat_page_commit(const_cast<UINT8 *>(base), page), 0);
    // The system's own handling, not a sanitizer's, shows the fault.
    EXPECT_EXIT({ signal(SIGSEGV, SIG_DFL); base[page] = 1; },
                ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EXIT({ signal(SIGSEGV, SIG_DFL); (void)base[page + 10]; },
                ::testing::KilledBySignal(SIGSEGV), "");
    plat_page_release(const_cast<UINT8 *>(base), 2 * page);
}

TEST(PlatClock, TicksNeverGoBackAndSleepWaitsAtLeastItsTime)
{
    const INT64 rate = plat_ticks_per_second();
    ASSERT_GT(rate, 1000);
    INT64 last = plat_ticks();
    for (int i = 0; i < 10000; i++) {
        INT64 now = plat_ticks();
        // Equal readings are allowed, since two calls may fall within one tick.
        ASSERT_GE(now, last);
        last = now;
    }
    INT64 start = plat_ticks();
    plat_sleep_ms(20);
    // Dividing first drops a remainder, which can only lower the bound: a rate of 1000000 asks for
    // 20000 ticks. There is no upper bound, because a sleep may overrun on a busy machine.
    EXPECT_GE(plat_ticks() - start, rate / 1000 * 20);
}

// A temporary directory, removed with what it holds after the test.
class PlatFilesTest : public ZylaTest {
protected:
    std::string dir;

    void SetUp() override
    {
        ZylaTest::SetUp();
        dir = test_temp_dir("plat");
        // A fatal failure here makes the test framework skip the test body, so no test builds
        // paths from an empty directory name.
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string path(const char *name) const { return dir + "/" + name; }
    void write_file(const char *name, const std::string &bytes) const
    {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the caller goes on.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
};

TEST_F(PlatFilesTest, DirectoryScanReportsEveryEntryAndItsKind)
{
    write_file("a.bin", "abc");
    write_file("gradius2.zip", "");
    std::filesystem::create_directory(path("sub"));
    std::filesystem::create_directory_symlink(path("sub"), path("linked"));
    std::filesystem::create_symlink(path("missing"), path("dangling"));

    PlatDir d;
    ASSERT_EQ(plat_dir_open(&d, dir.c_str()), 0);
    // Keyed by name, so the order of the scan does not matter, while an extra entry such as "."
    // would break the comparison.
    std::map<std::string, std::pair<int, int>> seen;
    while (const PlatDirEntry *e = plat_dir_next(&d))
        seen[e->name] = {e->is_file, e->is_dir};
    // Asking again after the end must still give nullptr, and the second close below must do no
    // harm.
    EXPECT_EQ(plat_dir_next(&d), nullptr);
    plat_dir_close(&d);
    plat_dir_close(&d);

    // Each pair is is_file, then is_dir. A link takes the kind of its target, so "linked" counts
    // as a directory and "dangling" as neither.
    std::map<std::string, std::pair<int, int>> expected = {
        {"a.bin", {1, 0}}, {"gradius2.zip", {1, 0}}, {"sub", {0, 1}},
        {"linked", {0, 1}}, {"dangling", {0, 0}},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(PlatFilesTest, OpeningAMissingDirectoryFails)
{
    PlatDir d;
    // Cleared first, so that ENOENT below can only come from this open.
    errno = 0;
    EXPECT_EQ(plat_dir_open(&d, path("none").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    // After a failed open, the same PlatDir must still be fit for next and close.
    EXPECT_EQ(plat_dir_next(&d), nullptr);
    plat_dir_close(&d);
}

TEST_F(PlatFilesTest, StatTellsSizeKindAndModificationTime)
{
    write_file("rom.10a", std::string(1234, 'x'));
    // utimes takes the access time first, then the modification time.
    struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimes(path("rom.10a").c_str(), times), 0);

    PlatFileStat st;
    ASSERT_EQ(plat_stat(path("rom.10a").c_str(), &st), 0);
    EXPECT_EQ(st.size, 1234u);
    EXPECT_EQ(st.is_file, 1);
    EXPECT_EQ(st.is_dir, 0);
    EXPECT_EQ(st.mtime, 1000000000);

    ASSERT_EQ(plat_stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.is_file, 0);
    EXPECT_EQ(st.is_dir, 1);

    errno = 0;
    EXPECT_EQ(plat_stat(path("none").c_str(), &st), -1);
    EXPECT_EQ(errno, ENOENT);
}

// A rename that never replaces: a free name is taken, a taken one is
// refused with EEXIST and both files stay; a link is moved itself.
TEST_F(PlatFilesTest, RenameNoReplaceNeverOverwrites)
{
    auto read = [&](const char *name) {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    write_file("a.cfg", "mine");
    write_file("taken", "other");
    errno = 0;
    EXPECT_EQ(plat_rename_no_replace(path("a.cfg").c_str(), path("taken").c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read("a.cfg"), "mine");
    EXPECT_EQ(read("taken"), "other");
    EXPECT_EQ(plat_rename_no_replace(path("a.cfg").c_str(), path("a.cfg.bad").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(path("a.cfg")));
    EXPECT_EQ(read("a.cfg.bad"), "mine");
    errno = 0;
    EXPECT_EQ(plat_rename_no_replace(path("none").c_str(), path("x").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    std::filesystem::create_symlink(path("taken"), path("link"));
    EXPECT_EQ(plat_rename_no_replace(path("link").c_str(), path("link.bad").c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.bad")));
    EXPECT_EQ(read("taken"), "other");
}

TEST(PlatConsole, NoKeysAndNothingReadWhenStdinIsNotATerminal)
{
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // Waiting bytes make the pipe readable, so a key check that looked only at readiness would
    // wrongly report a key.
    ASSERT_EQ(write(pipe_fds[1], "xyz", 3), 3);
    int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(dup2(pipe_fds[0], STDIN_FILENO), STDIN_FILENO);

    // Results are kept in locals and checked only once the real stdin is back.
    int waiting = plat_console_key_waiting();
    int key = plat_console_read_key();
    plat_console_restore();
    char rest[4] = "";
    // Had the console calls taken all the bytes, this read would block, since the write end is
    // still open. Reading 3 into 4 leaves the terminating zero for the string comparison.
    ssize_t got = read(STDIN_FILENO, rest, 3);

    dup2(saved, STDIN_FILENO);
    close(saved);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    EXPECT_EQ(waiting, 0);
    EXPECT_EQ(key, -1);
    EXPECT_EQ(got, 3);
    EXPECT_STREQ(rest, "xyz");
}

// Prints what the fault hook was told, in a form the death tests match.
void print_fault(const PlatFaultInfo *info)
{
    // Stays 0 if no register is named RIP, and the line then ends in "missing".
    UINT64 pc_reg = 0;
    for (int i = 0; i < info->register_count; i++)
        if (strcmp(info->registers[i].name, "RIP") == 0)
            pc_reg = info->registers[i].value;
    fprintf(stderr, "signal %d address %" PRIx64 " access %d pc %s\n", info->signal,
            info->address, info->access,
            info->pc != 0 && info->pc == pc_reg && info->sp != 0 ? "ok" : "missing");
}

void fault_again(const PlatFaultInfo *info)
{
    fprintf(stderr, "handler entered\n");
    *reinterpret_cast<volatile UINT8 *>(info->address) = 1;
    fprintf(stderr, "handler survived\n");
}

TEST(PlatFaultDeathTest, HookIsToldSignalAddressAndAccessThenTheProcessEnds)
{
    volatile UINT8 *guard = static_cast<volatile UINT8 *>(plat_page_reserve(plat_page_size()));
    ASSERT_NE(guard, nullptr);
    char address[32];
    // Offset 8 tells the exact fault address from the mere start of the page. The digits have no
    // leading zeros, as in print_fault.
    snprintf(address, sizeof address, "%" PRIxPTR, reinterpret_cast<uintptr_t>(guard + 8));

    EXPECT_EXIT(
        {
            plat_fault_hook(print_fault);
            guard[8] = 1;
        },
        ::testing::KilledBySignal(SIGSEGV),
        std::string("signal 11 address ") + address + " access 1 pc ok");
    EXPECT_EXIT(
        {
            plat_fault_hook(print_fault);
            (void)guard[8];
        },
        ::testing::KilledBySignal(SIGSEGV),
        std::string("signal 11 address ") + address + " access 0 pc ok");
    // A raised signal comes from no memory access, so only its number is matched.
    EXPECT_EXIT(
        {
            plat_fault_hook(print_fault);
            raise(SIGILL);
        },
        ::testing::KilledBySignal(SIGILL), "signal 4 ");
    plat_page_release(const_cast<UINT8 *>(guard), plat_page_size());
}

TEST(PlatFaultDeathTest, FaultInsideTheHookEndsTheProcessAtOnce)
{
    volatile UINT8 *guard = static_cast<volatile UINT8 *>(plat_page_reserve(plat_page_size()));
    ASSERT_NE(guard, nullptr);
    // The closing $ demands that nothing follows the first line: "handler survived", or a second
    // "handler entered" from a re-entered hook, would fail the match.
    EXPECT_EXIT(
        {
            plat_fault_hook(fault_again);
            guard[0] = 1;
        },
        ::testing::KilledBySignal(SIGSEGV), "handler entered\n$");
    plat_page_release(const_cast<UINT8 *>(guard), plat_page_size());
}

TEST(PlatFaultDeathTest, RemovedHookLeavesTheDefault)
{
    // The pattern accepts only an empty stderr, so a hook still in place would be caught by the
    // line it prints.
    EXPECT_EXIT(
        {
            plat_fault_hook(print_fault);
            plat_fault_hook(nullptr);
            raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "^$");
}

}  // namespace
