; A foe is shot down (native routine in every stage chunk, called by the foe's task):
; asks for sound effect 1 and adds the foe's points (actor word at byte 62) to the
; 32-bit score in vars 0x8E (low word) and 0x90 (high word), carry included.
bits 16
        mov ax, 0x0101          ; AH nonzero: a sound effect, AL its number
        int 0x7f
        mov ax, [si+62]         ; the foe's points
        add [ss:0x8e], ax
        adc word [ss:0x90], 0
        ret
