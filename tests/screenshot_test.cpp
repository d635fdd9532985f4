// Screenshots: the frame's true colours in a PNG read back by the kit's reader, dated names
// that never replace an earlier picture, and honest failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/run_inputs.h"
#include "app/screenshot.h"
#include "kit/image.h"

namespace {

// Gives each test a new temporary folder and its own test picture, so file names taken in one test
// cannot change the numbering in another.
class Screenshot : public ::testing::Test {
protected:
    // Pixels are packed with red in the top byte, then green, blue and alpha. Red and green hold
    // the low bytes of x and y, and blue holds their higher bits: x 300 would give red 44 and a
    // low blue digit of 1, which tells it apart from x 44.
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/vexlan-shot-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(sys_frame_alloc(&frame), 0);
        // every pixel its own colour, so a swapped channel, row or column shows
        for (int y = 0; y < kFrameHeight; y++)
            for (int x = 0; x < kFrameWidth; x++)
                frame.pixels[y * kFrameWidth + x] = (uint32_t(x & 0xFF) << 24) | (uint32_t(y & 0xFF) << 16) |
                                                    (uint32_t((x >> 8) | (y >> 8) << 4) << 8) |
                                                    0x5A;  // an alpha byte that must not show
    }
    void TearDown() override
    {
        sys_frame_free(&frame);
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    // A file that cannot be opened comes back as an empty vector, so a missing picture fails the
    // later comparison or parse.
    static std::vector<uint8_t> read(const std::string &path)
    {
        std::vector<uint8_t> bytes;
        FILE *f = std::fopen(path.c_str(), "rb");
        if (!f) return bytes;
        // This has to be an int: in a char, a 0xFF byte could not be told from EOF, and the read
        // could stop early.
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
        std::fclose(f);
        return bytes;
    }
    // A fixed moment built from local time gives the same file name in whatever time zone the test
    // runs. Setting tm_isdst to -1 lets the library decide about daylight saving.
    static time_t when()
    {
        struct tm t {};
        t.tm_year = 2026 - 1900;
        t.tm_mon = 0;
        t.tm_mday = 2;
        t.tm_hour = 3;
        t.tm_min = 4;
        t.tm_sec = 5;
        t.tm_isdst = -1;
        return mktime(&t);  // local time, as the name is
    }
    std::string dir;
    VideoFrame frame{};
};

TEST_F(Screenshot, PngHoldsTheFramesTrueColours)
{
    char path[512];
    // Starts as a real string so that the check below proves a successful save sets it to null.
    const char *why = "unset";
    ASSERT_EQ(screenshot_save(&frame, dir.c_str(), when(), path, sizeof path, &why), 0) << why;
    EXPECT_EQ(why, nullptr);
    EXPECT_EQ(std::string(path), dir + "/vexlan-20260102-030405.png");
    std::vector<uint8_t> png = read(path);
    KitImage img;
    std::string error;
    ASSERT_EQ(kit_parse_png(png.data(), png.size(), &img, &error), 0) << error;
    ASSERT_EQ(img.width, kFrameWidth);
    ASSERT_EQ(img.height, kFrameHeight);
    ASSERT_FALSE(img.grey);
    int differing = 0;
    // The parsed picture has three bytes per pixel and no alpha, against one packed word in the
    // frame. Mismatches are counted so that a broken encoder gives one failure instead of one per
    // pixel.
    for (int i = 0; i < kFrameWidth * kFrameHeight; i++) {
        uint32_t p = frame.pixels[i];
        differing += img.pixels[size_t(i) * 3] != uint8_t(p >> 24) ||
                     img.pixels[size_t(i) * 3 + 1] != uint8_t(p >> 16) ||
                     img.pixels[size_t(i) * 3 + 2] != uint8_t(p >> 8);
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(Screenshot, LaterPicturesInTheSameSecondGetTheNextNumber)
{
    const char *names[] = {"vexlan-20260102-030405.png", "vexlan-20260102-030405-2.png",
                           "vexlan-20260102-030405-3.png"};
    std::vector<std::vector<uint8_t>> written;
    for (const char *name : names) {
        char path[512];
        ASSERT_EQ(screenshot_save(&frame, dir.c_str(), when(), path, sizeof path, nullptr), 0);
        EXPECT_EQ(std::string(path), dir + "/" + name);
        // This flips the red byte of the first pixel, so the third picture has the same pixels as
        // the first. That is why only the first two are compared with each other below.
        frame.pixels[0] ^= 0xFF000000u;  // each picture differs
        written.push_back(read(path));
    }
    // none replaced another
    EXPECT_NE(written[0], written[1]);
    EXPECT_EQ(read(dir + "/" + names[0]), written[0]);
    EXPECT_EQ(read(dir + "/" + names[1]), written[1]);
    // a folder given with its slash, and the current folder as a bare name
    char path[512];
    std::string slashed = dir + "/";
    ASSERT_EQ(screenshot_path(slashed.c_str(), when(), path, sizeof path), 0);
    EXPECT_EQ(std::string(path), dir + "/vexlan-20260102-030405-4.png");
    // A null or empty folder means the current one. Its contents are unknown here, so only the
    // start of the name is checked, since a number may follow.
    ASSERT_EQ(screenshot_path(nullptr, when(), path, sizeof path), 0);
    EXPECT_EQ(std::string(path).rfind("vexlan-20260102-030405", 0), 0u);
    ASSERT_EQ(screenshot_path("", when(), path, sizeof path), 0);
    EXPECT_EQ(std::string(path).find('/'), std::string::npos);
}

TEST_F(Screenshot, FailuresSayWhyAndLeaveNothingBehind)
{
    char path[512];
    const char *why = nullptr;
    std::string missing = dir + "/no/such/folder";
    EXPECT_EQ(screenshot_save(&frame, missing.c_str(), when(), path, sizeof path, &why), -1);
    ASSERT_NE(why, nullptr);
    EXPECT_NE(std::string(why), "");

    // Cleared before each failing call, so a reason left by the previous one cannot satisfy the
    // check.
    why = nullptr;
    VideoFrame none{};
    EXPECT_EQ(screenshot_save(&none, dir.c_str(), when(), path, sizeof path, &why), -1);
    ASSERT_NE(why, nullptr);

    char tiny[8];
    EXPECT_EQ(screenshot_path(dir.c_str(), when(), tiny, sizeof tiny), -1) << "a path that does not fit";
    EXPECT_EQ(tiny[0], '\0');

    // Root ignores permission bits, so the save would succeed there and the check is skipped.
    if (geteuid() != 0) {  // a folder that cannot be written into
        ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
        why = nullptr;
        EXPECT_EQ(screenshot_save(&frame, dir.c_str(), when(), path, sizeof path, &why), -1);
        EXPECT_NE(why, nullptr);
        ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
    }
    // ls -A also lists hidden files, so a leftover temporary file would be noticed as well as a
    // partial picture.
    std::string ls = "test -z \"$(ls -A '" + dir + "')\"";
    EXPECT_EQ(std::system(ls.c_str()), 0) << "a failed write left a file";

    uint8_t *png = nullptr;
    // Starts at 1 so that the final check shows the failed call really reset it.
    size_t size = 1;
    EXPECT_EQ(screenshot_encode_png(nullptr, &png, &size), -1);
    EXPECT_EQ(png, nullptr);
    EXPECT_EQ(size, 0u);
}

// A symbolic link at the dated name, to one of the game's files or to nothing, is a name taken:
// the picture goes to the next name, and nothing is written through the link.
TEST_F(Screenshot, ALinkAtTheNameIsPassedOverAndNeverWrittenThrough)
{
    const std::string input = dir + "/SGM1.DAT";
    FILE *f = std::fopen(input.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("the game's data", f);
    std::fclose(f);
    // A relative link target is resolved from the link's own folder, so this one points at the
    // data file created above.
    ASSERT_EQ(symlink("SGM1.DAT", (dir + "/vexlan-20260102-030405.png").c_str()), 0);
    // A check that follows links would report this name as free, and creating the file through it
    // would make nowhere.png.
    ASSERT_EQ(symlink("nowhere.png", (dir + "/vexlan-20260102-030405-2.png").c_str()), 0);
    RunInputs reads;
    run_inputs_collect(&reads, nullptr, dir.c_str(), nullptr);
    char path[512];
    const char *why = nullptr;
    ASSERT_EQ(screenshot_save(&frame, dir.c_str(), when(), path, sizeof path, &why, &reads), 0) << why;
    EXPECT_EQ(std::string(path), dir + "/vexlan-20260102-030405-3.png");
    std::vector<uint8_t> data = read(input);
    EXPECT_EQ(std::string(data.begin(), data.end()), "the game's data");
    struct stat st;
    // lstat looks at the name itself without following links, so it shows both that no target was
    // created and that the link was not replaced by a picture.
    EXPECT_NE(lstat((dir + "/nowhere.png").c_str(), &st), 0) << "written through the dangling link";
    EXPECT_EQ(lstat((dir + "/vexlan-20260102-030405-2.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace
