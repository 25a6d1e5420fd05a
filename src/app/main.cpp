#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display/MouseEvent.h"
#include "platform/render/HeadlessHost.h"
#include "platform/render/SdlHost.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/TextField.h"

namespace {

struct Options {
    bool headless = false;
    std::string screenshot;
    int frames = 1;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--screenshot" && i + 1 < argc) {
            o.screenshot = argv[++i];
        } else if (a == "--frames" && i + 1 < argc) {
            o.frames = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: velto [--headless] [--screenshot FILE] [--frames N]\n");
            return false;
        }
    }
    return true;
}

// The demonstration scene: the demo symbol, with its button answering the pointer.
void buildDemo(rt::Stage& stage) {
    auto& lib = rt::SymbolLibrary::shared();
    for (auto& e : lib.loadDirectory(std::string(VELTO_DATA_DIR) + "/symbols")) {
        std::fprintf(stderr, "%s\n", e.c_str());
    }
    auto demo = lib.createClip("mcDemo");
    if (!demo) {
        return;
    }
    stage.addChild(demo);
    if (auto btn = demo->findPath("btnPlay")) {
        auto clip = std::dynamic_pointer_cast<rt::MovieClip>(btn);
        auto* raw = clip.get();
        btn->addEventListener(rt::MouseEvent::ROLL_OVER,
                              [raw](rt::Event&) { raw->gotoAndStop("OVER"); });
        btn->addEventListener(rt::MouseEvent::ROLL_OUT,
                              [raw](rt::Event&) { raw->gotoAndStop("OUT"); });
        btn->addEventListener(rt::MouseEvent::MOUSE_DOWN,
                              [raw](rt::Event&) { raw->gotoAndStop("DOWN"); });
        btn->addEventListener(rt::MouseEvent::MOUSE_UP,
                              [raw](rt::Event&) { raw->gotoAndStop("OVER"); });
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse(argc, argv, opt)) {
        return 2;
    }
    rt::TextField::installSymbolFactory();
    if (opt.headless) {
        rt::HeadlessHost host;
        buildDemo(host.stage());
        host.step(opt.frames);
        if (!opt.screenshot.empty() && !host.writePng(opt.screenshot)) {
            std::fprintf(stderr, "cannot write %s\n", opt.screenshot.c_str());
            return 1;
        }
        return 0;
    }
    rt::SdlHost host(rt::Stage::create(800, 480), "velto");
    if (!host.open(800, 480)) {
        return 1;
    }
    buildDemo(host.stage());
    host.run();
    return 0;
}
