; A movement routine as the game's chunk 2 holds one at 0x6F2E: adds the actor's 8.8
; velocity to its position, keeping the fraction in a work byte of the actor.
bits 16
        mov     ax, [si+38]             ; vx
        add     [si+80], al             ; fraction of x
        mov     al, ah
        cbw
        adc     [si+34], ax
        mov     ax, [si+40]             ; vy
        add     [si+81], al             ; fraction of y
        mov     al, ah
        cbw
        adc     [si+36], ax
        ret
