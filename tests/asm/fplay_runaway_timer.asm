; A driver whose command routine works but whose timer routine never returns. Start-up programs
; Timer A to 1023, a tick every 8 frames; the command routine records AX and counts calls; the
; timer routine counts its entries, then spins.
        cpu 186
        bits 16
        org 0x0100

last_ax   equ 0x0300            ; AX of the last command
commands  equ 0x0302            ; commands run
ticks     equ 0x0304            ; timer routine entries

        times 0x0280 - 0x0100 - ($ - $$) db 0
tracks: db 4

        times 0x0801 - 0x0100 - ($ - $$) db 0
command:
        mov [last_ax], ax
        inc word [commands]
        iret

        times 0x0BD0 - 0x0100 - ($ - $$) db 0
startup:
        mov dx, 0x188
        mov al, 0x24            ; Timer A high byte
        out dx, al
        mov dx, 0x18A
        mov al, 0xFF
        out dx, al
        mov dx, 0x188
        mov al, 0x25            ; Timer A low bits: NA = 1023
        out dx, al
        mov dx, 0x18A
        mov al, 0x03
        out dx, al
        ret

        times 0x1000 - 0x0100 - ($ - $$) db 0
timer:
        inc word [ticks]
.spin:  jmp .spin
