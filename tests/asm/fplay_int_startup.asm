; A driver whose start-up calls the BIOS (INT 10h), which the machine does not have, then asks
; DOS for something (INT 21h, which fails) and returns with one track.
        cpu 186
        bits 16
        org 0x0100

        times 0x0280 - 0x0100 - ($ - $$) db 0
tracks: db 1

        times 0x0BD0 - 0x0100 - ($ - $$) db 0
startup:
        mov ah, 0x0E
        int 0x10
        mov ah, 0x09
        int 0x21
        mov [0x0400], ax        ; 1 after the failed DOS call
        ret
