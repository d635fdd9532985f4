; The movement routine of stage 1 (chunk 2 at 0x6F2E): adds the high bytes of the
; velocity words to the position of the actor at SI.
bits 16
        mov al, [si+39]         ; vx high byte
        cbw
        add [si+34], ax         ; x
        mov al, [si+41]         ; vy high byte
        cbw
        add [si+36], ax         ; y
        ret
