// The program's version, handed in by the build for this file alone.
#include "common/version.h"

#include <cerrno>
#include <cstring>

#ifndef VEXLAN_VERSION
#define VEXLAN_VERSION "unknown"
#endif

const char *vexlan_version()
{
    return VEXLAN_VERSION;
}

void vexlan_print_version(FILE *out, const char *name)
{
    std::fprintf(out ? out : stdout, "%s %s\n", name ? name : "vexlan", VEXLAN_VERSION);
}

int vexlan_tool_info(int argc, char **argv, const char *name, const char *usage)
{
    int version = 0;
    for (int i = 1; i < argc && argv; i++) {
        if (!argv[i]) continue;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage ? usage : "", stdout);
            return 1;
        }
        if (std::strcmp(argv[i], "--version") == 0) version = 1;
    }
    if (version) vexlan_print_version(stdout, name);
    return version;
}

int vexlan_finish_output(FILE *stream, const char *name, int status)
{
    if (!stream) return status;
    errno = 0;
    const bool flushed = std::fflush(stream) == 0;
    const int reason = errno;
    if (flushed && !std::ferror(stream)) return status;
    // An earlier write that failed left no reason behind: the C library drops the buffer it could
    // not write, and errno has moved on since.
    std::fprintf(stderr, "%s: cannot write %s (%s)\n", name ? name : "vexlan",
                 stream == stderr ? "standard error" : "standard output",
                 !flushed && reason ? std::strerror(reason) : "output cut short");
    return status != 0 ? status : 1;
}
