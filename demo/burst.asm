; A foe is shot down (native routine in every stage chunk, called by the foe's task):
; asks for the explosion (sound effect 0), keeps the shots' sound quiet for 20 frames
; (vars 0xAA) so that it is heard out, and adds the foe's points (actor word at byte 62)
; to the 32-bit score in vars 0x8E (low word) and 0x90 (high word), carry included.
bits 16
        mov ax, 0x0100          ; AH nonzero: a sound effect, AL its number
        int 0x7f
        mov word [ss:0xaa], 20
        mov ax, [si+62]         ; the foe's points
        add [ss:0x8e], ax
        adc word [ss:0x90], 0
        ret
