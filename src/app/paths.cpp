// The program's own directory, found through /proc/self/exe.
#include "app/paths.h"

#include <unistd.h>

#include <cstring>

int program_directory(char *out, size_t capacity)
{
    if (!out || capacity == 0) return -1;
    char path[1024];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return -1;
    path[n] = '\0';
    char *slash = std::strrchr(path, '/');
    // a program in the root directory has no program directory
    if (!slash || slash == path) return -1;
    *slash = '\0';
    size_t len = size_t(slash - path);
    if (capacity < len + 1) return -1;
    std::memcpy(out, path, len + 1);
    return 0;
}
