// The game keys and how keyboard, controller and held-key names map onto them.
#pragma once
#include <cstdint>

// KeyBits: the game keys down this frame.
//   15   14..12  11..8      7     6     5    4    3     2    1    0
//  QUIT   0 0 0  keys 4..1 START SHIFT MODE FIRE RIGHT LEFT DOWN UP
using KeyBits = uint16_t;
constexpr KeyBits kKeyUp = 0x0001;
constexpr KeyBits kKeyDown = 0x0002;
constexpr KeyBits kKeyLeft = 0x0004;
constexpr KeyBits kKeyRight = 0x0008;
constexpr KeyBits kKeyFire = 0x0010;
constexpr KeyBits kKeyMode = 0x0020;
constexpr KeyBits kKeyShift = 0x0040;
constexpr KeyBits kKeyStart = 0x0080;
constexpr KeyBits kKey1 = 0x0100;
constexpr KeyBits kKey2 = 0x0200;
constexpr KeyBits kKey3 = 0x0400;
constexpr KeyBits kKey4 = 0x0800;
constexpr KeyBits kKeyQuit = 0x8000;

struct InputState {
    KeyBits keys;
    int16_t dx;  // -1 left, +1 right, 0 neither
    int16_t dy;  // -1 up, +1 down, 0 neither
};

// Keyboard scancodes used by the mapping: the USB HID usage numbers, which SDL's scancodes are
// (the platform layer checks each against SDL's own constant).
constexpr int kScanA = 4, kScanD = 7, kScanM = 16, kScanN = 17;
constexpr int kScanS = 22, kScanW = 26, kScanX = 27, kScanZ = 29;
constexpr int kScan1 = 30, kScan2 = 31, kScan3 = 32, kScan4 = 33;
constexpr int kScanReturn = 40, kScanEscape = 41, kScanSpace = 44, kScanF10 = 67;
constexpr int kScanRight = 79, kScanLeft = 80, kScanDown = 81, kScanUp = 82;
constexpr int kScanKpEnter = 88, kScanKp2 = 90, kScanKp4 = 92, kScanKp6 = 94;
constexpr int kScanKp8 = 96, kScanKp0 = 98, kScanLShift = 225, kScanRShift = 229;
constexpr int kScanLAlt = 226, kScanRAlt = 230;

// One reading of a game controller: left stick and the buttons the game uses.
struct InputPad {
    int16_t left_x, left_y;
    uint8_t dpad_up, dpad_down, dpad_left, dpad_right;
    uint8_t a, b, x, start, back;
};

// Bits for every listed key that is down in a keyboard state array of `count` entries
// indexed by scancode (non-zero = down). Scancodes beyond the array count as up. With an Alt
// key down the Enter keys are the fullscreen switch and press no game key.
KeyBits input_keyboard_bits(const uint8_t *state, int count);
// Bits from a controller reading; the stick counts beyond +-16000 only.
KeyBits input_pad_bits(const InputPad &pad);
// Parses a VEXLAN_HOLD value: tokens between runs of spaces, tabs and commas, any case;
// unknown tokens and tokens over 15 characters add nothing. Null gives 0.
KeyBits input_parse_hold(const char *value);
// dx and dy from the final bits: down and right win over up and left.
void input_directions(InputState *state);
