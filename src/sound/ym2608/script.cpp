// Register scripts: parsing the text form and loading it from a file, and the decimator that
// takes the chip's output down to 44,100 Hz frames the way the host does.
#include "sound/ym2608/script.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace opna {

int script_parse(const std::string &text, Script *out, int *bad_line)
{
    out->steps.clear();
    out->samples = 0;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        char kind = 0;
        unsigned a = 0, b = 0;
        ScriptStep step{};
        if (std::sscanf(line.c_str() + first, "w %x %x", &a, &b) == 2 && a <= 3 && b <= 0xff) {
            step.is_write = 1;
            step.offset = uint8_t(a);
            step.data = uint8_t(b);
        } else if (std::sscanf(line.c_str() + first, "%c %u", &kind, &a) == 2 && kind == 'g') {
            step.count = a;
            out->samples += a;
        } else {
            if (bad_line) *bad_line = number;
            return -1;
        }
        out->steps.push_back(step);
    }
    return 0;
}

int script_load(const char *path, Script *out)
{
    gzFile f = gzopen(path, "rb");
    if (!f) return -1;
    std::string text;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    gzclose(f);
    if (n < 0) return -1;
    return script_parse(text, out, nullptr);
}

int Decimator::push(const int32_t out[3], int16_t lr[2])
{
    // The host asks for 332,800 / 44,100 = 3328 / 441 chip samples per frame and keeps
    // the last one. In units of 1/3328 frame, sample N ends a frame when a frame boundary
    // lies in [N * 441, (N + 1) * 441).
    phase += 441;
    if (phase >= 3328) phase -= 3328;
    if (phase != 0 && phase <= 3328 - 441) return 0;
    auto clamp16 = [](int32_t v) { return int16_t(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); };
    lr[0] = clamp16(out[0] + out[2]);
    lr[1] = clamp16(out[1] + out[2]);
    return 1;
}

}  // namespace opna
