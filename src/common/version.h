// The program's version, the one the project's build declares, and what the program and every
// tool do with it and their usage on the command line, down to the check of their output.
#pragma once

#include <cstdio>

// "0.9.0" and the like.
const char *vexlan_version();
// Prints "NAME VERSION" and a newline to out (for --version).
void vexlan_print_version(FILE *out, const char *name);
// A tool's "--help" (or "-h") and "--version", looked for among all its arguments: prints the
// usage or "NAME VERSION" to standard output and returns 1, and the tool ends at once (with 0
// once its output is checked); 0 when neither is there. Help wins over the version.
int vexlan_tool_info(int argc, char **argv, const char *name, const char *usage);
// The status a program exits with once what it wrote to `stream` (standard output, or standard
// error where the program's usage goes) is flushed: `status` when all of it arrived; otherwise
// one line on standard error, "NAME: cannot write standard output (REASON)" (or "standard
// error"), and 1, or `status` when that already says a failure. A listing cut short by a full
// disk never ends with 0.
int vexlan_finish_output(FILE *stream, const char *name, int status);
