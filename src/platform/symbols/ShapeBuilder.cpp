/*
 * Replays parsed shape items as calls on a Graphics: line style, fill, outline, and then the fill
 * and line are closed again so nothing carries over to the next item. Path outlines come from
 * text, read by a small cursor that hands out numbers while drawPath keeps the pen position, the
 * start of the current subpath and the command in force. Segments are drawn as they are read, with
 * no separate checking pass beforehand.
 */
#include "platform/symbols/ShapeBuilder.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace rt {

namespace {
void beginFill(Graphics& g, const FillSpec& f) {
    switch (f.kind) {
        case FillSpec::NONE:
            break;
        case FillSpec::SOLID:
            g.beginFill(f.color, f.alpha);
            break;
        case FillSpec::LINEAR:
        case FillSpec::RADIAL:
            // The box rotation is stored in degrees and converted to radians here: 90 becomes
            // about 1.571.
            g.beginGradientFill(
                f.kind == FillSpec::LINEAR ? GradientType::LINEAR : GradientType::RADIAL, f.colors,
                f.alphas, f.ratios,
                Matrix::createGradientBox(f.box.width, f.box.height, f.boxRotation * M_PI / 180,
                                          f.box.x, f.box.y),
                SpreadMethod::PAD, f.focal);
            break;
    }
}

// A cursor over the path text. It only refers to the string, which must outlive it, and drawPath
// moves `i` itself when it takes a command letter.
struct PathReader {
    const std::string& s;
    std::size_t i = 0;

    void skip() {
        while (i < s.size() && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == ',')) {
            ++i;
        }
    }
    // strtod decides where a number ends, so "10-5" reads as 10 and then -5 with no separator
    // between them. On failure the cursor has passed the separators but stays on whatever is not a
    // number.
    bool number(double& v) {
        skip();
        if (i >= s.size()) {
            return false;
        }
        const char* start = s.c_str() + i;
        char* end = nullptr;
        v = std::strtod(start, &end);
        if (end == start) {
            return false;
        }
        i += std::size_t(end - start);
        return true;
    }
    // Only peeks at the first character: a lone sign or dot counts as the start of a number.
    bool atNumber() {
        skip();
        return i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '-' ||
                                s[i] == '+' || s[i] == '.');
    }
};
}  // namespace

bool drawPath(Graphics& g, const std::string& path) {
    PathReader r{path};
    double cx = 0, cy = 0, sx = 0, sy = 0;
    // Zero means no command is in force, so the next thing read must be a letter.
    char cmd = 0;
    while (true) {
        r.skip();
        if (r.i >= path.size()) {
            return true;
        }
        // A letter replaces the command in force. Without one the last command repeats with new
        // numbers, so "L 1 1 2 2" draws two lines.
        if (std::isalpha(static_cast<unsigned char>(path[r.i]))) {
            cmd = path[r.i++];
        } else if (!cmd) {
            return false;
        }
        bool rel = std::islower(static_cast<unsigned char>(cmd));
        // Fixed before the pen moves, so all points of a relative curve are measured from where it
        // starts: with the pen at 10,0, "q 5 5 10 0" has its control point at 15,5 and ends at
        // 20,0.
        double ox = rel ? cx : 0, oy = rel ? cy : 0;
        double v[6];
        switch (std::toupper(static_cast<unsigned char>(cmd))) {
            case 'M':
                if (!r.number(v[0]) || !r.number(v[1])) {
                    return false;
                }
                // The start of the subpath is remembered as well, because Z returns to it.
                cx = sx = v[0] + ox;
                cy = sy = v[1] + oy;
                g.moveTo(cx, cy);
                cmd = rel ? 'l' : 'L';  // further pairs are lines
                break;
            case 'L':
                if (!r.number(v[0]) || !r.number(v[1])) {
                    return false;
                }
                cx = v[0] + ox;
                cy = v[1] + oy;
                g.lineTo(cx, cy);
                break;
            case 'H':
                if (!r.number(v[0])) {
                    return false;
                }
                cx = v[0] + ox;
                g.lineTo(cx, cy);
                break;
            case 'V':
                if (!r.number(v[0])) {
                    return false;
                }
                cy = v[0] + oy;
                g.lineTo(cx, cy);
                break;
            case 'Q':
                for (int k = 0; k < 4; ++k) {
                    if (!r.number(v[k])) {
                        return false;
                    }
                }
                g.curveTo(v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy);
                cx = v[2] + ox;
                cy = v[3] + oy;
                break;
            case 'C':
                for (int k = 0; k < 6; ++k) {
                    if (!r.number(v[k])) {
                        return false;
                    }
                }
                g.cubicCurveTo(v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy, v[4] + ox, v[5] + oy);
                cx = v[4] + ox;
                cy = v[5] + oy;
                break;
            case 'Z':
                g.lineTo(sx, sy);
                cx = sx;
                cy = sy;
                // Z takes no numbers, and clearing the command below means that a letter has to
                // follow before anything else is drawn.
                if (r.atNumber()) {
                    return false;
                }
                cmd = 0;
                break;
            default:
                return false;
        }
    }
}

void drawShapeItem(Graphics& g, const ShapeItem& it) {
    if (it.line.on) {
        g.lineStyle(it.line.width, it.line.color, it.line.alpha);
    } else {
        g.lineStyle();
    }
    beginFill(g, it.fill);
    const auto& v = it.v;
    // Values the item does not give read as 0, so a short list never reaches past its end.
    auto at = [&v](std::size_t i) { return i < v.size() ? v[i] : 0.0; };
    switch (it.kind) {
        case ShapeItem::RECT:
            g.drawRect(at(0), at(1), at(2), at(3));
            break;
        case ShapeItem::ROUND_RECT:
            // The sixth value is optional; -1 is passed in its place when it is absent.
            g.drawRoundRect(at(0), at(1), at(2), at(3), at(4), v.size() > 5 ? v[5] : -1);
            break;
        case ShapeItem::CIRCLE:
            g.drawCircle(at(0), at(1), at(2));
            break;
        case ShapeItem::ELLIPSE:
            g.drawEllipse(at(0), at(1), at(2), at(3));
            break;
        case ShapeItem::POLYGON:
            // Values are taken in pairs and an odd last one is ignored: five values give two
            // points. The outline is then closed back to the first point.
            for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
                i == 0 ? g.moveTo(v[0], v[1]) : g.lineTo(v[i], v[i + 1]);
            }
            if (v.size() >= 2) {
                g.lineTo(v[0], v[1]);
            }
            break;
        case ShapeItem::PATH:
            drawPath(g, it.path);
            break;
    }
    // Matches beginFill, which opens nothing for NONE.
    if (it.fill.kind != FillSpec::NONE) {
        g.endFill();
    }
    g.lineStyle();
}

}  // namespace rt
