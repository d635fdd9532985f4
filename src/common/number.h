// Numbers on the tools' command lines, read strictly: no sign, no spaces, no exponent, nothing
// after the digits, and a ceiling checked digit by digit so that nothing wraps.
#pragma once

#include <cstdint>

// Plain decimal digits (counts, seconds, track and stage numbers) up to max. 0, or -1.
int number_parse_decimal(const char *text, uint64_t max, uint64_t *out);
// "0x" and hexadecimal digits, or plain decimal digits (positions and key bits, which are
// written in hexadecimal in the documentation) up to max. 0, or -1.
int number_parse_hex_or_decimal(const char *text, uint64_t max, uint64_t *out);
