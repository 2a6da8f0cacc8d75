// Palette RAM writers: every layout is a field description handed to one
// template per storage kind.
#include "graphics/palram.h"
#include "base/message.h"
#include "base/reset.h"
#include "driver.h"
#include "graphics/palette.h"
#include "zyla.h"

// Stores writes to palette RAM and at once passes the colour each touched entry now forms to
// palette_set_color, so the stored bytes and the displayed colours change together. The RAM
// belongs to the driver, which must set the pointers used by a handler before that handler runs.
// For the layouts wider than a byte, a writer stores first, then reads the whole entry back, so a
// partial write combines with what was already there. A field description says where each channel
// lies, and one template per storage kind assembles the value that is cut up by it.
UINT8 *palette_ram;
UINT8 *palette_ram_2;
UINT16 *palette_ram16;
UINT16 *palette_ram16_2;
UINT32 *palette_ram32;

namespace {

// Channel expansions by field width.
constexpr UINT8 expand3(UINT32 f) { return (UINT8)(33 * (f & 1) + 71 * ((f >> 1) & 1) + 151 * ((f >> 2) & 1)); }
// Multiplying by 17 repeats the nibble, so 10 gives 0xAA and 15 gives the full 255.
constexpr UINT8 expand4(UINT32 f) { return (UINT8)((f & 15) * 17); }
// The top three bits are repeated below the five, so 31 reaches 255 and 16 becomes 128 + 4 = 132.
constexpr UINT8 expand5(UINT32 f) { f &= 31; return (UINT8)(f << 3 | f >> 2); }

// Layouts with three equal fields: width and the lowest bit of each channel.
struct Fields {
    int bits, r, g, b;
};

// Bits above the field are left in after the shift; the expansion functions mask them off. Any
// width other than 4 is treated as 5.
UINT8 expand(UINT32 v, int bits, int shift)
{
    UINT32 f = v >> shift;
    return bits == 4 ? expand4(f) : expand5(f);
}

void set_fields(UINT32 index, UINT32 v, Fields f)
{
    palette_set_color(index, expand(v, f.bits, f.r), expand(v, f.bits, f.g), expand(v, f.bits, f.b));
}

// Storage kinds: the entry and its index after the data is stored.
template <Fields F>
void pair_le(UINT32 offset, UINT8 data)
{
    // The store must come first, since the colour is rebuilt from both bytes in RAM. With
    // X1B5G5R5, writing 0x7C at offset 5 when offset 4 holds 0 forms 0x7C00 for colour 2, which is
    // full blue.
    palette_ram[offset] = data;
    set_fields(offset >> 1, palette_ram[offset & ~1u] | palette_ram[offset | 1] << 8, F);
}

template <Fields F>
void pair_be(UINT32 offset, UINT8 data)
{
    // Works as pair_le with the byte weights exchanged: the byte at the even offset supplies bits
    // 8-15.
    palette_ram[offset] = data;
    set_fields(offset >> 1, palette_ram[offset & ~1u] << 8 | palette_ram[offset | 1], F);
}

// Hi selects only where the byte is stored. Both RAMs are read afterwards, so both pointers must
// be set even if just one half is written.
template <Fields F, bool Hi>
void split(UINT32 offset, UINT8 data)
{
    (Hi ? palette_ram_2 : palette_ram)[offset] = data;
    set_fields(offset, palette_ram[offset] | palette_ram_2[offset] << 8, F);
}

// Set bits of mem_mask protect the stored bits, clear bits take the new data. Stored 0x1234, data
// 0xABCD and mask 0xFF00 give 0x12CD. The merged value is returned so that callers build the
// colour from the full word.
UINT16 merge_word(UINT32 offset, UINT16 data, UINT16 mem_mask)
{
    UINT16 v = (UINT16)((palette_ram16[offset] & mem_mask) | (data & ~mem_mask));
    palette_ram16[offset] = v;
    return v;
}

template <Fields F>
void word(UINT32 offset, UINT16 data, UINT16 mem_mask)
{
    set_fields(offset, merge_word(offset, data, mem_mask), F);
}

// Runs on every write of the layouts that call it; the colour has been set by then, so the check
// affects nothing but the message.
void remind_6bits()
{
    if (!(Machine->drv->video_flags & VIDEO_NEEDS_6BITS_PER_GUN))
        message_show("driver should use VIDEO_NEEDS_6BITS_PER_GUN flag");
}

// Multipliers for a 4-bit channel. The last is 17 because 17 * 15 = 255, the largest product that
// still fits a byte.
const UINT8 intensity_table[16] = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

// One intensity nibble scales all three channels: intensity 15 with channel 15 gives 17 * 15 =
// 255, intensity 1 gives 3 * 15 = 45, and intensity 0 is black.
void set_intensity(UINT32 index, UINT32 v, int r, int g, int b, int i)
{
    UINT32 k = intensity_table[(v >> i) & 15];
    palette_set_color(index, (UINT8)(k * ((v >> r) & 15)), (UINT8)(k * ((v >> g) & 15)),
                      (UINT8)(k * ((v >> b) & 15)));
    remind_6bits();
}

// The initialisers run width, red, green, blue, whatever order the name has: X4B4G4R4 takes red
// from bit 0, green from bit 4 and blue from bit 8. A wrong order here swaps channels without any
// error.
constexpr Fields X4B4G4R4{4, 0, 4, 8}, X4B4R4G4{4, 4, 0, 8}, X4R4B4G4{4, 8, 0, 4},
    X4R4G4B4{4, 8, 4, 0}, B4X4R4G4{4, 4, 0, 12}, R4G4B4X4{4, 12, 8, 4}, R4X4B4G4{4, 12, 0, 4},
    B4G4R4X4{4, 4, 8, 12}, X1B5G5R5{5, 0, 5, 10}, X1R5G5B5{5, 10, 5, 0}, X1G5R5B5{5, 5, 10, 0},
    R5G5B5X1{5, 11, 6, 1};

}  // namespace

// Readers return the stored value, not the expanded colour. The 16- and 32-bit ones ignore the
// mask and return the full entry.
UINT8 palette_ram_r(UINT32 offset) { return palette_ram[offset]; }
UINT8 palette_ram_2_r(UINT32 offset) { return palette_ram_2[offset]; }
UINT16 palette_ram16_r(UINT32 offset, UINT16) { return palette_ram16[offset]; }
UINT16 palette_ram16_2_r(UINT32 offset, UINT16) { return palette_ram16_2[offset]; }
UINT32 palette_ram32_r(UINT32 offset, UINT32) { return palette_ram32[offset]; }

void palette_ram_b2g3r3_w(UINT32 offset, UINT8 data)
{
    palette_ram[offset] = data;
    // Red is bits 0-2 and green bits 3-5; expand3 looks at three bits only, so the higher fields
    // need no masking. Blue has two bits and uses the upper two weights, so its full value is 71 +
    // 151 = 222.
    palette_set_color(offset, expand3(data), expand3(data >> 3),
                      (UINT8)(71 * ((data >> 6) & 1) + 151 * ((data >> 7) & 1)));
}

void palette_ram_r3g3b2_w(UINT32 offset, UINT8 data)
{
    palette_ram[offset] = data;
    palette_set_color(offset, expand3(data >> 5), expand3(data >> 2),
                      (UINT8)(71 * (data & 1) + 151 * ((data >> 1) & 1)));
}

void palette_ram_b3g3r2_w(UINT32 offset, UINT8 data)
{
    palette_ram[offset] = data;
    // The two red bits weigh 85 and 170, so red 3 reaches 255 like the three-bit channels.
    palette_set_color(offset, (UINT8)(85 * (data & 1) + 170 * ((data >> 1) & 1)),
                      expand3(data >> 2), expand3(data >> 5));
}

void palette_ram_i2b2g2r2_w(UINT32 offset, UINT8 data)
{
    palette_ram[offset] = data;
    UINT32 i = (data >> 6) & 3;
    // The shared intensity forms the low two bits of each nibble, but a zero field stays black at
    // any intensity. Field 1 with intensity 3 gives (4 | 3) * 17 = 119.
    auto channel = [i](UINT32 f) { return (UINT8)(f ? (f << 2 | i) * 17 : 0); };
    palette_set_color(offset, channel(data & 3), channel((data >> 2) & 3), channel((data >> 4) & 3));
}

void palette_ram_b2g2r4_w(UINT32 offset, UINT8 data)
{
    palette_ram[offset] = data;
    // The low two bits of red also complete green and blue. Data 0x13 gives red 3 * 17 = 51, green
    // (4 | 3) * 17 = 119 and blue 3 * 17 = 51.
    UINT32 low = data & 3;
    palette_set_color(offset, expand4(data), expand4(((data >> 4) & 3) << 2 | low),
                      expand4(((data >> 6) & 3) << 2 | low));
}

void palette_ram_x4b4g4r4_le_w(UINT32 o, UINT8 d) { pair_le<X4B4G4R4>(o, d); }
void palette_ram_x4b4g4r4_be_w(UINT32 o, UINT8 d) { pair_be<X4B4G4R4>(o, d); }
void palette_ram_x4b4r4g4_le_w(UINT32 o, UINT8 d) { pair_le<X4B4R4G4>(o, d); }
void palette_ram_x4b4r4g4_be_w(UINT32 o, UINT8 d) { pair_be<X4B4R4G4>(o, d); }
void palette_ram_x4r4g4b4_le_w(UINT32 o, UINT8 d) { pair_le<X4R4G4B4>(o, d); }
void palette_ram_x4r4g4b4_be_w(UINT32 o, UINT8 d) { pair_be<X4R4G4B4>(o, d); }
void palette_ram_b4x4r4g4_le_w(UINT32 o, UINT8 d) { pair_le<B4X4R4G4>(o, d); }
void palette_ram_r4x4b4g4_le_w(UINT32 o, UINT8 d) { pair_le<R4X4B4G4>(o, d); }
void palette_ram_x1b5g5r5_le_w(UINT32 o, UINT8 d) { pair_le<X1B5G5R5>(o, d); }
void palette_ram_x1b5g5r5_be_w(UINT32 o, UINT8 d) { pair_be<X1B5G5R5>(o, d); }
void palette_ram_x1r5g5b5_le_w(UINT32 o, UINT8 d) { pair_le<X1R5G5B5>(o, d); }
void palette_ram_r5g5b5x1_le_w(UINT32 o, UINT8 d) { pair_le<R5G5B5X1>(o, d); }

void palette_ram_x4b4g4r4_split_lo_w(UINT32 o, UINT8 d) { split<X4B4G4R4, false>(o, d); }
void palette_ram_x4b4g4r4_split_hi_w(UINT32 o, UINT8 d) { split<X4B4G4R4, true>(o, d); }
void palette_ram_x4b4r4g4_split_lo_w(UINT32 o, UINT8 d) { split<X4B4R4G4, false>(o, d); }
void palette_ram_x4b4r4g4_split_hi_w(UINT32 o, UINT8 d) { split<X4B4R4G4, true>(o, d); }
void palette_ram_x4r4b4g4_split_lo_w(UINT32 o, UINT8 d) { split<X4R4B4G4, false>(o, d); }
void palette_ram_x4r4b4g4_split_hi_w(UINT32 o, UINT8 d) { split<X4R4B4G4, true>(o, d); }
void palette_ram_r4g4b4x4_split_lo_w(UINT32 o, UINT8 d) { split<R4G4B4X4, false>(o, d); }
void palette_ram_r4g4b4x4_split_hi_w(UINT32 o, UINT8 d) { split<R4G4B4X4, true>(o, d); }
void palette_ram_b4g4r4x4_split_lo_w(UINT32 o, UINT8 d) { split<B4G4R4X4, false>(o, d); }
void palette_ram_b4g4r4x4_split_hi_w(UINT32 o, UINT8 d) { split<B4G4R4X4, true>(o, d); }

void palette_ram16_x4b4g4r4_w(UINT32 o, UINT16 d, UINT16 m) { word<X4B4G4R4>(o, d, m); }
void palette_ram16_x4r4g4b4_w(UINT32 o, UINT16 d, UINT16 m) { word<X4R4G4B4>(o, d, m); }
void palette_ram16_r4g4b4x4_w(UINT32 o, UINT16 d, UINT16 m) { word<R4G4B4X4>(o, d, m); }
void palette_ram16_b4g4r4x4_w(UINT32 o, UINT16 d, UINT16 m) { word<B4G4R4X4>(o, d, m); }
void palette_ram16_x1b5g5r5_w(UINT32 o, UINT16 d, UINT16 m) { word<X1B5G5R5>(o, d, m); }
void palette_ram16_x1r5g5b5_w(UINT32 o, UINT16 d, UINT16 m) { word<X1R5G5B5>(o, d, m); }
void palette_ram16_x1g5r5b5_w(UINT32 o, UINT16 d, UINT16 m) { word<X1G5R5B5>(o, d, m); }
void palette_ram16_r5g5b5x1_w(UINT32 o, UINT16 d, UINT16 m) { word<R5G5B5X1>(o, d, m); }

void palette_ram16_r4g4b4_lsb_w(UINT32 offset, UINT16 data, UINT16 mem_mask)
{
    UINT32 v = merge_word(offset, data, mem_mask);
    // Each channel's lowest bit sits apart from its upper four, in bits 3, 2 and 1 for red, green
    // and blue. 0xF008 gives red 15 << 1 | 1 = 31, so 255, and leaves the others at 0.
    auto channel = [v](int field, int bit) { return expand5(((v >> field) & 15) << 1 | ((v >> bit) & 1)); };
    palette_set_color(offset, channel(12, 3), channel(8, 2), channel(4, 1));
}

void palette_ram16_i4r4g4b4_w(UINT32 o, UINT16 d, UINT16 m) { set_intensity(o, merge_word(o, d, m), 8, 4, 0, 12); }
void palette_ram16_r4g4b4i4_w(UINT32 o, UINT16 d, UINT16 m) { set_intensity(o, merge_word(o, d, m), 12, 8, 4, 0); }

void palette_ram16_x8r8g8b8_w(UINT32 offset, UINT16 data, UINT16 mem_mask)
{
    merge_word(offset, data, mem_mask);
    // A colour spans two words, so a write to either reads both again: offsets 6 and 7 both set
    // colour 3. Red is the low byte of the even word; green and blue are the high and low bytes of
    // the odd one.
    UINT16 even = palette_ram16[offset & ~1u], odd = palette_ram16[offset | 1];
    palette_set_color(offset >> 1, (UINT8)even, (UINT8)(odd >> 8), (UINT8)odd);
    remind_6bits();
}

void palette_init_prom_rgb4(UINT8 *, UINT16 *, const UINT8 *prom)
{
    if (!prom)
        return;
    int n = Machine->drv->total_colors;
    auto channel = [](UINT8 v) {
        // The weights add up to 255, so a nibble of 15 gives full brightness; bits above the low
        // four are ignored.
        return (UINT8)(14 * (v & 1) + 31 * ((v >> 1) & 1) + 67 * ((v >> 2) & 1) + 143 * ((v >> 3) & 1));
    };
    // The three PROMs lie one after another, total_colors bytes each, so prom must hold three
    // times that many bytes.
    for (int i = 0; i < n; i++)
        palette_set_color((UINT32)i, channel(prom[i]), channel(prom[i + n]), channel(prom[i + 2 * n]));
}

// Frees nothing, as this code never allocates the RAM.
void palram_reset()
{
    palette_ram = palette_ram_2 = nullptr;
    palette_ram16 = palette_ram16_2 = nullptr;
    palette_ram32 = nullptr;
}
MODULE_RESET(palram_reset);
