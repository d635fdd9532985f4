; SONG.DAT for the engine's own FM driver (fplay.asm). Format: README.md.
;
; Track 0  a pure sine (patch 0) holding A4, fnum 1040 at block 4 = 440.1 Hz, until stopped
; Track 1  SSG A alone at tone period 284: 124,800 / 284 = 439.4 Hz, until stopped
; Track 2  a four-bar loop: lead, bass and three chord voices on FM 1-5, an SSG arpeggio,
;          bass drum, snare and hi-hat on the rhythm part
; Effect 0 a rising five-note blip on FM 6
;
; Assemble: nasm -f bin -I testdata/driver/ -o SONG.DAT song.asm

        bits    16
        org     0               ; every offset in the file counts from its first byte

%include "song_format.inc"

; lengths at about 97 ticks per second
L1      equ 192                 ; whole note (one bar)
L2      equ 96
L4      equ 48
L8      equ 24
L8D     equ 72                  ; dotted quarter
L16     equ 12

; ---------------------------------------------------------------------------------------------
; Header
; ---------------------------------------------------------------------------------------------

        db      "VXSG"
        db      3               ; tracks
        db      1               ; effects
        db      (patches_end - patches) / 25
        db      1               ; format version
        dw      patches
        dw      tracks
        dw      effects
        dw      0               ; reserved

; ---------------------------------------------------------------------------------------------
; Patches: FB/ALG, then operators in slot order 1, 2, 3, 4. Release rates are 10 or more so
; that a stop falls silent within a second.
; ---------------------------------------------------------------------------------------------

%define FBALG(fb, alg)  db ((fb) << 3) | (alg)
;                   DT MUL  TL  KS AR  AM DR  SR  SL RR
%macro OP 10
        db      ((%1) << 4) | (%2), %3, ((%4) << 6) | (%5), ((%6) << 7) | (%7), %8, ((%9) << 4) | (%10)
%endmacro

patches:
; 0: sine. Algorithm 7 adds all four slots; only slot 4 is audible (the others at TL 127),
; no feedback, no detune, MUL 1, full sustain: a plain sine at the note's frequency.
        FBALG(0, 7)
        OP      0, 1, 127,  0, 31,  0, 0,  0,  0, 15
        OP      0, 1, 127,  0, 31,  0, 0,  0,  0, 15
        OP      0, 1, 127,  0, 31,  0, 0,  0,  0, 15
        OP      0, 1,  12,  0, 31,  0, 0,  0,  0, 10
; 1: lead. Two modulator/carrier pairs (algorithm 4), the second pair detuned for width.
        FBALG(5, 4)
        OP      0, 1,  34,  1, 31,  0, 9,  2,  3,  9
        OP      0, 1,  10,  1, 31,  0, 5,  2,  2, 10
        OP      3, 3,  44,  1, 31,  0, 11, 3,  4,  9
        OP      7, 1,  16,  1, 31,  0, 5,  2,  2, 10
; 2: bass. A four-slot chain (algorithm 0) with strong feedback on slot 1.
        FBALG(6, 0)
        OP      0, 0,  28,  1, 31,  0, 12, 0,  5, 10
        OP      0, 1,  36,  1, 31,  0, 10, 2,  4, 10
        OP      0, 1,  30,  1, 31,  0, 8,  2,  4, 10
        OP      0, 1,   6,  1, 31,  0, 6,  3,  4, 10
; 3: soft organ for the chords: four carriers at harmonics 1, 2, 4 and 1 (detuned).
        FBALG(0, 7)
        OP      0, 1,  36,  0, 28,  0, 2,  1,  1, 10
        OP      0, 2,  42,  0, 28,  0, 2,  1,  1, 10
        OP      0, 4,  52,  0, 28,  0, 3,  1,  2, 10
        OP      3, 1,  38,  0, 28,  0, 2,  1,  1, 10
; 4: effect blip. Feedback-driven slot 1 into a loud carrier at the second harmonic.
        FBALG(7, 4)
        OP      0, 1,  18,  0, 31,  0, 4,  4,  2, 12
        OP      0, 2,   0,  0, 31,  0, 3,  3,  1, 12
        OP      0, 1, 127,  0, 31,  0, 0,  0,  0, 15
        OP      0, 1, 127,  0, 31,  0, 0,  0,  0, 15
patches_end:

; ---------------------------------------------------------------------------------------------
; Track table: per track the stream offsets of FM 1-5, SSG A and rhythm (0 = unused)
; ---------------------------------------------------------------------------------------------

tracks:
        dw      sine_a4, 0, 0, 0, 0, 0, 0
        dw      0, 0, 0, 0, 0, ssg_a4, 0
        dw      tune_lead, tune_bass, tune_chord1, tune_chord2, tune_chord3, tune_ssg, tune_rhythm

effects:
        dw      blip

; ---------------------------------------------------------------------------------------------
; Track 0: A4 on a sine, held without ever keying off
; ---------------------------------------------------------------------------------------------

sine_a4:
        PATCH(0)
        GATE(0)
        PITCH((4 << 11) | 1040, 255)    ; block 4, fnum 1040: 440.1 Hz
.hold:
        HOLD(255)
        JUMP(.hold)

; ---------------------------------------------------------------------------------------------
; Track 1: SSG A at period 284, held
; ---------------------------------------------------------------------------------------------

ssg_a4:
        VOLUME(12)
        GATE(0)
        PITCH(284, 255)                 ; 124,800 / 284 = 439.4 Hz
.hold:
        HOLD(255)
        JUMP(.hold)

; ---------------------------------------------------------------------------------------------
; Track 2: Am - F - C - G, four bars of 192 ticks, looped on every part
; ---------------------------------------------------------------------------------------------

tune_lead:
        PATCH(1)
        GATE(3)
.loop:
        N(E5, L8)
        N(A5, L8)
        N(G5, L8)
        N(E5, L8)
        N(D5, L4)
        N(C5, L4)

        N(C5, L8)
        N(D5, L8)
        N(E5, L4)
        N(F5, L8)
        N(E5, L8)
        N(D5, L4)

        N(E5, L4)
        N(G5, L8)
        N(E5, L8)
        N(C5, L4)
        N(D5, L8)
        N(E5, L8)

        N(D5, L8D)
        N(B4, L8)
        N(G4, L4)
        REST(L4)
        JUMP(.loop)

%macro BASS_BAR 1               ; root, octave, root, root, twice
%rep 2
        N(%1, L8)
        N(%1, L8)
        N(%1 + 12, L8)
        N(%1, L8)
%endrep
%endmacro

tune_bass:
        PATCH(2)
        GATE(4)
.loop:
        BASS_BAR A2
        BASS_BAR F2
        BASS_BAR C3
        BASS_BAR G2
        JUMP(.loop)

%macro CHORD_VOICE 4            ; one note per bar, struck twice
        N(%1, L2)
        N(%1, L2)
        N(%2, L2)
        N(%2, L2)
        N(%3, L2)
        N(%3, L2)
        N(%4, L2)
        N(%4, L2)
%endmacro

tune_chord1:
        PATCH(3)
        GATE(6)
.loop:
        CHORD_VOICE A3, F3, G3, G3
        JUMP(.loop)

tune_chord2:
        PATCH(3)
        GATE(6)
.loop:
        CHORD_VOICE C4, A3, C4, B3
        JUMP(.loop)

tune_chord3:
        PATCH(3)
        GATE(6)
.loop:
        CHORD_VOICE E4, C4, E4, D4
        JUMP(.loop)

%macro ARPEGGIO 4               ; eight eighths up and down a chord
        N(%1, L8)
        N(%2, L8)
        N(%3, L8)
        N(%4, L8)
        N(%3, L8)
        N(%2, L8)
        N(%1, L8)
        N(%2, L8)
%endmacro

tune_ssg:
        VOLUME(9)
        GATE(8)
.loop:
        ARPEGGIO A4, C5, E5, A5
        ARPEGGIO F4, A4, C5, F5
        ARPEGGIO E4, G4, C5, E5
        ARPEGGIO D4, G4, B4, D5
        JUMP(.loop)

tune_rhythm:
        VOLUME(60)
.loop:
        BEAT_BAR L8
        BEAT_BAR L8
        BEAT_BAR L8
        BEAT_BAR L8
        JUMP(.loop)

; ---------------------------------------------------------------------------------------------
; Effect 0: five quick notes upward on FM 6, then silence
; ---------------------------------------------------------------------------------------------

blip:
        PATCH(4)
        GATE(1)
        N(C5, 4)
        N(E5, 4)
        N(G5, 4)
        N(C6, 4)
        N(E6, 8)
        END
