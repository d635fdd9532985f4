; A driver whose start-up succeeds but whose command and timer routines never return.
        cpu 186
        bits 16
        org 0x0100

        times 0x0280 - 0x0100 - ($ - $$) db 0
tracks: db 1

        times 0x0801 - 0x0100 - ($ - $$) db 0
command:
        inc ax
        jmp command

        times 0x0BD0 - 0x0100 - ($ - $$) db 0
startup:
        ret

        times 0x1000 - 0x0100 - ($ - $$) db 0
timer:
        jmp timer
