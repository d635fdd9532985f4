// The program's own directory, found through /proc/self/exe, and the screenshots' folder from
// the environment and the user's user-dirs.dirs.
#include "app/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/assets.h"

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

namespace {

bool is_folder(const char *path)
{
    struct stat st;
    return path && path[0] && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The same folder written with or without trailing slashes.
bool same_folder_text(const char *a, const char *b)
{
    size_t la = std::strlen(a), lb = std::strlen(b);
    while (la > 1 && a[la - 1] == '/') la--;
    while (lb > 1 && b[lb - 1] == '/') lb--;
    return la == lb && std::memcmp(a, b, la) == 0;
}

// One line's value when the line is `XDG_PICTURES_DIR="..."`: 1 with the folder in out, 0 for
// any other line, -1 for a value that cannot be used.
int pictures_line(const char *p, const char *end, const char *home, char *out, size_t capacity)
{
    while (p < end && (*p == ' ' || *p == '\t')) p++;
    static const char kKey[] = "XDG_PICTURES_DIR";
    constexpr size_t kKeyLen = sizeof kKey - 1;
    if (size_t(end - p) < kKeyLen || std::memcmp(p, kKey, kKeyLen) != 0) return 0;
    p += kKeyLen;
    while (p < end && (*p == ' ' || *p == '\t')) p++;
    if (p == end || *p != '=') return 0;  // another key that starts the same
    p++;
    while (p < end && (*p == ' ' || *p == '\t')) p++;
    if (p == end || *p != '"') return -1;
    p++;
    size_t n = 0;
    static const char kHome[] = "$HOME";
    constexpr size_t kHomeLen = sizeof kHome - 1;
    if (size_t(end - p) >= kHomeLen && std::memcmp(p, kHome, kHomeLen) == 0 &&
        (p + kHomeLen == end || p[kHomeLen] == '/' || p[kHomeLen] == '"')) {
        if (!home || home[0] != '/') return -1;
        n = std::strlen(home);
        if (n >= capacity) return -1;
        std::memcpy(out, home, n);
        p += kHomeLen;
    } else if (p == end || *p != '/') {
        return -1;  // relative: nothing the desktop writes, and no folder we can place
    }
    for (; p < end && *p != '"'; p++) {
        if (*p == '\\' && p + 1 < end) p++;
        if (*p == '\0' || n + 1 >= capacity) return -1;
        out[n++] = *p;
    }
    if (p == end) return -1;  // no closing quote
    out[n] = '\0';
    if (home && same_folder_text(out, home)) return -1;  // the desktop turned the folder off
    return 1;
}

}  // namespace

int paths_user_dirs_pictures(const char *text, size_t size, const char *home, char *out, size_t capacity)
{
    if (!out || capacity == 0) return -1;
    out[0] = '\0';
    if (!text) return -1;
    char *value = static_cast<char *>(std::malloc(capacity));
    if (!value) return -1;
    int found = -1;
    const char *end = text + size;
    for (const char *line = text; line < end;) {
        const char *stop = static_cast<const char *>(std::memchr(line, '\n', size_t(end - line)));
        if (!stop) stop = end;
        if (pictures_line(line, stop, home, value, capacity) == 1) {
            std::memcpy(out, value, std::strlen(value) + 1);  // a later line wins
            found = 0;
        }
        line = stop + 1;
    }
    std::free(value);
    return found;
}

PicturesRule paths_pictures_folder(const char *exported, const char *config_home, const char *home, char *out,
                                   size_t capacity)
{
    if (!out || capacity == 0) return kPicturesCurrent;
    out[0] = '\0';
    if (exported && exported[0] && std::strlen(exported) < capacity) {
        std::memcpy(out, exported, std::strlen(exported) + 1);
        return kPicturesExported;
    }
    bool has_home = home && home[0] == '/';
    char file[4096];
    int len = -1;
    if (config_home && config_home[0] == '/')  // a relative one is not to be used
        len = std::snprintf(file, sizeof file, "%s/user-dirs.dirs", config_home);
    else if (has_home)
        len = std::snprintf(file, sizeof file, "%s/.config/user-dirs.dirs", home);
    uint8_t *text = nullptr;
    size_t size = 0;
    if (len > 0 && size_t(len) < sizeof file && read_whole_file(file, kUserDirsLimit, &text, &size) == 0) {
        int named = paths_user_dirs_pictures(reinterpret_cast<const char *>(text), size, home, out, capacity);
        std::free(text);
        if (named == 0 && is_folder(out)) return kPicturesUserDirs;
    }
    out[0] = '\0';
    if (has_home) {
        len = std::snprintf(out, capacity, "%s/Pictures", home);
        if (len > 0 && size_t(len) < capacity && is_folder(out)) return kPicturesHome;
    }
    out[0] = '\0';
    return kPicturesCurrent;
}

int paths_state_folder(const char *xdg_state_home, const char *home, char *out, size_t capacity)
{
    if (!out || capacity == 0) return -1;
    out[0] = '\0';
    int n = -1;
    if (xdg_state_home && xdg_state_home[0] == '/')
        n = std::snprintf(out, capacity, "%s/vexlan", xdg_state_home);
    else if (home && home[0] == '/')
        n = std::snprintf(out, capacity, "%s/.local/state/vexlan", home);
    if (n < 0 || size_t(n) >= capacity) {
        out[0] = '\0';
        return -1;
    }
    return 0;
}
