/*
 * Moves an object so that its visible edge meets a screen edge, measured from the parent's origin
 * at the stage's centre. Each axis is handled alone, so a side without LEFT or RIGHT leaves x as
 * it was.
 */
#include "utils/Dock.h"

#include "platform/display/DisplayObjectContainer.h"
#include "utils/AppInfo.h"

namespace velto {

double Dock::globalScale() {
    double s = AppInfo::globalScale();
    // A scale of 0 would send the object to infinity.
    return s != 0 ? s : 1;
}

void Dock::attach(rt::DisplayObject* object, const std::string& side, double marginX,
                  double marginY) {
    if (!object || !object->parent()) {
        return;
    }
    rt::Rect b = object->getBounds(object);
    rt::Point p = object->parent()->localToGlobal({0, 0});
    double scale = globalScale();
    bool left = side.find("LEFT") != std::string::npos;
    bool right = side.find("RIGHT") != std::string::npos;
    bool top = side.find("TOP") != std::string::npos;
    bool bottom = side.find("BOTTOM") != std::string::npos;
    double sx = object->scaleX(), sy = object->scaleY();
    if (left || right) {
        double edge = left ? -p.x : p.x;
        double offset =
            left ? (sx > 0 ? b.left() : b.right()) * sx : (sx > 0 ? b.right() : b.left()) * sx;
        double margin = left ? marginX : -marginX;
        // Origin at 400, scale 2, left bound -10 and margin 5 give -200 + 10 + 5 = -185.
        object->setX(edge / scale - offset + margin);
    }
    if (top || bottom) {
        double edge = top ? -p.y : p.y;
        double offset =
            top ? (sy > 0 ? b.top() : b.bottom()) * sy : (sy > 0 ? b.bottom() : b.top()) * sy;
        double margin = top ? marginY : -marginY;
        object->setY(edge / scale - offset + margin);
    }
}

}  // namespace velto
