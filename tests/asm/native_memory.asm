; Segment-model routines, placed at offset 0x100 of a chunk; the table of entries comes
; first. Observations go to vars 0x180 onwards.
bits 16
org 0x100
        dw      ds_actor, ds_as_ss, ds_a000, ss_work, ss_outside, es_text, es_other
        dw      es_code, es_ss, cs_read_only, edges, bp_default, table_end

ds_actor:                               ; DS = 0: the actor table, si = slot * 82
        mov     word [si+34], 0x1234
        ret
ds_as_ss:                               ; DS = 1: vars
        mov     ax, 1
        mov     ds, ax
        mov     word [34], 0x5678
        ret
ds_a000:                                ; any other DS is still the actor table
        mov     ax, 0xA000
        mov     ds, ax
        mov     word [si+34], 0x1111
        ret
ss_work:                                ; SS 0x400-0x4FF: native_work
        mov     byte [ss:0x400], 0x5A
        mov     byte [ss:0x4FF], 0xA5
        mov     ax, [ss:0x4FF]          ; a word at the last byte reads 0
        mov     [ss:0x180], ax
        mov     word [ss:0x4FF], 0x9999 ; and is dropped
        ret
ss_outside:                             ; SS 0x200: past vars, reads 0, writes dropped
        mov     ax, 0xBEEF
        mov     ax, [ss:0x200]
        mov     [ss:0x180], ax
        mov     word [ss:0x200], 0x1234
        mov     word [ss:0xFFFF], 0x1234
        ret
es_text:                                ; ES = 0xA000: text_vram
        mov     ax, 0xA000
        mov     es, ax
        mov     word [es:0x10], 0x4241
        mov     word [es:0x3FFF], 0x9999 ; word at the last byte: dropped
        mov     ax, [es:0x3FFF]
        mov     [ss:0x180], ax
        mov     al, [es:0x3FFF]
        mov     [ss:0x182], al
        ret
es_other:                               ; ES = 0x1234: nothing
        mov     ax, 0x1234
        mov     es, ax
        mov     word [es:0x10], 0x9999
        mov     ax, 0xBEEF
        mov     ax, [es:0x100]
        mov     [ss:0x180], ax
        ret
es_code:                                ; ES = 0: the code chunk, read only
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:0x102]
        mov     [ss:0x180], ax
        mov     word [es:0x100], 0
        ret
es_ss:                                  ; ES = 1: vars
        mov     ax, 1
        mov     es, ax
        mov     word [es:0x20], 0x4444
        ret
cs_read_only:
        mov     word [cs:0x100], 0
        mov     ax, [cs:0x102]
        mov     [ss:0x180], ax
        ret
edges:                                  ; the last bytes of the actor table, vars and code
        mov     ax, [20990]
        mov     [ss:0x180], ax
        mov     ax, 0xBEEF
        mov     ax, [20991]
        mov     [ss:0x182], ax
        mov     al, [20991]
        mov     [ss:0x184], al
        mov     word [20991], 0x5555
        mov     word [ss:0x1FF], 0x6666
        mov     ax, [cs:last_byte]
        mov     [ss:0x186], ax
        mov     al, [cs:last_byte]
        mov     [ss:0x188], al
        ret
bp_default:                             ; BP-based forms default to SS; an override wins
        mov     bp, 0x20
        mov     word [bp+0], 0x7777
        mov     word [ds:bp+2], 0x8888
        ret
table_end:
last_byte:
        db      0x5C
