; A broken mover: it adds the whole velocity word instead of its integer part.
bits 16
        mov     ax, [si+38]
        add     [si+34], ax
        mov     ax, [si+40]
        add     [si+36], ax
        ret
