#include "platform/render/CoverageFill.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rt {

namespace {
// One mask per thread, reused: it only grows.
class MaskSurface {
  public:
    ~MaskSurface() { release(); }
    cairo_t* begin(int w, int h) {
        if (w > width_ || h > height_ || (cr_ && cairo_status(cr_) != CAIRO_STATUS_SUCCESS)) {
            release();
            width_ = std::max({w, 64, std::min(CoverageFill::MAX_SIDE, width_ * 2)});
            height_ = std::max({h, 64, std::min(CoverageFill::MAX_SIDE, height_ * 2)});
            surface_ = cairo_image_surface_create(CAIRO_FORMAT_A8, width_, height_);
            cr_ = cairo_create(surface_);
        }
        cairo_surface_flush(surface_);
        unsigned char* d = cairo_image_surface_get_data(surface_);
        int stride = cairo_image_surface_get_stride(surface_);
        for (int y = 0; y < h; ++y) {
            std::memset(d + std::size_t(y) * std::size_t(stride), 0, std::size_t(w));
        }
        cairo_surface_mark_dirty_rectangle(surface_, 0, 0, w, h);
        cairo_new_path(cr_);
        cairo_set_source_rgba(cr_, 0, 0, 0, 1);
        return cr_;
    }
    // The top-left w x h as a surface of its own, sharing the pixels.
    cairo_surface_t* view(int w, int h) {
        cairo_surface_flush(surface_);
        return cairo_image_surface_create_for_data(cairo_image_surface_get_data(surface_),
                                                   CAIRO_FORMAT_A8, w, h,
                                                   cairo_image_surface_get_stride(surface_));
    }

  private:
    void release() {
        if (cr_) {
            cairo_destroy(cr_);
            cairo_surface_destroy(surface_);
            cr_ = nullptr;
            surface_ = nullptr;
        }
    }
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    int width_ = 0, height_ = 0;
};

thread_local MaskSurface t_mask;
}  // namespace

CoverageFill::CoverageFill(cairo_t* target, const Rect& local) : target_(target) {
    if (!(local.width > 0 && local.height > 0)) {
        return;
    }
    cairo_matrix_t m;
    cairo_get_matrix(target, &m);
    double det = m.xx * m.yy - m.xy * m.yx;
    if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) {
        return;  // flattened to nothing
    }
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (double px : {local.x, local.right()}) {
        for (double py : {local.y, local.bottom()}) {
            double dx = px, dy = py;
            cairo_matrix_transform_point(&m, &dx, &dy);
            x0 = std::min(x0, dx);
            y0 = std::min(y0, dy);
            x1 = std::max(x1, dx);
            y1 = std::max(y1, dy);
        }
    }
    double cx0, cy0, cx1, cy1;
    cairo_save(target);
    cairo_identity_matrix(target);
    cairo_clip_extents(target, &cx0, &cy0, &cx1, &cy1);
    cairo_restore(target);
    // A pixel of margin for antialiasing, in whole pixels. The mask holds all of the shape,
    // not only what the clip shows: cairo rasterises a shape cut by a clip a little
    // differently, and a part of the screen drawn again must match what was there.
    x0 = std::floor(x0) - 1;
    y0 = std::floor(y0) - 1;
    x1 = std::ceil(x1) + 1;
    y1 = std::ceil(y1) + 1;
    if (!(x1 > x0 && y1 > y0) || !(std::min(x1, cx1) > std::max(x0, cx0)) ||
        !(std::min(y1, cy1) > std::max(y0, cy0))) {
        return;  // outside the clip, or NaN
    }
    if (x1 - x0 > MAX_SIDE || y1 - y0 > MAX_SIDE || std::fabs(x0) > 1e9 || std::fabs(y0) > 1e9) {
        width_ = height_ = 1;  // not empty, but too large for a mask
        return;
    }
    x_ = int(x0);
    y_ = int(y0);
    width_ = int(x1 - x0);
    height_ = int(y1 - y0);
    context_ = t_mask.begin(width_, height_);
    m.x0 -= x_;
    m.y0 -= y_;
    cairo_set_matrix(context_, &m);
    cairo_set_antialias(context_, cairo_get_antialias(target));
    cairo_set_tolerance(context_, cairo_get_tolerance(target));
}

void CoverageFill::composite() {
    if (!context_) {
        return;
    }
    cairo_new_path(context_);
    cairo_surface_t* coverage = t_mask.view(width_, height_);
    cairo_save(target_);
    cairo_identity_matrix(target_);
    cairo_mask_surface(target_, coverage, x_, y_);
    cairo_restore(target_);
    cairo_surface_destroy(coverage);
    context_ = nullptr;
}

bool CoverageFill::axisAligned(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return m.xy == 0 && m.yx == 0;
}

}  // namespace rt
