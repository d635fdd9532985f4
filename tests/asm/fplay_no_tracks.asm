; A driver whose start-up returns cleanly but reports no tracks.
        cpu 186
        bits 16
        org 0x0100

        times 0x0280 - 0x0100 - ($ - $$) db 0
tracks: db 0

        times 0x0BD0 - 0x0100 - ($ - $$) db 0
startup:
        mov byte [tracks], 0
        ret
