#include "sound/ym2608/tables.h"

#include <cmath>

namespace opna {

namespace {

struct WaveTables {
    uint16_t log_sin[256];
    uint16_t exp[256];
    uint16_t sine[1024];

    WaveTables()
    {
        const double pi = std::acos(-1.0);
        for (int i = 0; i < 256; i++) {
            // the ROMs sample the middle of each step: (2i + 1) / 1024 of a period
            log_sin[i] = uint16_t(std::lround(-std::log2(std::sin((2 * i + 1) * pi / 1024.0)) * 256.0));
            exp[i] = uint16_t(std::lround(std::exp2((255 - i) / 256.0) * 1024.0) - 1024);
        }
        for (int i = 0; i < 1024; i++) {
            // second quarter mirrors the first; the second half is the negative lobe
            int q = (i & 0x100) ? (~i & 0xff) : (i & 0xff);
            sine[i] = uint16_t(log_sin[q] | ((i & 0x200) << 6));
        }
    }
};

const WaveTables &wave_tables()
{
    static const WaveTables tables;
    return tables;
}

} // namespace

const uint16_t *const kLogSin = wave_tables().log_sin;
const uint16_t *const kExp = wave_tables().exp;
const uint16_t *const kSineWave = wave_tables().sine;

// From the chip's data sheet: detune in F-number steps for DT1 = 0..3 by key code.
const uint8_t kDetune[32][4] = {
    {0, 0, 1, 2},  {0, 0, 1, 2},  {0, 0, 1, 2},   {0, 0, 1, 2},
    {0, 1, 2, 2},  {0, 1, 2, 3},  {0, 1, 2, 3},   {0, 1, 2, 3},
    {0, 1, 2, 4},  {0, 1, 3, 4},  {0, 1, 3, 4},   {0, 1, 3, 5},
    {0, 2, 4, 5},  {0, 2, 4, 6},  {0, 2, 4, 6},   {0, 2, 5, 7},
    {0, 2, 5, 8},  {0, 3, 6, 8},  {0, 3, 6, 9},   {0, 3, 7, 10},
    {0, 4, 8, 11}, {0, 4, 8, 12}, {0, 4, 9, 13},  {0, 5, 10, 14},
    {0, 5, 11, 16}, {0, 6, 12, 17}, {0, 6, 13, 19}, {0, 7, 14, 20},
    {0, 8, 16, 22}, {0, 8, 16, 22}, {0, 8, 16, 22}, {0, 8, 16, 22},
};

// Nibble k (from the low end) is the increment when the counter's step bits read k.
// Rates 0-1 never move; rates 48 and up step by more than 1.
const uint32_t kEnvIncrement[64] = {
    0x00000000, 0x00000000, 0x10101010, 0x10101010,
    0x10101010, 0x10101010, 0x11101110, 0x11101110,
    0x10101010, 0x10111010, 0x11101110, 0x11111110,
    0x10101010, 0x10111010, 0x11101110, 0x11111110,
    0x10101010, 0x10111010, 0x11101110, 0x11111110,
    0x10101010, 0x10111010, 0x11101110, 0x11111110,
    0x10101010, 0x10111010, 0x11101110, 0x11111110,
    0x10101010, 0x10111010, 0x11101110, 0x11111110,
    0x10101010, 0x10111010, 0x11101110, 0x11111110,
    0x10101010, 0x10111010, 0x11101110, 0x11111110,
    0x10101010, 0x10111010, 0x11101110, 0x11111110,
    0x10101010, 0x10111010, 0x11101110, 0x11111110,
    0x11111111, 0x21112111, 0x21212121, 0x22212221,
    0x22222222, 0x42224222, 0x42424242, 0x44424442,
    0x44444444, 0x84448444, 0x84848484, 0x88848884,
    0x88888888, 0x88888888, 0x88888888, 0x88888888,
};

// Low nibble and high nibble are two shifts; 7 makes a term vanish for 7-bit input.
const uint8_t kPmShifts[8][8] = {
    {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77},
    {0x77, 0x77, 0x77, 0x77, 0x72, 0x72, 0x72, 0x72},
    {0x77, 0x77, 0x77, 0x72, 0x72, 0x72, 0x17, 0x17},
    {0x77, 0x77, 0x72, 0x72, 0x17, 0x17, 0x12, 0x12},
    {0x77, 0x77, 0x72, 0x17, 0x17, 0x17, 0x12, 0x07},
    {0x77, 0x77, 0x17, 0x12, 0x07, 0x07, 0x02, 0x01},
    {0x77, 0x77, 0x17, 0x12, 0x07, 0x07, 0x02, 0x01},
    {0x77, 0x77, 0x17, 0x12, 0x07, 0x07, 0x02, 0x01},
};

const int32_t kSsgAmplitude[32] = {
    0,    32,   78,   141,  178,  222,  262,   306,   369,   441,   509,
    585,  701,  836,  965,  1112, 1334, 1595,  1853,  2146,  2576,  3081,
    3576, 4135, 5000, 6006, 7023, 8155, 9963, 11976, 14132, 16382,
};

const uint16_t kAdpcmAStep[49] = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,   41,   45,   50,   55,   60,   66,   73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190,  209,  230,  253,  279,  307,  337,  371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552,
};

} // namespace opna
