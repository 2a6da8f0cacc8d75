| The board test set: program of the main 68000. It fills the palette, the
| text layer and the sprite records, scrolls both tile layers for the first
| frames, shows the input ports on the text layer, sends the sound commands
| to the Z80 and exchanges interrupts with the sub 68000.
        .include "testset.inc"

        .set FRAME, 0x060000
        .set MAIN_VBLANK, 0x060002
        .set MAIN_IRQ6, 0x060004
        .set LATCH0, 0x060006
        .set LATCH1, 0x060008
        .set LATCH2, 0x06000a
        .set SUB_READY, 0x040000
        .set SUB_VBLANK, 0x040002
        .set SUB_IRQ6, 0x040004
        .set CONTROL, 0x0a0000
        .set SOUND_COMMAND, 0x0a0008
        .set VIDEO, 0x0c0000
        .set TEXT, 0x100000
        .set SPRITES, 0x140000

        .text
vectors:
        .long 0x00064000, start
        .rept 27
        .long ignore
        .endr
        .long vblank                    | level 5
        .long irq6                      | level 6, from the sub 68000
        .rept 33
        .long ignore
        .endr

start:
        move.w  #0x2700, %sr
        clr.w   FRAME
        clr.w   MAIN_VBLANK
        clr.w   MAIN_IRQ6
        move.w  #0xff, LATCH0
        move.w  #0xff, LATCH1
        move.w  #0xff, LATCH2
        lea     TEXT, %a0
        move.w  #8192-1, %d0
1:      move.w  #TEXT_BLANK, (%a0)+
        dbra    %d0, 1b
        lea     main_data, %a1
        lea     0x080000, %a0
        move.w  #2048-1, %d0
1:      move.w  (%a1)+, (%a0)+
        dbra    %d0, 1b
        lea     SPRITES, %a0
        move.w  #8192-1, %d0
1:      clr.w   (%a0)+
        dbra    %d0, 1b
        move.w  #SPRITE_COUNT-1, %d0
2:      move.w  (%a1)+, %d1
        mulu.w  #80, %d1
        lea     SPRITES, %a0
        adda.l  %d1, %a0
        moveq   #7, %d2
3:      move.w  (%a1)+, (%a0)+
        dbra    %d2, 3b
        dbra    %d0, 2b
        move.w  #0, VIDEO
        move.w  #SPRITE_SCROLL_X, VIDEO+2
        move.w  #SPRITE_SCROLL_Y, VIDEO+4
        move.w  #0x20, CONTROL          | main vblank interrupt on
        move.w  #0x2000, %sr
4:      cmp.w   #0x5555, SUB_READY
        bne     4b
        move.w  #0x30, CONTROL          | rising bit 4 interrupts the sub 68000
        move.w  #0x20, CONTROL
idle:   stop    #0x2000
        bra     idle

irq6:   move.w  #1, MAIN_IRQ6
ignore: rte

vblank:
        movem.l %d0-%d3/%a0, -(%sp)
        move.w  #1, MAIN_VBLANK
        move.w  FRAME, %d0
        addq.w  #1, %d0
        move.w  %d0, FRAME
        move.w  %d0, %d1
        cmp.w   #SCROLL_FRAMES, %d1
        bls     1f
        move.w  #SCROLL_FRAMES, %d1
1:      move.w  %d1, %d2
        mulu.w  #LAYER_A_STEP_X, %d2
        and.w   #0x1ff, %d2
        move.w  %d2, VIDEO+6
        move.w  %d1, %d2
        mulu.w  #LAYER_A_STEP_Y, %d2
        and.w   #0x1ff, %d2
        move.w  %d2, VIDEO+8
        move.w  %d1, %d2
        mulu.w  #LAYER_B_STEP_X, %d2
        and.w   #0x1ff, %d2
        move.w  %d2, VIDEO+10
        move.w  %d1, %d2
        mulu.w  #LAYER_B_STEP_Y, %d2
        and.w   #0x1ff, %d2
        move.w  %d2, VIDEO+12

        moveq   #CMD_YM_ON, %d3
        cmp.w   #FRAME_YM_ON, %d0
        beq     2f
        moveq   #CMD_YM_OFF, %d3
        cmp.w   #FRAME_YM_OFF, %d0
        beq     2f
        moveq   #CMD_K007232, %d3
        cmp.w   #FRAME_K007232, %d0
        beq     2f
        moveq   #CMD_UPD7759, %d3
        cmp.w   #FRAME_UPD7759, %d0
        bne     3f
2:      move.w  %d3, SOUND_COMMAND
        move.w  #0x28, CONTROL          | rising bit 3 interrupts the Z80
        move.w  #0x20, CONTROL
3:
        lea     TEXT+(TEXT_PORT_ROW*64+TEXT_COL)*2, %a0
        move.w  #TEXT_PORT_COLOR<<9, %d2
        move.w  0x0a0000, %d1
        and.w   %d1, LATCH0
        bsr     hex
        move.w  0x0a0002, %d1
        and.w   %d1, LATCH1
        bsr     hex
        move.w  0x0a0004, %d1
        and.w   %d1, LATCH2
        bsr     hex
        move.w  0x0a0012, %d1
        bsr     hex
        move.w  0x0a0010, %d1
        bsr     hex
        move.w  0x0a0018, %d1
        bsr     hex
        lea     TEXT+(TEXT_LATCH_ROW*64+TEXT_COL)*2, %a0
        move.w  #TEXT_LATCH_COLOR<<9, %d2
        move.w  LATCH0, %d1
        bsr     hex
        move.w  LATCH1, %d1
        bsr     hex
        move.w  LATCH2, %d1
        bsr     hex
        lea     TEXT+(TEXT_FLAG_ROW*64+TEXT_COL)*2, %a0
        move.w  #TEXT_FLAG_COLOR<<9, %d2
        move.w  MAIN_VBLANK, %d1
        bsr     hex
        move.w  MAIN_IRQ6, %d1
        bsr     hex
        move.w  SUB_VBLANK, %d1
        bsr     hex
        move.w  SUB_IRQ6, %d1
        bsr     hex
        movem.l (%sp)+, %d0-%d3/%a0
        rte

| Two hex digits of the low byte of d1 in colour d2 at a0, then a blank cell.
hex:    move.w  %d1, %d3
        lsr.w   #4, %d3
        bsr     digit
        move.w  %d1, %d3
        bsr     digit
        addq.l  #2, %a0
        rts
digit:  and.w   #15, %d3
        cmp.w   #10, %d3
        blo     1f
        addq.w  #7, %d3
1:      add.w   #0x30, %d3
        or.w    %d2, %d3
        move.w  %d3, (%a0)+
        rts

        .balign 2
main_data:
        .incbin "main_data.bin"
