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

// Runs this very test again under a virtual X server of 1024 x 768, with no window manager.
int rerunUnderXvfb(const std::string& test) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        return -1;
    }
    self[n] = 0;
    std::string filter = "--gtest_filter=SdlHost." + test;
    setenv("VELTO_SDL_UNDER_XVFB", "1", 1);
    const char* argv[] = {"xvfb-run", "-a",           "-s",   "-screen 0 1024x768x24",
                          self,       filter.c_str(), nullptr};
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

// True when the test may go on here; otherwise it has run again under Xvfb, or is skipped.
bool onADisplay(const std::string& test) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        return true;
    }
    if (std::getenv("VELTO_SDL_UNDER_XVFB") || !onPath("xvfb-run")) {
        return false;
    }
    EXPECT_EQ(rerunUnderXvfb(test), 0);
    return false;
}

TEST(SdlHost, OpensAWindowAndClosesCleanly) {
    if (!onADisplay("OpensAWindowAndClosesCleanly")) {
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

// F11 as a player presses it: the window covers the screen (with or without a window
// manager), the 800 x 480 stage keeps its size, scaled up between bars, and the second F11
// brings back the window as it was.
TEST(SdlHost, F11TogglesAScreenSizedWindowWithTheStageLetterboxed) {
    if (!onADisplay("F11TogglesAScreenSizedWindowWithTheStageLetterboxed")) {
        return;
    }
    auto stage = Stage::create(800, 480);
    stage->setScaleMode(StageScaleMode::NO_SCALE);
    SdlHost host(stage, "test");
    ASSERT_TRUE(host.open(800, 480));
    SDL_Window* window = host.window();
    SDL_Rect screen;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
    auto press = [&](SDL_Keycode k) {
        for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.sym = k;
            SDL_PushEvent(&e);
        }
        for (int i = 0; i < 20; ++i) {
            host.runFrame();
            SDL_Delay(10);
        }
    };
    int w = 0, h = 0;
    press(SDLK_F11);
    EXPECT_TRUE(host.isFullScreen());
    EXPECT_EQ(stage->displayState(), StageDisplayState::FULL_SCREEN_INTERACTIVE);
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, screen.w);
    EXPECT_EQ(h, screen.h);
    EXPECT_EQ(stage->stageWidth(), 800);
    EXPECT_EQ(stage->stageHeight(), 480);
    // 1024 x 768 holds the stage at 1.28: 1024 x 614, bars above and below.
    EXPECT_NEAR(host.renderScale(), double(screen.w) / 800, 1e-3);

    press(SDLK_F11);
    EXPECT_FALSE(host.isFullScreen());
    EXPECT_EQ(stage->displayState(), StageDisplayState::NORMAL);
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(stage->stageWidth(), 800);
    EXPECT_NEAR(host.renderScale(), 1, 1e-9);
    host.close();
}

}  // namespace
}  // namespace rt
