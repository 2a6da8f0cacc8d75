| The board test set: program of the sub 68000. It copies the tile patterns
| and the RAM sprites out of the graphics ROM windows into its graphics RAM,
| writes both tile maps through the tile RAM window, and answers the main
| 68000's interrupt with one of its own.
        .include "testset.inc"

        .set SUB_READY, 0x040000
        .set SUB_VBLANK, 0x040002
        .set SUB_IRQ6, 0x040004
        .set CONTROL, 0x0a0000

        .text
vectors:
        .long 0x00064000, start
        .rept 27
        .long ignore
        .endr
        .long vblank                    | level 5
        .long irq6                      | level 6, from the main 68000
        .rept 33
        .long ignore
        .endr

start:
        move.w  #0x2700, %sr
        move.w  #0x04, CONTROL          | the upper half of the banked window
        lea     GFX_TILES_WINDOW, %a1
        lea     0x500000, %a0           | bank 0
        move.w  #16*16-1, %d0
1:      move.w  (%a1)+, (%a0)+
        dbra    %d0, 1b
        lea     0x510000, %a0           | bank 1
        move.w  #(TILE_PATTERNS-16)*16-1, %d0
1:      move.w  (%a1)+, (%a0)+
        dbra    %d0, 1b
        lea     GFX_RAM_SPRITES_WINDOW, %a1
        lea     0x780000, %a0
        move.w  #RAM_SPRITE_BYTES/2-1, %d0
1:      move.w  (%a1)+, (%a0)+
        dbra    %d0, 1b
        lea     sub_data, %a1
        lea     0x480000, %a0
        move.w  #8192-1, %d0
1:      move.w  (%a1)+, (%a0)+
        dbra    %d0, 1b
        clr.w   SUB_VBLANK
        clr.w   SUB_IRQ6
        move.w  #0x5555, SUB_READY
        move.w  #0x06, CONTROL          | sub vblank interrupt on
        move.w  #0x2000, %sr
idle:   stop    #0x2000
        bra     idle

vblank: move.w  #1, SUB_VBLANK
ignore: rte

irq6:   move.w  #1, SUB_IRQ6
        move.w  #0x07, CONTROL          | rising bit 0 interrupts the main 68000
        move.w  #0x06, CONTROL
        rte

        .balign 2
sub_data:
        .incbin "sub_data.bin"
