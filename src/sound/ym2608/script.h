// Register scripts: a text form of a YM2608 session, used by the chip's reference tests,
// its benchmark and the opna-script tool.
//   w O DD   chip write(O, DD), both plain hexadecimal digits (O 0-3, DD up to FF)
//   g N      generate N samples (plain decimal digits, no sign)
//   # ...    comment (also after a step)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/ym2608/ym2608.h"

namespace opna {

struct ScriptStep {
    uint8_t is_write;  // 1: write(offset, data); 0: generate count samples
    uint8_t offset;
    uint8_t data;
    uint32_t count;
};

struct Script {
    std::vector<ScriptStep> steps;
    uint64_t samples = 0;  // total generated
};

// The chip's output rate, samples per second.
constexpr uint32_t kScriptChipRate = 332800;
// A script generates at most an hour of chip samples in all (1,198,080,000, which also bounds
// each count): the tool keeps the 44,100 Hz frames of it in memory (about 635 MB for the
// hour) and a WAV's 32-bit size field holds up to about 6.7 hours of them.
constexpr uint64_t kScriptSampleLimit = uint64_t(kScriptChipRate) * 3600;
// Script text and steps, far above any session (a reference case is a few KB); checked
// before the text is kept, so a compressed file cannot fill memory.
constexpr size_t kScriptTextLimit = 64u << 20;
constexpr size_t kScriptStepLimit = 8u << 20;

// Parses script text. Returns 0, or -1 with the 1-based line number of the first bad line
// (a malformed step, a number out of range, or the total beyond kScriptSampleLimit).
int script_parse(const std::string &text, Script *out, int *bad_line);
// Reads and parses a file (gzip or plain). Returns 0, or -1 with *bad_line the bad line, or 0
// when the file could not be read or is larger than kScriptTextLimit.
int script_load(const char *path, Script *out, int *bad_line = nullptr);

// Runs the script on the chip, passing every sample's three outputs to sink.
template <typename Sink>
void script_run(const Script &script, Ym2608 &chip, Sink &&sink)
{
    int32_t out[3];
    for (const ScriptStep &s : script.steps) {
        if (s.is_write) {
            chip.write(s.offset, s.data);
            continue;
        }
        for (uint32_t i = 0; i < s.count; i++) {
            chip.generate(out);
            sink(out);
        }
    }
}

// Decimates chip output at 332,800 Hz to 44,100 Hz frames the way the host does:
// the last chip sample of each frame, SSG added to both sides, clamped to 16 bits.
struct Decimator {
    uint32_t phase = 0;  // samples so far * 441, modulo 3328
    // Call with each chip sample; returns 1 when a frame is complete and stored in lr.
    int push(const int32_t out[3], int16_t lr[2]);
};

}  // namespace opna
