// Folders for test cases under the build's test output, made fresh for each run, and the
// whole-file reads and writes the cases use to fill and check them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// VEXLAN_TEST_OUTPUT_DIR/area/name, emptied of what an earlier run left and created.
inline std::filesystem::path fresh_test_dir(const std::string &area, const std::string &name)
{
    std::filesystem::path dir = std::filesystem::path(VEXLAN_TEST_OUTPUT_DIR) / area / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The file's bytes; none when it cannot be read.
inline std::vector<uint8_t> read_bytes(const std::filesystem::path &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Writes the bytes as the whole file.
inline void write_bytes(const std::filesystem::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
