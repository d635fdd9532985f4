; FPLAY.COM: the engine's own FM music driver, for tests and demos.
;
; A small YM2608 (OPNA) sequencer that plays the song file SONG.DAT (format in README.md).
; It is also the worked example of what the engine expects from any FPLAY.COM:
;
;   0x0100  loaded here; SONG.DAT sits at 0x4000; all segment registers are 0
;   0x0280  after start-up: the number of tracks (0 = the driver is not usable)
;   0x0801  command routine, entered like an interrupt: AH = function, AL = argument; IRET
;             AH = 0  play track AL        AH = 1  play sound effect AL
;             AH = 3  stop everything      AH = 4  stop the sound effect only
;             anything else is ignored
;   0x0BD0  start-up routine, entered like a near call; RET
;   0x1000  timer routine, entered like an interrupt at the Timer A rate; IRET
;
; The chip is reached only with OUT DX, AL on its four ports. Instructions are limited to
; the 8086 set plus PUSHA/POPA and immediate shifts and pushes of the 80186; no near
; conditional jumps, no ENTER/LEAVE, no string I/O. Instructions are fetched at IP without
; CS, so the code runs as one flat 64 KiB space.
;
; Assemble: nasm -f bin -o FPLAY.COM fplay.asm

        cpu     186
        bits    16
        org     0x100

; ---------------------------------------------------------------------------------------------
; Fixed addresses and constants
; ---------------------------------------------------------------------------------------------

SONG_BASE       equ 0x4000      ; where the host copies SONG.DAT

; OPNA ports as the PC-98 decodes them: address then data, bank 0 and bank 1
OPNA_ADDR0      equ 0x188       ; FM 1-3, SSG, rhythm, timers, mode
OPNA_ADDR1      equ 0x18C       ; FM 4-6 (data port is address port + 2)

; Timer A: period = (1024 - TIMER_A) * 144 / 7,987,200 s = 10.28 ms, about 97.3 ticks per
; second (the engine counts it as 453 output frames at 44.1 kHz). A quarter note of 48 ticks
; is then about 122 beats per minute.
TIMER_A         equ 454

; song header (offsets from SONG_BASE)
H_MAGIC         equ 0x00        ; "VXSG"
H_TRACKS        equ 0x04        ; number of tracks
H_EFFECTS       equ 0x05        ; number of sound effects
H_PATCHES       equ 0x06        ; number of FM patches
H_VERSION       equ 0x07        ; format version, 1
H_PATCH_TABLE   equ 0x08        ; word: offset of the patch table
H_TRACK_TABLE   equ 0x0A        ; word: offset of the track table
H_EFFECT_TABLE  equ 0x0C        ; word: offset of the effect table
SONG_VERSION    equ 1

PATCH_SIZE      equ 25          ; FB/ALG, then four operators of six bytes
MUSIC_PARTS     equ 7           ; FM 1-5, SSG A, rhythm: one stream offset each per track
TRACK_ENTRY     equ MUSIC_PARTS * 2
EVENT_BUDGET    equ 64          ; events one part may read in one tick before it is stopped

; event bytes of a part's stream
EV_REST         equ 0x80        ; 0x80 d        key off, wait d ticks
EV_PATCH        equ 0x81        ; 0x81 p        FM patch p
EV_VOLUME       equ 0x82        ; 0x82 v        SSG volume 0-15 / rhythm total level 0-63
EV_GATE         equ 0x83        ; 0x83 q        key off q ticks before a note ends (0 = legato)
EV_HOLD         equ 0x84        ; 0x84 d        keep the current note d more ticks
EV_PITCH        equ 0x85        ; 0x85 w d      note at a raw pitch word (FM: block<<11 | fnum,
                                ;               SSG: tone period), d ticks
EV_END          equ 0xFE        ; 0xFE          key off, the part stops
EV_JUMP         equ 0xFF        ; 0xFF w        continue at song offset w (the loop point)
                                ; 0x00-0x7F n d note n (60 = C4, 69 = A4) for d ticks

; part kinds
KIND_FM         equ 0
KIND_SSG        equ 1
KIND_RHYTHM     equ 2

; part record, 16 bytes
P_PTR           equ 0           ; word: address of the next event
P_ACTIVE        equ 2           ; 1 while the part plays
P_WAIT          equ 3           ; ticks until the next event is read
P_GATE          equ 4           ; ticks until the note is keyed off; 0 = not counting
P_QUANT         equ 5           ; gate setting from EV_GATE
P_KIND          equ 6           ; KIND_*
P_CHAN          equ 7           ; channel within the bank (FM 0-2) or SSG channel (0 = A)
P_PORT          equ 8           ; word: address port of the channel's bank
P_KEY           equ 10          ; FM: channel code of register 0x28
P_VOL           equ 11          ; SSG volume 0-15
PART_SIZE       equ 16
PART_COUNT      equ 8           ; the seven music parts and the effect part

; Places the next byte at address %1; the gap is filled with HLT so that a host entering at
; a wrong address stops at once instead of running into the neighbouring code.
%macro place_at 1
        times (%1) - ($ - $$ + 0x100) db 0xF4
%endmacro

; Fails the assembly unless label %1 sits at address %2.
%macro assert_at 2
%if (%1) - $$ + 0x100 != (%2)
%error %1 is not at %2
%endif
%endmacro

; ---------------------------------------------------------------------------------------------
; 0x0100: program start (run as a plain program it only starts up and returns)
; ---------------------------------------------------------------------------------------------

        jmp     startup
        db      "Vexlan test FM driver 1", 0

; Song header signature, compared at start-up.
song_magic:     db "VXSG"

; F-numbers of C to B at block 4 for a 7,987,200 Hz clock (FM sample rate clock / 144):
; fnum = f * 2^20 / (7987200 / 144) / 2^(block - 1). A4: 440 Hz -> 1039.75 -> 1040.
; Note n plays at block n / 12 - 1, so the same table serves every octave.
fnum_table:     dw 618, 655, 694, 735, 779, 825, 874, 926, 981, 1040, 1102, 1167

; SSG tone periods of C1 to B1: period = 7,987,200 / 64 / f = 124,800 / f. Higher octaves
; halve them with rounding: A4 = round(2269 / 8) = 284, 439.4 Hz.
ssg_table:      dw 3816, 3602, 3400, 3209, 3029, 2859, 2698, 2547, 2404, 2269, 2142, 2022

; Register offsets of operator slots 1, 2, 3 and 4 (the chip orders them 1, 3, 2, 4).
slot_regs:      db 0x00, 0x08, 0x04, 0x0C

; Chip set-up, (register, value) pairs for bank 0, ended by 0xFF.
init_bank0:
        db      0x29, 0x80      ; mode: FM channels 4-6 on, no interrupt sources
        db      0x2D, 0x00      ; prescaler 1/6: FM samples at clock / 144, SSG at clock / 64
        db      0x22, 0x00      ; LFO off
        db      0x27, 0x30      ; timers stopped, both flags cleared
        ; 0x07  IOB IOA NC NB NA TC TB TA   (1 = off; the PC-98 wants port B output)
        db      0x07, 0xBE      ; tone on SSG A only, no noise
        db      0x08, 0x00      ; SSG volumes A, B, C
        db      0x09, 0x00
        db      0x0A, 0x00
        ; 0x10  dump - RIM TOM HH TOP SD BD
        db      0x10, 0xBF      ; rhythm: stop all six
        db      0x11, 0x3C      ; rhythm total level (63 = loudest)
        ; 0x18-0x1D  L R - level(5)
        db      0x18, 0xDC      ; bass drum
        db      0x19, 0xDA      ; snare drum
        db      0x1A, 0xD4      ; top cymbal
        db      0x1B, 0xD6      ; hi-hat
        db      0x1C, 0xD8      ; tom
        db      0x1D, 0xD8      ; rim shot
        ; 0x28  S4 S3 S2 S1 - bank channel(2): all six channels keyed off
        db      0x28, 0x00, 0x28, 0x01, 0x28, 0x02
        db      0x28, 0x04, 0x28, 0x05, 0x28, 0x06
        db      0xFF

; ---------------------------------------------------------------------------------------------
; 0x0280: the track count the host reads after start-up, then the driver's variables
; ---------------------------------------------------------------------------------------------

        place_at 0x0280
track_count:    db 0            ; set by start-up from the song header; 0 = no usable song
effect_count:   db 0
tick_count:     dw 0            ; timer ticks since start-up
patch_count:    db 0
                db 0
patch_table:    dw 0            ; absolute addresses of the song's tables
track_table:    dw 0
effect_table:   dw 0
                dw 0

; The eight parts: FM 1-5, SSG A, rhythm, and the effect part on FM 6 which the music
; never uses, so an effect sounds over the music without cutting it.
%macro part 4                   ; kind, channel, address port, key code
        dw      0               ; P_PTR
        db      0, 0, 0, 0      ; P_ACTIVE, P_WAIT, P_GATE, P_QUANT
        db      %1, %2          ; P_KIND, P_CHAN
        dw      %3              ; P_PORT
        db      %4, 12          ; P_KEY, P_VOL
        db      0, 0, 0, 0
%endmacro
parts:
        part    KIND_FM, 0, OPNA_ADDR0, 0
        part    KIND_FM, 1, OPNA_ADDR0, 1
        part    KIND_FM, 2, OPNA_ADDR0, 2
        part    KIND_FM, 0, OPNA_ADDR1, 4
        part    KIND_FM, 1, OPNA_ADDR1, 5
        part    KIND_SSG, 0, OPNA_ADDR0, 0
        part    KIND_RHYTHM, 0, OPNA_ADDR0, 0
effect_part:
        part    KIND_FM, 2, OPNA_ADDR1, 6
parts_end:

; ---------------------------------------------------------------------------------------------
; Chip access. All helpers keep SI, DI and BP; the ones marked "keeps all" keep everything.
; ---------------------------------------------------------------------------------------------

; opn_write: register AL := AH in the bank whose address port is DX. Keeps all.
; The emulated chip has no busy flag to wait for (port reads give 0), so none is polled.
opn_write:
        out     dx, al          ; address
        inc     dx
        inc     dx
        xchg    al, ah
        out     dx, al          ; data
        xchg    al, ah
        dec     dx
        dec     dx
        ret

; opn_write0: as opn_write, in bank 0. Keeps all.
opn_write0:
        push    dx
        mov     dx, OPNA_ADDR0
        call    opn_write
        pop     dx
        ret

; part_write: per-channel register AL (channel 0's number) := AH on the part DI's channel.
; Keeps all.
part_write:
        push    ax
        push    dx
        add     al, [di + P_CHAN]
        mov     dx, [di + P_PORT]
        call    opn_write
        pop     dx
        pop     ax
        ret

; ---------------------------------------------------------------------------------------------
; Notes
; ---------------------------------------------------------------------------------------------

; note_split: note number AL -> BX = 2 * semitone (table index), CL = octave 0-7
; (note 60 = C4 is octave 4; lower and higher notes are held to octaves 0 and 7).
note_split:
        xor     ah, ah
        mov     cl, 12
        div     cl              ; AL = note / 12, AH = semitone
        mov     bl, ah
        xor     bh, bh
        shl     bx, 1
        sub     al, 1
        jnc     .low_ok
        xor     al, al
.low_ok:
        cmp     al, 7
        jbe     .high_ok
        mov     al, 7
.high_ok:
        mov     cl, al
        ret

; part_key_off: silences part DI's note (rhythm sounds are one-shot and left alone).
part_key_off:
        push    ax
        mov     al, [di + P_KIND]
        cmp     al, KIND_FM
        jne     .not_fm
        ; 0x28  S4 S3 S2 S1 - bank channel(2); slots 0 = all operators released
        mov     ah, [di + P_KEY]
        mov     al, 0x28
        call    opn_write0
        jmp     .done
.not_fm:
        cmp     al, KIND_SSG
        jne     .done
        mov     al, 0x08        ; 0x08-0x0A  - - - M level(4): volume 0
        add     al, [di + P_CHAN]
        xor     ah, ah
        call    opn_write0
.done:
        pop     ax
        ret

; part_note_on: plays note AL on part DI (for rhythm, AL holds the instruments to strike).
part_note_on:
        mov     ah, [di + P_KIND]
        cmp     ah, KIND_FM
        je      fm_note
        cmp     ah, KIND_SSG
        je      ssg_note
        ; 0x10  dump - RIM TOM HH TOP SD BD: strike the instruments whose bits are set
        and     al, 0x3F
        mov     ah, al
        mov     al, 0x10
        jmp     opn_write0

; part_pitch_on: plays raw pitch word BX on part DI.
part_pitch_on:
        mov     ah, [di + P_KIND]
        cmp     ah, KIND_FM
        je      fm_pitch_on
        cmp     ah, KIND_SSG
        je      ssg_period_on
        ret

; fm_note: note AL on FM part DI.
fm_note:
        call    note_split
        mov     ax, [fnum_table + bx]
        mov     ch, cl          ; CX = octave << 11: the block field of the pitch word
        xor     cl, cl
        shl     ch, 3
        or      ax, cx
        mov     bx, ax
        ; fall through

; fm_pitch_on: key on FM part DI at pitch word BX = block << 11 | fnum.
fm_pitch_on:
        call    part_key_off    ; retrigger: the chip restarts the envelope on the next key on
        ; 0xA4-0xA6  - - block(3) fnum bits 10-8   (written first; takes effect with 0xA0)
        mov     al, 0xA4
        mov     ah, bh
        call    part_write
        ; 0xA0-0xA2  fnum bits 7-0
        mov     al, 0xA0
        mov     ah, bl
        call    part_write
        mov     ah, [di + P_KEY]
        or      ah, 0xF0        ; all four operators on
        mov     al, 0x28
        jmp     opn_write0

; ssg_note: note AL on SSG part DI.
ssg_note:
        call    note_split
        mov     ax, [ssg_table + bx]
        sub     cl, 1           ; octaves above 1 halve the period, rounded
        jbe     .period
        dec     cl
        shr     ax, cl
        inc     ax
        shr     ax, 1
.period:
        mov     bx, ax
        ; fall through

; ssg_period_on: SSG part DI sounds at tone period BX (frequency = 124,800 / period Hz).
ssg_period_on:
        ; 0x00/0x01 (A), 0x02/0x03 (B), 0x04/0x05 (C): period bits 7-0, then bits 11-8
        mov     al, [di + P_CHAN]
        shl     al, 1
        mov     ah, bl
        call    opn_write0
        inc     al
        mov     ah, bh
        and     ah, 0x0F
        call    opn_write0
        mov     al, 0x08
        add     al, [di + P_CHAN]
        mov     ah, [di + P_VOL]
        jmp     opn_write0

; part_patch: loads FM patch AL of the song into part DI's channel (other parts: ignored).
part_patch:
        cmp     byte [di + P_KIND], KIND_FM
        jne     .done
        cmp     al, [patch_count]
        jae     .done
        push    si
        call    part_key_off
        mov     ah, PATCH_SIZE
        mul     ah
        add     ax, [patch_table]
        mov     si, ax
        ; 0xB0-0xB2  - - FB(3) ALG(3)
        lodsb
        mov     ah, al
        mov     al, 0xB0
        call    part_write
        ; 0xB4-0xB6  L R AMS(2) - - PMS(3): both sides, no LFO
        mov     ax, 0xC0B4
        call    part_write
        ; operators in slot order; per operator six registers 0x10 apart:
        ; 0x30 - DT(3) MUL(4)   0x40 - TL(7)   0x50 KS(2) - AR(5)
        ; 0x60 AM - - DR(5)     0x70 - - - SR(5)   0x80 SL(4) RR(4)
        mov     bx, slot_regs
.slot:
        mov     ch, [bx]
        add     ch, 0x30
        mov     cl, 6
.reg:
        lodsb
        mov     ah, al
        mov     al, ch
        call    part_write
        add     ch, 0x10
        dec     cl
        jnz     .reg
        ; 0x90  SSG-EG off
        mov     al, ch
        xor     ah, ah
        call    part_write
        inc     bx
        cmp     bx, slot_regs + 4
        jb      .slot
        pop     si
.done:
        ret

; part_volume: SSG volume (0-15, from the next note on) or rhythm total level (0-63).
part_volume:
        mov     ah, [di + P_KIND]
        cmp     ah, KIND_SSG
        jne     .rhythm
        and     al, 0x0F
        mov     [di + P_VOL], al
        ret
.rhythm:
        cmp     ah, KIND_RHYTHM
        jne     .done
        and     al, 0x3F
        mov     ah, al
        mov     al, 0x11        ; 0x11  - - total level(6)
        jmp     opn_write0
.done:
        ret

; part_set_gate: note length AL just started on part DI; sets when it is keyed off.
part_set_gate:
        mov     ah, [di + P_QUANT]
        or      ah, ah
        jz      .legato
        sub     al, ah
        ja      .set
        mov     al, 1           ; notes no longer than the gate are keyed off on the next tick
.set:
        mov     [di + P_GATE], al
        ret
.legato:
        mov     byte [di + P_GATE], 0
        ret

; part_start: part DI plays the stream at song offset AX from the next tick on.
part_start:
        add     ax, SONG_BASE
        mov     [di + P_PTR], ax
        mov     byte [di + P_ACTIVE], 1
        mov     byte [di + P_WAIT], 1
        mov     byte [di + P_GATE], 0
        mov     byte [di + P_QUANT], 1
        mov     byte [di + P_VOL], 12
        ret

; part_stop: part DI stops and its note is keyed off.
part_stop:
        call    part_key_off
        mov     byte [di + P_ACTIVE], 0
        mov     byte [di + P_GATE], 0
        ret

; music_stop: the seven music parts stop; sounding rhythm instruments are cut.
music_stop:
        mov     di, parts
.each:
        call    part_stop
        add     di, PART_SIZE
        cmp     di, effect_part
        jb      .each
        mov     ax, 0xBF10      ; 0x10 dump all six
        jmp     opn_write0

; ---------------------------------------------------------------------------------------------
; 0x0801: command routine
; ---------------------------------------------------------------------------------------------

        place_at 0x0801
command_entry:
        pusha
        cld
        cmp     ah, 0
        je      .play
        cmp     ah, 1
        je      .effect
        cmp     ah, 3
        je      .stop
        cmp     ah, 4
        je      .stop_effect
        jmp     .out
.play:
        call    play_track
        jmp     .out
.effect:
        call    play_effect
        jmp     .out
.stop:
        call    music_stop
.stop_effect:
        mov     di, effect_part
        call    part_stop
.out:
        popa
        iret

; play_track: track AL replaces whatever music plays; the effect part is left alone.
play_track:
        cmp     al, [track_count]
        jae     .done
        push    ax
        call    music_stop
        pop     ax
        mov     ah, TRACK_ENTRY
        mul     ah
        add     ax, [track_table]
        mov     si, ax
        mov     di, parts
.each:
        lodsw                   ; the part's stream offset, 0 = part unused
        or      ax, ax
        jz      .next
        call    part_start
.next:
        add     di, PART_SIZE
        cmp     di, effect_part
        jb      .each
.done:
        ret

; play_effect: effect AL starts on the effect part, cutting the previous effect.
play_effect:
        cmp     al, [effect_count]
        jae     .done
        xor     ah, ah
        shl     ax, 1
        add     ax, [effect_table]
        mov     bx, ax
        mov     ax, [bx]
        mov     di, effect_part
        call    part_stop
        call    part_start
.done:
        ret

; ---------------------------------------------------------------------------------------------
; 0x0BD0: start-up routine
; ---------------------------------------------------------------------------------------------

        place_at 0x0BD0
startup_entry:
startup:
        cld
        push    cs              ; one flat space: data where the code is
        pop     ds
        push    cs
        pop     es
        call    chip_init
        ; The song must carry our signature and format version; otherwise the track count
        ; stays 0 and the host treats the driver as unusable.
        mov     si, SONG_BASE + H_MAGIC
        mov     di, song_magic
        mov     cx, 4
        repe    cmpsb
        jne     .done
        cmp     byte [SONG_BASE + H_VERSION], SONG_VERSION
        jne     .done
        mov     al, [SONG_BASE + H_EFFECTS]
        mov     [effect_count], al
        mov     al, [SONG_BASE + H_PATCHES]
        mov     [patch_count], al
        mov     ax, [SONG_BASE + H_PATCH_TABLE]
        add     ax, SONG_BASE
        mov     [patch_table], ax
        mov     ax, [SONG_BASE + H_TRACK_TABLE]
        add     ax, SONG_BASE
        mov     [track_table], ax
        mov     ax, [SONG_BASE + H_EFFECT_TABLE]
        add     ax, SONG_BASE
        mov     [effect_table], ax
        ; every FM channel starts on patch 0 with both outputs on
        mov     di, parts
.patch:
        xor     al, al
        call    part_patch
        add     di, PART_SIZE
        cmp     di, parts_end
        jb      .patch
        call    timer_start
        mov     al, [SONG_BASE + H_TRACKS]
        mov     [track_count], al
.done:
        ret

; chip_init: writes the set-up table; all parts idle.
chip_init:
        mov     si, init_bank0
.next:
        lodsw                   ; AL = register, AH = value
        cmp     al, 0xFF
        je      .parts
        call    opn_write0
        jmp     .next
.parts:
        mov     di, parts
.each:
        mov     byte [di + P_ACTIVE], 0
        mov     byte [di + P_GATE], 0
        add     di, PART_SIZE
        cmp     di, parts_end
        jb      .each
        mov     word [tick_count], 0
        ret

; timer_start: programs and starts Timer A.
timer_start:
        ; 0x24  Timer A bits 9-2      0x25  - - - - - - bits 1-0
        mov     ax, ((TIMER_A >> 2) << 8) | 0x24
        call    opn_write0
        mov     ax, ((TIMER_A & 3) << 8) | 0x25
        call    opn_write0
        ; 0x27  mode(2) reset-B reset-A enable-B enable-A load-B load-A
        mov     ax, 0x1527      ; load and enable Timer A, clear its flag
        jmp     opn_write0

; ---------------------------------------------------------------------------------------------
; 0x1000: timer routine, one sequencer tick
; ---------------------------------------------------------------------------------------------

        place_at 0x1000
timer_entry:
        pusha
        cld
        mov     ax, 0x1527      ; acknowledge: clear the Timer A flag, keep it running
        call    opn_write0
        inc     word [tick_count]
        call    seq_tick
        popa
        iret

; seq_tick: every playing part counts down its gate and its wait; a part whose wait runs
; out reads its next events.
seq_tick:
        mov     di, parts
.each:
        cmp     byte [di + P_ACTIVE], 0
        je      .next
        cmp     byte [di + P_GATE], 0
        je      .wait
        dec     byte [di + P_GATE]
        jnz     .wait
        call    part_key_off
.wait:
        dec     byte [di + P_WAIT]
        jnz     .next
        call    part_events
.next:
        add     di, PART_SIZE
        cmp     di, parts_end
        jb      .each
        ret

; part_events: reads part DI's events up to the next one that takes time. A stream that
; reads EVENT_BUDGET events without waiting (a jump onto itself, say) is stopped.
part_events:
        mov     si, [di + P_PTR]
        mov     bp, EVENT_BUDGET
.next:
        dec     bp
        jz      .end
        lodsb
        test    al, 0x80
        jz      .note
        cmp     al, EV_REST
        je      .rest
        cmp     al, EV_PATCH
        je      .patch
        cmp     al, EV_VOLUME
        je      .volume
        cmp     al, EV_GATE
        je      .gate
        cmp     al, EV_HOLD
        je      .hold
        cmp     al, EV_PITCH
        je      .pitch
        cmp     al, EV_JUMP
        je      .jump
        jmp     .end            ; EV_END and every undefined event byte
.note:
        mov     dl, al
        lodsb                   ; length in ticks
        mov     [di + P_WAIT], al
        call    part_set_gate
        mov     al, dl
        call    part_note_on
        jmp     .done
.pitch:
        lodsw
        mov     bx, ax
        lodsb
        mov     [di + P_WAIT], al
        call    part_set_gate
        call    part_pitch_on
        jmp     .done
.rest:
        lodsb
        mov     [di + P_WAIT], al
        mov     byte [di + P_GATE], 0
        call    part_key_off
        jmp     .done
.hold:
        lodsb
        mov     [di + P_WAIT], al
        mov     byte [di + P_GATE], 0
        jmp     .done
.patch:
        lodsb
        call    part_patch
        jmp     .next
.volume:
        lodsb
        call    part_volume
        jmp     .next
.gate:
        lodsb
        mov     [di + P_QUANT], al
        jmp     .next
.jump:
        lodsw
        add     ax, SONG_BASE
        mov     si, ax
        jmp     .next
.end:
        call    part_stop
.done:
        mov     [di + P_PTR], si
        ret

driver_end:

; ---------------------------------------------------------------------------------------------
; Layout checks
; ---------------------------------------------------------------------------------------------

        assert_at track_count, 0x0280
        assert_at command_entry, 0x0801
        assert_at startup_entry, 0x0BD0
        assert_at timer_entry, 0x1000
%if driver_end - $$ + 0x100 > SONG_BASE
%error the driver reaches into the song area
%endif
