// Running one of the build's programs from a test: a shell command line whose output is read
// whole, and the folder the build put the programs in.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "app/paths.h"

struct CommandRun {
    int status;       // exit status, or -1 when the program died by a signal (or never started)
    std::string out;  // what the command line sends to the pipe (redirect stderr into it as needed)
};

inline CommandRun run_command(const std::string &cmd)
{
    CommandRun r{-1, ""};
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The folder of the running test program, where the build puts the program and the tools.
inline std::string build_dir()
{
    char dir[1024];
    return program_directory(dir, sizeof dir) == 0 ? std::string(dir) : std::string(".");
}

// The trace and smoke lines of a run's standard error, each with its newline: what the golden
// trace holds.
inline std::string trace_lines(const std::string &err)
{
    std::istringstream in(err);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("trace:", 0) == 0 || line.rfind("smoke:", 0) == 0) out += line + "\n";
    return out;
}
