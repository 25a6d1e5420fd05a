#pragma once

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/RenderContext.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/render/CairoCanvas.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"
#include "support/PaintedArea.h"

namespace velto::test {

// What a player sees on the stage, read from the display tree: every shown text and button,
// and the solid art between them. A text or a button is cluttered when anything drawn over it
// and not part of the same widget hides part of it, when it hides a widget below it, when its
// text runs out of its own box, or when it does not lie on the screen.
class ScreenClutter {
  public:
    // Clips that hold independent widgets side by side rather than being one widget: their
    // children may not cover one another.
    static const std::set<std::string>& layerSymbols() {
        static const std::set<std::string> names{"mcGameView", "mcInterface", "mcPlaylistSelector",
                                                 "mcHomePage", "mcPopupContainer"};
        return names;
    }

    explicit ScreenClutter(const rt::Stage& stage)
        : screen_{0, 0, double(stage.stageWidth()), double(stage.stageHeight())} {
        walk(stage, 1.0, {});
    }

    // One line a fault; empty when the screen is clear.
    std::vector<std::string> faults() const {
        std::vector<std::string> out;
        for (const Item& i : items_) {
            if (!i.piece) {
                continue;
            }
            rt::Rect inside = i.area.intersected(screen_);
            if (inside.width < i.area.width - 1 || inside.height < i.area.height - 1) {
                out.push_back(describe(i) + " leaves the screen");
            }
            if (i.cut) {
                out.push_back(describe(i) + " is cut by the edge of its strip");
            }
            if (!i.fits) {
                out.push_back(describe(i) + " runs out of its box");
            }
        }
        for (std::size_t a = 0; a < items_.size(); ++a) {
            for (std::size_t b = a + 1; b < items_.size(); ++b) {
                const Item& under = items_[a];
                const Item& over = items_[b];
                rt::Rect both = under.area.intersected(over.area);
                if ((!under.piece && !over.piece) || both.width <= 2 || both.height <= 2 ||
                    related(under.object, over.object)) {
                    continue;
                }
                const rt::DisplayObject* wu = widgetOf(under.object);
                const rt::DisplayObject* wo = widgetOf(over.object);
                bool fault = under.piece && over.piece;
                if (!over.piece) {
                    // Art over a text or a button hides it, unless it is that widget's own.
                    fault = (wo == nullptr || wo != wu) && inks(*over.object, both);
                } else if (!under.piece) {
                    // A text or a button over another widget's art sits on that widget; a
                    // strip's own controls may lie over the content it scrolls.
                    fault = wu != nullptr && wu != wo && !related(wu, over.object) &&
                            !(under.masked && !over.masked) && inks(*under.object, both);
                }
                if (fault) {
                    out.push_back(describe(over) + " covers " + describe(under));
                }
            }
        }
        return out;
    }

    // Every text and button found, for a failure's message.
    std::string pieces() const {
        std::string s;
        for (const Item& i : items_) {
            if (i.piece) {
                s += "  " + describe(i) + "\n";
            }
        }
        return s;
    }

  private:
    struct Item {
        const rt::DisplayObject* object;
        rt::Rect area;
        bool piece;  // a text or a button; otherwise solid art
        bool fits = true;
        std::string what;
        bool cut = false;
        bool masked = false;  // scrolled content, seen through a mask
    };

    static std::string path(const rt::DisplayObject* o) {
        std::string p;
        for (int n = 0; o && n < 4; o = o->parent(), ++n) {
            std::string name = o->name().empty() ? "?" : o->name();
            if (auto* s = dynamic_cast<const rt::SymbolClip*>(o); s && o->name().empty()) {
                name = s->symbolName();
            }
            p = p.empty() ? name : name + "." + p;
        }
        return p;
    }
    static std::string describe(const Item& i) { return describeArea(i.what, i.area); }
    static bool related(const rt::DisplayObject* a, const rt::DisplayObject* b) {
        for (const rt::DisplayObject* p = a; p; p = p->parent()) {
            if (p == b) {
                return true;
            }
        }
        for (const rt::DisplayObject* p = b; p; p = p->parent()) {
            if (p == a) {
                return true;
            }
        }
        return false;
    }
    // The widget an object belongs to: the nearest button or clip of a widget's own class at or
    // above it, below the nearest layer; none for the art of a layer itself.
    static const rt::DisplayObject* widgetOf(const rt::DisplayObject* o) {
        for (const rt::DisplayObject* p = o; p; p = p->parent()) {
            if (p->name().rfind("container", 0) == 0 || !p->parent()) {
                return nullptr;
            }
            if (auto* s = dynamic_cast<const rt::SymbolClip*>(p)) {
                return layerSymbols().count(s->symbolName()) ? nullptr : p;
            }
            if (isButton(*p)) {
                return p;
            }
        }
        return nullptr;
    }
    static bool showsArt(const rt::DisplayObject& o, const rt::Rect& r) {
        if (!o.visible() || r.isEmpty()) {
            return false;
        }
        if (!o.contentBounds().isEmpty() && !dynamic_cast<const rt::TextField*>(&o) && inks(o, r)) {
            return true;
        }
        if (auto* c = dynamic_cast<const rt::DisplayObjectContainer*>(&o)) {
            for (const auto& child : c->children()) {
                if (showsArt(*child, r)) {
                    return true;
                }
            }
        }
        return false;
    }
    // Whether the object's own art paints solid pixels inside a stage rectangle.
    static bool inks(const rt::DisplayObject& o, const rt::Rect& r) {
        rt::Matrix3 m = o.concatenatedTransform();
        if (!m.isAffine()) {
            return true;
        }
        const int w = int(std::ceil(r.width)), h = int(std::ceil(r.height));
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surface);
        cairo_translate(cr, -r.x, -r.y);
        rt::Matrix a = m.toAffine();
        cairo_matrix_t cm{a.a, a.b, a.c, a.d, a.tx, a.ty};
        cairo_transform(cr, &cm);
        rt::CairoCanvas canvas(cr);
        o.drawContent(canvas, rt::RenderContext{});
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        int solid = 0;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            for (int x = 0; x < w; ++x) {
                solid += (row[x] >> 24) >= 128;
            }
        }
        cairo_surface_destroy(surface);
        return solid >= 6;
    }
    static bool isButton(const rt::DisplayObject& o) {
        auto* s = dynamic_cast<const rt::Sprite*>(&o);
        return s && s->buttonMode() && o.mouseEnabled();
    }
    // The text as drawn, in stage pixels, and whether it stays inside its box.
    static rt::Rect ink(const rt::TextField& t, bool& fits) {
        rt::Rect local;
        double y = 2;
        for (int i = 0; i < t.numLines(); ++i) {
            rt::TextLineMetrics m = t.getLineMetrics(i);
            // The glyphs: from a little under the line's top to the baseline and half the
            // descent, not the line's whole box.
            if (m.width > 0) {
                double top = y + m.ascent * 0.2;
                local = local.united({m.x, top, m.width, y + m.ascent + m.descent / 2 - top});
            }
            y += m.height;
        }
        rt::Rect box = t.contentBounds();
        fits = local.left() >= box.left() - 3 && local.right() <= box.right() + 3 &&
               local.top() >= box.top() - 3 && local.bottom() <= box.bottom() + 3;
        return t.concatenatedTransform().transformRect(local.intersected(box));
    }

    void walk(const rt::DisplayObject& o, double alpha, std::vector<rt::Rect> masks) {
        if (!o.visible() || o.isMask()) {
            return;
        }
        alpha *= o.alpha();
        if (alpha <= 0.05) {
            return;
        }
        if (o.parent() && o.parent()->name() == "container_popups") {
            // A popup is modal: what lies under it is not meant to be used.
            items_.clear();
        }
        if (auto m = o.mask()) {
            masks.push_back(m->concatenatedTransform().transformRect(m->contentBounds()));
        }
        if (auto* t = dynamic_cast<const rt::TextField*>(&o)) {
            if (t->text().find_first_not_of(" \n\t\r") != std::string::npos || t->isInput()) {
                bool fits = true;
                rt::Rect area = t->isInput() ? paintedArea(o) : ink(*t, fits);
                add({&o, area, true, fits, "text \"" + t->text().substr(0, 24) + "\" " + path(&o)},
                    masks);
            }
            return;
        }
        if (isButton(o)) {
            // A button with no art of its own to see (a hit area over a picture) hides nothing.
            if (rt::Rect area = paintedArea(o); showsArt(o, area)) {
                add({&o, area, true, true, "button " + path(&o)}, masks);
            }
        } else if (rt::Rect own = o.contentBounds(); !own.isEmpty() && alpha >= 0.5) {
            rt::Rect area = o.concatenatedTransform().transformRect(own);
            rt::Rect shown = area.intersected(screen_);
            if (shown.width * shown.height >= 0.9 * screen_.width * screen_.height) {
                // A backdrop: what lies under it is not meant to be seen.
                items_.clear();
            } else {
                add({&o, area, false, true, "art " + path(&o)}, masks);
            }
        }
        if (auto* c = dynamic_cast<const rt::DisplayObjectContainer*>(&o)) {
            for (const auto& child : c->children()) {
                walk(*child, alpha, masks);
            }
        }
    }
    // What a mask lets through. A strip's mask may cut a piece along the strip, where the
    // strip scrolls, but not across it.
    void add(Item i, const std::vector<rt::Rect>& masks) {
        for (const rt::Rect& m : masks) {
            rt::Rect shown = i.area.intersected(m);
            if (shown.isEmpty()) {
                return;
            }
            bool across = m.width >= m.height ? shown.height < i.area.height - 1
                                              : shown.width < i.area.width - 1;
            if (i.piece && across) {
                i.cut = true;
            }
            i.area = shown;
            i.masked = true;
        }
        if (i.area.width > 1 && i.area.height > 1) {
            items_.push_back(std::move(i));
        }
    }

    rt::Rect screen_;
    std::vector<Item> items_;
};

}  // namespace velto::test
