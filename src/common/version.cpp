// The program's version, handed in by the build for this file alone.
#include "common/version.h"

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
