// MD5 message digest (RFC 1321).
#pragma once

#include <cstddef>

#include "zytypes.h"

struct Md5Context {
    UINT32 state[4];
    UINT64 bytes;        // total length so far
    UINT8 buffer[64];    // a partial block
};

void md5_init(Md5Context *ctx);
void md5_update(Md5Context *ctx, const void *data, size_t length);
void md5_final(Md5Context *ctx, UINT8 digest[16]);
// One 64-byte block into the state.
void md5_transform(UINT32 state[4], const UINT8 block[64]);
