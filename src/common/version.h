// The program's version, the one the project's build declares.
#pragma once

#include <cstdio>

// "0.9.0" and the like.
const char *vexlan_version();
// Prints "NAME VERSION" and a newline to out (for --version).
void vexlan_print_version(FILE *out, const char *name);
