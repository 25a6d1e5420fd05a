#include "platform/render/SdlHost.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/display/Shape.h"

extern char** environ;

namespace rt {
namespace {

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "";
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        std::string dir =
            p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

// Runs this very test again under a virtual X server.
int rerunUnderXvfb() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        return -1;
    }
    self[n] = 0;
    std::string filter = "--gtest_filter=SdlHost.OpensAWindowAndClosesCleanly";
    setenv("VELTO_SDL_UNDER_XVFB", "1", 1);
    const char* argv[] = {"xvfb-run", "-a", self, filter.c_str(), nullptr};
    pid_t pid;
    int rc = posix_spawnp(&pid, "xvfb-run", nullptr, nullptr, const_cast<char**>(argv), environ);
    unsetenv("VELTO_SDL_UNDER_XVFB");
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SdlHost, OpensAWindowAndClosesCleanly) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        if (std::getenv("VELTO_SDL_UNDER_XVFB") || !onPath("xvfb-run")) {
            GTEST_SKIP() << "no display and no xvfb-run";
        }
        EXPECT_EQ(rerunUnderXvfb(), 0);
        return;
    }
    auto stage = Stage::create(800, 480);
    auto box = Shape::create();
    box->graphics().beginFill(0xFF0000);
    box->graphics().drawRect(0, 0, 100, 100);
    stage->addChild(box);
    SdlHost host(stage, "test");
    ASSERT_TRUE(host.open(400, 240, true));
    int frames = 0;
    host.setFrameCallback([&] {
        if (++frames == 3) {
            host.quit();
        }
    });
    host.run();
    EXPECT_EQ(frames, 3);
    EXPECT_NEAR(host.renderScale(), 0.5, 1e-9);  // 800 x 480 fitted into 400 x 240
    ASSERT_TRUE(host.surface());
    EXPECT_EQ(cairo_image_surface_get_width(host.surface()), 400);
    host.close();
    EXPECT_FALSE(host.isOpen());
}

}  // namespace
}  // namespace rt
