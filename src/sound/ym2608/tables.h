// Fixed tables of the YM2608, computed once from the chip's published formulas.
#pragma once
#include <cstdint>

namespace opna {

// Quarter-wave log-sine ROM: attenuation in 4.8 fixed point,
// round(-log2(sin((2i + 1) * pi / 1024)) * 256). The tests check every entry against it.
// clang-format off
inline constexpr uint16_t kLogSin[256] = {
    2137, 1731, 1543, 1419, 1326, 1252, 1190, 1137, 1091, 1050, 1013, 979, 949, 920, 894, 869,
    846, 825, 804, 785, 767, 749, 732, 717, 701, 687, 672, 659, 646, 633, 621, 609,
    598, 587, 576, 566, 556, 546, 536, 527, 518, 509, 501, 492, 484, 476, 468, 461,
    453, 446, 439, 432, 425, 418, 411, 405, 399, 392, 386, 380, 375, 369, 363, 358,
    352, 347, 341, 336, 331, 326, 321, 316, 311, 307, 302, 297, 293, 289, 284, 280,
    276, 271, 267, 263, 259, 255, 251, 248, 244, 240, 236, 233, 229, 226, 222, 219,
    215, 212, 209, 205, 202, 199, 196, 193, 190, 187, 184, 181, 178, 175, 172, 169,
    167, 164, 161, 159, 156, 153, 151, 148, 146, 143, 141, 138, 136, 134, 131, 129,
    127, 125, 122, 120, 118, 116, 114, 112, 110, 108, 106, 104, 102, 100, 98, 96,
    94, 92, 91, 89, 87, 85, 83, 82, 80, 78, 77, 75, 74, 72, 70, 69,
    67, 66, 64, 63, 62, 60, 59, 57, 56, 55, 53, 52, 51, 49, 48, 47,
    46, 45, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30,
    29, 28, 27, 26, 25, 24, 23, 23, 22, 21, 20, 20, 19, 18, 17, 17,
    16, 15, 15, 14, 13, 13, 12, 12, 11, 10, 10, 9, 9, 8, 8, 7,
    7, 7, 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2,
    2, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

// Exponent ROM, stored reversed so a larger attenuation reads a smaller value:
// entry i is round(2^((255 - i) / 256) * 1024) - 1024, the 10-bit mantissa without its
// implied leading 1.
// clang-format off
inline constexpr uint16_t kExp[256] = {
    1018, 1013, 1007, 1002, 996, 991, 986, 980, 975, 969, 964, 959, 953, 948, 942, 937,
    932, 927, 921, 916, 911, 906, 900, 895, 890, 885, 880, 874, 869, 864, 859, 854,
    849, 844, 839, 834, 829, 824, 819, 814, 809, 804, 799, 794, 789, 784, 779, 774,
    770, 765, 760, 755, 750, 745, 741, 736, 731, 726, 722, 717, 712, 708, 703, 698,
    693, 689, 684, 680, 675, 670, 666, 661, 657, 652, 648, 643, 639, 634, 630, 625,
    621, 616, 612, 607, 603, 599, 594, 590, 585, 581, 577, 572, 568, 564, 560, 555,
    551, 547, 542, 538, 534, 530, 526, 521, 517, 513, 509, 505, 501, 496, 492, 488,
    484, 480, 476, 472, 468, 464, 460, 456, 452, 448, 444, 440, 436, 432, 428, 424,
    420, 416, 412, 409, 405, 401, 397, 393, 389, 385, 382, 378, 374, 370, 367, 363,
    359, 355, 352, 348, 344, 340, 337, 333, 329, 326, 322, 318, 315, 311, 308, 304,
    300, 297, 293, 290, 286, 283, 279, 276, 272, 268, 265, 262, 258, 255, 251, 248,
    244, 241, 237, 234, 231, 227, 224, 220, 217, 214, 210, 207, 204, 200, 197, 194,
    190, 187, 184, 181, 177, 174, 171, 168, 164, 161, 158, 155, 152, 148, 145, 142,
    139, 136, 133, 130, 126, 123, 120, 117, 114, 111, 108, 105, 102, 99, 96, 93,
    90, 87, 84, 81, 78, 75, 72, 69, 66, 63, 60, 57, 54, 51, 48, 45,
    42, 40, 37, 34, 31, 28, 25, 22, 20, 17, 14, 11, 8, 6, 3, 0,
};
// clang-format on

struct SineWave {
    uint16_t v[1024];
};

// Full sine as attenuation: bits 0-14 the 4.8 attenuation, bit 15 the sign. The second
// quarter mirrors the first; the second half is the negative lobe.
constexpr SineWave make_sine_wave()
{
    SineWave w{};
    for (int i = 0; i < 1024; i++) {
        int q = (i & 0x100) ? (~i & 0xff) : (i & 0xff);
        w.v[i] = uint16_t(kLogSin[q] | ((i & 0x200) << 6));
    }
    return w;
}
inline constexpr SineWave kSine = make_sine_wave();
inline constexpr const uint16_t *kSineWave = kSine.v;

// Detune offsets in phase-step units, by 5-bit key code and detune magnitude 0-3.
extern const uint8_t kDetune[32][4];

// Envelope increments: eight 4-bit steps per rate, chosen by the counter's low bits.
extern const uint32_t kEnvIncrement[64];

// LFO pitch modulation: two right-shifts of the F-number's top 7 bits,
// by PMS (0-7) and the LFO's 3-bit magnitude.
extern const uint8_t kPmShifts[8][8];

// SSG amplitude by 5-bit level (0 = silent, 31 = loudest) (unverified).
extern const int32_t kSsgAmplitude[32];

// ADPCM-A step sizes, 49 steps (unverified).
extern const uint16_t kAdpcmAStep[49];

// Converts a 5.8 attenuation to a 13-bit magnitude (max 8168).
inline int32_t attenuation_to_volume(uint32_t att)
{
    return int32_t(((kExp[att & 0xff] | 0x400u) << 2) >> (att >> 8));
}

}  // namespace opna
