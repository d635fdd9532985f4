; A minimal FM driver for the machine's tests. Three tracks; start-up programs Timer A to 800
; (178 frames per tick); the command routine records AX and counts calls, and function 4 sets
; the high byte of Timer A to AL; the timer routine counts ticks and writes one chip register.
        cpu 186
        bits 16
        org 0x0100

last_ax   equ 0x0300            ; AX of the last command
commands  equ 0x0302            ; commands run
ticks     equ 0x0304            ; timer ticks run

        times 0x0280 - 0x0100 - ($ - $$) db 0
tracks: db 3

        times 0x0801 - 0x0100 - ($ - $$) db 0
command:
        mov [last_ax], ax
        inc word [commands]
        cmp ah, 4
        jne .done
        mov ah, 0x24
        call chip_write
.done:  iret

; Writes value AL to bank 0 register AH.
chip_write:
        push dx
        xchg al, ah
        mov dx, 0x188
        out dx, al
        xchg al, ah
        mov dx, 0x18A
        out dx, al
        pop dx
        ret

        times 0x0BD0 - 0x0100 - ($ - $$) db 0
startup:
        mov ax, 0x24C8          ; Timer A high byte: NA = 0xC8 * 4 = 800
        call chip_write
        mov ax, 0x2500          ; Timer A low bits
        call chip_write
        ret

        times 0x1000 - 0x0100 - ($ - $$) db 0
timer:
        inc word [ticks]
        push ax
        mov ax, 0x0700          ; SSG mixer: all tones on
        call chip_write
        pop ax
        iret
