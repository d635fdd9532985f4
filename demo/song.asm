; SONG.DAT of the demo game, for the engine's own FM driver (testdata/driver/fplay.asm; the
; format is in testdata/driver/README.md). Composed for this demo.
;
; Track 0  title theme, D major, 8 bars (also played under the end screen)
; Track 1  stages 1 and 2, E minor, 8 bars
; Track 2  stages 3 and 4, D minor, 8 bars
; Track 3  stage 5, F major, 8 bars
; Track 4  game over, a short falling phrase in A minor that ends by itself
; The looping tracks play a lead, a bass, two chord voices and a bell arpeggio on FM 1-5,
; off-beat stabs or a counter-line on SSG A, and drums on the rhythm part (heard only with
; the rhythm ROM; the tracks are complete without it).
;
; Effect 0 explosion: a foe shot down (burst.asm)
; Effect 1 shot: the ship fires
; Effect 2 hit: the ship is rammed
; Effect 3 stage clear: a rising fanfare
;
; Assemble: nasm -f bin -I testdata/driver/ -o SONG.DAT song.asm

        bits    16
        org     0               ; every offset in the file counts from its first byte

%include "song_format.inc"      ; testdata/driver: event bytes, notes, rhythm bits

; patches
P_LEAD  equ 0
P_BASS  equ 1
P_PAD   equ 2
P_BELL  equ 3
P_BOOM  equ 4
P_ZAP   equ 5
P_CRUNCH equ 6
P_HORN  equ 7

; Note lengths in ticks (about 97 a second), set per track from the sixteenth: LS sixteenth,
; LE eighth, LQ quarter, LQD dotted quarter, LH half, LW whole bar.
%macro TEMPO 1
%assign LS %1
%assign LE %1 * 2
%assign LQ %1 * 4
%assign LQD %1 * 6
%assign LH %1 * 8
%assign LW %1 * 16
%endmacro

; ---------------------------------------------------------------------------------------------
; Header
; ---------------------------------------------------------------------------------------------

        db      "VXSG"
        db      (tracks_end - tracks) / 14
        db      (effects_end - effects) / 2
        db      (patches_end - patches) / 25
        db      1               ; format version
        dw      patches
        dw      tracks
        dw      effects
        dw      0               ; reserved

; ---------------------------------------------------------------------------------------------
; Patches: FB/ALG, then operators in slot order 1, 2, 3, 4. Carriers sit at TL 8 or more so
; five voices and the SSG together stay clear of clipping; release rates of 6 or more let a
; stop fall silent within a second.
; ---------------------------------------------------------------------------------------------

%define FBALG(fb, alg)  db ((fb) << 3) | (alg)
;                   DT MUL  TL  KS AR  AM DR  SR  SL RR
%macro OP 10
        db      ((%1) << 4) | (%2), %3, ((%4) << 6) | (%5), ((%6) << 7) | (%7), %8, ((%9) << 4) | (%10)
%endmacro

patches:
; 0: lead. Two pairs (algorithm 4): a soft reed and, detuned against it, a brighter edge.
        FBALG(4, 4)
        OP      1, 1,  30,  1, 31,  0, 6,  1,  2,  8
        OP      1, 1,  14,  1, 28,  0, 4,  1,  2,  7
        OP      5, 2,  48,  1, 31,  0, 8,  2,  3,  8
        OP      5, 1,  22,  1, 28,  0, 4,  1,  2,  7
; 1: bass. A chain (algorithm 0) with a plucked attack that settles on a round tone.
        FBALG(5, 0)
        OP      0, 1,  34,  1, 31,  0, 14, 2,  6,  9
        OP      0, 2,  40,  1, 31,  0, 12, 2,  5,  9
        OP      0, 1,  28,  1, 31,  0, 10, 2,  4,  9
        OP      0, 1,  10,  1, 31,  0, 6,  2,  3,  9
; 2: pad for the chord voices: three soft carriers (algorithm 5) over one gentle modulator.
        FBALG(2, 5)
        OP      0, 1,  44,  0, 20,  0, 4,  1,  3,  6
        OP      2, 1,  30,  0, 18,  0, 3,  1,  2,  6
        OP      6, 2,  40,  0, 18,  0, 3,  1,  2,  6
        OP      0, 1,  32,  0, 18,  0, 3,  1,  2,  6
; 3: bell for the arpeggios: an inharmonic modulator (MUL 7) on a fast-decaying carrier.
        FBALG(0, 4)
        OP      0, 7,  40,  2, 31,  0, 12, 6,  8,  8
        OP      0, 2,  24,  2, 31,  0, 10, 5,  9,  8
        OP      3, 3,  46,  2, 31,  0, 14, 6,  8,  8
        OP      3, 1,  26,  2, 31,  0, 9,  5,  8,  8
; 4: explosion. Full feedback on slot 1 turns the chain into noise that dies away.
        FBALG(7, 0)
        OP      0, 15,  0,  0, 31,  0, 8,  4,  4, 10
        OP      0, 3,  10,  0, 31,  0, 9,  5,  4, 10
        OP      0, 1,  16,  0, 31,  0, 8,  4,  4, 10
        OP      0, 1,   0,  0, 31,  0, 7,  5,  5, 10
; 5: shot. A short, bright zap: high modulator, carrier with no sustain.
        FBALG(6, 4)
        OP      0, 4,  22,  3, 31,  0, 16, 10, 15, 15
        OP      0, 2,   2,  3, 31,  0, 8,  10, 15, 15
        OP      0, 1, 127,  0, 31,  0, 0,  0,  0, 15
        OP      0, 1, 127,  0, 31,  0, 0,  0,  0, 15
; 6: hit. A dull, buzzing thud (algorithm 2, strong feedback).
        FBALG(6, 2)
        OP      0, 1,  12,  0, 31,  0, 10, 4,  6, 12
        OP      0, 3,  30,  0, 31,  0, 12, 6,  6, 12
        OP      0, 1,  20,  0, 31,  0, 10, 4,  6, 12
        OP      0, 1,   0,  0, 31,  0, 8,  4,  5, 12
; 7: horn for the fanfare and the game-over phrase: a brassy pair with a slower attack.
        FBALG(5, 4)
        OP      0, 1,  26,  1, 24,  0, 5,  1,  2,  7
        OP      0, 1,  12,  1, 22,  0, 3,  1,  2,  7
        OP      3, 1,  34,  1, 24,  0, 6,  1,  2,  7
        OP      3, 1,  16,  1, 22,  0, 3,  1,  2,  7
patches_end:

; ---------------------------------------------------------------------------------------------
; Track table: per track the stream offsets of FM 1-5, SSG A and rhythm (0 = unused)
; ---------------------------------------------------------------------------------------------

tracks:
        dw      t0_lead, t0_bass, t0_pad1, t0_pad2, t0_bell, t0_ssg, t0_drums
        dw      t1_lead, t1_bass, t1_pad1, t1_pad2, t1_bell, t1_ssg, t1_drums
        dw      t2_lead, t2_bass, t2_pad1, t2_pad2, t2_bell, t2_ssg, t2_drums
        dw      t3_lead, t3_bass, t3_pad1, t3_pad2, t3_bell, t3_ssg, t3_drums
        dw      t4_lead, t4_bass, t4_pad1, t4_pad2, 0, t4_ssg, t4_drums
tracks_end:

effects:
        dw      fx_explosion, fx_shot, fx_hit, fx_clear
effects_end:

; ---------------------------------------------------------------------------------------------
; Building blocks, in the current TEMPO
; ---------------------------------------------------------------------------------------------

%macro PAD 1                    ; a chord voice: one note a bar, struck twice
        N(%1, LH)
        N(%1, LH)
%endmacro
%macro PAD2 2                   ; a bar split between two chords
        N(%1, LH)
        N(%2, LH)
%endmacro

%macro ARP 3                    ; a bar of eighths up and down a triad
        N(%1, LE)
        N(%2, LE)
        N(%3, LE)
        N(%2, LE)
        N(%1 + 12, LE)
        N(%3, LE)
        N(%2, LE)
        N(%3, LE)
%endmacro
%macro ARPH 3                   ; half a bar of it
        N(%1, LE)
        N(%2, LE)
        N(%3, LE)
        N(%2, LE)
%endmacro

%macro OCT 1                    ; a bar of bass eighths jumping between root and octave
%rep 4
        N(%1, LE)
        N(%1 + 12, LE)
%endrep
%endmacro
%macro OCTH 1
%rep 2
        N(%1, LE)
        N(%1 + 12, LE)
%endrep
%endmacro

%macro STAB 1                   ; off-beat stabs for a bar (short with a large gate)
%rep 4
        REST(LE)
        N(%1, LE)
%endrep
%endmacro
%macro STABH 1
%rep 2
        REST(LE)
        N(%1, LE)
%endrep
%endmacro

; ---------------------------------------------------------------------------------------------
; Track 0: title theme. D  Bm  G  A  D  Bm  Em-A  D, sixteenth 12 ticks (about 120 a minute)
; ---------------------------------------------------------------------------------------------

TEMPO 12

t0_lead:
        PATCH(P_LEAD)
        GATE(4)
.loop:
        N(A4, LQ)
        N(D5, LE)
        N(Fs5, LE)
        N(A5, LQD)
        N(G5, LE)

        N(Fs5, LQ)
        N(E5, LE)
        N(D5, LE)
        N(B4, LH)

        N(G4, LE)
        N(B4, LE)
        N(D5, LE)
        N(G5, LE)
        N(Fs5, LQ)
        N(E5, LQ)

        N(E5, LQD)
        N(Cs5, LE)
        N(A4, LH)

        N(A4, LQ)
        N(D5, LE)
        N(Fs5, LE)
        N(A5, LQ)
        N(B5, LE)
        N(A5, LE)

        N(Fs5, LQD)
        N(D5, LE)
        N(B4, LE)
        N(D5, LE)
        N(Fs5, LQ)

        N(G5, LQ)
        N(E5, LE)
        N(G5, LE)
        N(A5, LQ)
        N(G5, LE)
        N(E5, LE)

        N(Fs5, LQD)
        N(E5, LE)
        N(D5, LH)
        JUMP(.loop)

t0_bass:
        PATCH(P_BASS)
        GATE(4)
.loop:
        OCT     D2
        OCT     B1
        OCT     G1
        OCT     A1
        OCT     D2
        OCT     B1
        OCTH    E2
        OCTH    A1
        OCT     D2
        JUMP(.loop)

t0_pad1:
        PATCH(P_PAD)
        GATE(6)
.loop:
        PAD     Fs4
        PAD     Fs4
        PAD     G4
        PAD     E4
        PAD     Fs4
        PAD     Fs4
        PAD2    G4, E4
        PAD     Fs4
        JUMP(.loop)

t0_pad2:
        PATCH(P_PAD)
        GATE(6)
.loop:
        PAD     A4
        PAD     B4
        PAD     B4
        PAD     Cs5
        PAD     A4
        PAD     D5
        PAD2    B4, Cs5
        PAD     A4
        JUMP(.loop)

t0_bell:
        PATCH(P_BELL)
        GATE(2)
.loop:
        ARP     D5, Fs5, A5
        ARP     D5, Fs5, B5
        ARP     D5, G5, B5
        ARP     Cs5, E5, A5
        ARP     D5, Fs5, A5
        ARP     D5, Fs5, B5
        ARPH    E5, G5, B5
        ARPH    E5, A5, Cs6
        ARP     D5, Fs5, A5
        JUMP(.loop)

t0_ssg:
        VOLUME(8)
        GATE(14)
.loop:
        STAB    D4
        STAB    B3
        STAB    B3
        STAB    A3
        STAB    D4
        STAB    B3
        STABH   G3
        STABH   A3
        STAB    A3
        JUMP(.loop)

t0_drums:
        VOLUME(56)
.loop:
%rep 7
        BEAT_BAR LE
%endrep
        N(BD | TOP, LQ)
        N(TOM, LE)
        N(TOM, LE)
        N(SD, LE)
        N(TOM, LE)
        N(SD, LS)
        N(SD, LS)
        N(SD, LE)
        JUMP(.loop)

; ---------------------------------------------------------------------------------------------
; Track 1: stages 1 and 2. Em  C  D  B  Em  C  Am-D  B, sixteenth 10 ticks (about 146 a minute)
; ---------------------------------------------------------------------------------------------

TEMPO 10

t1_lead:
        PATCH(P_LEAD)
        GATE(3)
.loop:
        N(E5, LE)
        N(B4, LE)
        N(E5, LE)
        N(G5, LE)
        N(Fs5, LQ)
        N(E5, LQ)

        N(G5, LQD)
        N(E5, LE)
        N(C5, LQ)
        N(E5, LQ)

        N(Fs5, LE)
        N(A5, LE)
        N(Fs5, LE)
        N(D5, LE)
        N(A4, LQ)
        N(D5, LQ)

        N(Ds5, LQ)
        N(Fs5, LQ)
        N(B5, LH)

        N(E5, LE)
        N(G5, LE)
        N(B5, LE)
        N(G5, LE)
        N(A5, LQ)
        N(G5, LQ)

        N(E5, LQD)
        N(G5, LE)
        N(C6, LQ)
        N(B5, LQ)

        N(A5, LE)
        N(G5, LE)
        N(E5, LQ)
        N(Fs5, LE)
        N(A5, LE)
        N(D6, LQ)

        N(B5, LQD)
        N(A5, LS)
        N(G5, LS)
        N(Fs5, LQ)
        N(Ds5, LQ)
        JUMP(.loop)

t1_bass:
        PATCH(P_BASS)
        GATE(3)
.loop:
        OCT     E2
        OCT     C2
        OCT     D2
        OCT     B1
        OCT     E2
        OCT     C2
        OCTH    A1
        OCTH    D2
        OCT     B1
        JUMP(.loop)

t1_pad1:
        PATCH(P_PAD)
        GATE(5)
.loop:
        PAD     G4
        PAD     G4
        PAD     Fs4
        PAD     Fs4
        PAD     G4
        PAD     G4
        PAD2    A4, Fs4
        PAD     Fs4
        JUMP(.loop)

t1_pad2:
        PATCH(P_PAD)
        GATE(5)
.loop:
        PAD     B4
        PAD     C5
        PAD     A4
        PAD     B4
        PAD     B4
        PAD     C5
        PAD2    C5, A4
        PAD     Ds5
        JUMP(.loop)

t1_bell:
        PATCH(P_BELL)
        GATE(2)
.loop:
        ARP     E5, G5, B5
        ARP     E5, G5, C6
        ARP     D5, Fs5, A5
        ARP     Ds5, Fs5, B5
        ARP     E5, G5, B5
        ARP     E5, G5, C6
        ARPH    E5, A5, C6
        ARPH    D5, Fs5, A5
        ARP     Ds5, Fs5, B5
        JUMP(.loop)

t1_ssg:
        VOLUME(8)
        GATE(12)
.loop:
        STAB    E4
        STAB    E4
        STAB    D4
        STAB    Ds4
        STAB    E4
        STAB    E4
        STABH   C4
        STABH   D4
        STAB    Ds4
        JUMP(.loop)

%macro T1_DRUMS 0
        N(BD | HH, LE)
        N(HH, LE)
        N(SD | HH, LE)
        N(BD | HH, LE)
        N(HH, LE)
        N(BD | HH, LE)
        N(SD | HH, LE)
        N(HH, LE)
%endmacro

t1_drums:
        VOLUME(58)
.loop:
%rep 7
        T1_DRUMS
%endrep
        N(BD | TOP, LE)
        N(HH, LE)
        N(SD, LE)
        N(SD, LE)
        N(TOM, LS)
        N(TOM, LS)
        N(TOM, LE)
        N(SD, LS)
        N(SD, LS)
        N(SD | BD, LE)
        JUMP(.loop)

; ---------------------------------------------------------------------------------------------
; Track 2: stages 3 and 4. Dm  Bb  C  A  Dm  Bb  Gm-A  Dm, sixteenth 10 ticks
; ---------------------------------------------------------------------------------------------

t2_lead:
        PATCH(P_LEAD)
        GATE(3)
.loop:
        N(D5, LQ)
        N(A5, LQ)
        N(G5, LE)
        N(F5, LE)
        N(E5, LE)
        N(F5, LE)

        N(D5, LQD)
        N(As4, LE)
        N(F4, LH)

        N(E5, LQ)
        N(G5, LQ)
        N(C6, LE)
        N(As5, LE)
        N(A5, LE)
        N(G5, LE)

        N(A5, LQD)
        N(G5, LE)
        N(E5, LQ)
        N(Cs5, LQ)

        N(D5, LQ)
        N(A5, LQ)
        N(D6, LE)
        N(C6, LE)
        N(A5, LE)
        N(F5, LE)

        N(As5, LQD)
        N(A5, LE)
        N(F5, LQ)
        N(D5, LQ)

        N(G5, LE)
        N(As5, LE)
        N(D6, LQ)
        N(Cs6, LE)
        N(A5, LE)
        N(E5, LQ)

        N(D5, LH)
        N(D5, LQ)
        REST(LQ)
        JUMP(.loop)

t2_bass:
        PATCH(P_BASS)
        GATE(3)
.loop:
        OCT     D2
        OCT     As1
        OCT     C2
        OCT     A1
        OCT     D2
        OCT     As1
        OCTH    G1
        OCTH    A1
        OCT     D2
        JUMP(.loop)

t2_pad1:
        PATCH(P_PAD)
        GATE(5)
.loop:
        PAD     F4
        PAD     F4
        PAD     E4
        PAD     E4
        PAD     F4
        PAD     F4
        PAD2    D4, E4
        PAD     F4
        JUMP(.loop)

t2_pad2:
        PATCH(P_PAD)
        GATE(5)
.loop:
        PAD     A4
        PAD     D5
        PAD     G4
        PAD     A4
        PAD     A4
        PAD     D5
        PAD2    As4, Cs5
        PAD     A4
        JUMP(.loop)

t2_bell:
        PATCH(P_BELL)
        GATE(2)
.loop:
        ARP     D5, F5, A5
        ARP     D5, F5, As5
        ARP     E5, G5, C6
        ARP     Cs5, E5, A5
        ARP     D5, F5, A5
        ARP     D5, F5, As5
        ARPH    D5, G5, As5
        ARPH    Cs5, E5, A5
        ARP     D5, F5, A5
        JUMP(.loop)

; a slow counter-line under the lead
t2_ssg:
        VOLUME(7)
        GATE(4)
.loop:
        N(F4, LH)
        N(E4, LH)
        N(D4, LW)
        N(E4, LH)
        N(G4, LH)
        N(E4, LW)
        N(F4, LH)
        N(A4, LH)
        N(F4, LW)
        N(D4, LH)
        N(E4, LH)
        N(F4, LW)
        JUMP(.loop)

%macro T2_DRUMS 0
        N(BD | HH, LE)
        N(HH, LS)
        N(HH, LS)
        N(SD | HH, LE)
        N(HH, LE)
        N(BD | HH, LE)
        N(HH, LS)
        N(BD, LS)
        N(SD | HH, LE)
        N(RIM, LE)
%endmacro

t2_drums:
        VOLUME(58)
.loop:
%rep 7
        T2_DRUMS
%endrep
        N(BD | TOP, LQ)
        N(SD, LE)
        N(SD, LE)
        N(TOM, LE)
        N(TOM, LE)
        N(SD, LS)
        N(SD, LS)
        N(SD, LS)
        N(SD, LS)
        JUMP(.loop)

; ---------------------------------------------------------------------------------------------
; Track 3: stage 5. F  Dm  Bb  C  F  Am  Bb-C  F, sixteenth 9 ticks (about 162 a minute)
; ---------------------------------------------------------------------------------------------

TEMPO 9

t3_lead:
        PATCH(P_HORN)
        GATE(3)
.loop:
        N(C5, LE)
        N(F5, LE)
        N(A5, LQ)
        N(G5, LE)
        N(F5, LE)
        N(G5, LQ)

        N(A5, LQD)
        N(F5, LE)
        N(D5, LH)

        N(D5, LE)
        N(F5, LE)
        N(As5, LQ)
        N(A5, LE)
        N(G5, LE)
        N(F5, LQ)

        N(E5, LQD)
        N(G5, LE)
        N(C6, LH)

        N(A5, LE)
        N(C6, LE)
        N(A5, LE)
        N(F5, LE)
        N(C5, LQ)
        N(F5, LQ)

        N(E5, LQD)
        N(A5, LE)
        N(C6, LQ)
        N(A5, LQ)

        N(As5, LE)
        N(A5, LE)
        N(G5, LQ)
        N(G5, LE)
        N(A5, LE)
        N(As5, LQ)

        N(A5, LQD)
        N(G5, LE)
        N(F5, LH)
        JUMP(.loop)

t3_bass:
        PATCH(P_BASS)
        GATE(3)
.loop:
        OCT     F2
        OCT     D2
        OCT     As1
        OCT     C2
        OCT     F2
        OCT     A1
        OCTH    As1
        OCTH    C2
        OCT     F2
        JUMP(.loop)

t3_pad1:
        PATCH(P_PAD)
        GATE(5)
.loop:
        PAD     A4
        PAD     A4
        PAD     As4
        PAD     G4
        PAD     A4
        PAD     A4
        PAD2    As4, G4
        PAD     A4
        JUMP(.loop)

t3_pad2:
        PATCH(P_PAD)
        GATE(5)
.loop:
        PAD     C5
        PAD     D5
        PAD     D5
        PAD     E5
        PAD     C5
        PAD     E5
        PAD2    D5, E5
        PAD     C5
        JUMP(.loop)

t3_bell:
        PATCH(P_BELL)
        GATE(2)
.loop:
        ARP     F5, A5, C6
        ARP     D5, F5, A5
        ARP     D5, F5, As5
        ARP     E5, G5, C6
        ARP     F5, A5, C6
        ARP     E5, A5, C6
        ARPH    D5, F5, As5
        ARPH    E5, G5, C6
        ARP     F5, A5, C6
        JUMP(.loop)

t3_ssg:
        VOLUME(8)
        GATE(10)
.loop:
        STAB    F4
        STAB    D4
        STAB    D4
        STAB    E4
        STAB    F4
        STAB    E4
        STABH   D4
        STABH   E4
        STAB    F4
        JUMP(.loop)

%macro T3_DRUMS 0
        N(BD | HH, LE)
        N(HH, LE)
        N(SD | HH, LE)
        N(HH, LE)
        N(BD | HH, LE)
        N(HH, LE)
        N(SD | HH, LE)
        N(SD | HH, LE)
%endmacro

t3_drums:
        VOLUME(58)
.loop:
%rep 7
        T3_DRUMS
%endrep
        N(BD | TOP, LE)
        N(TOM, LE)
        N(TOM, LE)
        N(SD, LE)
        N(SD, LS)
        N(SD, LS)
        N(SD, LS)
        N(SD, LS)
        N(BD | SD, LQ)
        JUMP(.loop)

; ---------------------------------------------------------------------------------------------
; Track 4: game over. Am  E  Am, a falling phrase that ends (sixteenth 8 ticks)
; ---------------------------------------------------------------------------------------------

TEMPO 8

t4_lead:
        PATCH(P_HORN)
        GATE(4)
        N(E5, LQ)
        N(C5, LQ)
        N(A4, LQ)
        N(Gs4, LQ)
        N(A4, LW)
        END

t4_bass:
        PATCH(P_BASS)
        GATE(4)
        N(A2, LH)
        N(E2, LH)
        N(A1, LW)
        END

t4_pad1:
        PATCH(P_PAD)
        GATE(4)
        N(C4, LH)
        N(B3, LH)
        N(C4, LW)
        END

t4_pad2:
        PATCH(P_PAD)
        GATE(4)
        N(E4, LH)
        N(E4, LH)
        N(E4, LW)
        END

t4_ssg:
        VOLUME(7)
        GATE(4)
        N(A3, LH)
        N(Gs3, LH)
        N(A3, LW)
        END

t4_drums:
        VOLUME(54)
        N(BD | TOP, LH)
        N(TOM, LQ)
        N(TOM, LQ)
        N(BD | TOP, LW)
        END

; ---------------------------------------------------------------------------------------------
; Effects on FM 6; each ends by itself
; ---------------------------------------------------------------------------------------------

; 0: explosion: noise falling through four low notes
fx_explosion:
        PATCH(P_BOOM)
        GATE(1)
        N(C4, 3)
        N(G3, 4)
        N(D3, 5)
        N(A2, 6)
        N(E2, 14)
        END

; 1: shot: a quick high zap falling an octave
fx_shot:
        PATCH(P_ZAP)
        GATE(1)
        N(E7, 2)
        N(B6, 2)
        N(E6, 3)
        END

; 2: hit: a buzzing drop of a tritone and a low thud
fx_hit:
        PATCH(P_CRUNCH)
        GATE(1)
        N(Fs4, 5)
        N(C4, 5)
        N(Fs3, 5)
        N(C3, 20)
        END

; 3: stage clear: up a major arpeggio and a held top note
fx_clear:
        PATCH(P_HORN)
        GATE(2)
        N(C5, 8)
        N(E5, 8)
        N(G5, 8)
        N(C6, 8)
        N(G5, 6)
        N(C6, 40)
        END
