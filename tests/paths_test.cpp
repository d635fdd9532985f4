// The screenshots' folder: the pictures line of user-dirs.dirs as desktops write it, and the
// order of the rules (exported variable, user-dirs.dirs, ~/Pictures, the current folder).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/options.h"
#include "app/paths.h"
#include "test_dirs.h"

namespace {

namespace fs = std::filesystem;

// Checks the search for the pictures folder at three levels. The parser is given text from memory
// with its expected result and output, the option reader is given a made-up environment, and the
// whole choice is run against a real directory tree. Only the PicturesFolder tests touch the disk,
// each in a tree prepared by SetUp. Within such a test the steps build on the files left by
// earlier ones, so their order matters. Output buffers often start as "stale", so a call that
// leaves its buffer untouched on failure is caught.
constexpr const char *kDesktopFile = "# This file is written by xdg-user-dirs-update\n"
                                     "# If you want to change or add directories, just edit the line you're\n"
                                     "# interested in. All local changes will be retained on the next run.\n"
                                     "# Format is XDG_xxx_DIR=\"$HOME/yyy\", where yyy is a shell-escaped\n"
                                     "# homedir-relative path, or XDG_xxx_DIR=\"/yyy\", where /yyy is an\n"
                                     "# absolute path. No other format is supported.\n"
                                     "# \n"
                                     "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                     "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                     "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\n"
                                     "XDG_PUBLICSHARE_DIR=\"$HOME/Public\"\n"
                                     "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                                     "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
                                     "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n"
                                     "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n";

// A literal with its zero bytes, without the terminator.
template <size_t N>
std::string bytes(const char (&text)[N])
{
    // N counts the terminator the compiler adds, hence N - 1. Building the string from a plain
    // pointer would stop at the first zero byte: the "P\0Q" case would be cut after P and would
    // only repeat the missing closing quote case.
    return std::string(text, N - 1);
}

TEST(UserDirs, PicturesLineAsDesktopsWriteIt)
{
    struct Case {
        const char *name;
        // A std::string rather than a pointer, so that the size passed on includes any zero bytes
        // inside the text.
        std::string text;
        const char *want;  // null: no usable line
    };
    const Case cases[] = {
        {"a desktop's file", kDesktopFile, "/home/ann/Pictures"},
        {"a translated folder", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ann/Bilder"},
        {"an absolute folder", "XDG_PICTURES_DIR=\"/srv/photos\"\n", "/srv/photos"},
        {"no newline at the end", "XDG_PICTURES_DIR=\"$HOME/P\"", "/home/ann/P"},
        {"CR LF line ends", "XDG_MUSIC_DIR=\"$HOME/M\"\r\nXDG_PICTURES_DIR=\"$HOME/P\"\r\n", "/home/ann/P"},
        {"blanks around the parts", "  \tXDG_PICTURES_DIR =  \"$HOME/P\"  \n", "/home/ann/P"},
        {"escaped quote, backslash and dollar", "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\" \\\\ \\$x\"\n",
         "/home/ann/My \"Pics\" \\ $x"},
        {"the later line wins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n",
         "/home/ann/B"},
        {"a later unusable line leaves the earlier",
         "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"relative\"\n", "/home/ann/A"},
        {"a comment", "# XDG_PICTURES_DIR=\"$HOME/Old\"\n", nullptr},
        {"another folder only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", nullptr},
        {"a longer key", "XDG_PICTURES_DIR_OLD=\"$HOME/Old\"\n", nullptr},
        {"a relative value", "XDG_PICTURES_DIR=\"Pictures\"\n", nullptr},
        {"an empty value", "XDG_PICTURES_DIR=\"\"\n", nullptr},
        {"no quotes", "XDG_PICTURES_DIR=$HOME/Pictures\n", nullptr},
        {"no closing quote", "XDG_PICTURES_DIR=\"$HOME/Pictures\n", nullptr},
        {"the home folder: turned off", "XDG_PICTURES_DIR=\"$HOME/\"\n", nullptr},
        {"$HOME alone: turned off", "XDG_PICTURES_DIR=\"$HOME\"\n", nullptr},
        {"the home folder written out", "XDG_PICTURES_DIR=\"/home/ann//\"\n", nullptr},
        {"$HOME as part of a name", "XDG_PICTURES_DIR=\"$HOMEWORK/P\"\n", nullptr},
        {"a zero byte in the value", bytes("XDG_PICTURES_DIR=\"$HOME/P\0Q\"\n"), nullptr},
        {"binary bytes", bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xFF\xFE\"\0XDG_PICTURES_DIR=\"\0"), nullptr},
        {"empty", "", nullptr},
    };
    for (const Case &c : cases) {
        // Refilled for every case, so a rejected line must actively clear the buffer to "" and
        // cannot pass on an earlier result.
        char out[256] = "stale";
        int r = paths_user_dirs_pictures(c.text.data(), c.text.size(), "/home/ann", out, sizeof out);
        if (c.want) {
            EXPECT_EQ(r, 0) << c.name;
            EXPECT_STREQ(out, c.want) << c.name;
        } else {
            EXPECT_EQ(r, -1) << c.name << " gave " << out;
            EXPECT_STREQ(out, "") << c.name;
        }
    }
}

TEST(UserDirs, WithoutAHomeOrRoomOnlyAbsoluteValuesThatFit)
{
    const std::string home_line = "XDG_PICTURES_DIR=\"$HOME/P\"\n", absolute = "XDG_PICTURES_DIR=\"/p/q\"\n";
    char out[64];
    EXPECT_EQ(paths_user_dirs_pictures(home_line.data(), home_line.size(), nullptr, out, sizeof out), -1);
    // A relative home is as useless as none: expanding $HOME with it would not give an absolute
    // path.
    EXPECT_EQ(paths_user_dirs_pictures(home_line.data(), home_line.size(), "relative", out, sizeof out), -1);
    EXPECT_EQ(paths_user_dirs_pictures(absolute.data(), absolute.size(), nullptr, out, sizeof out), 0);
    EXPECT_STREQ(out, "/p/q");
    char small[5];  // "/p/q" and its terminator fit; "/home/ann/P" does not
    EXPECT_EQ(paths_user_dirs_pictures(absolute.data(), absolute.size(), nullptr, small, sizeof small), 0);
    EXPECT_EQ(paths_user_dirs_pictures(home_line.data(), home_line.size(), "/home/ann", small, sizeof small),
              -1);
    // The previous successful call left "/p/q" here, so an empty string proves that running out of
    // room clears the buffer instead of leaving old or cut-off text.
    EXPECT_STREQ(small, "");
    // A null text or a null output must give -1 even though the size beside it is not zero.
    EXPECT_EQ(paths_user_dirs_pictures(nullptr, 10, "/h", out, sizeof out), -1);
    EXPECT_EQ(paths_user_dirs_pictures(absolute.data(), absolute.size(), "/h", nullptr, 10), -1);
}

// The options read the three places the folder is worked out from, once; empty is unset.
TEST(UserDirs, OptionsReadTheVariablesTheFolderComesFrom)
{
    struct Case {
        const char *config_home, *pictures, *home;
    };
    // Static so that the lambda below can read it without capturing anything. It has to be set
    // before each call, as the lambda looks at it when the options ask for a name.
    static Case current;
    const Case cases[] = {{"/c", "/p", "/h"}, {"", "", ""}, {nullptr, nullptr, nullptr}};
    for (const Case &c : cases) {
        current = c;
        AppOptions o{};
        app_options_read_env(&o, [](const char *name) -> const char * {
            if (std::string(name) == "XDG_CONFIG_HOME") return current.config_home;
            if (std::string(name) == "XDG_PICTURES_DIR") return current.pictures;
            if (std::string(name) == "HOME") return current.home;
            // Every other variable looks unset, so the real environment of the test run has no say
            // through this reader.
            return nullptr;
        });
        auto same = [](const char *got, const char *want) {
            // For a wanted value, got must be non-null and equal; the null check comes first
            // because a std::string cannot be built from null. For a wanted "" or null, got must
            // be null itself, so a pointer to an empty string fails.
            return want && want[0] ? got && std::string(got) == want : got == nullptr;
        };
        EXPECT_TRUE(same(o.xdg_config_home, c.config_home));
        EXPECT_TRUE(same(o.pictures, c.pictures));
        EXPECT_TRUE(same(o.home, c.home));
    }
}

class PicturesFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fresh_test_dir("paths", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        home = root / "home";
        // Only .config is made: with no user-dirs.dirs and no Pictures, a test starts with nothing
        // for the rules to find.
        fs::create_directories(home / ".config");
    }
    void write(const fs::path &path, const std::string &text)
    {
        fs::create_directories(path.parent_path());
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the next call reads it. Existing content is replaced.
        std::ofstream(path, std::ios::binary) << text;
    }
    // Runs the choice once, returning the rule and storing the path in folder, which must not be
    // null. The path is "" when the current folder is chosen.
    PicturesRule choose(const char *exported, const char *config_home, const char *home_dir,
                        std::string *folder)
    {
        char out[4096] = "stale";
        PicturesRule rule = paths_pictures_folder(exported, config_home, home_dir, out, sizeof out);
        *folder = out;
        return rule;
    }
    fs::path root, home;
};

// Folders and files are added from the weakest rule to the strongest and never removed, so each
// new result also shows that the rule outranks those that still apply.
TEST_F(PicturesFolder, RulesInOrder)
{
    const std::string h = home.string();
    std::string folder;
    // nothing anywhere: the current folder
    EXPECT_EQ(choose(nullptr, nullptr, h.c_str(), &folder), kPicturesCurrent);
    EXPECT_EQ(folder, "");
    // ~/Pictures once it exists
    fs::create_directories(home / "Pictures");
    EXPECT_EQ(choose(nullptr, nullptr, h.c_str(), &folder), kPicturesHome);
    EXPECT_EQ(folder, h + "/Pictures");
    // the desktop's file names a folder that is not there yet: still ~/Pictures
    write(home / ".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(choose(nullptr, nullptr, h.c_str(), &folder), kPicturesHome);
    // ... and once it is, that folder
    fs::create_directories(home / "Bilder");
    EXPECT_EQ(choose(nullptr, nullptr, h.c_str(), &folder), kPicturesUserDirs);
    EXPECT_EQ(folder, h + "/Bilder");
    // XDG_CONFIG_HOME moves the file; a relative one is not used
    fs::create_directories(root / "photos");
    write(root / "config/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + (root / "photos").string() + "\"\n");
    const std::string config = (root / "config").string();
    EXPECT_EQ(choose(nullptr, config.c_str(), h.c_str(), &folder), kPicturesUserDirs);
    EXPECT_EQ(folder, (root / "photos").string());
    // The relative "config" is ignored in favour of .config under the home, so the answer goes
    // back from photos to Bilder.
    EXPECT_EQ(choose(nullptr, "config", h.c_str(), &folder), kPicturesUserDirs);
    EXPECT_EQ(folder, h + "/Bilder");
    // the exported variable wins, as it is
    EXPECT_EQ(choose("/somewhere/else", config.c_str(), h.c_str(), &folder), kPicturesExported);
    EXPECT_EQ(folder, "/somewhere/else");
    EXPECT_EQ(choose("", nullptr, h.c_str(), &folder), kPicturesUserDirs) << "an empty variable is unset";
    // no home: the current folder unless the file's place is given and names an absolute folder
    EXPECT_EQ(choose(nullptr, nullptr, nullptr, &folder), kPicturesCurrent);
    EXPECT_EQ(folder, "");
    // Works without a home because the value in this file is absolute and has no $HOME to expand.
    EXPECT_EQ(choose(nullptr, config.c_str(), nullptr, &folder), kPicturesUserDirs);
    EXPECT_EQ(folder, (root / "photos").string());
}

// A user-dirs.dirs that is not a small regular file is passed over without waiting or
// reading it whole: a FIFO, a folder, a file beyond the limit (even with a good line first).
TEST_F(PicturesFolder, UnusualFilesArePassedOver)
{
    const std::string h = home.string();
    const fs::path file = home / ".config/user-dirs.dirs";
    // Both folders exist, so the rule returned tells whether the file was used: kPicturesUserDirs
    // when its line was read, kPicturesHome when it was passed over.
    fs::create_directories(home / "Pictures");
    fs::create_directories(home / "Bilder");
    std::string folder;
    // An assertion, because with no FIFO the next check would pass merely for lack of a file.
    // Nothing ever writes to it, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(choose(nullptr, nullptr, h.c_str(), &folder), kPicturesHome) << "a FIFO";
    // The FIFO has to go first, as a directory cannot be created over it. The empty directory is
    // likewise removed before a file is written in its place.
    fs::remove(file);
    fs::create_directories(file);
    EXPECT_EQ(choose(nullptr, nullptr, h.c_str(), &folder), kPicturesHome) << "a folder";
    fs::remove(file);
    std::string big = "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    // The good line is 32 bytes, so the file ends up 32 bytes over kUserDirsLimit.
    big += std::string(kUserDirsLimit, '#');
    write(file, big);
    EXPECT_EQ(choose(nullptr, nullptr, h.c_str(), &folder), kPicturesHome) << "beyond the limit";
    // Cut to exactly kUserDirsLimit bytes, with the good line still in front: the limit itself is
    // allowed, and only the size differs from the refused file.
    write(file, big.substr(0, kUserDirsLimit));
    EXPECT_EQ(choose(nullptr, nullptr, h.c_str(), &folder), kPicturesUserDirs) << "at the limit";
    EXPECT_EQ(folder, h + "/Bilder");
    // a value naming a file, not a folder
    write(home / "notafolder", "x");
    // The line is well formed and its target exists, but it is a regular file, so the choice falls
    // through to ~/Pictures.
    write(file, "XDG_PICTURES_DIR=\"$HOME/notafolder\"\n");
    EXPECT_EQ(choose(nullptr, nullptr, h.c_str(), &folder), kPicturesHome);
    EXPECT_EQ(folder, h + "/Pictures");
}

}  // namespace
