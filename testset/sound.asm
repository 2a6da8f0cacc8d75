; The board test set: program of the Z80. Each command from the main 68000
; starts or stops one sound: a YM2151 tone, a K007232 sample, a uPD7759
; sample.
        include "testset_z80.inc"

CMD:    equ 0x8000

        org 0
        di
        jp reset
        defs 0x38 - $

; The sound-command interrupt (mode 1).
        push af
        ld a, (0xa000)
        ld (CMD), a
        pop af
        ei
        reti

reset:
        ld sp, 0x9000
        im 1
        xor a
        ld (CMD), a
        ld a, 2
        ld (0x9000), a          ; uPD7759 out of reset
        ld a, 0xff
        ld (0xb00c), a          ; K007232 channels A and B at full level
        xor a
        ld (0xb00d), a          ; no looping
        ld hl, ym_init
ym_loop:
        ld a, (hl)
        cp 0xff
        jr z, ym_done
        ld b, a
        inc hl
        ld c, (hl)
        inc hl
        call ym_write
        jr ym_loop
ym_done:
        ei
main:
        halt
        ld a, (CMD)
        or a
        jr z, main
        ld b, a
        xor a
        ld (CMD), a
        ld a, b
        cp CMD_YM_ON
        jr nz, not_on
        ld bc, 0x0878           ; key on: four operators of channel 0
        call ym_write
        jr main
not_on:
        cp CMD_YM_OFF
        jr nz, not_off
        ld bc, 0x0800
        call ym_write
        jr main
not_off:
        cp CMD_K007232
        jr nz, not_k
        ld a, K_PITCH_LO
        ld (0xb000), a
        ld a, K_PITCH_HI
        ld (0xb001), a
        ld a, K_START_0
        ld (0xb002), a
        ld a, K_START_1
        ld (0xb003), a
        ld a, K_START_2
        ld (0xb004), a
        ld (0xb005), a          ; key on channel A
        jr main
not_k:
        cp CMD_UPD7759
        jr nz, main
        xor a
        ld (0xd000), a          ; sample 0
        ld a, 1
        ld (0xe000), a          ; start line low
        xor a
        ld (0xe000), a          ; start line high: play
        jr main

; YM2151 register b = c.
ym_write:
        ld a, (0xc001)
        rla
        jr c, ym_write
        ld a, b
        ld (0xc000), a
ym_wait:
        ld a, (0xc001)
        rla
        jr c, ym_wait
        ld a, c
        ld (0xc001), a
        ret

; Channel 0: both outputs, algorithm 7, key code for A in octave 4; only
; the first operator is heard, at full attack and a fast release.
ym_init:
        defb 0x01, 0x00, 0x0f, 0x00, 0x18, 0x00, 0x19, 0x00, 0x1b, 0x00
        defb 0x20, 0xc7, 0x28, YM_KEY_CODE, 0x30, 0x00, 0x38, 0x00
        defb 0x40, 0x01, 0x48, 0x01, 0x50, 0x01, 0x58, 0x01
        defb 0x60, 0x08, 0x68, 0x7f, 0x70, 0x7f, 0x78, 0x7f
        defb 0x80, 0x1f, 0x88, 0x1f, 0x90, 0x1f, 0x98, 0x1f
        defb 0xa0, 0x00, 0xa8, 0x00, 0xb0, 0x00, 0xb8, 0x00
        defb 0xc0, 0x00, 0xc8, 0x00, 0xd0, 0x00, 0xd8, 0x00
        defb 0xe0, 0x0f, 0xe8, 0x0f, 0xf0, 0x0f, 0xf8, 0x0f
        defb 0xff
