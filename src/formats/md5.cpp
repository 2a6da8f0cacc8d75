// MD5 (RFC 1321): four rounds of sixteen steps over 64-byte blocks.
#include "formats/md5.h"

#include <cstring>

// Per-step shift amounts, by round.
static const int md5_shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The sine table: floor(abs(sin(i + 1)) * 2^32).
static const UINT32 md5_sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// The two shifts need n between 1 and 31, since shifting a 32-bit value by 32 is undefined; the
// amounts in md5_shift run from 4 to 23.
static UINT32 md5_rotl(UINT32 x, int n) { return (x << n) | (x >> (32 - n)); }

void md5_transform(UINT32 state[4], const UINT8 block[64])
{
    UINT32 m[16];
    // Words are built low byte first whatever the host's byte order: bytes 01 02 03 04 give
    // 0x04030201.
    for (int i = 0; i < 16; i++)
        m[i] = (UINT32)block[4 * i] | ((UINT32)block[4 * i + 1] << 8) | ((UINT32)block[4 * i + 2] << 16) |
               ((UINT32)block[4 * i + 3] << 24);
    UINT32 a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; i++) {
        UINT32 f;
        int g;
        // g picks the message word and stays within 0-15: in the second round step 16 takes word
        // (5 * 16 + 1) % 16 = 1 and step 17 takes word 6.
        switch (i / 16) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        // Computed before the four variables move along, because it needs all their old values.
        UINT32 next = b + md5_rotl(a + f + md5_sine[i] + m[g], md5_shift[i / 16][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void md5_init(Md5Context *ctx)
{
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->bytes = 0;
}

void md5_update(Md5Context *ctx, const void *data, size_t length)
{
    const UINT8 *p = (const UINT8 *)data;
    size_t used = (size_t)(ctx->bytes % 64);
    ctx->bytes += length;
    if (used) {
        size_t take = 64 - used < length ? 64 - used : length;
        memcpy(ctx->buffer + used, p, take);
        p += take;
        length -= take;
        // Still no full block: the bytes wait in buffer for the next call.
        if (used + take < 64)
            return;
        md5_transform(ctx->state, ctx->buffer);
    }
    for (; length >= 64; p += 64, length -= 64)
        md5_transform(ctx->state, p);
    // Fewer than 64 bytes are left and buffer is free again, so they go to its start, where the
    // next call's used expects them.
    memcpy(ctx->buffer, p, length);
}

void md5_final(Md5Context *ctx, UINT8 digest[16])
{
    // Taken before padding, because md5_update adds the padding to bytes.
    UINT64 bits = ctx->bytes * 8;
    static const UINT8 pad[64] = {0x80};
    size_t used = (size_t)(ctx->bytes % 64);
    // Pads to 56 bytes modulo 64, so that the 8 length bytes complete a block. With used = 3 it
    // adds 53 bytes; with used = 56 it adds 64, the whole of pad.
    md5_update(ctx, pad, used < 56 ? 56 - used : 120 - used);
    UINT8 length[8];
    for (int i = 0; i < 8; i++)
        length[i] = (UINT8)(bits >> (8 * i));
    md5_update(ctx, length, 8);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            digest[4 * i + j] = (UINT8)(ctx->state[i] >> (8 * j));
}
