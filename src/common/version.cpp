// The program's version, handed in by the build for this file alone.
#include "common/version.h"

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
