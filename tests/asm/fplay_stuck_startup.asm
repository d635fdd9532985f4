; A driver whose start-up never returns: it counts in a loop forever.
        cpu 186
        bits 16
        org 0x0100

        times 0x0280 - 0x0100 - ($ - $$) db 0
tracks: db 2

        times 0x0BD0 - 0x0100 - ($ - $$) db 0
startup:
        xor cx, cx
.again: inc cx
        mov [0x0400], cx
        jmp .again
