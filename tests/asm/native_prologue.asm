; Test harness for single native instructions, first half: loads the machine state a test
; case laid into vars, then falls through into the instruction under test.
;   vars 0x1C0..0x1D1  AX BX CX DX SI DI BP ES DS (words)
;   vars 0x1D2         bit 0 CF, bit 1 OF, bit 2 DF
bits 16
        mov     al, [ss:0x1D2]
        test    al, 4
        jz      .up
        std
.up:
        test    al, 1
        jz      .no_cf
        test    al, 2
        jz      .cf_only
        mov     dx, 0x8000
        add     dx, dx          ; CF = 1, OF = 1
        jmp     .load
.cf_only:
        mov     dx, 0xFFFF
        add     dx, 1           ; CF = 1, OF = 0
        jmp     .load
.no_cf:
        test    al, 2
        jz      .none
        mov     dx, 0x7FFF
        add     dx, 1           ; CF = 0, OF = 1
        jmp     .load
.none:
        xor     dx, dx          ; CF = 0, OF = 0
.load:                          ; MOV leaves every flag alone
        mov     ax, [ss:0x1C0]
        mov     bx, [ss:0x1C2]
        mov     cx, [ss:0x1C4]
        mov     dx, [ss:0x1C6]
        mov     si, [ss:0x1C8]
        mov     di, [ss:0x1CA]
        mov     bp, [ss:0x1CC]
        mov     es, [ss:0x1CE]
        mov     ds, [ss:0x1D0]
