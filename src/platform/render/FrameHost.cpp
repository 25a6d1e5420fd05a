#include "platform/render/FrameHost.h"

#include <cmath>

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

void FrameHost::runFrame() {
    pollEvents();
    FramePumps::runAll();
    if (frameCallback_) {
        frameCallback_();
    }
    stage_->advanceFrame();
    render();
    present();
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
