// Window tests on a real X server: the test program runs itself again under xvfb-run with
// VEXLAN_TEST_X11 set, and that run draws into an actual window.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline bool x11_rerun_is_child()
{
    return std::getenv("VEXLAN_TEST_X11") != nullptr;
}

inline bool x11_rerun_available()
{
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

// Runs the tests matching filter in this program under xvfb-run with the given screen
// geometry ("1024x768x24") and extra environment ("NAME=value ..."), and expects one pass.
inline void x11_rerun(const char *filter, const char *screen, const char *extra_env)
{
    char self[1024];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    // -noreset: a test that closes its last window and opens another would otherwise meet the
    // server in its reset and be refused
    std::string cmd = std::string("xvfb-run -a -s '-noreset -screen 0 ") + screen +
                      "' env SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software VEXLAN_TEST_X11=1 "
                      "ASAN_OPTIONS=detect_leaks=0 " +
                      extra_env + " '" + self + "' --gtest_filter=" + filter + " 2>&1";
    FILE *run = popen(cmd.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string out;
    char buf[512];
    while (size_t got = fread(buf, 1, sizeof buf, run)) out.append(buf, got);
    EXPECT_EQ(pclose(run), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
}
