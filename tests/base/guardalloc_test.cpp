/*
 * Exercises the guarded allocator through its public calls: placement and zeroing of blocks,
 * faults at both edges, realloc, calloc, bad frees, refused memory and a full block table. The
 * fixture puts logged page operations under the allocator; they count reserves, commits and
 * releases in page_log and refuse on request, so a test can check what the page layer was asked
 * for. The log starts afresh for each test, so the counts are exact. When blocks come from the
 * heap, checks that depend on pages are left out through on_pages or the skip macro.
 */
#include "base/guardalloc.h"

#include <signal.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "platform/plat.h"
#include "support/page_log.h"
#include "support/zyla_test.h"

namespace {

#ifdef ZYLA_ALLOC_ON_MALLOC
constexpr bool on_pages = false;
// GTEST_SKIP returns from the enclosing function, so this has to stand directly in a test body,
// ahead of its first allocation.
#define SKIP_UNLESS_ON_PAGES() GTEST_SKIP() << "blocks come from the heap in this build"
#else
constexpr bool on_pages = true;
#define SKIP_UNLESS_ON_PAGES() (void)0
#endif

class GuardAllocTest : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        page_log = PageLog{};
        guardalloc_set_page_ops(&logged_ops);
    }
    void TearDown() override { guardalloc_set_page_ops(nullptr); }

    // gtest allows one stderr capture at a time, so fn must not call stderr_of itself.
    static std::string stderr_of(const std::function<void()> &fn)
    {
        ::testing::internal::CaptureStderr();
        fn();
        return ::testing::internal::GetCapturedStderr();
    }
    static bool all_zero(const UINT8 *p, size_t n)
    {
        for (size_t i = 0; i < n; i++)
            if (p[i] != 0)
                return false;
        return true;
    }
};
using GuardAllocDeathTest = GuardAllocTest;

const char free_message[] = "Error: free a non-existant block\n";
const char realloc_message[] = "Error: realloc a non-existant block\n";

TEST_F(GuardAllocTest, BlocksAreAlignedZeroedAndEndAtTheUpperGuardPage)
{
    static const size_t sizes[] = {1, 12, 13, 16, 100, 4095, 4096, 4097, 10000};
    for (size_t n : sizes) {
        SCOPED_TRACE(n);
        UINT8 *p = static_cast<UINT8 *>(guarded_malloc(n));
        ASSERT_NE(p, nullptr);
        uintptr_t a = reinterpret_cast<uintptr_t>(p);
        EXPECT_EQ(a % 16, 0u);
        EXPECT_TRUE(all_zero(p, n));
        memset(p, 0xa5, n);
        if (on_pages) {
            // The size is rounded up to 16 and the block pushed against the page end: 13 bytes
            // take 16 and start at offset 4080, so 4080 + 16 = 4096.
            EXPECT_EQ((a + ((n + 15) & ~size_t(15))) % 4096, 0u);
        }
        guarded_free(p);
    }
    if (on_pages) {
        const int count = sizeof sizes / sizeof sizes[0];
        // One call of each kind per block, whatever its size: the 10000-byte block is still
        // committed in one go.
        EXPECT_EQ(page_log.reserves, count);
        EXPECT_EQ(page_log.commits, count);
        EXPECT_EQ(page_log.releases, count);
    }
}

TEST_F(GuardAllocTest, WholePageBlockHasNoSlackAndZeroBlockIsTheGuardPage)
{
    SKIP_UNLESS_ON_PAGES();
    void *page = guarded_malloc(4096);
    void *empty = guarded_malloc(0);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(page) % 4096, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(empty) % 4096, 0u);
    // Only the 4096-byte block commits memory; the zero-size one is just a reservation, yet it
    // must be freed too, hence two releases below.
    EXPECT_EQ(page_log.commits, 1);
    EXPECT_EQ(stderr_of([&] {
                  guarded_free(empty);
                  guarded_free(page);
              }),
              "");
    EXPECT_EQ(page_log.releases, 2);
}

TEST_F(GuardAllocDeathTest, WriteOneBytePastTheEndFaults)
{
    SKIP_UNLESS_ON_PAGES();
    volatile UINT8 *p = static_cast<volatile UINT8 *>(guarded_malloc(64));
    ASSERT_NE(p, nullptr);
    p[63] = 1;
    // 64 is a multiple of 16, so no padding follows the block and p[64] is already on the guard
    // page. The faulting write runs in a child process with the default SIGSEGV action, which
    // leaves the parent's block to be freed normally.
    EXPECT_EXIT({ signal(SIGSEGV, SIG_DFL); p[64] = 1; }, ::testing::KilledBySignal(SIGSEGV), "");
    guarded_free(const_cast<UINT8 *>(p));
}

TEST_F(GuardAllocDeathTest, WriteOneByteBeforeTheStartFaults)
{
    SKIP_UNLESS_ON_PAGES();
    // Whole pages make the block start on a page boundary; a smaller one would have committed
    // bytes in front of it, and p[-1] would not fault.
    volatile UINT8 *p = static_cast<volatile UINT8 *>(guarded_malloc(2 * 4096));
    ASSERT_NE(p, nullptr);
    p[0] = 1;
    EXPECT_EXIT({ signal(SIGSEGV, SIG_DFL); p[-1] = 1; }, ::testing::KilledBySignal(SIGSEGV), "");
    guarded_free(const_cast<UINT8 *>(p));
}

TEST_F(GuardAllocTest, ReallocKeepsTheSmallerSizeAndFreesTheOldBlock)
{
    static const struct {
        size_t from, to;
    } cases[] = {{10, 100}, {100, 10}, {50, 50}, {4096, 5000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        UINT8 *old = static_cast<UINT8 *>(guarded_malloc(c.from));
        ASSERT_NE(old, nullptr);
        // Values start at 1 so that copied bytes differ from the zeroes of a fresh block.
        for (size_t i = 0; i < c.from; i++)
            old[i] = static_cast<UINT8>(i + 1);
        int releases = page_log.releases;

        UINT8 *fresh = static_cast<UINT8 *>(guarded_realloc(old, c.to));
        ASSERT_NE(fresh, nullptr);
        // Even 50 -> 50 moves the block, so callers must not keep the old pointer.
        EXPECT_NE(fresh, old);
        size_t kept = c.from < c.to ? c.from : c.to;
        for (size_t i = 0; i < kept; i++)
            ASSERT_EQ(fresh[i], static_cast<UINT8>(i + 1)) << i;
        // For 10 -> 100 this checks the 90 new bytes; when shrinking, the length is 0 and nothing
        // is left to check.
        EXPECT_TRUE(all_zero(fresh + kept, c.to - kept));
        if (on_pages) {
            EXPECT_EQ(page_log.releases, releases + 1);
        }
        EXPECT_EQ(stderr_of([&] { guarded_free(old); }), free_message);
        guarded_free(fresh);
    }
}

TEST_F(GuardAllocTest, ReallocOfNullAllocatesAndToZeroFrees)
{
    UINT8 *p = static_cast<UINT8 *>(guarded_realloc(nullptr, 32));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(all_zero(p, 32));
    EXPECT_EQ(guarded_realloc(p, 0), nullptr);
    if (on_pages) {
        EXPECT_EQ(page_log.releases, 1);
    }
    EXPECT_EQ(stderr_of([&] { guarded_free(p); }), free_message);
    EXPECT_EQ(stderr_of([] { EXPECT_EQ(guarded_realloc(nullptr, 0), nullptr); }), "");
}

TEST_F(GuardAllocTest, FreeingAForeignPointerPrintsAndFreesNothing)
{
    int local = 0;
    UINT8 *p = static_cast<UINT8 *>(guarded_malloc(32));
    ASSERT_NE(p, nullptr);
    p[0] = 7;

    EXPECT_EQ(stderr_of([&] { guarded_free(&local); }), free_message);
    // Only the exact start of a block is accepted, not an address inside it.
    EXPECT_EQ(stderr_of([&] { guarded_free(p + 1); }), free_message);
    EXPECT_EQ(stderr_of([] { guarded_free(nullptr); }), "");
    EXPECT_EQ(page_log.releases, 0);
    p[31] = 8;
    EXPECT_EQ(p[0] + p[31], 15);

    EXPECT_EQ(stderr_of([&] { guarded_free(p); }), "");
    EXPECT_EQ(stderr_of([&] { guarded_free(p); }), free_message);
    if (on_pages) {
        EXPECT_EQ(page_log.releases, 1);
    }
}

TEST_F(GuardAllocTest, ReallocOfAForeignPointerPrintsBothMessagesAndGivesAFreshBlock)
{
    UINT8 foreign[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    void *fresh = nullptr;
    // The failed lookup is reported by realloc and again by the free of the old pointer. Nothing
    // is copied from the foreign memory, so the new block reads as zeroes.
    EXPECT_EQ(stderr_of([&] { fresh = guarded_realloc(foreign, 8); }),
              std::string(realloc_message) + free_message);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(all_zero(static_cast<UINT8 *>(fresh), 8));
    guarded_free(fresh);
}

TEST_F(GuardAllocTest, CallocZeroesAndOverflowReturnsNull)
{
    UINT8 *p = static_cast<UINT8 *>(guarded_calloc(3, 5));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(all_zero(p, 15));
    guarded_free(p);
    // Clears the counts of the block above, so that zero reserves below proves the oversized
    // requests never reached the page layer.
    page_log = PageLog{};

    static const struct {
        size_t count, size;
    } overflows[] = {
        {0x10000, 0x10000},       // 2^32: one past the largest block
        {0x80000001, 2},          // wraps to 2 in 32 bits
        {SIZE_MAX, 2},            // wraps in 64 bits
        {2, SIZE_MAX / 2 + 1},
        {0x100000000, 1},
    };
    for (const auto &c : overflows)
        EXPECT_EQ(guarded_calloc(c.count, c.size), nullptr) << c.count << " x " << c.size;
    EXPECT_EQ(guarded_malloc(0x100000000), nullptr);
    EXPECT_EQ(page_log.reserves, 0);
}

TEST_F(GuardAllocTest, RefusedMemoryGivesNullAndLeavesNothingBehind)
{
    SKIP_UNLESS_ON_PAGES();
    UINT8 *old = static_cast<UINT8 *>(guarded_malloc(16));
    ASSERT_NE(old, nullptr);
    old[0] = 42;

    page_log.refuse_reserve = true;
    EXPECT_EQ(guarded_malloc(100), nullptr);
    // A failed realloc leaves the old block allocated and unchanged, as the checks on old[0] and
    // its silent free confirm.
    EXPECT_EQ(guarded_realloc(old, 100), nullptr);
    EXPECT_EQ(page_log.releases, 0);

    page_log.refuse_reserve = false;
    page_log.refuse_commit = true;
    EXPECT_EQ(guarded_calloc(10, 10), nullptr);
    EXPECT_EQ(page_log.releases, 1);  // the reservation went back
    page_log.refuse_commit = false;

    EXPECT_EQ(old[0], 42);
    EXPECT_EQ(stderr_of([&] { guarded_free(old); }), "");
    EXPECT_EQ(page_log.releases, 2);
}

// A page layer that hands out slices of one read/write mapping, so that the
// whole table fits in the system's limit on the number of mappings.
UINT8 *arena_next = nullptr;
// Hands out consecutive slices without a bounds check, so the mapping must be large enough for
// every reservation made.
void *arena_reserve(size_t bytes)
{
    void *p = arena_next;
    arena_next += bytes;
    return p;
}
int arena_commit(void *, size_t) { return 0; }
int arena_release(void *, size_t) { return 0; }
const GuardPageOps arena_ops = {arena_reserve, arena_commit, arena_release};

void fill_the_table()
{
    // A one-byte block takes one data page and a guard page on either side. The mapping has room
    // for one block more than the table holds, so running out of arena cannot be mistaken for a
    // full table.
    const size_t per_block = 3 * 4096;
    void *arena = mmap(nullptr, (GUARD_BLOCK_COUNT + 1) * per_block, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (arena == MAP_FAILED)
        _exit(2);
    arena_next = static_cast<UINT8 *>(arena);
    guardalloc_set_page_ops(&arena_ops);
    for (int i = 0; i < GUARD_BLOCK_COUNT; i++)
        if (!guarded_malloc(1))
            _exit(3);
    fputs("table full\n", stderr);
    guarded_malloc(1);
    // Runs in the death test's child, so the filled table and swapped operations vanish with it.
    // Codes 2, 3 and 4 tell a failed mapping, an early refusal and a return from the last call
    // apart from the expected exit code 1.
    _exit(4);
}

TEST_F(GuardAllocDeathTest, FullTableEndsTheProgram)
{
    EXPECT_EXIT(fill_the_table(), ::testing::ExitedWithCode(1),
                "^table full\nOut of allocation blocks!\n$");
}

}  // namespace
