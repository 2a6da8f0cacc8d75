// The blitter. One loop template, instantiated per source pixel size,
// destination pixel size and x scale, is chosen from a table whenever the
// shape of the blit changes; y scale, effects and dirty skipping are the
// loop's run-time parameters. No code is generated at run time.
#include "host/blit.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/display.h"
#include "host/hostopts.h"
#include "host/config.h"
#include "base/reset.h"

const EffectRow effect_table[EFFECT_COUNT] = {
    {"none", 0, 1, 1, 3, 4},     {"scan25", 1, 1, 2, 3, 4},   {"scan50", 2, 1, 2, 3, 4},
    {"scan75", 3, 1, 2, 3, 4},   {"rgb16", 10, 2, 2, 2, 2},   {"rgb6", 11, 2, 2, 2, 2},
    {"rgb4", 12, 2, 2, 2, 2},    {"rgb4v", 13, 2, 2, 2, 2},   {"rgb3", 14, 2, 2, 2, 2},
    {"rgbtiny", 15, 2, 2, 2, 2}, {"scan75v", 16, 2, 2, 2, 2}, {"sharp", 17, 2, 2, 2, 2},
};

namespace {

enum { EFFECT_SCAN25 = 1, EFFECT_SCAN75 = 3, EFFECT_RGB_FIRST = 10, EFFECT_RGB_LAST = 16 };

// RGB effect patterns (ids 10-16): each row's repeating unit of channel bits
// (4 red, 2 green, 1 blue; a set bit dims that channel to three quarters).
struct RgbPattern {
    int rows;
    const char *units[8];
};
const RgbPattern rgb_patterns[7] = {
    {8, {"7777", "5637", "5637", "5637", "7777", "7563", "7563", "7563"}},
    {6, {"63", "65", "35", "36", "56", "53"}},
    {4, {"77772147", "2147", "21477777", "2147"}},
    {8, {"7777", "4474", "1171", "2272", "7777", "7444", "7111", "7222"}},
    {3, {"36", "53", "65"}},
    {4, {"5630", "70", "3056", "70"}},
    {1, {"07"}},
};

// Channel bits of pattern row m, column x.
int rgb_bits(int effect, int m, int x)
{
    const RgbPattern &p = rgb_patterns[effect - EFFECT_RGB_FIRST];
    const char *unit = p.units[m % p.rows];
    return unit[x % (int)strlen(unit)] - '0';
}

// The destination format's three channels: shift and mask of each.
struct Channels {
    int shift[3];
    int right[3];     // 16-bit: the right shift of the 8-bit level
    UINT32 mask[3];   // at position
};

Channels channels_for(int dst_bytes)
{
    const DisplayPixelFormat *f = display_pixel_format();
    Channels c;
    if (dst_bytes == 2) {
        const int rs[3] = {f->rs16, f->gs16, f->bs16}, ls[3] = {f->rl16, f->gl16, f->bl16};
        for (int i = 0; i < 3; i++) {
            c.shift[i] = ls[i];
            c.right[i] = rs[i];
            c.mask[i] = (0xffu >> rs[i]) << ls[i];
        }
    } else {
        const int ls[3] = {f->r32, f->g32, f->b32};
        for (int i = 0; i < 3; i++) {
            c.shift[i] = ls[i];
            c.right[i] = 0;
            c.mask[i] = 0xffu << ls[i];
        }
    }
    return c;
}

// Per-blit values the loop reads.
struct BlitContext {
    const BlitParams *p;
    int full;
    const UINT8 *src;      // first source pixel
    UINT8 *dst;            // first destination pixel
    int effect;            // 0 when no effect applies
    int rgb;               // the RGB pattern applies
    int wide_blocks;       // 16-pixel blocks use the wide (MMX-equivalent) set
    Channels ch;
    UINT32 rgb_mask[8][16];   // per pattern row, per column: mask pixel
    int rgb_rows;
};

// scan25 / scan50 / scan75 darkening of one level.
inline UINT32 darken_level(UINT32 level, int effect, int wide)
{
    switch (effect) {
    case EFFECT_SCAN25: return level / 4;
    case 2: return level / 2;
    default: return wide ? level - level / 4 : 3 * (level / 4);
    }
}

inline UINT32 darken(const BlitContext &c, UINT32 v, int wide)
{
    UINT32 out = 0;
    for (int i = 0; i < 3; i++) {
        UINT32 level = (v & c.ch.mask[i]) >> c.ch.shift[i];
        out |= darken_level(level, c.effect, wide) << c.ch.shift[i];
    }
    return out;
}

template <int DB> inline void store(UINT8 *d, UINT32 v)
{
    if constexpr (DB == 2) {
        UINT16 h = (UINT16)v;
        memcpy(d, &h, 2);
    } else if constexpr (DB == 3) {
        d[0] = (UINT8)v;
        d[1] = (UINT8)(v >> 8);
        d[2] = (UINT8)(v >> 16);
    } else {
        memcpy(d, &v, 4);
    }
}

// One source pixel in the destination format.
template <int SB, int DB> inline UINT32 convert(const BlitContext &c, const UINT8 *s)
{
    if constexpr (SB == 2) {
        UINT16 p;
        memcpy(&p, s, 2);
        UINT32 v = c.p->lookup[p];
        return DB == 2 ? (v & 0xffff) : v;
    } else {
        UINT32 p;
        memcpy(&p, s, 4);
        if constexpr (DB == 2) {
            const DisplayPixelFormat *f = display_pixel_format();
            return ((p >> (f->r32 + f->rs16)) & (0xffu >> f->rs16)) << f->rl16 |
                   ((p >> (f->g32 + f->gs16)) & (0xffu >> f->gs16)) << f->gl16 |
                   ((p >> (f->b32 + f->bs16)) & (0xffu >> f->bs16)) << f->bl16;
        } else {
            return DB == 3 ? (p & 0xffffff) : p;
        }
    }
}

// n pixels of a 2-byte source through the lookup, one destination pixel
// each; source, destination and lookup never overlap.
template <int DB>
inline UINT8 *plain_run(const UINT8 *__restrict s, UINT8 *__restrict out, int n,
                        const UINT32 *__restrict lut)
{
    for (int col = 0; col < n; col++, out += DB) {
        UINT16 px;
        memcpy(&px, s + col * 2, 2);
        store<DB>(out, DB == 2 ? lut[px] & 0xffff : lut[px]);
    }
    return out;
}

// Without an effect every destination row of a source row is the same: the
// first is converted and the others copied from it.
template <int SB, int DB, int XS> void blit_loop_plain(const BlitContext &c)
{
    const BlitParams &p = *c.p;
    const int ys = p.y_scale, step = ys + p.scanline, width = p.width;
    const ptrdiff_t dpitch = p.dst_pitch, spitch = p.src_pitch;
    const bool skip = !c.full && p.dirty_grid;
    const bool black_rows = p.scanline && c.full;
    const UINT32 *const lut = p.lookup;
    for (int r = 0; r < p.height; r++) {
        const UINT8 *srow = c.src + spitch * r;
        UINT8 *drow = c.dst + dpitch * r * step;
        const UINT8 *cells = skip ? p.dirty_grid + (ptrdiff_t)(r / 16) * p.dirty_pitch : nullptr;
        for (int block = 0; block < width; block += 16) {
            if (cells && !cells[block / 16])
                continue;
            const int end = block + 16 <= width ? block + 16 : width;
            UINT8 *d = drow + (ptrdiff_t)block * XS * DB;
            UINT8 *out = d;
            if constexpr (SB == 2 && XS == 1) {
                out = plain_run<DB>(srow + block * 2, d, end - block, lut);
            } else {
                for (int col = block; col < end; col++) {
                    const UINT32 v = convert<SB, DB>(c, srow + col * SB);
                    for (int j = 0; j < XS; j++, out += DB)
                        store<DB>(out, v);
                }
            }
            const size_t bytes = (size_t)(out - d);
            for (int k = 1; k < ys; k++)
                memcpy(d + dpitch * k, d, bytes);
            if (black_rows)
                memset(d + dpitch * ys, 0, bytes);
        }
    }
}

// The loop: every source row, in 16-pixel blocks and single pixels, each
// pixel written to its x scale x y scale destination pixels.
template <int SB, int DB, int XS> void blit_loop(const BlitContext &c)
{
    const BlitParams &p = *c.p;
    const int ys = p.y_scale, step = ys + p.scanline;
    if (!c.rgb && (!c.effect || ys < 2)) {
        blit_loop_plain<SB, DB, XS>(c);
        return;
    }
    const bool skip = !c.full && p.dirty_grid;
    for (int r = 0; r < p.height; r++) {
        const UINT8 *srow = c.src + (ptrdiff_t)p.src_pitch * r;
        UINT8 *drow = c.dst + (ptrdiff_t)p.dst_pitch * r * step;
        const UINT8 *cells = skip ? p.dirty_grid + (ptrdiff_t)(r / 16) * p.dirty_pitch : nullptr;
        const int q = p.height - r;
        for (int block = 0; block < p.width; block += 16) {
            if (cells && !cells[block / 16])
                continue;
            const int end = block + 16 <= p.width ? block + 16 : p.width;
            const int wide = c.wide_blocks && end - block == 16;
            for (int col = block; col < end; col++) {
                const UINT32 v = convert<SB, DB>(c, srow + col * SB);
                UINT8 *d = drow + (ptrdiff_t)col * XS * DB;
                for (int k = 0; k < ys; k++) {
                    UINT8 *dk = d + (ptrdiff_t)p.dst_pitch * k;
                    UINT32 out = v;
                    if (c.effect && !c.rgb && ys > 1 && k == ys - 1)
                        out = darken(c, v, wide);
                    for (int j = 0; j < XS; j++) {
                        UINT32 o = out;
                        if (c.rgb) {
                            const int m = 2 * q + 1 - k;
                            const UINT32 mask = c.rgb_mask[m % c.rgb_rows][(col * XS + j) % 16];
                            o = v - ((v >> 2) & mask);
                        }
                        store<DB>(dk + j * DB, o);
                    }
                }
                if (p.scanline && c.full)
                    for (int j = 0; j < XS; j++)
                        store<DB>(d + (ptrdiff_t)p.dst_pitch * ys + j * DB, 0);
            }
        }
    }
}

using BlitLoop = void (*)(const BlitContext &);

// [source bytes 2/4][destination bytes 2/3/4][x scale 1-3]
#define BLIT_XS(SB, DB) {blit_loop<SB, DB, 1>, blit_loop<SB, DB, 2>, blit_loop<SB, DB, 3>}
const BlitLoop blit_loops[2][3][3] = {
    {BLIT_XS(2, 2), BLIT_XS(2, 3), BLIT_XS(2, 4)},
    {BLIT_XS(4, 2), BLIT_XS(4, 3), BLIT_XS(4, 4)},
};
#undef BLIT_XS

// The loop chosen for the last blit shape, and what the processor offers.
struct BlitState {
    BlitParams cached_key;
    int cached_valid;
    BlitLoop chosen_loop;
    int rebuilds;
    int features_tested;
    int has_mmx, has_sse2;
};
BlitState bs;

bool key_differs(const BlitParams &a, const BlitParams &b)
{
    return a.width != b.width || a.src_depth != b.src_depth || a.src_pitch != b.src_pitch ||
           a.dst_depth != b.dst_depth || a.dst_pitch != b.dst_pitch ||
           a.scanline != b.scanline || a.x_scale != b.x_scale || a.y_scale != b.y_scale ||
           a.effect != b.effect || !a.dirty_grid != !b.dirty_grid;
}

int clamp_index(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

int cpu_has_mmx()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("mmx") ? 1 : 0;
#else
    return 0;
#endif
}

int cpu_has_sse2()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("sse2") ? 1 : 0;
#else
    return 0;
#endif
}

// The processor's features are the machine's, asked once for the process:
// a reset keeps them.
void blit_reset_state()
{
    const BlitState kept = bs;
    bs = {};
    bs.features_tested = kept.features_tested;
    bs.has_mmx = kept.has_mmx;
    bs.has_sse2 = kept.has_sse2;
}
MODULE_RESET(blit_reset_state);

int blit_rebuild_count() { return bs.rebuilds; }

int effect_lookup(const char *name)
{
    for (int row = 0; row < EFFECT_COUNT; row++)
        if (!strcmp(name, effect_table[row].name))
            return row;
    return -1;
}

int effect_for_row(int row, int xs, int ys)
{
    if (row < 0 || row >= EFFECT_COUNT)
        return 0;
    const EffectRow &e = effect_table[row];
    return xs >= e.min_x && xs <= e.max_x && ys >= e.min_y && ys <= e.max_y ? e.id : 0;
}

int effect_for_scale(const BlitParams *p)
{
    return effect_for_row(video_options.effect_row, p->x_scale, p->y_scale);
}

int blit_run(const BlitParams *p, int full)
{
    const int sb = (p->src_depth + 7) / 8, db = (p->dst_depth + 7) / 8;
    if (!bs.cached_valid || key_differs(*p, bs.cached_key)) {
        if (!bs.features_tested) {
            bs.features_tested = 1;
            bs.has_mmx = cpu_has_mmx();
            bs.has_sse2 = cpu_has_sse2();
            if (verbose_enabled)
                fprintf(stderr, bs.has_sse2  ? "SSE2 supported\n"
                                : bs.has_mmx ? "MMX supported\n"
                                             : "MMX not supported\n");
        }
        bs.chosen_loop =
            blit_loops[sb == 4][clamp_index(db - 2, 0, 2)][clamp_index(p->x_scale, 1, 3) - 1];
        bs.cached_key = *p;
        bs.cached_valid = 1;
        bs.rebuilds++;
    }
    // 8-bit surfaces have no conversion.
    if ((sb != 2 && sb != 4) || db < 2 || db > 4 || p->y_scale < 1 || p->width <= 0 ||
        p->height <= 0)
        return 1;

    BlitContext c;
    c.p = p;
    c.full = full;
    c.src = (const UINT8 *)p->src_base + (ptrdiff_t)p->src_pitch * p->src_y + (ptrdiff_t)sb * p->src_x;
    c.dst = (UINT8 *)p->dst_base + (ptrdiff_t)p->dst_pitch * p->dst_y + (ptrdiff_t)db * p->dst_x;
    if ((uintptr_t)c.dst % 8)
        fprintf(stderr, "Misaligned blit to: %08x\n", (unsigned)((uintptr_t)c.dst & 0xffffffffu));
    const bool mmx_set = bs.has_mmx && sb == 2 && (db == 2 || db == 4);
    c.wide_blocks = mmx_set;
    c.rgb = mmx_set && p->effect >= EFFECT_RGB_FIRST && p->effect <= EFFECT_RGB_LAST;
    c.effect = (p->effect >= 1 && p->effect <= EFFECT_SCAN75) || c.rgb ? p->effect : 0;
    c.ch = channels_for(db);
    c.rgb_rows = 1;
    if (c.rgb) {
        c.rgb_rows = rgb_patterns[p->effect - EFFECT_RGB_FIRST].rows;
        for (int m = 0; m < c.rgb_rows; m++)
            for (int x = 0; x < 16; x++) {
                int bits = rgb_bits(p->effect, m, x);
                UINT32 mask = 0;
                for (int i = 0; i < 3; i++)
                    if (bits & (4 >> i))
                        mask |= (63u >> c.ch.right[i]) << c.ch.shift[i];
                c.rgb_mask[m][x] = mask;
            }
    }
    bs.chosen_loop(c);
    return 1;
}
