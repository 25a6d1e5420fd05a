/*
 * Stacks materials and flattens them, first at the bottom, into one premultiplied ARGB picture, or
 * into one colour when no layer has a picture. prepare() drives this: it readies the layers,
 * combines their versions into one number and flattens again only if that number differs from the
 * last. Composites may be nested, in which case the inner one's flattened result serves as a
 * layer.
 */
#include "platform/three/CompositeMaterial.h"

#include <algorithm>

#include "platform/three/ColorMaterial.h"

namespace rt {

namespace {

std::uint32_t premultipliedColor(const ColorMaterial& c) {
    // An opacity of 0.5 gives alpha 128, and a full channel of 255 becomes (255 * 128 + 127) / 255
    // = 128. The added 127 rounds the division.
    auto a = std::uint32_t(std::clamp(c.fillAlpha(), 0.0, 1.0) * 255 + 0.5);
    std::uint32_t rgb = c.fillColor();
    auto ch = [&](int shift) { return ((rgb >> shift & 0xFF) * a + 127) / 255; };
    return a << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
}

// Both pixels must be premultiplied: no source channel then exceeds its alpha, and the final sum
// stays within 255 without carrying into the next channel.
inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    std::uint32_t sa = src >> 24;
    if (sa == 255) {
        return src;
    }
    if (sa == 0) {
        return dst;
    }
    std::uint32_t k = 255 - sa;
    // Two channels share each word, 16 bits apart. The largest product, 255 * 254, still fits in
    // 16 bits with its rounding terms, so they do not mix.
    std::uint32_t rb = (dst & 0x00FF00FF) * k;
    std::uint32_t ag = (dst >> 8 & 0x00FF00FF) * k;
    // Divides by 255 with shifts: for k = 127 and a channel of 255, (32385 + 128 + 126) >> 8 =
    // 127.
    rb = ((rb + 0x00800080 + (rb >> 8 & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    ag = ((ag + 0x00800080 + (ag >> 8 & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    return src + (rb | ag << 8);
}

}  // namespace

std::shared_ptr<CompositeMaterial> CompositeMaterial::create() {
    return std::shared_ptr<CompositeMaterial>(new CompositeMaterial());
}

void CompositeMaterial::addMaterial(MaterialPtr m) {
    // A composite holding itself would make prepare() and version() recurse without end.
    if (m && m.get() != this) {
        if (m->doubleSided()) {
            setDoubleSided(true);
        }
        materials_.push_back(std::move(m));
        changed();
    }
}

void CompositeMaterial::removeMaterial(const Material& m) {
    auto it = std::find_if(materials_.begin(), materials_.end(),
                           [&](const MaterialPtr& p) { return p.get() == &m; });
    if (it != materials_.end()) {
        materials_.erase(it);
        changed();
    }
}

void CompositeMaterial::removeAllMaterials() {
    materials_.clear();
    changed();
}

std::uint64_t CompositeMaterial::version() const {
    std::uint64_t v = Material::version();
    for (const auto& m : materials_) {
        // Multiplying before each addition makes the result depend on the order of the layers as
        // well as their versions. Overflow simply wraps, as the type is unsigned.
        v = v * 1099511628211ull + m->version();
    }
    return v;
}

void CompositeMaterial::prepare() {
    // Layers come first because preparing one may change its version, and flatten() reads the
    // finished result of nested composites.
    for (const auto& m : materials_) {
        m->prepare();
    }
    std::uint64_t v = version();
    if (v != flatVersion_) {
        flatten();
        flatVersion_ = v;
    }
}

void CompositeMaterial::flatten() {
    int w = 0, h = 0;
    for (const auto& m : materials_) {
        if (m->kind() == Kind::COMPOSITE) {
            auto& f = static_cast<const CompositeMaterial&>(*m).flat();
            // Width and height grow separately: layers of 64 x 128 and 256 x 32 give 256 x 128.
            w = std::max(w, f.width);
            h = std::max(h, f.height);
        } else if (auto b = m->bitmap(); b && b->width() > 0 && b->height() > 0) {
            w = std::max(w, b->width());
            h = std::max(h, b->height());
        }
    }
    flat_.width = w;
    flat_.height = h;
    // No layer has a picture, so blending single colours is enough and the pixel list stays empty,
    // which an enclosing composite takes as a sign to use the colour.
    if (w == 0 || h == 0) {
        flat_.pixels.clear();
        std::uint32_t c = 0;
        for (const auto& m : materials_) {
            if (m->kind() == Kind::COLOR) {
                c = over(premultipliedColor(static_cast<const ColorMaterial&>(*m)), c);
            } else if (m->kind() == Kind::COMPOSITE) {
                c = over(static_cast<const CompositeMaterial&>(*m).flat().color, c);
            }
        }
        flat_.color = c;
        return;
    }
    flat_.pixels.assign(std::size_t(w) * h, 0);
    std::vector<int> xs(w);
    for (const auto& m : materials_) {
        if (m->kind() == Kind::COLOR) {
            std::uint32_t c = premultipliedColor(static_cast<const ColorMaterial&>(*m));
            // An opaque colour hides everything below it, so a plain fill replaces the blending.
            if (c >> 24 == 255) {
                std::fill(flat_.pixels.begin(), flat_.pixels.end(), c);
            } else {
                for (auto& p : flat_.pixels) {
                    p = over(c, p);
                }
            }
            continue;
        }
        const std::uint32_t* src = nullptr;
        int sw = 0, sh = 0, sstride = 0;
        std::uint32_t solid = 0;
        if (m->kind() == Kind::COMPOSITE) {
            auto& f = static_cast<const CompositeMaterial&>(*m).flat();
            src = f.pixels.empty() ? nullptr : f.pixels.data();
            sw = f.width;
            sh = f.height;
            sstride = f.width;
            solid = f.color;
        } else if (auto b = m->bitmap(); b && b->width() > 0 && b->height() > 0) {
            src = b->pixels();
            sw = b->width();
            sh = b->height();
            // The stride is in bytes, while the rows below are stepped in 32-bit pixels.
            sstride = b->stride() / 4;
        }
        if (!src) {
            // A nested composite made only of colours ends up here. Zero is fully transparent and
            // can be skipped.
            if (solid) {
                for (auto& p : flat_.pixels) {
                    p = over(solid, p);
                }
            }
            continue;
        }
        if (sw == w && sh == h) {
            for (int y = 0; y < h; ++y) {
                const std::uint32_t* row = src + std::size_t(y) * sstride;
                std::uint32_t* out = flat_.pixels.data() + std::size_t(y) * w;
                for (int x = 0; x < w; ++x) {
                    out[x] = over(row[x], out[x]);
                }
            }
            continue;
        }
        for (int x = 0; x < w; ++x) {
            // Samples the nearest source pixel from the centre of each target pixel: stretching 2
            // to 4 gives columns 0, 0, 1, 1. The columns are the same for every row, so they are
            // worked out once per layer.
            xs[x] = std::min(sw - 1, int((x + 0.5) * sw / w));
        }
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* row =
                src + std::size_t(std::min(sh - 1, int((y + 0.5) * sh / h))) * sstride;
            std::uint32_t* out = flat_.pixels.data() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                out[x] = over(row[xs[x]], out[x]);
            }
        }
    }
}

}  // namespace rt
