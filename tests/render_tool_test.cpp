// vexlan-render writes its WAV file as it renders: the same bytes as the whole render written
// at once, in memory that does not grow with the length, and nothing left when it is stopped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "command_run.h"
#include "env_guard.h"
#include "output_files.h"
#include "sound/fplay_machine.h"
#include "sound/opna_bridge.h"
#include "sound/wav.h"
#include "sound_test_support.h"
#include "test_dirs.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path &path)
{
    std::vector<uint8_t> bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// vexlan-render started with its output in files; exec all the way down, so that the pid is
// the tool's own.
pid_t start_render(const std::string &args, const fs::path &out_log)
{
    std::string cmd = "exec env -u VEXLAN_YM2608_ROM '" + build_dir() + "/vexlan-render' " + args + " >'" +
                      out_log.string() + "' 2>&1";
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits for the tool: its exit status (-1 when a signal ended it) and its peak memory in KiB.
int wait_render(pid_t pid, long *max_rss_kib)
{
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return -1;
    if (max_rss_kib) *max_rss_kib = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Ten seconds of our test tune: the tool's streamed file is the bytes of the same render held
// whole and written at once; and two minutes take no more memory than a fraction of the file.
TEST(RenderTool, StreamsTheSameBytesAsAWholeRenderInBoundedMemory)
{
    fs::path dir = fresh_test_dir("render", "stream");
    const std::string driver = VEXLAN_TEST_DRIVER_DIR;
    const fs::path streamed = dir / "streamed.wav", whole = dir / "whole.wav";
    pid_t pid = start_render("'" + driver + "' 2 10 '" + streamed.string() + "'", dir / "log");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(wait_render(pid, nullptr), 0) << read_text(dir / "log");

    {
        EnvGuard no_rom("VEXLAN_YM2608_ROM", nullptr);
        sound_test::OwnPath sp;
        ASSERT_EQ(sound_test::load_driver(sp, driver), 0);
        fplay_command(sp, 0, 2);
        std::vector<int16_t> pcm(size_t(10) * 44100 * 2);
        for (size_t done = 0; done < pcm.size() / 2;) {  // the tool's block of 1024 frames
            int n = int(std::min<size_t>(1024, pcm.size() / 2 - done));
            fplay_render(sp, pcm.data() + 2 * done, n);
            done += size_t(n);
        }
        ASSERT_EQ(wav_write(whole.c_str(), pcm.data(), pcm.size() / 2), 0);
    }
    std::vector<uint8_t> a = read_bytes(streamed), b = read_bytes(whole);
    ASSERT_EQ(a.size(), kWavHeaderSize + size_t(10) * 44100 * 4);
    EXPECT_TRUE(a == b) << "the streamed file differs from the whole render";

#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "peak memory is not measured under AddressSanitizer (its shadow memory counts)";
#endif
    const fs::path longer = dir / "longer.wav";
    pid = start_render("'" + driver + "' 2 120 '" + longer.string() + "'", dir / "log");
    long rss_kib = 0;
    ASSERT_EQ(wait_render(pid, &rss_kib), 0) << read_text(dir / "log");
    const uintmax_t size = fs::file_size(longer);
    EXPECT_EQ(size, kWavHeaderSize + uintmax_t(120) * 44100 * 4);
    // holding the render (21 MB) would take at least the file's size
    EXPECT_LT(uintmax_t(rss_kib) * 1024, size / 2)
        << "peak " << rss_kib << " KiB for a " << size << "-byte file";
}

// An hour's render stopped halfway (Ctrl+C, a closed terminal, a kill) removes its temporary
// file and leaves the file already there as it was.
TEST(RenderTool, AStoppedRenderLeavesNothingBehind)
{
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int sig : signals) {
        SCOPED_TRACE(sig);
        fs::path dir = fresh_test_dir("render", "stopped");
        fs::path work = dir / "work";
        fs::create_directories(work);
        const fs::path out = work / "out.wav";
        {
            FILE *f = std::fopen(out.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs("an older render", f);
            std::fclose(f);
        }
        pid_t pid = start_render(
            "'" + std::string(VEXLAN_TEST_DRIVER_DIR) + "' 2 3600 '" + out.string() + "'", dir / "log");
        ASSERT_GT(pid, 0);
        // wait until a megabyte of the render is in its temporary file
        bool underway = false;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!underway && std::chrono::steady_clock::now() < end) {
            for (const std::string &name : folder_listing(work))
                if (name != "out.wav" && fs::file_size(work / name) > (1u << 20)) underway = true;
            if (!underway) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, underway ? sig : SIGKILL);
        int status = wait_render(pid, nullptr);
        ASSERT_TRUE(underway) << "the temporary file never grew";
        EXPECT_EQ(status, 1);
        std::string text = read_text(dir / "log");
        EXPECT_NE(text.find("vexlan-render: stopped by a signal; " + out.string() + " not written\n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(folder_listing(work), std::vector<std::string>{"out.wav"});
        EXPECT_EQ(read_text(out), "an older render");
    }
}
