// Helpers for tests of files the program writes: a disk that fills up, what a folder holds, and
// whether the file system takes the longest names.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

// While it lives, writes beyond `bytes` in any file fail with EFBIG, as on a full disk (the
// signal for it is ignored, as a full disk gives none).
struct FileSizeLimit {
    rlimit old{};
    void (*old_handler)(int) = SIG_DFL;
    bool active = false;
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &old) != 0) return;
        old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old;
        r.rlim_cur = bytes;
        active = setrlimit(RLIMIT_FSIZE, &r) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, old_handler);
    }
};

// The names in a folder, hidden ones too, sorted.
inline std::vector<std::string> folder_listing(const std::filesystem::path &dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A file name of `length` bytes ("long-name-...xxx"), when the file system in dir takes it:
// made and removed again to find out. Empty when it is refused.
inline std::string longest_name(const std::filesystem::path &dir, size_t length = 255)
{
    std::string name = "long-name-";
    name.resize(length, 'x');
    std::string path = (dir / name).string();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return std::string();
    close(fd);
    unlink(path.c_str());
    return name;
}
