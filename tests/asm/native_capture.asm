; Test harness, second half: stores the registers and flags after the instruction under
; test into vars and returns.
;   vars 0x1E0..0x1ED  AX BX CX DX SI DI BP
;   vars 0x1F0..0x1F5  CF ZF SF OF PF DF, one byte each (0 or 1)
bits 16
        mov     [ss:0x1E0], ax
        mov     [ss:0x1E2], bx
        mov     [ss:0x1E4], cx
        mov     [ss:0x1E6], dx
        mov     [ss:0x1E8], si
        mov     [ss:0x1EA], di
        mov     [ss:0x1EC], bp
        mov     word [ss:0x1F0], 0
        mov     word [ss:0x1F2], 0
        mov     word [ss:0x1F4], 0
        jnc     .1
        mov     byte [ss:0x1F0], 1
.1:     jnz     .2
        mov     byte [ss:0x1F1], 1
.2:     jns     .3
        mov     byte [ss:0x1F2], 1
.3:     jno     .4
        mov     byte [ss:0x1F3], 1
.4:     jnp     .5
        mov     byte [ss:0x1F4], 1
.5:     mov     si, 0x100
        lodsb                   ; steps SI by +1, or by -1 when DF = 1
        cmp     si, 0xFF
        jne     .up
        mov     byte [ss:0x1F5], 1
.up:    ret
