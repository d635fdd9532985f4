// The game keys from keyboard scancodes and controller buttons, the parsing of held-key
// names, and the directions a key set stands for.
#include "common/keymap.h"

#include <cstring>

namespace {

// Turns a keyboard state array, a controller reading or a text of key names into the same KeyBits
// mask. The keyboard and the names go through tables in which several entries may share one bit,
// while the controller is tested field by field. A mask may hold opposite directions at once;
// input_directions settles them into dx and dy from state->keys, so it has to run after those bits
// are final. Nothing is kept from one call to the next.
struct KeyMap {
    int scancode;
    KeyBits bit;
};

// The Escape key is START, not QUIT; the A key steers left.
const KeyMap kKeyboard[] = {
    {kScanUp, kKeyUp},        {kScanW, kKeyUp},         {kScanKp8, kKeyUp},       {kScanDown, kKeyDown},
    {kScanS, kKeyDown},       {kScanKp2, kKeyDown},     {kScanLeft, kKeyLeft},    {kScanA, kKeyLeft},
    {kScanKp4, kKeyLeft},     {kScanRight, kKeyRight},  {kScanD, kKeyRight},      {kScanKp6, kKeyRight},
    {kScanZ, kKeyFire},       {kScanSpace, kKeyFire},   {kScanKp0, kKeyFire},     {kScanX, kKeyMode},
    {kScanN, kKeyMode},       {kScanM, kKeyMode},       {kScanReturn, kKeyMode},  {kScanKpEnter, kKeyMode},
    {kScanLShift, kKeyShift}, {kScanRShift, kKeyShift}, {kScanEscape, kKeyStart}, {kScan1, kKey1},
    {kScan2, kKey2},          {kScan3, kKey3},          {kScan4, kKey4},          {kScanF10, kKeyQuit},
};

struct HoldName {
    const char *name;
    KeyBits bit;
};

// "A" is the controller's A button (FIRE); the keyboard's A key is "AKEY". "X" is MODE.
const HoldName kHoldNames[] = {
    {"UP", kKeyUp},       {"W", kKeyUp},        {"DOWN", kKeyDown},   {"S", kKeyDown},    {"LEFT", kKeyLeft},
    {"AKEY", kKeyLeft},   {"RIGHT", kKeyRight}, {"D", kKeyRight},     {"FIRE", kKeyFire}, {"A", kKeyFire},
    {"Z", kKeyFire},      {"SPACE", kKeyFire},  {"MODE", kKeyMode},   {"B", kKeyMode},    {"X", kKeyMode},
    {"SHIFT", kKeyShift}, {"C", kKeyShift},     {"START", kKeyStart}, {"ESC", kKeyStart}, {"1", kKey1},
    {"2", kKey2},         {"3", kKey3},         {"4", kKey4},         {"QUIT", kKeyQuit}, {"F10", kKeyQuit},
};

constexpr int kStickThreshold = 16000;  // exactly +-16000 is still the centre

bool is_separator(char c)
{
    return c == ' ' || c == '\t' || c == ',';
}

}  // namespace

KeyBits input_keyboard_bits(const uint8_t *state, int count)
{
    if (!state) return 0;
    // The bound is tested before the read, so a short array is not read past its end, and a count
    // of 0 leaves every key up.
    auto down = [state, count](int scancode) { return scancode < count && state[scancode]; };
    const bool alt = down(kScanLAlt) || down(kScanRAlt);
    KeyBits keys = 0;
    for (const KeyMap &m : kKeyboard) {
        // Only the two Enter keys are dropped: Alt with Return and Z held still gives FIRE, but
        // not MODE.
        if (alt && (m.scancode == kScanReturn || m.scancode == kScanKpEnter)) continue;
        if (down(m.scancode)) keys |= m.bit;
    }
    return keys;
}

KeyBits input_pad_bits(const InputPad &pad)
{
    KeyBits keys = 0;
    // D-pad and stick add up rather than override each other: D-pad up with left_y at 20000 sets
    // both UP and DOWN.
    if (pad.dpad_up || pad.left_y < -kStickThreshold) keys |= kKeyUp;
    if (pad.dpad_down || pad.left_y > kStickThreshold) keys |= kKeyDown;
    if (pad.dpad_left || pad.left_x < -kStickThreshold) keys |= kKeyLeft;
    if (pad.dpad_right || pad.left_x > kStickThreshold) keys |= kKeyRight;
    if (pad.a) keys |= kKeyFire;
    if (pad.b) keys |= kKeyMode;
    if (pad.x) keys |= kKeyShift;
    if (pad.start) keys |= kKeyStart;
    if (pad.back) keys |= kKeyQuit;
    return keys;
}

KeyBits input_parse_hold(const char *value)
{
    if (!value) return 0;
    KeyBits keys = 0;
    const char *p = value;
    while (*p) {
        while (*p && is_separator(*p)) p++;
        const char *start = p;
        while (*p && !is_separator(*p)) p++;
        size_t len = size_t(p - start);
        // Separators at the end of the value leave an empty token here, with p already on the
        // terminator, so the loop ends. Fifteen characters and the closing zero exactly fill
        // token.
        if (len == 0 || len > 15) continue;
        char token[16];
        for (size_t i = 0; i < len; i++) {
            char c = start[i];
            // In ASCII the cases lie 0x20 apart: 'a' 0x61 becomes 'A' 0x41.
            token[i] = (c >= 'a' && c <= 'z') ? char(c - 0x20) : c;
        }
        token[len] = '\0';
        for (const HoldName &h : kHoldNames)
            if (std::strcmp(token, h.name) == 0) keys |= h.bit;
    }
    return keys;
}

void input_directions(InputState *state)
{
    if (!state) return;
    state->dx = 0;
    state->dy = 0;
    // The order decides ties: keys 0x0003 sets dy to -1 here, then to 1 on the next line.
    if (state->keys & kKeyUp) state->dy = -1;
    if (state->keys & kKeyDown) state->dy = 1;
    if (state->keys & kKeyLeft) state->dx = -1;
    if (state->keys & kKeyRight) state->dx = 1;
}
