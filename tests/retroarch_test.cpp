// The libretro core in RetroArch itself (the distribution's front end) under Xvfb, headless: the
// screenshot it takes after the last frame is the program's own frame, a state RetroArch saved
// at exit and loads at start plays on exactly as one unbroken run, and rewind with run-ahead
// on a second instance runs cleanly and shows the frame ahead.
//
// Every run is the demo with fire held (VEXLAN_HOLD=FIRE), so it plays itself the same way each
// time; the program's frames are drawn in this process the way its own loop drives the engine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/director.h"
#include "app/options.h"
#include "command_run.h"
#include "common/frame.h"
#include "common/keymap.h"
#include "png_io.h"
#include "program_loop.h"
#include "test_dirs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRunFrames = 300;       // frames of the runs whose screenshots are compared
constexpr int kEarlierFrames = 20;    // a frame this much earlier must not pass for the right one
constexpr int kRunSeconds = 120;      // a RetroArch run that takes longer has hung
constexpr int kViewportHeight = 800;  // video_scale 2: the window's height, twice the frame's

// Why RetroArch cannot be run here; empty when it can.
std::string retroarch_unavailable()
{
#ifndef VEXLAN_LIBRETRO_CORE
    return "skipped: the libretro core is not built (no libretro.h)";
#else
    if (std::system("command -v retroarch >/dev/null 2>&1") != 0)
        return "skipped: retroarch is not installed";
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) return "skipped: xvfb-run is not installed";
#if defined(VEXLAN_SANITIZER_BUILD)
    // The plain RetroArch can load the sanitized core only with the runtime loaded first.
    if (std::string(VEXLAN_SANITIZER_PRELOAD).empty())
        return "skipped: no sanitizer runtime to preload into RetroArch for this compiler";
#endif
    return std::string();
#endif
}

std::string quoted(const std::string &s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A folder of its own for each RetroArch session: the core and its info file copied in, the
// folders the configuration names, and a HOME and XDG_CONFIG_HOME so that nothing lands in the
// user's.
fs::path session_dir(const std::string &name)
{
    fs::path dir = fresh_test_dir("retroarch", name);
    for (const char *sub : {"cores", "info", "sys", "states", "shots", "home", "config"})
        fs::create_directories(dir / sub);
#ifdef VEXLAN_LIBRETRO_CORE
    fs::copy_file(VEXLAN_LIBRETRO_CORE, dir / "cores" / "vexlan_libretro.so");
    fs::copy_file(VEXLAN_LIBRETRO_INFO, dir / "info" / "vexlan_libretro.info");
#endif
    return dir;
}

// Writes dir/name.cfg: what every run needs (the GL driver in a 1066 x 800 viewport of the
// core's 4:3, no sound, no on-screen text that would show in the screenshot), then extra lines.
fs::path write_config(const fs::path &dir, const std::string &name, const std::vector<std::string> &extra)
{
    fs::path cfg = dir / (name + ".cfg");
    std::ofstream f(cfg);
    auto set = [&](const char *key, const std::string &value) { f << key << " = \"" << value << "\"\n"; };
    set("libretro_directory", (dir / "cores").string());
    set("libretro_info_path", (dir / "info").string());  // a save state needs the core's info found
    set("system_directory", (dir / "sys").string());
    set("savestate_directory", (dir / "states").string());
    set("screenshot_directory", (dir / "shots").string());
    set("video_driver", "gl");
    set("audio_driver", "null");
    set("input_driver", "x");
    set("menu_driver", "rgui");
    set("video_font_enable", "false");
    set("menu_enable_widgets", "false");
    set("config_save_on_exit", "false");
    set("video_vsync", "false");
    set("video_smooth", "false");
    set("video_fullscreen", "false");
    set("video_windowed_fullscreen", "false");
    set("video_scale", "2.000000");
    set("video_aspect_ratio_auto", "false");
    set("aspect_ratio_index", "22");  // the core's own aspect, 4:3 unless its option says otherwise
    set("log_verbosity", "true");
    for (const std::string &line : extra) f << line << "\n";
    return cfg;
}

struct RetroArchRun {
    int status;       // RetroArch's exit status; 124 when it hung and was ended
    std::string log;  // its log and the core's standard error
};

// RetroArch on the demo for `frames` frames under a fresh Xvfb, with fire held and the core's
// trace lines on; the screenshot after the last frame to `shot` unless it is empty.
RetroArchRun run_retroarch(const fs::path &dir, const fs::path &cfg, int frames, const fs::path &shot)
{
    std::string preload;
#if defined(VEXLAN_SANITIZER_BUILD)
    // RetroArch's own leaks at exit are not the core's to answer for
    preload = std::string("LD_PRELOAD=") + quoted(VEXLAN_SANITIZER_PRELOAD) + " ASAN_OPTIONS=detect_leaks=0 ";
#endif
    std::string cmd =
        "cd " + quoted(dir.string()) + " && timeout -k 5 " + std::to_string(kRunSeconds + 30) +
        " xvfb-run -a -s '-screen 0 1600x1200x24' timeout -k 5 " + std::to_string(kRunSeconds) +
        " env -u VEXLAN_ASSETS -u VEXLAN_STOP -u VEXLAN_FRAMES -u VEXLAN_SUSTAIN"
        " -u VEXLAN_YM2608_ROM -u WAYLAND_DISPLAY HOME=" +
        quoted((dir / "home").string()) + " XDG_CONFIG_HOME=" + quoted((dir / "config").string()) +
        " VEXLAN_HOLD=FIRE VEXLAN_TRACE=1 " + preload + "retroarch --config " + quoted(cfg.string()) +
        " -L " + quoted((dir / "cores" / "vexlan_libretro.so").string()) + " " +
        quoted(std::string(VEXLAN_DEMO_DIR) + "/SGM1.DAT") + " --max-frames=" + std::to_string(frames);
    if (!shot.empty()) cmd += " --max-frames-ss --max-frames-ss-path=" + quoted(shot.string());
    CommandRun r = run_command(cmd + " 2>&1");
    return {r.status, r.out};
}

struct Picture {
    std::vector<uint8_t> rgba;  // R, G, B, A bytes, rows top to bottom
    int width = 0, height = 0;
};

bool read_picture(const fs::path &path, Picture *p)
{
    return png_io::read_rgba(path.string(), &p->rgba, &p->width, &p->height);
}

// The program's frames as its own loop draws them with fire held: frame k is the picture after
// the k-th update. The frames asked for by number, 0xRRGGBBAA words.
std::map<int, std::vector<uint32_t>> program_frames(const std::set<int> &wanted)
{
    std::map<int, std::vector<uint32_t>> frames;
    AppOptions opts{};
    opts.held = kKeyFire;
    testing::internal::CaptureStderr();  // the disk-file lines and the driver's report
    program_loop(
        VEXLAN_DEMO_DIR, opts, wanted.empty() ? 0 : *wanted.rbegin(), [](int) { return KeyBits(0); },
        [&](int n, Director *d) {
            if (wanted.count(n + 1))
                frames[n + 1].assign(d->video.pixels, d->video.pixels + kFrameWidth * kFrameHeight);
        });
    testing::internal::GetCapturedStderr();
    return frames;
}

// A screenshot against a 640 x 400 frame scaled to its size by nearest neighbour. Each pixel
// should be the frame's pixel under its centre; where the centre falls on the edge between two
// of the frame's pixels (within 1/256 of a pixel: 1066 / 640 puts columns 266 and 799 exactly
// there) either side is accepted, as the GPU's rounding may take either.
struct ScaledMatch {
    size_t exact = 0;    // the pixel under the centre
    size_t on_edge = 0;  // the pixel across an edge the centre lies on
    size_t off = 0;      // neither: the pictures differ
};

ScaledMatch match_scaled(const Picture &shot, const std::vector<uint32_t> &frame)
{
    ScaledMatch m;
    if (shot.width <= 0 || shot.height <= 0 || frame.size() != size_t(kFrameWidth) * kFrameHeight) {
        m.off = 1;
        return m;
    }
    // the frame's pixels a centre at position c (in frame pixels) may take: floor(c), and the
    // one across when c lies on an edge
    auto candidates = [](double c, int limit, int out[2]) {
        int n = 0, at = int(c);
        out[n++] = at < limit ? at : limit - 1;
        double frac = c - at;
        if (frac < 1.0 / 256 && at > 0) out[n++] = at - 1;
        if (frac > 1 - 1.0 / 256 && at + 1 < limit) out[n++] = at + 1;
        return n;
    };
    for (int y = 0; y < shot.height; y++) {
        int ys[2];
        int ny = candidates((y + 0.5) * kFrameHeight / shot.height, kFrameHeight, ys);
        for (int x = 0; x < shot.width; x++) {
            int xs[2];
            int nx = candidates((x + 0.5) * kFrameWidth / shot.width, kFrameWidth, xs);
            const uint8_t *p = &shot.rgba[(size_t(y) * shot.width + x) * 4];
            uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            auto at = [&](int fx, int fy) { return frame[size_t(fy) * kFrameWidth + fx] >> 8; };
            if (at(xs[0], ys[0]) == rgb) {
                m.exact++;
                continue;
            }
            bool across = false;
            for (int j = 0; j < ny && !across; j++)
                for (int i = 0; i < nx && !across; i++) across = at(xs[i], ys[j]) == rgb;
            (across ? m.on_edge : m.off)++;
        }
    }
    return m;
}

// When a comparison fails, the program's frame beside the screenshot for a person to look at.
void keep_frame(const fs::path &dir, const std::string &name, const std::vector<uint32_t> &frame)
{
    if (frame.size() == size_t(kFrameWidth) * kFrameHeight)
        png_io::write_rgba_words((dir / (name + ".png")).string(), frame.data(), kFrameWidth, kFrameHeight);
}

// The core's "trace: frame ..." lines by the frame number they end with.
std::multimap<unsigned, std::string> trace_frame_lines(const std::string &log)
{
    std::multimap<unsigned, std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("trace: frame ", 0) != 0) continue;
        size_t at = line.find(" frame=");
        if (at != std::string::npos)
            lines.emplace(unsigned(std::strtoul(line.c_str() + at + 7, nullptr, 10)), line);
    }
    return lines;
}

// The log's lines that say the core reported an error or a state could not be saved or loaded.
std::string trouble_in(const std::string &log)
{
    std::string found;
    std::istringstream in(log);
    std::string line;
    for (; std::getline(in, line);)
        for (const char *sign : {"[libretro ERROR]", "vexlan: state not loaded", "Failed to save state",
                                 "Failed to load state", "Run-Ahead has been disabled",
                                 "Failed to create second instance", "Failed to initialize rewind buffer"})
            if (line.find(sign) != std::string::npos) found += line + "\n";
    return found;
}

#define SKIP_WITHOUT_RETROARCH()                   \
    do {                                           \
        std::string why = retroarch_unavailable(); \
        if (!why.empty()) GTEST_SKIP() << why;     \
    } while (0)

// The screenshot after --max-frames=N holds the core's frame N (the N-th run), the program's
// own frame N scaled to the 4:3 viewport; frames N - 1, N + 1 and N - 20 do not pass for it.
TEST(RetroArch, ScreenshotAfterTheLastFrameIsTheProgramsFrame)
{
    SKIP_WITHOUT_RETROARCH();
    fs::path dir = session_dir("screenshot");
    fs::path shot = dir / "frame300.png";  // the one to look at
    RetroArchRun run = run_retroarch(dir, write_config(dir, "plain", {}), kRunFrames, shot);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(trouble_in(run.log), "");
    Picture pic;
    ASSERT_TRUE(read_picture(shot, &pic)) << "no screenshot at " << shot << "\n" << run.log;
    EXPECT_EQ(pic.height, kViewportHeight);
    EXPECT_LE(std::abs(pic.width * 3 - pic.height * 4), 3)
        << pic.width << " x " << pic.height << " is not 4:3";

    struct Case {
        int frame;
        bool same;
    } cases[] = {
        {kRunFrames, true},
        {kRunFrames - 1, false},
        {kRunFrames + 1, false},
        {kRunFrames - kEarlierFrames, false},
    };
    std::set<int> wanted;
    for (const Case &c : cases) wanted.insert(c.frame);
    std::map<int, std::vector<uint32_t>> frames = program_frames(wanted);
    ASSERT_EQ(frames.size(), wanted.size());
    for (const Case &c : cases) {
        ScaledMatch m = match_scaled(pic, frames[c.frame]);
        if (c.same) {
            EXPECT_EQ(m.off, 0u) << "frame " << c.frame << ": " << m.exact << " pixels exact, " << m.on_edge
                                 << " across an edge, " << m.off << " different";
            EXPECT_GT(m.exact, size_t(pic.width) * pic.height * 999 / 1000) << "frame " << c.frame;
            if (m.off) keep_frame(dir, "program-frame" + std::to_string(c.frame), frames[c.frame]);
        } else {
            EXPECT_GT(m.off, 0u) << "the program's frame " << c.frame
                                 << " passes for the screenshot of frame " << kRunFrames;
        }
    }
}

// A state RetroArch saved at exit (savestate_auto_save) and loaded at the next start
// (savestate_auto_load) plays on as if never stopped. RetroArch loads that state only after the
// first frame of the new session has run on the freshly loaded game, so a second session of N2
// frames ends on frame N1 + N2 - 1 of the game saved after N1.
TEST(RetroArch, AutoSavedStatePlaysOnExactly)
{
    SKIP_WITHOUT_RETROARCH();
    constexpr int kSavedAt = 100;
    constexpr int kSecondRun = kRunFrames - kSavedAt + 1;
    fs::path dir = session_dir("state");
    fs::path plain_shot = dir / "plain.png", loaded_shot = dir / "loaded.png";
    RetroArchRun plain = run_retroarch(dir, write_config(dir, "plain", {}), kRunFrames, plain_shot);
    ASSERT_EQ(plain.status, 0) << plain.log;

    RetroArchRun saving = run_retroarch(dir, write_config(dir, "save", {"savestate_auto_save = \"true\""}),
                                        kSavedAt, fs::path());
    ASSERT_EQ(saving.status, 0) << saving.log;
    ASSERT_TRUE(fs::exists(dir / "states" / "SGM1.state.auto")) << saving.log;
    RetroArchRun loading = run_retroarch(dir, write_config(dir, "load", {"savestate_auto_load = \"true\""}),
                                         kSecondRun, loaded_shot);
    ASSERT_EQ(loading.status, 0) << loading.log;
    EXPECT_EQ(trouble_in(saving.log + loading.log), "");

    Picture a, b;
    ASSERT_TRUE(read_picture(plain_shot, &a)) << plain.log;
    ASSERT_TRUE(read_picture(loaded_shot, &b)) << loading.log;
    EXPECT_EQ(b.width, a.width);
    EXPECT_EQ(b.height, a.height);
    size_t differ = 0;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); i++) differ += a.rgba[i] != b.rgba[i];
    EXPECT_EQ(differ, 0u) << "bytes of the loaded session's last picture unlike the unbroken run's";

    // The trace of every frame after the save is the unbroken run's.
    std::multimap<unsigned, std::string> whole = trace_frame_lines(plain.log),
                                         resumed = trace_frame_lines(loading.log);
    std::vector<std::string> expected, got;
    for (const auto &[frame, line] : whole)
        if (frame > unsigned(kSavedAt)) expected.push_back(line);
    for (const auto &[frame, line] : resumed)
        if (frame > unsigned(kSavedAt)) got.push_back(line);
    EXPECT_GE(expected.size(), 2u) << "the trace should cover frames 120 and 240:\n" << plain.log;
    EXPECT_EQ(got, expected);
}

// Rewind on and one frame of run-ahead on a second instance of the core: RetroArch saves a state
// every frame, copies it into the other instance and shows that one's frame, one ahead. The run
// ends cleanly and its last picture is the program's frame N + 1.
TEST(RetroArch, RewindAndRunAheadShowTheFrameAhead)
{
    SKIP_WITHOUT_RETROARCH();
    fs::path dir = session_dir("run_ahead");
    fs::path shot = dir / "run-ahead.png";
    fs::path cfg = write_config(dir, "run-ahead",
                                {"rewind_enable = \"true\"", "run_ahead_enabled = \"true\"",
                                 "run_ahead_frames = \"1\"", "run_ahead_secondary_instance = \"true\""});
    RetroArchRun run = run_retroarch(dir, cfg, kRunFrames, shot);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(trouble_in(run.log), "") << run.log;
    EXPECT_NE(run.log.find("Initializing rewind buffer"), std::string::npos) << run.log;
    Picture pic;
    ASSERT_TRUE(read_picture(shot, &pic)) << run.log;

    std::map<int, std::vector<uint32_t>> frames = program_frames({kRunFrames, kRunFrames + 1});
    ASSERT_EQ(frames.size(), 2u);
    ScaledMatch ahead = match_scaled(pic, frames[kRunFrames + 1]);
    EXPECT_EQ(ahead.off, 0u) << ahead.exact << " pixels exact, " << ahead.on_edge << " across an edge";
    if (ahead.off) keep_frame(dir, "program-frame" + std::to_string(kRunFrames + 1), frames[kRunFrames + 1]);
    EXPECT_GT(match_scaled(pic, frames[kRunFrames]).off, 0u) << "run-ahead showed the frame it stands on";
}

}  // namespace
