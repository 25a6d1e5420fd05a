/*
 * Runs the frame loop's steps in a fixed order: events, pumps, the update callback, timelines,
 * then drawing into an owned cairo image and presenting it. Each step is guarded, so one that
 * throws is reported and the next still runs. Drawing is skipped while the display objects' change
 * serial equals drawnSerial_; otherwise the damage tracker picks the rectangles that the renderer
 * repaints. Whatever makes the kept image outdated resets drawnSerial_ to 0.
 */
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
    // Zero, negative and NaN scales are ignored.
    if (s > 0 && s != scale_) {
        scale_ = s;
        drawnSerial_ = 0;
    }
}

void FrameHost::setDamageRegions(bool on) {
    damageRegions_ = on;
    tracker_.invalidateAll();
    drawnSerial_ = 0;
}

void FrameHost::setShowDamage(bool on) {
    showDamage_ = on;
    tracker_.invalidateAll();
    drawnSerial_ = 0;
}

// Runs fn and lets no exception out: the message is logged with the part's name, then passed to
// errorHandler_, whose own failure is only logged.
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

void FrameHost::runPumps() {
    guarded("pumps", [] { FramePumps::runAll(); });
}

void FrameHost::runFrame() {
    guarded("events", [this] { pollEvents(); });
    runPumps();
    if (frameCallback_) {
        guarded("update", [this] { frameCallback_(); });
    }
    guarded("timelines", [this] { stage_->advanceFrame(); });
    // One guard for both, so a failed render is not presented.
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
    // Read before drawing, so a change made during the drawing gives a different serial and the
    // next frame draws again.
    std::uint64_t serial = DisplayObject::changeSerial();
    damage_.clear();
    drew_ = false;
    if (serial == drawnSerial_) {
        return;
    }
    drawnSerial_ = serial;
    try {
        draw(w, h);
    } catch (...) {
        // What the walk saw may not be on screen: the next frame draws everything again.
        tracker_.invalidateAll();
        drawnSerial_ = 0;
        throw;
    }
}

void FrameHost::draw(int w, int h) {
    Matrix base = Matrix::scaling(scale_, scale_);
    damage_ = tracker_.collect(*stage_, base, w, h);
    // With regions off, any damage grows to the whole surface.
    if (!damageRegions_ && !damage_.empty()) {
        damage_.assign(1, Rect{0, 0, double(w), double(h)});
        tracker_.invalidateAll();
    }
    // The last outlines go with the next drawing.
    std::vector<Rect> drawn = damage_;
    drawn.insert(drawn.end(), outlined_.begin(), outlined_.end());
    outlined_.clear();
    if (drawn.empty()) {
        return;
    }
    drew_ = true;
    renderer_.renderStage(*stage_, surface_, base, &drawn, tracker_.id());
    if (showDamage_) {
        cairo_t* cr = cairo_create(surface_);
        cairo_set_source_rgba(cr, 1, 0, 0.4, 0.9);
        cairo_set_line_width(cr, 1);
        for (const Rect& r : damage_) {
            // Half a pixel inwards, the one-pixel line fills whole pixels and stays inside the
            // damage: x 10 with width 20 strokes from 10.5 to 29.5, covering pixels 10 to 29.
            cairo_rectangle(cr, r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1);
        }
        cairo_stroke(cr);
        cairo_destroy(cr);
        // Taken before damage_ receives the old outlines as well, or they would be repainted on
        // every later drawing.
        outlined_ = damage_;
    }
    damage_ = std::move(drawn);
    cairo_surface_flush(surface_);
}

bool FrameHost::writePng(const std::string& path) const {
    return surface_ && cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace rt
