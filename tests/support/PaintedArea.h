#pragma once

#include <string>

#include "platform/display/DisplayObjectContainer.h"

namespace velto::test {

// The stage area an object and its children paint: shown parts only, masks left out, and
// nothing at or below `faintest` opacity.
inline rt::Rect paintedArea(const rt::DisplayObject& o, double faintest = 0.05) {
    rt::Rect r;
    if (!o.visible() || o.alpha() <= faintest || o.isMask()) {
        return r;
    }
    if (rt::Rect own = o.contentBounds(); !own.isEmpty()) {
        r = o.concatenatedTransform().transformRect(own);
    }
    if (auto* c = dynamic_cast<const rt::DisplayObjectContainer*>(&o)) {
        for (const auto& child : c->children()) {
            r = r.united(paintedArea(*child, faintest));
        }
    }
    return r;
}

// "name (left,top to right,bottom)" in whole stage pixels, for a failure's message.
inline std::string describeArea(const std::string& name, const rt::Rect& area) {
    auto n = [](double v) { return std::to_string(int(v)); };
    return name + " (" + n(area.left()) + "," + n(area.top()) + " to " + n(area.right()) + "," +
           n(area.bottom()) + ")";
}

}  // namespace velto::test
