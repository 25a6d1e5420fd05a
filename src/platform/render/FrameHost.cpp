#include "platform/render/FrameHost.h"

#include <cmath>
#include <exception>

#include "platform/core/Diagnostics.h"
#include "platform/core/FramePumps.h"

namespace rt {

FrameHost::FrameHost(std::shared_ptr<Stage> stage) : stage_(std::move(stage)) {}

FrameHost::~FrameHost() {
    if (surface_) {
        cairo_surface_destroy(surface_);
    }
}

void FrameHost::setRenderScale(double s) {
    if (s > 0 && s != scale_) {
        scale_ = s;
        drawnSerial_ = 0;
    }
}

template <typename Fn>
void FrameHost::guarded(const char* part, Fn&& fn) {
    std::string what;
    try {
        fn();
        return;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "unknown error";
    }
    Diagnostics::error(std::string("[FrameHost::runFrame] uncaught error in ") + part + ": " +
                       what);
    if (errorHandler_) {
        try {
            errorHandler_(what);
        } catch (...) {
            Diagnostics::error("[FrameHost::runFrame] the error handler failed");
        }
    }
}

void FrameHost::runFrame() {
    guarded("events", [this] { pollEvents(); });
    guarded("pumps", [] { FramePumps::runAll(); });
    if (frameCallback_) {
        guarded("update", [this] { frameCallback_(); });
    }
    guarded("timelines", [this] { stage_->advanceFrame(); });
    guarded("render", [this] {
        render();
        present();
    });
    ++frames_;
}

void FrameHost::render() {
    int w = std::max(1, int(std::lround(stage_->stageWidth() * scale_)));
    int h = std::max(1, int(std::lround(stage_->stageHeight() * scale_)));
    if (!surface_ || cairo_image_surface_get_width(surface_) != w ||
        cairo_image_surface_get_height(surface_) != h) {
        if (surface_) {
            cairo_surface_destroy(surface_);
        }
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        drawnSerial_ = 0;
    }
    std::uint64_t serial = DisplayObject::changeSerial();
    drew_ = serial != drawnSerial_;
    if (!drew_) {
        return;
    }
    renderer_.renderStage(*stage_, surface_, Matrix::scaling(scale_, scale_));
    cairo_surface_flush(surface_);
    drawnSerial_ = serial;
}

bool FrameHost::writePng(const std::string& path) const {
    return surface_ && cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace rt
