// The Konami Twin 16 boards: machine descriptions, game records, ROM lists,
// memory maps, the control registers through which the CPUs interrupt each
// other and the sound CPU, and the input ports with their DIP switches.
//
// The two-68000 board has a Z80 (CPU 0), the sub 68000 (CPU 1: graphics ROM
// windows, tile and sprite pixel RAM) and the main 68000 (CPU 2: inputs,
// palette, video registers, sound command), the two 68000s sharing 16 KB at
// 0x040000 through bank 1. The single-68000 board has the Z80 and one 68000
// in the main role.
#pragma once

#include "boardvideo/twin16.h"
#include "driver.h"
#include "graphics/gfx.h"
#include "inptport.h"
#include "memory.h"
#include "romload.h"
#include "sndintrf.h"
#include "zytypes.h"

// ---- Machine descriptions -------------------------------------------------
void twin16_describe_machine(MachineDescription *desc);        // two-68000 board
void twin16_describe_machine_fine(MachineDescription *desc);   // 1000 slices per frame
void twin16_describe_machine_nvram(MachineDescription *desc);  // with the NVRAM handler
void twin16_describe_machine_single(MachineDescription *desc); // single-68000 board

extern const GfxPlaneLayout twin16_char_layout;
extern const GfxDecodeEntry twin16_gfx_decode[];
extern const YM2151Params twin16_ym2151_params;
extern const K007232Params twin16_k007232_params;
extern const UPD7759Params twin16_upd7759_params;

// ---- Game records and ROM lists -------------------------------------------
extern const GameRecord twin16_root_game;   // parent of every set without one
extern const GameRecord twin16_game_devilw, twin16_game_majuu, twin16_game_darkadv;
extern const GameRecord twin16_game_vulcan, twin16_game_gradius2, twin16_game_grdius2a,
    twin16_game_grdius2b;
extern const GameRecord twin16_game_cuebrick;
extern const GameRecord twin16_game_fround, twin16_game_froundl, twin16_game_hpuncher;

extern const RomModule rom_devilw[], rom_majuu[], rom_darkadv[];
extern const RomModule rom_vulcan[], rom_gradius2[], rom_grdius2a[], rom_grdius2b[];
extern const RomModule rom_cuebrick[];
extern const RomModule rom_fround[], rom_froundl[], rom_hpuncher[];

// Game inits: rearrange the graphics ROM (region gfx2) into word pairs of
// its second and first megabyte and note the board.
void twin16_driver_init();
void twin16_driver_init_single();

// cuebrick's NVRAM: the main 68000's 16 KB at 0x0b0000.
enum : UINT32 { TWIN16_NVRAM_BYTES = 0x4000 };
void twin16_nvram_io(OsdFile *file, int write);
extern UINT16 *twin16_nvram;     // filled through the main write map

// ---- Memory maps -----------------------------------------------------------
extern const MemReadEntry twin16_z80_readmem[];
extern const MemWriteEntry twin16_z80_writemem[];
extern const MemReadEntry twin16_main_readmem[];
extern const MemWriteEntry twin16_main_writemem[];
extern const MemReadEntry twin16_sub_readmem[];
extern const MemWriteEntry twin16_sub_writemem[];
extern const MemReadEntry twin16_single_readmem[];
extern const MemWriteEntry twin16_single_writemem[];

// ---- Handlers behind the map rows -----------------------------------------
UINT8 twin16_sound_control_r(UINT32 offset);
void twin16_sound_control_w(UINT32 offset, UINT8 data);
void twin16_speech_start_w(UINT32 offset, UINT8 data);
void twin16_k007232_port_w(int value);

UINT16 twin16_io_ports_r(UINT32 offset, UINT16 mem_mask);
UINT16 twin16_status_toggle_r(UINT32 offset, UINT16 mem_mask);
void twin16_main_control_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void twin16_sub_control_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void twin16_single_control_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void twin16_sound_command_w(UINT32 offset, UINT16 data, UINT16 mem_mask);

UINT16 twin16_tileram_window_r(UINT32 offset, UINT16 mem_mask);
void twin16_tileram_window_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
UINT16 twin16_gfx3_r(UINT32 offset, UINT16 mem_mask);
UINT16 twin16_gfxrom_r(UINT32 offset, UINT16 mem_mask);
UINT16 twin16_gfxrom_banked_r(UINT32 offset, UINT16 mem_mask);

// Vblank interrupts of the 68000s (line 5 while enabled by their control word).
void twin16_main_vblank_irq();
void twin16_sub_vblank_irq();

// Register values (for the tests; the main control word is in the board
// header).
UINT16 twin16_sub_control_get();
UINT16 twin16_sound_command_get();

// How the control registers raise interrupts: the core's functions unless a
// test stands in its own (NULL restores the core's).
struct Twin16IrqHooks {
    void (*set_irq_line)(int cpu, int line, int state);
    void (*set_irq_line_vectored)(int cpu, int line, int state, int vector);
};
void twin16_set_irq_hooks(const Twin16IrqHooks *hooks);

// ---- Input ports -----------------------------------------------------------
extern const InputPortDef input_ports_gradius2[];
extern const InputPortDef input_ports_vulcan[];
extern const InputPortDef input_ports_cuebrick[];
extern const InputPortDef input_ports_fround[];
extern const InputPortDef input_ports_devilw[];
extern const InputPortDef input_ports_darkadv[];

// Puts the driver's registers and pointers back to their program-start state.
void twin16_driver_reset_state();
