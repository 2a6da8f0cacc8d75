// The guard-page allocator. Each block has a reservation of its own:
//
//   base          base + 4096                  base + 4096 + R    base + R + 8192
//   | no access   | slack | block | 0-15 B    | no access        |
//
// R is the block size rounded up to whole pages; the block ends at the
// 16-byte boundary at or after its last byte, so it starts 16-byte aligned.
#include "base/guardalloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/plat.h"

// One live block; a free record is all zero.
struct GuardBlock {
    UINT32 size;  // the size the caller asked for
    UINT8 *user;  // the address handed to the caller
    UINT8 *base;  // start of the reservation (of the heap block on malloc)
};

static const size_t GUARD_MAX_SIZE = 0xFFFFFFFFu;

static const GuardPageOps guard_default_ops = {
    .reserve = plat_page_reserve,
    .commit = plat_page_commit,
    .release = plat_page_release,
};

// The allocator's state. Blocks live as long as their owners, across runs,
// so no module reset clears it.
struct GuardAllocState {
    GuardBlock block_table[GUARD_BLOCK_COUNT];
    // Every record below first_free is in use and none at or after used_end
    // is, so the scans below start and stop there and still find what a
    // scan of the whole table from record 0 finds.
    UINT32 first_free = 0;
    UINT32 used_end = 0;
    const GuardPageOps *ops = &guard_default_ops;
};
static GuardAllocState guard;

void guardalloc_set_page_ops(const GuardPageOps *ops)
{
    guard.ops = ops ? ops : &guard_default_ops;
}

#ifdef ZYLA_ALLOC_ON_MALLOC

// Blocks from the C library's heap, where a sanitizer watches them.
static UINT8 *guard_backing_get(size_t n, UINT8 **base)
{
    void *p = nullptr;
    if (posix_memalign(&p, 16, n) != 0 || !p)
        return nullptr;
    memset(p, 0, n);
    *base = static_cast<UINT8 *>(p);
    return *base;
}

static void guard_backing_put(UINT8 *base, size_t)
{
    free(base);
}

#else

static const size_t GUARD_PAGE = 4096;

static size_t guard_round_page(size_t n)
{
    return (n + GUARD_PAGE - 1) & ~(GUARD_PAGE - 1);
}

static size_t guard_reserved_size(size_t n)
{
    return guard_round_page(n) + 2 * GUARD_PAGE;
}

// Reserves the block's pages and commits all but the two guard pages.
static UINT8 *guard_backing_get(size_t n, UINT8 **base)
{
    size_t accessible = guard_round_page(n);
    size_t end = (n + 15) & ~static_cast<size_t>(15);
    UINT8 *res = static_cast<UINT8 *>(guard.ops->reserve(guard_reserved_size(n)));
    if (!res)
        return nullptr;
    if (accessible && guard.ops->commit(res + GUARD_PAGE, accessible) != 0) {
        guard.ops->release(res, guard_reserved_size(n));
        return nullptr;
    }
    *base = res;
    return res + GUARD_PAGE + accessible - end;
}

static void guard_backing_put(UINT8 *base, size_t n)
{
    guard.ops->release(base, guard_reserved_size(n));
}

#endif

// Takes the first free record and gives it a new block of n bytes.
static void *guard_alloc(size_t n)
{
    if (n > GUARD_MAX_SIZE)
        return nullptr;

    UINT32 i = guard.first_free;
    while (i < GUARD_BLOCK_COUNT && guard.block_table[i].base)
        i++;
    if (i == GUARD_BLOCK_COUNT) {
        fputs("Out of allocation blocks!\n", stderr);
        exit(1);
    }
    guard.first_free = i;

    UINT8 *base = nullptr;
    UINT8 *user = guard_backing_get(n, &base);
    if (!user)
        return nullptr;

    GuardBlock &b = guard.block_table[i];
    b.size = static_cast<UINT32>(n);
    b.user = user;
    b.base = base;
    guard.first_free = i + 1;
    if (guard.used_end <= i)
        guard.used_end = i + 1;
    return user;
}

static GuardBlock *guard_find(const void *user)
{
    for (UINT32 i = 0; i < guard.used_end; i++)
        if (guard.block_table[i].user == user)
            return &guard.block_table[i];
    return nullptr;
}

void *guarded_malloc(size_t size)
{
    return guard_alloc(size);
}

void *guarded_calloc(size_t count, size_t size)
{
    size_t n;
    if (__builtin_mul_overflow(count, size, &n) || n > GUARD_MAX_SIZE)
        return nullptr;
    void *p = guard_alloc(n);
    if (p)
        memset(p, 0, n);
    return p;
}

void *guarded_realloc(void *old, size_t size)
{
    if (size == 0) {
        if (old)
            guarded_free(old);
        return nullptr;
    }

    void *fresh = guard_alloc(size);
    if (!fresh || !old)
        return fresh;

    const GuardBlock *b = guard_find(old);
    if (b)
        memcpy(fresh, old, b->size < size ? b->size : size);
    else
        fputs("Error: realloc a non-existant block\n", stderr);
    guarded_free(old);
    return fresh;
}

char *guarded_strdup(const char *text)
{
    size_t n = strlen(text) + 1;
    char *copy = static_cast<char *>(guard_alloc(n));
    if (copy)
        memcpy(copy, text, n);
    return copy;
}

void guarded_free(void *block)
{
    if (!block)
        return;
    GuardBlock *b = guard_find(block);
    if (!b) {
        fputs("Error: free a non-existant block\n", stderr);
        return;
    }

    guard_backing_put(b->base, b->size);
    *b = GuardBlock{};
    UINT32 i = static_cast<UINT32>(b - guard.block_table);
    if (i < guard.first_free)
        guard.first_free = i;
    while (guard.used_end > 0 && !guard.block_table[guard.used_end - 1].base)
        guard.used_end--;
}
