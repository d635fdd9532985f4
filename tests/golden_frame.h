// Golden 640 x 400 frames kept in tests/data as gzip-compressed binary PPMs (view one with
// `zcat NAME.ppm.gz > frame.ppm`). `expect_golden_frame` compares a frame with its file;
// a difference writes the actual frame to the build's test-output folder. With
// VEXLAN_UPDATE_GOLDEN=1 in the environment it rewrites the file in the source tree instead
// (a deliberate step after a change in what is drawn) and skips the test.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/image.h"

namespace golden {

inline std::string ppm_header()
{
    return kit_ppm_header(640, 400);
}

inline std::string data_path(const std::string &name)
{
    return (std::filesystem::path(__FILE__).parent_path() / "data" / (name + ".ppm.gz")).string();
}

// RGBA words (0xRRGGBBAA) to packed RGB bytes.
inline std::vector<uint8_t> to_rgb(const std::vector<uint32_t> &frame)
{
    return kit_frame_rgb(frame.data(), frame.size());
}

inline bool write_ppm(const std::string &path, const std::vector<uint8_t> &rgb, bool gz)
{
    return rgb.size() == 640u * 400 * 3 && kit_write_ppm(path.c_str(), rgb.data(), 640, 400, gz) == 0;
}

// Reads a 640 x 400 binary PPM, compressed or not (zlib reads both).
inline bool read_ppm(const std::string &path, std::vector<uint8_t> *rgb)
{
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return false;
    std::string head = ppm_header();
    std::vector<char> h(head.size());
    rgb->assign(640 * 400 * 3, 0);
    bool ok = gzread(f, h.data(), static_cast<unsigned>(h.size())) == static_cast<int>(h.size()) &&
              std::string(h.begin(), h.end()) == head &&
              gzread(f, rgb->data(), static_cast<unsigned>(rgb->size())) == static_cast<int>(rgb->size());
    gzclose(f);
    return ok;
}

inline void expect_golden_frame(const std::string &name, const std::vector<uint8_t> &rgb)
{
    std::string path = data_path(name);
    const char *update = getenv("VEXLAN_UPDATE_GOLDEN");
    if (update && *update && std::string(update) != "0") {
        ASSERT_TRUE(write_ppm(path, rgb, true)) << path;
        GTEST_SKIP() << "rewrote " << path;
    }
    std::vector<uint8_t> expected;
    bool have = read_ppm(path, &expected);
    size_t differ = 0, first = 0;
    if (have)
        for (size_t i = rgb.size(); i-- > 0;)
            if (rgb[i] != expected[i]) {
                differ++;
                first = i;
            }
    if (!have || differ) {
        std::string out = std::string(VEXLAN_TEST_OUTPUT_DIR) + "/" + name + ".actual.ppm";
        std::filesystem::create_directories(VEXLAN_TEST_OUTPUT_DIR);
        write_ppm(out, rgb, false);
        size_t pixel = first / 3;
        ADD_FAILURE() << name << ": "
                      << (have ? std::to_string(differ) + " bytes differ, the first at pixel (" +
                                     std::to_string(pixel % 640) + ", " + std::to_string(pixel / 640) + ")"
                               : "cannot read " + path)
                      << "; the actual frame is in " << out;
    }
}

}  // namespace golden
