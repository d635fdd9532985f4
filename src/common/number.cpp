// Strict number parsing for the tools' command lines.
#include "common/number.h"

namespace {

int digit_value(char c, unsigned base)
{
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d >= 0 && unsigned(d) < base ? d : -1;
}

int parse_digits(const char *text, unsigned base, uint64_t max, uint64_t *out)
{
    if (!text || !*text) return -1;
    uint64_t v = 0;
    for (const char *p = text; *p; p++) {
        int d = digit_value(*p, base);
        // d > max first: max - d would wrap for a ceiling below the digit
        if (d < 0 || uint64_t(d) > max || v > (max - uint64_t(d)) / base) return -1;
        v = v * base + uint64_t(d);
    }
    *out = v;
    return 0;
}

}  // namespace

int number_parse_decimal(const char *text, uint64_t max, uint64_t *out)
{
    return parse_digits(text, 10, max, out);
}

int number_parse_hex_or_decimal(const char *text, uint64_t max, uint64_t *out)
{
    if (text && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return parse_digits(text + 2, 16, max, out);
    return parse_digits(text, 10, max, out);
}
