// Folders for test cases under the build's test output, made fresh for each run.
#pragma once

#include <filesystem>
#include <string>

// VEXLAN_TEST_OUTPUT_DIR/area/name, emptied of what an earlier run left and created.
inline std::filesystem::path fresh_test_dir(const std::string &area, const std::string &name)
{
    std::filesystem::path dir = std::filesystem::path(VEXLAN_TEST_OUTPUT_DIR) / area / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
