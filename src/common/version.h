// The program's version, the one the project's build declares.
#pragma once

#include <cstdio>

// "0.9.0" and the like.
const char *vexlan_version();
// Prints "NAME VERSION" and a newline to out (for --version).
void vexlan_print_version(FILE *out, const char *name);
// A tool's "--help" (or "-h") and "--version", looked for among all its arguments: prints the
// usage or "NAME VERSION" to standard output and returns 1, and the tool exits with 0 at once;
// 0 when neither is there. Help wins over the version.
int vexlan_tool_info(int argc, char **argv, const char *name, const char *usage);
