// Where the program and its files are.
#pragma once
#include <cstddef>

// Writes the directory of the running program (from /proc/self/exe) into out.
// Returns 0, or -1 when it cannot be found, lies at the root, or does not fit.
int program_directory(char *out, size_t capacity);
