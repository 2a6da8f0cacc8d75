// The guard-page allocator: the program's malloc, calloc, realloc and free.
//
// Every block lives in a reservation of its own, with a no-access page before
// and after it, and ends on a 16-byte boundary at most 15 bytes before the
// upper guard page, so a write past the end (or before the start of a block
// whose size is a multiple of the page size) faults at once. Every block is
// 16-byte aligned and zero-filled. A table of 65536 records finds a block
// again from its address.
//
// Built with ZYLA_ALLOC_ON_MALLOC, blocks come from the C library's heap
// instead, so that a sanitizer sees and checks every one of them; the table,
// the messages and the exit on a full table stay the same.
#pragma once

#include <cstddef>

#include "zytypes.h"

enum { GUARD_BLOCK_COUNT = 65536 };

// A new zero-filled block of `size` bytes, or NULL when the system refuses
// the memory or size is above 0xFFFFFFFF. A full table prints
// "Out of allocation blocks!" and ends the program with exit code 1.
// A size of 0 gives a valid pointer to no accessible bytes.
void *guarded_malloc(size_t size);

// A new zero-filled block of count x size bytes; NULL when the product
// overflows or is above 0xFFFFFFFF, or when the memory is refused.
void *guarded_calloc(size_t count, size_t size);

// A new block of `size` bytes holding the first min(old size, size) bytes of
// `old`, which is then freed; the result is never `old`. A size of 0 frees
// `old` and returns NULL; an `old` of NULL acts as guarded_malloc. When the
// memory is refused, NULL is returned and `old` stays valid.
void *guarded_realloc(void *old, size_t size);

// A new block holding a copy of `text` and its terminator, or NULL.
char *guarded_strdup(const char *text);

// Frees a block; NULL is ignored. An address no record holds prints
// "Error: free a non-existant block" and frees nothing.
void guarded_free(void *block);

// Where the allocator gets its pages: by default the system layer's page
// functions (plat.h). Tests put their own in place. Unused when built with
// ZYLA_ALLOC_ON_MALLOC.
struct GuardPageOps {
    void *(*reserve)(size_t bytes);           // no-access range, or NULL
    int (*commit)(void *addr, size_t bytes);  // read/write, zeroed; 0 on success
    int (*release)(void *base, size_t bytes); // whole reservation
};

// Installs `ops` (the record must outlive its use); NULL restores the
// defaults. Blocks are released through the ops in place when they are
// freed, so switch only while no block made by the other ops is live.
void guardalloc_set_page_ops(const GuardPageOps *ops);
