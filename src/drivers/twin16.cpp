// The Konami Twin 16 driver: machine descriptions, game records and the game
// list, ROM lists, game inits, memory maps and control registers.
#include "drivers/twin16.h"

#include <cstring>

#include "boardvideo/twin16.h"
#include "common.h"
#include "cpuexec.h"
#include "cpuintrf.h"
#include "graphics/generic.h"
#include "base/errorlog.h"
#include "osd.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "sndchips/k007232.h"
#include "sndchips/upd7759.h"
#include "sndchips/ym2151intf.h"
#include "state.h"

// ---------------------------------------------------------------------------
// Driver state
// ---------------------------------------------------------------------------

UINT16 *twin16_nvram;
// Start of the REGION_GFX2 data, set by init_common. The region owns the memory, so nothing here
// frees it.
UINT8 *twin16_gfx_rom;
// Length in bytes, kept at 0 while there is no ROM pointer so that word_at turns down every read.
UINT32 twin16_gfx_rom_length;
// Set to 1 by twin16_driver_init_single and to 0 by twin16_driver_init.
int twin16_single_board;

static const Twin16IrqHooks core_irq_hooks = {
    .set_irq_line = cpu_set_irq_line,
    .set_irq_line_vectored = cpu_set_irq_line_vectored,
};

// The board's latches and the interrupt hooks (the core's unless a test
// set its own).
struct Twin16DriverState {
    // Bits acted on here: 0x01 and 0x02 coin meters, 0x08 sound CPU interrupt, 0x10 sub CPU
    // interrupt, 0x20 vblank interrupt enable, 0x40 sprite list. The single board stores into this
    // latch too, but acts just on 0x08 and 0x20.
    UINT16 main_control;
    // Bit 0x01 interrupts the main 68000, 0x02 enables the sub 68000's vblank interrupt and 0x04
    // picks the bank that twin16_gfxrom_banked_r shows.
    UINT16 sub_control;
    UINT16 sound_command;
    UINT8 sound_control;
    // Holds 0 or 1, and flips on each read.
    UINT32 status_toggle;
    const Twin16IrqHooks *irq_hooks = &core_irq_hooks;
};
static Twin16DriverState tw;

// Null puts the core's functions back, so irq_hooks is never null and the handlers call through it
// without a check.
void twin16_set_irq_hooks(const Twin16IrqHooks *hooks) { tw.irq_hooks = hooks ? hooks : &core_irq_hooks; }

void twin16_driver_reset_state()
{
    twin16_nvram = nullptr;
    twin16_gfx_rom = nullptr;
    twin16_gfx_rom_length = 0;
    twin16_single_board = 0;
    // Zeroes the latches and applies the member's default again, so the hooks go back to
    // core_irq_hooks instead of becoming null.
    tw = {};
}
MODULE_RESET(twin16_driver_reset_state);

UINT16 twin16_main_control_get() { return tw.main_control; }
UINT16 twin16_sub_control_get() { return tw.sub_control; }
UINT16 twin16_sound_command_get() { return tw.sound_command; }

// Set bits of mem_mask are the bits the write leaves alone. With old 0x1234, data 0x00ab and mask
// 0xff00 the result is 0x12ab: the high byte stays and the low byte is replaced.
static UINT16 merge16(UINT16 old, UINT16 data, UINT16 mem_mask)
{
    return UINT16((old & mem_mask) | (data & ~mem_mask));
}

// True just for a change from 0 to 1. Bit 0x08 going from clear to set counts; writing it set
// again does not, so a program must clear the bit before it can trigger another interrupt.
static bool rose(UINT16 old, UINT16 now, UINT16 bit) { return !(old & bit) && (now & bit); }

// ---------------------------------------------------------------------------
// Control registers
// ---------------------------------------------------------------------------

void twin16_main_control_w(UINT32, UINT16 data, UINT16 mem_mask)
{
    UINT16 old = tw.main_control;
    tw.main_control = merge16(old, data, mem_mask);
    // Writing the same value again has no edge to act on and leaves the meters alone. The
    // comparison uses the merged value, so a byte write that changes nothing also ends here.
    if (tw.main_control == old)
        return;
    // CPU 0 is the Z80, because add_sound_cpu runs first when the machine is described. The
    // program is expected to have written the sound command already, since this interrupt is
    // separate from the latch write.
    if (rose(old, tw.main_control, 0x08))
        tw.irq_hooks->set_irq_line_vectored(0, 0, HOLD_LINE, 0xff);
    // This one acts on the falling edge: the sprite list is built when bit 0x40 goes from set to
    // clear, and not while it stays at either level.
    if ((old & 0x40) && !(tw.main_control & 0x40))
        twin16_build_sprite_list();
    // CPU 1 is the sub 68000. The sub CPU answers the same way through bit 0x01 of its own latch,
    // so the two 68000s can signal each other.
    if (rose(old, tw.main_control, 0x10))
        tw.irq_hooks->set_irq_line(1, 6, HOLD_LINE);
    // The meters get the masked bit itself, so the second call passes 2, not 1, when its bit is
    // set.
    coin_meter_w(0, tw.main_control & 0x01);
    coin_meter_w(1, tw.main_control & 0x02);
}

void twin16_sub_control_w(UINT32, UINT16 data, UINT16 mem_mask)
{
    UINT16 old = tw.sub_control;
    tw.sub_control = merge16(old, data, mem_mask);
    // CPU 2 is the main 68000, the last CPU added by twin16_describe_machine. This mirrors bit
    // 0x10 of the main latch.
    if (rose(old, tw.sub_control, 0x01))
        tw.irq_hooks->set_irq_line(2, 6, HOLD_LINE);
}

// Control latch of the board with one 68000. It shares tw.main_control, so twin16_main_vblank_irq
// finds its enable bit 0x20 there. The two-CPU handler can't be used in its place: its bit 0x10
// interrupts CPU 1, which on this board is the 68000 doing the write.
void twin16_single_control_w(UINT32, UINT16 data, UINT16 mem_mask)
{
    UINT16 old = tw.main_control;
    tw.main_control = merge16(old, data, mem_mask);
    if (rose(old, tw.main_control, 0x08))
        tw.irq_hooks->set_irq_line_vectored(0, 0, HOLD_LINE, 0xff);
}

void twin16_sound_command_w(UINT32, UINT16 data, UINT16 mem_mask)
{
    tw.sound_command = merge16(tw.sound_command, data, mem_mask);
    // The low byte goes to the latch that the Z80 reads at 0xa000, on each write, even if the
    // value is unchanged. A command word of 0x0145 delivers 0x45. The Z80 is not interrupted here;
    // that takes a rising bit 0x08 in the control latch.
    sound_latch1_w(0, UINT8(tw.sound_command & 0xff));
}

void twin16_main_vblank_irq()
{
    if (tw.main_control & 0x20)
        tw.irq_hooks->set_irq_line(cpu_getactivecpu(), 5, HOLD_LINE);
}

// The sub 68000's counterpart, with its enable in bit 0x02 of the sub latch. Each 68000 can thus
// mask its vblank interrupt without touching the other's.
void twin16_sub_vblank_irq()
{
    if (tw.sub_control & 0x02)
        tw.irq_hooks->set_irq_line(cpu_getactivecpu(), 5, HOLD_LINE);
}

UINT16 twin16_io_ports_r(UINT32 offset, UINT16)
{
    // Offsets count 16-bit words, so case 8 is address 0x0a0010 and case 12 is 0x0a0018. The port
    // numbers follow the order of the input lists: 0 system, 1 to 3 players, 4 coinage, 5 game
    // switches, 6 system switches.
    switch (offset) {
    case 0: return input_port_current(0);
    case 1: return input_port_current(1);
    case 2: return input_port_current(2);
    case 3: return input_port_current(3);
    // Words 8 and 9 are crossed against the list order: the game switches come first, then the
    // coinage.
    case 8: return input_port_current(5);
    case 9: return input_port_current(4);
    case 12: return input_port_current(6);
    default: return 0;
    }
}

// Shared by every CPU that reads it: 1, 0, 1, ...
UINT16 twin16_status_toggle_r(UINT32, UINT16)
{
    // Reading has a side effect: each read, by any CPU, moves the sequence on for all of them.
    // After a reset the value is 0, so the first read returns 1.
    tw.status_toggle = 1 - tw.status_toggle;
    return UINT16(tw.status_toggle);
}

// ---------------------------------------------------------------------------
// Sound glue
// ---------------------------------------------------------------------------

UINT8 twin16_sound_control_r(UINT32) { return tw.sound_control; }

// Bit 1 clear holds the speech chip in reset.
void twin16_sound_control_w(UINT32, UINT8 data)
{
    // Passes 2 or 0, so the chip sees a non-zero level when bit 1 is set. The whole byte is kept
    // below so that a read of 0x9000 returns what was last written.
    UPD7759_reset_w(0, data & 2);
    tw.sound_control = data;
}

// The start line is the inverse of bit 0.
void twin16_speech_start_w(UINT32 offset, UINT8 data) { UPD7759_start_w((int)offset, (~data) & 1); }

// Channel A on the first output, channel B on the second, 4-bit volumes.
void twin16_k007232_port_w(int value)
{
    // Multiplying by 17 stretches a 4-bit volume to 8 bits, with 15 becoming 255. A port value of
    // 0xa3 gives channel A 10 * 17 = 170 and channel B 3 * 17 = 51. The high nibble belongs to
    // channel A.
    K007232_set_channel_levels(0, 0, ((value >> 4) & 15) * 17, 0);
    K007232_set_channel_levels(0, 1, 0, (value & 15) * 17);
}

// ---------------------------------------------------------------------------
// Windows of the sub 68000 (and the single board's 68000)
// ---------------------------------------------------------------------------

static UINT16 word_at(const UINT8 *base, UINT32 length, UINT32 word)
{
    // The sum is done in 64 bits so that a large word index can't wrap around and pass the test.
    // With a length of 0x200000 the last word accepted is 0xfffff, since 0x1ffffe + 2 equals the
    // length; word 0x100000 reads as 0.
    if (!base || (UINT64)word * 2 + 2 > length)
        return 0;
    UINT16 v;
    // Copying the bytes puts no alignment demand on base. The word comes out in the host's byte
    // order.
    memcpy(&v, base + (size_t)word * 2, 2);
    return v;
}

// Shows the sub 68000 the tile RAM that the main 68000 has at 0x120000. There is no range check
// here: both map rows span 0x4000 bytes, which keeps the offset below 0x2000 words.
UINT16 twin16_tileram_window_r(UINT32 offset, UINT16) { return twin16_tile_ram[offset]; }

void twin16_tileram_window_w(UINT32 offset, UINT16 data, UINT16 mem_mask)
{
    // Reads the old word and merges, so a byte write from the sub CPU keeps the other half of what
    // the main CPU stored.
    twin16_tile_ram[offset] = merge16(twin16_tile_ram[offset], data, mem_mask);
}

UINT16 twin16_gfx3_r(UINT32 offset, UINT16)
{
    // Looks the region up on each read instead of keeping a pointer. If the lookup yields null,
    // word_at returns 0.
    return word_at(region_data(REGION_GFX3), region_length(REGION_GFX3), offset);
}

// How much of the ROM is visible depends on the map row. On the two-CPU board 0x600000-0x6fffff
// covers the first megabyte; on the single board 0x500000-0x6fffff covers all two megabytes, so no
// bank is needed there.
UINT16 twin16_gfxrom_r(UINT32 offset, UINT16)
{
    return word_at(twin16_gfx_rom, twin16_gfx_rom_length, offset);
}

UINT16 twin16_gfxrom_banked_r(UINT32 offset, UINT16)
{
    // The bases count words: 0x80000 is byte 0x100000 and 0xc0000 is byte 0x180000. The window at
    // 0x700000 holds 0x40000 words, so the two banks adjoin and together cover the second megabyte
    // of the rearranged ROM.
    UINT32 base = (tw.sub_control & 0x04) ? 0xc0000 : 0x80000;
    return word_at(twin16_gfx_rom, twin16_gfx_rom_length, base + offset);
}

// ---------------------------------------------------------------------------
// Memory maps
// ---------------------------------------------------------------------------

const MemReadEntry twin16_z80_readmem[] = {
    MEMORY_READ_MAP8,
    { 0x0000, 0x7fff, MH_ROM },
    { 0x8000, 0x8fff, MH_RAM },
    { 0x9000, 0x9000, twin16_sound_control_r },
    { 0xa000, 0xa000, sound_latch1_r },
    { 0xb000, 0xb00d, K007232_chip0_r },
    { 0xc001, 0xc001, YM2151_chip0_status_r },
    { 0xf000, 0xf000, UPD7759_chip0_busy_r },
    MAP_END
};

// The speech chip is driven from three rows: bit 1 of 0x9000 releases its reset, 0xd000 takes its
// data byte and 0xe000 its start line, inverted on the way. For the YM2151, 0xc000 selects the
// register that a write to 0xc001 then fills.
const MemWriteEntry twin16_z80_writemem[] = {
    MEMORY_WRITE_MAP8,
    { 0x0000, 0x7fff, MH_ROM },
    { 0x8000, 0x8fff, MH_RAM },
    { 0x9000, 0x9000, twin16_sound_control_w },
    { 0xb000, 0xb00d, K007232_chip0_w },
    { 0xc000, 0xc000, YM2151_chip0_address_w },
    { 0xc001, 0xc001, YM2151_chip0_data_w },
    { 0xd000, 0xd000, UPD7759_chip0_port_w },
    { 0xe000, 0xe000, twin16_speech_start_w },
    MAP_END
};

// Palette, text, tile and sprite memory are read back as plain RAM; the work is done on the write
// side. Address 0x0c000e has two meanings: a read gives the status toggle, while a write goes to
// the video registers.
const MemReadEntry twin16_main_readmem[] = {
    MEMORY_READ_MAP16,
    { 0x000000, 0x03ffff, MH_ROM },
    { 0x040000, 0x043fff, MH_BANK1 },
    { 0x060000, 0x063fff, MH_RAM },
    { 0x080000, 0x080fff, MH_RAM },
    { 0x0a0000, 0x0a001b, twin16_io_ports_r },
    { 0x0b0000, 0x0b3fff, MH_RAM },
    { 0x0c000e, 0x0c000f, twin16_status_toggle_r },
    { 0x100000, 0x103fff, MH_RAM },
    { 0x120000, 0x123fff, MH_RAM },
    { 0x140000, 0x143fff, MH_RAM },
    MAP_END
};

// The pointers in the last column give the driver and video code access to the memory behind a
// row, so twin16_nvram, twin16_text_ram and the others depend on this map being in use. The row at
// 0x0b0000 takes its size from TWIN16_NVRAM_BYTES, the same count that twin16_nvram_io transfers.
const MemWriteEntry twin16_main_writemem[] = {
    MEMORY_WRITE_MAP16,
    { 0x000000, 0x03ffff, MH_ROM },
    { 0x040000, 0x043fff, MH_BANK1 },
    { 0x060000, 0x063fff, MH_RAM },
    { 0x080000, 0x080fff, twin16_palette_w, &twin16_palette_ram },
    { 0x081000, 0x081fff, MH_NOP },
    { 0x0a0000, 0x0a0001, twin16_main_control_w },
    { 0x0a0008, 0x0a0009, twin16_sound_command_w },
    { 0x0a0010, 0x0a0011, MH_NOP },
    { 0x0b0000, 0x0b0000 + TWIN16_NVRAM_BYTES - 1, MH_RAM, &twin16_nvram },
    { 0x0c0000, 0x0c000f, twin16_videoreg_w },
    { 0x100000, 0x103fff, MH_RAM, &twin16_text_ram },
    { 0x120000, 0x123fff, MH_RAM, &twin16_tile_ram },
    { 0x140000, 0x143fff, MH_RAM, &spriteram16 },
    MAP_END
};

// The sub 68000 sees sprite RAM at 0x400000 and tile RAM at 0x480000 through handlers, as the main
// map already declares that memory. Its own RAM at 0x500000 and 0x780000 holds tile and sprite
// graphics. The rows from 0x600000 to 0x77ffff read the graphics ROM, first fixed, then banked.
const MemReadEntry twin16_sub_readmem[] = {
    MEMORY_READ_MAP16,
    { 0x000000, 0x03ffff, MH_ROM },
    { 0x040000, 0x043fff, MH_BANK1 },
    { 0x060000, 0x063fff, MH_RAM },
    { 0x080000, 0x09ffff, twin16_gfx3_r },
    { 0x400000, 0x403fff, spriteram_read16_r },
    { 0x480000, 0x483fff, twin16_tileram_window_r },
    { 0x500000, 0x53ffff, MH_RAM },
    { 0x600000, 0x6fffff, twin16_gfxrom_r },
    { 0x700000, 0x77ffff, twin16_gfxrom_banked_r },
    { 0x780000, 0x79ffff, MH_RAM },
    MAP_END
};

// The address 0x0a0000 is the control latch here as well, but a different one from the main CPU's.
// The graphics RAM rows set the pointers twin16_tile_gfx_ram and twin16_sprite_gfx_ram.
const MemWriteEntry twin16_sub_writemem[] = {
    MEMORY_WRITE_MAP16,
    { 0x000000, 0x03ffff, MH_ROM },
    { 0x040000, 0x043fff, MH_BANK1 },
    { 0x060000, 0x063fff, MH_RAM },
    { 0x0a0000, 0x0a0001, twin16_sub_control_w },
    { 0x400000, 0x403fff, spriteram_write16_w },
    { 0x480000, 0x483fff, twin16_tileram_window_w },
    { 0x500000, 0x53ffff, MH_RAM, &twin16_tile_gfx_ram },
    { 0x780000, 0x79ffff, MH_RAM, &twin16_sprite_gfx_ram },
    MAP_END
};

// One 68000 does the work of both, so there are no windows into another CPU's memory and no
// graphics RAM. The graphics ROM is readable in full from 0x500000.
const MemReadEntry twin16_single_readmem[] = {
    MEMORY_READ_MAP16,
    { 0x000000, 0x03ffff, MH_ROM },
    { 0x040000, 0x043fff, MH_BANK1 },
    { 0x060000, 0x063fff, MH_RAM },
    { 0x080000, 0x080fff, MH_RAM },
    { 0x0a0000, 0x0a001b, twin16_io_ports_r },
    { 0x0c000e, 0x0c000f, twin16_status_toggle_r },
    { 0x100000, 0x103fff, MH_RAM },
    { 0x120000, 0x123fff, MH_RAM },
    { 0x140000, 0x143fff, MH_RAM },
    { 0x500000, 0x6fffff, twin16_gfxrom_r },
    MAP_END
};

// Differs from the main map in its control handler, in having no NVRAM row, and in the tile bank
// register at 0x0e0000. The video pointers are set by the same kind of rows, so the video code
// finds its memory on either board.
const MemWriteEntry twin16_single_writemem[] = {
    MEMORY_WRITE_MAP16,
    { 0x000000, 0x03ffff, MH_ROM },
    { 0x040000, 0x043fff, MH_BANK1 },
    { 0x060000, 0x063fff, MH_RAM },
    { 0x080000, 0x080fff, twin16_palette_w, &twin16_palette_ram },
    { 0x0a0000, 0x0a0001, twin16_single_control_w },
    { 0x0a0008, 0x0a0009, twin16_sound_command_w },
    { 0x0a0010, 0x0a0011, MH_NOP },
    { 0x0c0000, 0x0c000f, twin16_videoreg_w },
    { 0x0e0000, 0x0e0001, twin16_tile_bank_w },
    { 0x100000, 0x103fff, MH_RAM, &twin16_text_ram },
    { 0x120000, 0x123fff, MH_RAM, &twin16_tile_ram },
    { 0x140000, 0x143fff, MH_RAM, &spriteram16 },
    MAP_END
};

// ---------------------------------------------------------------------------
// Graphics decode and sound chips
// ---------------------------------------------------------------------------

// 8 x 8 text characters, one 4-bit nibble per pixel, 8 nibbles per row.
const GfxPlaneLayout twin16_char_layout = {
    .width = 8,
    .height = 8,
    .total = 512,
    .planes = 4,
    .plane_offset = { 0, 1, 2, 3 },
    .x_offset = { 0, 4, 8, 12, 16, 20, 24, 28 },
    .y_offset = { 0, 32, 64, 96, 128, 160, 192, 224 },
    .element_increment = 256,
};

// A character takes 256 bits, or 32 bytes, so 512 of them fill the 0x4000 bytes of REGION_GFX1
// exactly. Tiles and sprites have no entry here. The entry with region -1 ends the table.
const GfxDecodeEntry twin16_gfx_decode[] = {
    {.region = REGION_GFX1, .layout = &twin16_char_layout, .color_codes = 16},
    {.region = -1},
};

// There is no interrupt handler, so this chip does not interrupt the Z80; bit 0x08 of the control
// latch does that.
const YM2151Params twin16_ym2151_params = {
    .num = 1,
    .clock = 3579580,
    .mixing_level = { 0x02640164 },
    .irq_handler = { nullptr },
    .port_write_handler = { nullptr },
};

// The chip plays samples from REGION_SOUND1. Its port output is wired to twin16_k007232_port_w,
// which makes it the volume control for the chip's own two channels.
const K007232Params twin16_k007232_params = {
    .num = 1,
    .bank = { REGION_SOUND1 },
    .mixing_level = { 0x00140014 },
    .port_write_handler = { twin16_k007232_port_w },
};

// In standalone mode the chip fetches its samples from REGION_SOUND2 by itself, so no data request
// callback is needed.
const UPD7759Params twin16_upd7759_params = {
    .num = 1,
    .mixing_level = { 20 },
    .region = { REGION_SOUND2 },
    .mode = UPD7759_STANDALONE_MODE,
    .drq_callback = { nullptr },
};

// ---------------------------------------------------------------------------
// Machine descriptions
// ---------------------------------------------------------------------------

// The Z80 sound CPU: only the audio flag in bits 8-15.
static void add_sound_cpu(MachineDescription *desc)
{
    // Without a tag the slot can't be looked up later by machine_desc_find_cpu, so it is filled in
    // right here through the returned pointer.
    CpuSlot *cpu = machine_desc_add_cpu(desc, nullptr, CPU_TYPE_Z80, 3579545);
    if (!cpu)
        return;
    // Clears bits 8 to 15 before setting the audio flag and leaves the CPU type in bits 0 to 7
    // untouched.
    cpu->type = (cpu->type & ~0xff00u) | CPUFLAG_AUDIO;
    cpu->memory_read = twin16_z80_readmem;
    cpu->memory_write = twin16_z80_writemem;
}

// Adds one 68000 with its maps and a single vblank interrupt per frame. The CPU's number is its
// place in the order of adding, which the control handlers rely on. If the table is full, nothing
// is added.
static void add_m68000(MachineDescription *desc, const MemReadEntry *rd, const MemWriteEntry *wr,
                       void (*vblank)())
{
    CpuSlot *cpu = machine_desc_add_cpu(desc, nullptr, CPU_TYPE_M68000, 10000000);
    if (!cpu)
        return;
    cpu->memory_read = rd;
    cpu->memory_write = wr;
    cpu->vblank_irq = vblank;
    cpu->vblank_irqs_per_frame = 1;
}

// Everything but the CPUs: timing, screen, graphics, palette and sound.
static void describe_common(MachineDescription *desc)
{
    desc->refresh_rate_hz = 60.0f;
    desc->vblank_duration = 2500;
    // The number of times per frame that the CPUs take turns. At 60 Hz a frame lasts about 16,667
    // microseconds, so 100 slices are about 167 microseconds each. twin16_describe_machine_fine
    // replaces this value.
    desc->slices_per_frame = 100;
    desc->video_flags = 0;
    desc->screen_w = 320;
    desc->screen_h = 256;
    desc->visible_rect = { 0, 319, 16, 239 };
    desc->gfx_sets = twin16_gfx_decode;
    desc->total_colors = 1024;
    desc->start_video = twin16_video_begin;
    desc->stop_video = twin16_video_end;
    desc->update_screen = twin16_draw_screen;
    desc->sound_flags = SOUND_SUPPORTS_STEREO;
    machine_desc_add_sound(desc, nullptr, SOUND_TYPE_YM2151, &twin16_ym2151_params);
    machine_desc_add_sound(desc, nullptr, SOUND_TYPE_007232, &twin16_k007232_params);
    machine_desc_add_sound(desc, nullptr, SOUND_TYPE_UPD7759, &twin16_upd7759_params);
}

// The order of these calls fixes the CPU numbers: Z80 0, sub 68000 1, main 68000 2. The control
// handlers name these numbers directly, so swapping two lines would send interrupts to the wrong
// CPU.
void twin16_describe_machine(MachineDescription *desc)
{
    add_sound_cpu(desc);
    add_m68000(desc, twin16_sub_readmem, twin16_sub_writemem, twin16_sub_vblank_irq);
    add_m68000(desc, twin16_main_readmem, twin16_main_writemem, twin16_main_vblank_irq);
    describe_common(desc);
}

void twin16_describe_machine_fine(MachineDescription *desc)
{
    twin16_describe_machine(desc);
    // Must come after the base description, which sets 100. A thousand slices of about 17
    // microseconds make the CPUs see each other's writes sooner, at the cost of more switching.
    desc->slices_per_frame = 1000;
}

// The main map has the NVRAM row on every two-CPU machine, but its contents are loaded and saved
// just where this hook is set.
void twin16_describe_machine_nvram(MachineDescription *desc)
{
    twin16_describe_machine(desc);
    desc->nvram_io = twin16_nvram_io;
}

// Here the 68000 is CPU 1, with the Z80 still CPU 0 so that the sound interrupt reaches it. The
// main vblank handler fits because twin16_single_control_w stores into the main latch.
void twin16_describe_machine_single(MachineDescription *desc)
{
    add_sound_cpu(desc);
    add_m68000(desc, twin16_single_readmem, twin16_single_writemem, twin16_main_vblank_irq);
    describe_common(desc);
}

// ---------------------------------------------------------------------------
// Game inits and NVRAM
// ---------------------------------------------------------------------------

// Each pair of words of the graphics ROM becomes (word of the second
// megabyte, word of the first megabyte).
static void init_common(int single)
{
    // The board's latches: the interrupt enables, the sprite list's busy
    // bit, the sound command and the speech chip's reset line go on from a
    // state as they were.
    state_save_add_u16("twin16", 0, "main_control", &tw.main_control, 1);
    // The saved items are registered by address, which works because tw is static. The hook
    // pointer is left out, as an address has no meaning in a later run.
    state_save_add_u16("twin16", 0, "sub_control", &tw.sub_control, 1);
    state_save_add_u16("twin16", 0, "sound_command", &tw.sound_command, 1);
    state_save_add_u8("twin16", 0, "sound_control", &tw.sound_control, 1);
    state_save_add_u32("twin16", 0, "status_toggle", &tw.status_toggle, 1);
    UINT8 *rom = region_data(REGION_GFX2);
    UINT32 length = region_length(REGION_GFX2);
    twin16_gfx_rom = rom;
    // Pointer and length are set before the early return below, so a ROM that is not rearranged
    // can still be read through word_at.
    twin16_gfx_rom_length = rom ? length : 0;
    twin16_single_board = single;
    // The loop needs the full two megabytes; a shorter region stays in file order.
    if (!rom || length < 0x200000)
        return;
    // The loop writes over places it has yet to read, so it takes its source words from a copy.
    UINT16 *scratch = (UINT16 *)guarded_malloc(0x200000);
    if (!scratch) {
        errorlog_printf("twin16: no memory to rearrange the graphics ROM\n");
        return;
    }
    memcpy(scratch, rom, 0x200000);
    // Interleaves the two halves word by word. For i = 0 the word at byte 0x100000 goes to byte 0
    // and the word at byte 0 goes to byte 2; for i = 1 bytes 0x100002 and 2 go to 4 and 6. The
    // last pass fills the bytes up to 0x1fffff.
    for (UINT32 i = 0; i < 0x80000; i++) {
        memcpy(rom + 4 * (size_t)i, &scratch[0x80000 + i], 2);
        memcpy(rom + 4 * (size_t)i + 2, &scratch[i], 2);
    }
    guarded_free(scratch);
}

// Must run once for each load of the ROMs, because a second pass over the same region would
// shuffle the words again.
void twin16_driver_init() { init_common(0); }
void twin16_driver_init_single() { init_common(1); }

void twin16_nvram_io(OsdFile *file, int write)
{
    // The pointer is null until a map with the NVRAM row has set it, so on other machines the call
    // does nothing.
    if (!twin16_nvram)
        return;
    // Saving without a file is skipped. It must return here, since the code below would overwrite
    // the memory about to be saved.
    if (write) {
        if (file)
            osd_file_write(file, twin16_nvram, TWIN16_NVRAM_BYTES);
        return;
    }
    if (file)
        osd_file_read(file, twin16_nvram, TWIN16_NVRAM_BYTES);   // a short file keeps the rest
    else
        memset(twin16_nvram, 0, TWIN16_NVRAM_BYTES);   // no NVRAM file yet
}

// ---------------------------------------------------------------------------
// Input ports
// ---------------------------------------------------------------------------

namespace {

// The service input: a type of its own with no row in the default table.
constexpr UINT32 IPT_TWIN16_SERVICE = 0x30;
// A row without a key that keeps its default.
constexpr UINT32 IPF_NO_KEY = IPF_SPARE;

// A released input reads as 1 and a pressed one as 0, since the default has all bits set and the
// row keeps the one named by its mask.
constexpr InputPortDef low(UINT16 bit, UINT32 type) { return ipd_bit(bit, 0xffff, type); }

} // namespace

// Port 0 of the gradius2-style lists.
#define TWIN16_SYSTEM_PORT                                                                       \
    ipd_port_start(), low(0x01, IPT_COIN1), low(0x02, IPT_COIN2), low(0x04, IPT_UNKNOWN_BIT),    \
        low(0x08, IPT_START1), low(0x10, IPT_START2), low(0x20, IPT_UNKNOWN_BIT),                \
        low(0x40, IPT_TWIN16_SERVICE), low(0x80, IPT_UNKNOWN_BIT)

// A player's joystick in bits 0-3 (Left, Right, Up, Down).
#define TWIN16_JOYSTICK(player)                                                                  \
    low(0x01, IPT_JOYSTICK_LEFT | (player)), low(0x02, IPT_JOYSTICK_RIGHT | (player)),           \
        low(0x04, IPT_JOYSTICK_UP | (player)), low(0x08, IPT_JOYSTICK_DOWN | (player))

// gradius2 order: bit 4 Button 3, bit 5 Button 1, bit 6 Button 2.
#define TWIN16_PLAYER_GRADIUS(player)                                                            \
    ipd_port_start(), TWIN16_JOYSTICK(player), low(0x10, IPT_BUTTON3 | (player)),                \
        low(0x20, IPT_BUTTON1 | (player)), low(0x40, IPT_BUTTON2 | (player)),                    \
        low(0x80, IPT_UNKNOWN_BIT)

// Buttons 1-3 in bits 4-6, then the given bit 7 row.
#define TWIN16_PLAYER_ORDERED(player, bit7)                                                      \
    ipd_port_start(), TWIN16_JOYSTICK(player), low(0x10, IPT_BUTTON1 | (player)),                \
        low(0x20, IPT_BUTTON2 | (player)), low(0x40, IPT_BUTTON3 | (player)), bit7

// Keeps the place of a port that has no inputs. Ports are numbered by their order in the list and
// twin16_io_ports_r asks for them by number, so leaving it out would shift the later ones.
#define TWIN16_UNUSED_PORT ipd_port_start(), ipd_bit(0xff, 0xff, IPT_UNKNOWN_BIT | IPF_NO_KEY)

// The sixteen coinage settings of a 4-bit switch in the nibble `s` (0 or 4).
#define TWIN16_COINAGE(s, zero)                                                                  \
    ipd_dip_setting(0x02 << (s), "4 Coins/1 Credit"),                                            \
        ipd_dip_setting(0x05 << (s), "3 Coins/1 Credit"),                                        \
        ipd_dip_setting(0x08 << (s), "2 Coins/1 Credit"),                                        \
        ipd_dip_setting(0x04 << (s), "3 Coins/2 Credits"),                                       \
        ipd_dip_setting(0x01 << (s), "4 Coins/3 Credits"),                                       \
        ipd_dip_setting(0x0f << (s), "1 Coin/1 Credit"),                                         \
        ipd_dip_setting(0x03 << (s), "3 Coins/4 Credits"),                                       \
        ipd_dip_setting(0x07 << (s), "2 Coins/3 Credits"),                                       \
        ipd_dip_setting(0x0e << (s), "1 Coin/2 Credits"),                                        \
        ipd_dip_setting(0x06 << (s), "2 Coins/5 Credits"),                                       \
        ipd_dip_setting(0x0d << (s), "1 Coin/3 Credits"),                                        \
        ipd_dip_setting(0x0c << (s), "1 Coin/4 Credits"),                                        \
        ipd_dip_setting(0x0b << (s), "1 Coin/5 Credits"),                                        \
        ipd_dip_setting(0x0a << (s), "1 Coin/6 Credits"),                                        \
        ipd_dip_setting(0x09 << (s), "1 Coin/7 Credits"), ipd_dip_setting(0x00, zero)

// Both nibbles share the sixteen settings: "4 Coins/1 Credit" is 0x02 for coin A and 0x20 for coin
// B. The defaults 0x0f and 0xf0 mean one coin for one credit. Just the label of setting 0 differs.
#define TWIN16_COIN_PORT                                                                         \
    ipd_port_start(), ipd_dip_name(0x0f, 0x0f, "Coin A"), TWIN16_COINAGE(0, "Free Play"),        \
        ipd_dip_name(0xf0, 0xf0, "Coin B"), TWIN16_COINAGE(4, "Disabled")

// A switch of one bit whose "Off" is the set bit (the default).
#define TWIN16_UNKNOWN_SWITCH(bit)                                                               \
    ipd_dip_name(bit, bit, "Unknown"), ipd_dip_setting(bit, "Off"), ipd_dip_setting(0x00, "On")

// Lower values are harder. The default is an argument because the games differ: 0x40 is Normal,
// 0x60 is Easy.
#define TWIN16_DIFFICULTY(def)                                                                   \
    ipd_dip_name(0x60, def, "Difficulty"), ipd_dip_setting(0x60, "Easy"),                        \
        ipd_dip_setting(0x40, "Normal"), ipd_dip_setting(0x20, "Difficult"),                     \
        ipd_dip_setting(0x00, "Very Difficult")

// The default is the clear bit, so the demo sounds start switched on.
#define TWIN16_DEMO_SOUNDS                                                                       \
    ipd_dip_name(0x80, 0x00, "Demo Sounds"), ipd_dip_setting(0x80, "Off"),                       \
        ipd_dip_setting(0x00, "On")

// Games disagree on which level of bit 2 means upright, so both values are arguments. The default
// has to be one of the two; each use here passes the upright value.
#define TWIN16_CABINET(def, upright, cocktail)                                                   \
    ipd_dip_name(0x04, def, "Cabinet"), ipd_dip_setting(upright, "Upright"),                     \
        ipd_dip_setting(cocktail, "Cocktail")

// Port 5 of gradius2 and vulcan, with their Bonus Life labels.
#define TWIN16_GRADIUS_DIPS(bonus1, bonus2)                                                      \
    ipd_port_start(), ipd_dip_name(0x03, 0x02, "Lives"), ipd_dip_setting(0x03, "2"),             \
        ipd_dip_setting(0x02, "3"), ipd_dip_setting(0x01, "4"), ipd_dip_setting(0x00, "7"),      \
        TWIN16_CABINET(0x00, 0x00, 0x04), ipd_dip_name(0x18, 0x18, "Bonus Life"),                \
        ipd_dip_setting(0x18, bonus1), ipd_dip_setting(0x10, bonus2),                            \
        ipd_dip_setting(0x08, "20K only"), ipd_dip_setting(0x00, "70K only"),                    \
        TWIN16_DIFFICULTY(0x40), TWIN16_DEMO_SOUNDS

// Port 6: flip, controls (or an unknown switch), service mode, reserved.
#define TWIN16_SYSTEM_DIPS(bit1)                                                                 \
    ipd_port_start(), ipd_dip_name(0x01, 0x01, "Flip Screen"), ipd_dip_setting(0x01, "Off"),     \
        ipd_dip_setting(0x00, "On"), bit1,                                                       \
        { 0x04, 0x04, IPT_DIP_TITLE | IPF_FLIPFLOP, "Service Mode" },                            \
        ipd_codes(KEYCODE_F2, CODE_NONE), ipd_dip_setting(0x04, "Off"),                          \
        ipd_dip_setting(0x00, "On"), ipd_dip_name(0x08, 0x08, "Reserved"),                       \
        ipd_dip_setting(0x08, "Off"), ipd_dip_setting(0x00, "On")

// The row for bit 1 of port 6 where the game has this switch. The other games pass an unknown
// switch for the same bit to TWIN16_SYSTEM_DIPS.
#define TWIN16_CONTROLS                                                                          \
    ipd_dip_name(0x02, 0x00, "Controls"), ipd_dip_setting(0x02, "Single"),                       \
        ipd_dip_setting(0x00, "Dual")

// Fills bits 4 to 7 of port 6, after the four switches. The devilw family puts four one-bit
// switches there instead.
#define TWIN16_HIGH_UNUSED ipd_bit(0xf0, 0xf0, IPT_UNKNOWN_BIT | IPF_NO_KEY)

// The rows must stay in port order, 0 to 6: system, player 1, player 2, unused, coinage, game
// switches, system switches.
const InputPortDef input_ports_gradius2[] = {
    TWIN16_SYSTEM_PORT,
    TWIN16_PLAYER_GRADIUS(IPF_PLAYER1),
    TWIN16_PLAYER_GRADIUS(IPF_PLAYER2),
    TWIN16_UNUSED_PORT,
    TWIN16_COIN_PORT,
    TWIN16_GRADIUS_DIPS("20K and every 150K", "30K and every 200K"),
    TWIN16_SYSTEM_DIPS(TWIN16_CONTROLS), TWIN16_HIGH_UNUSED,
    ipd_end(),
};

// Differs from the gradius2 list in the first two Bonus Life labels. The grdius2a and grdius2b
// records use this list too.
const InputPortDef input_ports_vulcan[] = {
    TWIN16_SYSTEM_PORT,
    TWIN16_PLAYER_GRADIUS(IPF_PLAYER1),
    TWIN16_PLAYER_GRADIUS(IPF_PLAYER2),
    TWIN16_UNUSED_PORT,
    TWIN16_COIN_PORT,
    TWIN16_GRADIUS_DIPS("20K and every 70K", "30K and every 80K"),
    TWIN16_SYSTEM_DIPS(TWIN16_CONTROLS), TWIN16_HIGH_UNUSED,
    ipd_end(),
};

// Port 3 holds a third player here, and the buttons run in order from bit 4. Upright is the set
// level of the cabinet bit, the reverse of gradius2.
const InputPortDef input_ports_cuebrick[] = {
    TWIN16_SYSTEM_PORT,
    TWIN16_PLAYER_ORDERED(IPF_PLAYER1, low(0x80, IPT_UNKNOWN_BIT)),
    TWIN16_PLAYER_ORDERED(IPF_PLAYER2, low(0x80, IPT_UNKNOWN_BIT)),
    TWIN16_PLAYER_ORDERED(IPF_PLAYER3, low(0x80, IPT_UNKNOWN_BIT)),
    TWIN16_COIN_PORT,
    ipd_port_start(), TWIN16_UNKNOWN_SWITCH(0x01), TWIN16_UNKNOWN_SWITCH(0x02),
    TWIN16_CABINET(0x04, 0x04, 0x00), TWIN16_UNKNOWN_SWITCH(0x08), TWIN16_UNKNOWN_SWITCH(0x10),
    TWIN16_UNKNOWN_SWITCH(0x20), TWIN16_UNKNOWN_SWITCH(0x40), TWIN16_DEMO_SOUNDS,
    TWIN16_SYSTEM_DIPS(TWIN16_UNKNOWN_SWITCH(0x02)), TWIN16_HIGH_UNUSED,
    ipd_end(),
};

// Shared by fround, froundl and hpuncher. The power setting runs backwards: 0x03, the default,
// gives 18 and 0x00 gives 24.
const InputPortDef input_ports_fround[] = {
    TWIN16_SYSTEM_PORT,
    TWIN16_PLAYER_ORDERED(IPF_PLAYER1, low(0x80, IPT_UNKNOWN_BIT)),
    TWIN16_PLAYER_ORDERED(IPF_PLAYER2, low(0x80, IPT_UNKNOWN_BIT)),
    TWIN16_UNUSED_PORT,
    TWIN16_COIN_PORT,
    ipd_port_start(), ipd_dip_name(0x03, 0x03, "Player's Basic Power"),
    ipd_dip_setting(0x03, "18"), ipd_dip_setting(0x02, "20"), ipd_dip_setting(0x01, "22"),
    ipd_dip_setting(0x00, "24"), TWIN16_CABINET(0x04, 0x04, 0x00), TWIN16_UNKNOWN_SWITCH(0x08),
    TWIN16_UNKNOWN_SWITCH(0x10), TWIN16_DIFFICULTY(0x60), TWIN16_DEMO_SOUNDS,
    TWIN16_SYSTEM_DIPS(TWIN16_UNKNOWN_SWITCH(0x02)), TWIN16_HIGH_UNUSED,
    ipd_end(),
};

// Ports 5 and 6 of the devilw family.
#define TWIN16_DEVILW_DIPS                                                                       \
    ipd_port_start(), ipd_dip_name(0x03, 0x02, "Lives"), ipd_dip_setting(0x03, "2"),             \
        ipd_dip_setting(0x02, "3"), ipd_dip_setting(0x01, "5"), ipd_dip_setting(0x00, "7"),      \
        TWIN16_UNKNOWN_SWITCH(0x04), ipd_dip_name(0x08, 0x08, "Special"),                        \
        ipd_dip_setting(0x08, "Off"), ipd_dip_setting(0x00, "On"), TWIN16_UNKNOWN_SWITCH(0x10),  \
        TWIN16_DIFFICULTY(0x40), TWIN16_DEMO_SOUNDS, TWIN16_SYSTEM_DIPS(TWIN16_CONTROLS),        \
        TWIN16_UNKNOWN_SWITCH(0x10), TWIN16_UNKNOWN_SWITCH(0x20), TWIN16_UNKNOWN_SWITCH(0x40),   \
        TWIN16_UNKNOWN_SWITCH(0x80)

// Joystick, the player's start in bit 4, Buttons 1-3 in bits 5-7.
#define TWIN16_PLAYER_DEVILW(player, start)                                                      \
    ipd_port_start(), TWIN16_JOYSTICK(player), low(0x10, start),                                 \
        low(0x20, IPT_BUTTON1 | (player)), low(0x40, IPT_BUTTON2 | (player)),                    \
        low(0x80, IPT_BUTTON3 | (player))

// The start buttons sit in bit 4 of each player's port, so the system port carries further buttons
// where the other lists have starts. TWIN16_DEVILW_DIPS supplies both ports 5 and 6, so no system
// switches follow it.
const InputPortDef input_ports_devilw[] = {
    ipd_port_start(), low(0x01, IPT_COIN1), low(0x02, IPT_COIN2), low(0x04, IPT_UNKNOWN_BIT),
    low(0x08, IPT_BUTTON4), low(0x10, IPT_BUTTON5), low(0x20, IPT_BUTTON6),
    low(0x40, IPT_TWIN16_SERVICE), low(0x80, IPT_BUTTON7),
    TWIN16_PLAYER_DEVILW(IPF_PLAYER1, IPT_START1),
    TWIN16_PLAYER_DEVILW(IPF_PLAYER2, IPT_START2),
    TWIN16_PLAYER_DEVILW(IPF_PLAYER3, IPT_START3),
    TWIN16_COIN_PORT,
    TWIN16_DEVILW_DIPS,
    ipd_end(),
};

// The extra button is spread over two ports: port 0 bit 3 has it without a player flag, port 0 bit
// 7 for player 2 and port 1 bit 7 for player 3. One coinage switch takes the low nibble of port 4,
// leaving four unknown switches above it.
const InputPortDef input_ports_darkadv[] = {
    ipd_port_start(), low(0x01, IPT_COIN1), low(0x02, IPT_COIN2), low(0x04, IPT_COIN3),
    low(0x08, IPT_BUTTON4), low(0x10, IPT_UNKNOWN_BIT | IPF_NO_KEY),
    low(0x20, IPT_UNKNOWN_BIT | IPF_NO_KEY), low(0x40, IPT_SERVICE1),
    low(0x80, IPT_BUTTON4 | IPF_PLAYER2),
    TWIN16_PLAYER_ORDERED(IPF_PLAYER1, low(0x80, IPT_BUTTON4 | IPF_PLAYER3)),
    TWIN16_PLAYER_ORDERED(IPF_PLAYER2, low(0x80, IPT_UNKNOWN_BIT | IPF_NO_KEY)),
    TWIN16_PLAYER_ORDERED(IPF_PLAYER3, low(0x80, IPT_UNKNOWN_BIT | IPF_NO_KEY)),
    ipd_port_start(), ipd_dip_name(0x0f, 0x0f, "Coinage"), TWIN16_COINAGE(0, "Invalid"),
    TWIN16_UNKNOWN_SWITCH(0x10), TWIN16_UNKNOWN_SWITCH(0x20), TWIN16_UNKNOWN_SWITCH(0x40),
    TWIN16_UNKNOWN_SWITCH(0x80),
    TWIN16_DEVILW_DIPS,
    ipd_end(),
};

// ---------------------------------------------------------------------------
// ROM lists
// ---------------------------------------------------------------------------

namespace {

constexpr UINT32 WIDE_BE = REGIONFLAG_16BIT | REGIONFLAG_BIG_ENDIAN_DATA;

// One 68000 program file to every second byte.
constexpr RomModule prog(const char *name, UINT32 offset, UINT32 length, UINT32 crc)
{
    // Leaves a gap of one byte after each byte loaded, so a pair of files at offsets 0 and 1 forms
    // the even and odd bytes of the 68000's words. A file of 0x10000 bytes spreads over 0x20000.
    return rom_load(name, offset, length, crc, ROMLOAD_SKIP1);
}

} // namespace

// Region headers shared by the lists.
#define TWIN16_CPU1 rom_region(0x10000, REGION_CPU1)
// Each 68000 region is 0x40000 bytes, the size of the ROM row 0x000000-0x03ffff in the 68000 maps,
// and TWIN16_PROG4 fills it with four files of 0x10000 bytes.
#define TWIN16_CPU2 rom_region(0x40000, REGION_CPU2)
#define TWIN16_CPU3 rom_region(0x40000, REGION_CPU3)
// May be freed after start because this data is used in decoded form, through twin16_gfx_decode.
#define TWIN16_GFX1 rom_region(0x4000, REGION_GFX1, REGIONFLAG_FREE_AFTER_START)
// Must not get the flag that frees it after start: twin16_gfx_rom points into this region and the
// CPUs read through it while the game runs.
#define TWIN16_GFX2(flags) rom_region(0x200000, REGION_GFX2, flags)
// The size matches the sub 68000's window at 0x080000-0x09ffff.
#define TWIN16_GFX3(flags) rom_region(0x20000, REGION_GFX3, flags)
#define TWIN16_SOUND1 rom_region(0x20000, REGION_SOUND1)
#define TWIN16_SOUND2 rom_region(0x20000, REGION_SOUND2)

// Four 64 KB program files in even/odd pairs at 0 and 0x20000.
#define TWIN16_PROG4(a, ca, b, cb, c, cc, d, cd)                                                 \
    prog(a, 0x00000, 0x10000, ca), prog(b, 0x00001, 0x10000, cb),                                \
        prog(c, 0x20000, 0x10000, cc), prog(d, 0x20001, 0x10000, cd)

// Four 512 KB graphics files.
#define TWIN16_GFX2_FILES(a, ca, b, cb, c, cc, d, cd)                                            \
    rom_load(a, 0x000000, 0x80000, ca), rom_load(b, 0x080000, 0x80000, cb),                      \
        rom_load(c, 0x100000, 0x80000, cc), rom_load(d, 0x180000, 0x80000, cd)

// Opens the list with the sound program and the REGION_CPU2 program, which the whole vulcan family
// shares. Each set then adds its own REGION_CPU3 program and text characters before the common
// tail.
#define TWIN16_VULCAN_COMMON_HEAD                                                                \
    TWIN16_CPU1, rom_load("785_g03.10a", 0, 0x8000, 0x67a3b50d), TWIN16_CPU2,                    \
        TWIN16_PROG4("785_p07.10n", 0x686d549d, "785_p06.8n", 0x70c94bee, "785_p13.10s",         \
                     0x478fdb0a, "785_p12.8s", 0x38ea402a)

// Ends with rom_end, so it has to be the last item of a list.
#define TWIN16_VULCAN_COMMON_TAIL                                                                \
    TWIN16_GFX2(WIDE_BE),                                                                        \
        TWIN16_GFX2_FILES("785f17.p16", 0x8fbec1a4, "785f18.p18", 0x50d61e38, "785f15.p13",      \
                          0xaf96aef3, "785f16.p15", 0xb858df1f),                                 \
        TWIN16_GFX3(0), TWIN16_SOUND1, rom_load("785_f01.5a", 0, 0x20000, 0xa0d8d69e),           \
        TWIN16_SOUND2, rom_load("785_f02.7c", 0, 0x20000, 0xc39f5ca4), rom_end()

const RomModule rom_vulcan[] = {
    TWIN16_VULCAN_COMMON_HEAD,
    TWIN16_CPU3,
    TWIN16_PROG4("785_w05.6n", 0x6e0e99cd, "785_w04.4n", 0x23ec74ca, "785_w09.6r", 0x377e4f28,
                 "785_w08.4r", 0x813d41ea),
    TWIN16_GFX1, rom_load("785_h14.d8", 0, 0x4000, 0x02f4b16f),
    TWIN16_VULCAN_COMMON_TAIL,
};

// Shares head and tail with vulcan; the third CPU region and the text characters are its own.
const RomModule rom_gradius2[] = {
    TWIN16_VULCAN_COMMON_HEAD,
    TWIN16_CPU3,
    TWIN16_PROG4("785_x05.6n", 0x8a23a7b8, "785_x04.4n", 0x88e466ce, "785_x09.6r", 0x3f3d7d7a,
                 "785_x08.4r", 0xc39c8efd),
    TWIN16_GFX1, rom_load("785_g14.d8", 0, 0x4000, 0x9dcdad9d),
    TWIN16_VULCAN_COMMON_TAIL,
};

// The same as gradius2 apart from the four files of the third CPU region.
const RomModule rom_grdius2a[] = {
    TWIN16_VULCAN_COMMON_HEAD,
    TWIN16_CPU3,
    TWIN16_PROG4("785_p05.6n", 0x4db0e736, "785_p04.4n", 0x765b99e6, "785_t09.6r", 0x4e3f4965,
                 "785_j08.4r", 0x2b1c9108),
    TWIN16_GFX1, rom_load("785_g14.d8", 0, 0x4000, 0x9dcdad9d),
    TWIN16_VULCAN_COMMON_TAIL,
};

// The checksums of the sets below are not known here; 0 stands for each.
const RomModule rom_grdius2b[] = {
    TWIN16_VULCAN_COMMON_HEAD,
    TWIN16_CPU3,
    TWIN16_PROG4("785_p05.6n", 0x4db0e736, "785_p04.4n", 0x765b99e6, "785_j09.6r", 0,
                 "785_j08.4r", 0x2b1c9108),
    TWIN16_GFX1, rom_load("785_g14.d8", 0, 0x4000, 0x9dcdad9d),
    TWIN16_VULCAN_COMMON_TAIL,
};

// Here the GFX3 data comes as two byte-wide files that interleave to fill 0x20000 bytes, whereas
// the vulcan sets declare that region without a file.
#define TWIN16_DEVILW_TAIL                                                                       \
    TWIN16_GFX2(REGIONFLAG_16BIT),                                                               \
        TWIN16_GFX2_FILES("687i17.p16", 0, "687i18.p18", 0, "687i15.p13", 0, "687i16.p15", 0),   \
        TWIN16_GFX3(WIDE_BE), prog("687_l11.10r", 0, 0x10000, 0),                                \
        prog("687_l10.8r", 1, 0x10000, 0), TWIN16_SOUND1, rom_load("687_i01.5a", 0, 0x20000, 0), \
        TWIN16_SOUND2, rom_load("687_i02.7c", 0, 0x20000, 0), rom_end()

#define TWIN16_DEVILW_HEAD                                                                       \
    TWIN16_CPU1, rom_load("687_l03.10a", 0, 0x8000, 0), TWIN16_CPU2,                             \
        TWIN16_PROG4("687_q07.10n", 0, "687_q06.8n", 0, "687_q13.10s", 0, "687_q12.8s", 0)

const RomModule rom_devilw[] = {
    TWIN16_DEVILW_HEAD,
    TWIN16_CPU3,
    TWIN16_PROG4("687_t05.6n", 0, "687_t04.4n", 0, "687_t09.6r", 0, "687_t08.4r", 0),
    TWIN16_GFX1, rom_load("687_m14.d8", 0, 0x4000, 0),
    TWIN16_DEVILW_TAIL,
};

// Differs from devilw in the third CPU region and the text characters.
const RomModule rom_majuu[] = {
    TWIN16_DEVILW_HEAD,
    TWIN16_CPU3,
    TWIN16_PROG4("687_s05.6n", 0, "687_s04.4n", 0, "687_s09.6r", 0, "687_s08.4r", 0),
    TWIN16_GFX1, rom_load("687_l14.d8", 0, 0x4000, 0),
    TWIN16_DEVILW_TAIL,
};

// Has its own sound program, 68000 programs and text characters, so it shares just the tail with
// devilw.
const RomModule rom_darkadv[] = {
    TWIN16_CPU1, rom_load("687_n03.10a", 0, 0x8000, 0),
    TWIN16_CPU2,
    TWIN16_PROG4("687_n07.10n", 0, "687_n06.8n", 0, "687_n13.10s", 0, "687_n12.8s", 0),
    TWIN16_CPU3,
    TWIN16_PROG4("687_n05.6n", 0, "687_n04.4n", 0, "687_n09.6r", 0, "687_n08.4r", 0),
    TWIN16_GFX1, rom_load("687_n14.d8", 0, 0x4000, 0),
    TWIN16_DEVILW_TAIL,
};

// The GFX2 and both sound regions are declared without files. Declaring them still gives
// init_common and the two sample chips a region to refer to.
const RomModule rom_cuebrick[] = {
    TWIN16_CPU1, rom_load("903_d03.10a", 0, 0x8000, 0),
    TWIN16_CPU2,
    TWIN16_PROG4("903_d07.10n", 0, "903_d06.8n", 0, "903_e13.10s", 0, "903_e12.8s", 0),
    TWIN16_CPU3,
    TWIN16_PROG4("903_e05.6n", 0, "903_e04.4n", 0, "903_e09.6r", 0, "903_e08.4r", 0),
    TWIN16_GFX1, rom_load("903_e14.d8", 0, 0x4000, 0),
    TWIN16_GFX2(0),
    TWIN16_GFX3(WIDE_BE), prog("903_e11.10r", 0, 0x10000, 0), prog("903_e10.8r", 1, 0x10000, 0),
    TWIN16_SOUND1,
    TWIN16_SOUND2,
    rom_end(),
};

// Has no GFX3 region, as the single board's map has no window for one. The text file is an
// argument, while the graphics and sample files are common to the three sets.
#define TWIN16_FROUND_TAIL(text)                                                                 \
    TWIN16_GFX1, rom_load(text, 0, 0x4000, 0), TWIN16_GFX2(REGIONFLAG_16BIT),                    \
        TWIN16_GFX2_FILES("870c17.p16", 0, "870c18.p18", 0, "870c15.p13", 0, "870c16.p15", 0),   \
        TWIN16_SOUND1, rom_load("870_c01.5a", 0, 0x20000, 0), TWIN16_SOUND2,                     \
        rom_load("870_c02.7c", 0, 0x20000, 0), rom_end()

// Two files of 0x20000 bytes interleave to fill the one 68000 region. There is no third CPU
// region, in line with the single-board description.
const RomModule rom_fround[] = {
    TWIN16_CPU1, rom_load("870_f03.10a", 0, 0x8000, 0),
    TWIN16_CPU2, prog("870_m21.bin", 0, 0x20000, 0), prog("870_m20.bin", 1, 0x20000, 0),
    TWIN16_FROUND_TAIL("870_f14.d8"),
};

const RomModule rom_froundl[] = {
    TWIN16_CPU1, rom_load("870_f03.10a", 0, 0x8000, 0),
    TWIN16_CPU2, prog("870_l21.bin", 0, 0x20000, 0), prog("870_l20.bin", 1, 0x20000, 0),
    TWIN16_FROUND_TAIL("870_f14.d8"),
};

// This set has programs for two 68000s. The first one's pair of 0x10000 byte files covers just the
// lower half of its region.
const RomModule rom_hpuncher[] = {
    TWIN16_CPU1, rom_load("870_g03.10a", 0, 0x8000, 0),
    TWIN16_CPU2, prog("870_h07.10n", 0, 0x10000, 0), prog("870_h06.8n", 1, 0x10000, 0),
    TWIN16_CPU3,
    TWIN16_PROG4("870_h05.6n", 0, "870_h04.4n", 0, "870_h09.6r", 0, "870_h08.4r", 0),
    TWIN16_FROUND_TAIL("870_f14.d8"),
};

// ---------------------------------------------------------------------------
// Game records and the game list
// ---------------------------------------------------------------------------

const GameRecord twin16_root_game = {
    .source_path = "src/driver",
    .name = "",
    .flags = GAMEFLAG_NOT_A_GAME,
};

// The short name is used three ways: devilw gives the record twin16_game_devilw, the name "devilw"
// and the ROM list rom_devilw, so a list of that name must exist. The parent's record has to be
// defined earlier because its address is taken. Flags are not set and stay 0.
#define TWIN16_GAME(name_, parent_, description_, year_, builder, inputs, init)                 \
    const GameRecord twin16_game_##name_ = {                                                     \
        .source_path = "src/drivers/twin16", .parent = &(parent_), .name = #name_,               \
        .description = description_, .year = year_, .manufacturer = "Konami",                   \
        .machine_builder = builder, .input_port_defs = inputs, .game_init = init,                \
        .rom_list = rom_##name_}

// The devilw family uses the description with the finer CPU interleave.
TWIN16_GAME(devilw, twin16_root_game, "Devil World", "1987", twin16_describe_machine_fine,
            input_ports_devilw, twin16_driver_init);
TWIN16_GAME(majuu, twin16_game_devilw, "Majuu no Ohkoku", "1987", twin16_describe_machine_fine,
            input_ports_devilw, twin16_driver_init);
TWIN16_GAME(darkadv, twin16_game_devilw, "Dark Adventure", "1987", twin16_describe_machine_fine,
            input_ports_darkadv, twin16_driver_init);
// The family's parent, so it has to stand before the three gradius2 records that point to it.
TWIN16_GAME(vulcan, twin16_root_game, "Vulcan Venture", "1988", twin16_describe_machine,
            input_ports_vulcan, twin16_driver_init);
TWIN16_GAME(gradius2, twin16_game_vulcan, "Gradius II - Gofer no Yabou (Japan New Ver.)", "1988",
            twin16_describe_machine, input_ports_gradius2, twin16_driver_init);
TWIN16_GAME(grdius2a, twin16_game_vulcan, "Gradius II - Gofer no Yabou (Japan Old Ver.)", "1988",
            twin16_describe_machine, input_ports_vulcan, twin16_driver_init);
TWIN16_GAME(grdius2b, twin16_game_vulcan, "Gradius II - Gofer no Yabou (Japan Older Ver.)",
            "1988", twin16_describe_machine, input_ports_vulcan, twin16_driver_init);
// The one record whose machine keeps its NVRAM between runs.
TWIN16_GAME(cuebrick, twin16_root_game, "Cuebrick", "1989", twin16_describe_machine_nvram,
            input_ports_cuebrick, twin16_driver_init);
// Builder and init go together: the single-board description needs the init that sets
// twin16_single_board to 1. Changing one without the other would mix the two boards.
TWIN16_GAME(fround, twin16_root_game, "Final Round (version M)", "1988",
            twin16_describe_machine_single, input_ports_fround, twin16_driver_init_single);
TWIN16_GAME(froundl, twin16_game_fround, "Final Round (version L)", "1988",
            twin16_describe_machine_single, input_ports_fround, twin16_driver_init_single);
// A clone of fround that runs on the two-68000 board, so it takes the twin builder and init
// although parent and inputs are fround's.
TWIN16_GAME(hpuncher, twin16_game_fround, "Hard Puncher (Japan)", "1988", twin16_describe_machine,
            input_ports_fround, twin16_driver_init);

// The games offered.
const GameRecord *const GameList[] = { &twin16_game_gradius2, &twin16_game_grdius2a, nullptr };
