// Register scripts: parsing the text form and loading it from a file, and the decimator that
// takes the chip's output down to 44,100 Hz frames the way the host does.
#include "sound/ym2608/script.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

namespace opna {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// One token of plain digits in base 10 or 16 at *p, no sign, no prefix, at most max; moves *p
// past it. 0, or -1 when there is no such token.
int take_number(const char **p, int base, uint64_t max, uint64_t *value)
{
    while (is_blank(**p)) ++*p;
    uint64_t v = 0;
    const char *s = *p;
    for (;; s++) {
        int d = -1;
        if (*s >= '0' && *s <= '9')
            d = *s - '0';
        else if (base == 16 && *s >= 'a' && *s <= 'f')
            d = *s - 'a' + 10;
        else if (base == 16 && *s >= 'A' && *s <= 'F')
            d = *s - 'A' + 10;
        if (d < 0) break;
        v = v * uint64_t(base) + uint64_t(d);
        if (v > max) return -1;
    }
    if (s == *p || (*s && !is_blank(*s) && *s != '#')) return -1;
    *p = s;
    *value = v;
    return 0;
}

// The rest of a line holds nothing but blanks and perhaps a comment.
bool rest_is_empty(const char *p)
{
    while (is_blank(*p)) p++;
    return *p == 0 || *p == '#';
}

}  // namespace

int script_parse(const std::string &text, Script *out, int *bad_line)
{
    out->steps.clear();
    out->samples = 0;
    size_t pos = 0;
    int number = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        number++;
        const char *p = line.c_str();
        while (is_blank(*p)) p++;
        if (*p == 0 || *p == '#') continue;
        ScriptStep step{};
        uint64_t a = 0, b = 0;
        bool ok = false;
        if (p[0] == 'w' && is_blank(p[1])) {
            p++;
            ok = take_number(&p, 16, 3, &a) == 0 && take_number(&p, 16, 0xff, &b) == 0 && rest_is_empty(p);
            step.is_write = 1;
            step.offset = uint8_t(a);
            step.data = uint8_t(b);
        } else if (p[0] == 'g' && is_blank(p[1])) {
            p++;
            ok = take_number(&p, 10, kScriptSampleLimit, &a) == 0 && rest_is_empty(p) &&
                 out->samples + a <= kScriptSampleLimit;
            step.count = uint32_t(a);
            out->samples += a;
        }
        if (!ok || out->steps.size() >= kScriptStepLimit) {
            if (bad_line) *bad_line = number;
            out->steps.clear();
            out->samples = 0;
            return -1;
        }
        out->steps.push_back(step);
    }
    return 0;
}

int script_load(const char *path, Script *out, int *bad_line)
{
    if (bad_line) *bad_line = 0;
    gzFile f = gzopen(path, "rb");
    if (!f) return -1;
    std::string text;
    char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0 && text.size() <= kScriptTextLimit)
        text.append(buf, size_t(n));
    gzclose(f);
    if (n < 0 || text.size() > kScriptTextLimit) return -1;
    return script_parse(text, out, bad_line);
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
