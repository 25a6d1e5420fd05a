/*
 * Turns the JSON text of a symbol document into symbol definitions plus a list of error lines.
 * parseSymbols measures the nesting depth, builds the document, then hands each entry under
 * "symbols" to symbolOf, which reads its children through childOf; an inline child goes back into
 * symbolOf one level deeper. Small readers check the type and range of single values and throw
 * Bad. The catches on the way up add the place to the message, and parseSymbols turns it into an
 * error line so the remaining symbols still load. The asset root reaches childOf through a
 * thread-local that must be set before any symbol is read.
 */
#include "platform/symbols/SymbolParser.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "platform/symbols/ShapeBuilder.h"

namespace rt {

namespace {
using nlohmann::json;

// A fault in one symbol: the message says where.
struct Bad : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Upper limit for a symbol's frame count, its stop frames and its labels in object form.
constexpr int MAX_FRAMES = 100000;
// Inline children nest one symbol in another; deeper files are refused before the stack runs out.
constexpr int MAX_NESTING = 64;
// Every number of a file stays far inside an int and a pixel surface: a larger one is a fault of
// the file, never converted.
constexpr double MAX_NUMBER = 1e9;
// The JSON itself: a deeper document is refused before any recursion over it.
constexpr int MAX_JSON_DEPTH = 256;
// The folder art paths are relative to, while a file is read.
thread_local std::string g_assetRoot;

// Takes a number or a text such as "#ff8800"; `what` opens the error message. A number with a
// fraction is neither an integer nor a text, so it ends in the throw.
std::uint32_t colorOf(const json& j, const std::string& what) {
    std::uint32_t c = 0;
    if (j.is_number_unsigned() || j.is_number_integer()) {
        // The mask keeps the low 24 bits, so a number with a higher byte loses it: 0xFFFF0000
        // becomes 0xFF0000.
        return std::uint32_t(j.get<long long>()) & 0xFFFFFF;
    }
    if (!j.is_string() || !parseColor(j.get<std::string>(), c)) {
        throw Bad(what + ": bad colour " + (j.is_string() ? j.get<std::string>() : j.type_name()));
    }
    return c;
}

// A missing key gives the default, which is not range-checked. A key that is present must hold a
// number, so an explicit null is a fault and not a way to ask for the default. On a value that is
// not an object, find() reports no match, so the default comes back there too.
double num(const json& o, const char* key, double dflt) {
    auto it = o.find(key);
    if (it == o.end()) {
        return dflt;
    }
    if (!it->is_number()) {
        throw Bad(std::string("'") + key + "' is not a number");
    }
    double v = it->get<double>();
    // Written as a negated "inside" test so that a NaN, for which both comparisons are false, is
    // refused as well.
    if (!(v >= -MAX_NUMBER && v <= MAX_NUMBER)) {
        throw Bad(std::string("'") + key + "' is out of range");
    }
    return v;
}

// Drops the fraction toward zero, so 2.9 gives 2. The conversion cannot overflow for a value from
// the file, because num() has already limited it to 1e9, below the largest 32-bit int.
int whole(const json& o, const char* key, int dflt) {
    return int(num(o, key, dflt));
}

bool flag(const json& o, const char* key, bool dflt) {
    auto it = o.find(key);
    if (it == o.end()) {
        return dflt;
    }
    if (!it->is_boolean()) {
        throw Bad(std::string("'") + key + "' is not true or false");
    }
    return it->get<bool>();
}

std::string str(const json& o, const char* key, std::string dflt = {}) {
    auto it = o.find(key);
    if (it == o.end()) {
        return dflt;
    }
    if (!it->is_string()) {
        throw Bad(std::string("'") + key + "' is not a text");
    }
    return it->get<std::string>();
}

// Reads a list of at least `min` numbers. Longer lists pass, and the caller decides what extra
// entries mean, as fillOf does with the optional fifth number of a gradient box.
std::vector<double> numbers(const json& j, const std::string& what, std::size_t min) {
    if (!j.is_array() || j.size() < min) {
        throw Bad(what + " needs at least " + std::to_string(min) + " numbers");
    }
    std::vector<double> v;
    for (auto& e : j) {
        if (!e.is_number()) {
            throw Bad(what + " holds a non-number");
        }
        double d = e.get<double>();
        if (!(d >= -MAX_NUMBER && d <= MAX_NUMBER)) {
            throw Bad(what + " holds a number out of range");
        }
        v.push_back(d);
    }
    return v;
}

// Accepts a bare colour (solid, with the alpha FillSpec starts with), an object with "color", or
// an object with gradient stops. When several keys are present, "color" wins over "linear", and
// "linear" over "radial".
FillSpec fillOf(const json& j) {
    FillSpec f;
    if (j.is_string() || j.is_number()) {
        f.kind = FillSpec::SOLID;
        f.color = colorOf(j, "fill");
        return f;
    }
    if (!j.is_object()) {
        throw Bad("bad fill");
    }
    // Keys are tested with contains() before they are indexed, here and in the other readers:
    // operator[] on a const json object requires that the key exists.
    if (j.contains("color")) {
        f.kind = FillSpec::SOLID;
        f.color = colorOf(j["color"], "fill");
        f.alpha = num(j, "alpha", 1);
        return f;
    }
    const json* stops = nullptr;
    if (j.contains("linear")) {
        f.kind = FillSpec::LINEAR;
        stops = &j["linear"];
    } else if (j.contains("radial")) {
        f.kind = FillSpec::RADIAL;
        stops = &j["radial"];
    } else {
        throw Bad("a fill needs color, linear or radial");
    }
    // An empty list is refused here, so the spacing below can count on at least one stop.
    if (!stops->is_array() || stops->empty()) {
        throw Bad("a gradient needs colour stops");
    }
    // The three lists grow together, so entry i of colors, alphas and ratios describes the same
    // stop.
    for (std::size_t i = 0; i < stops->size(); ++i) {
        const json& s = (*stops)[i];
        if (s.is_string()) {
            f.colors.push_back(colorOf(s, "gradient"));
            f.alphas.push_back(1);
            // Stops without a ratio are spread evenly over 0 to 255 by their position in the list:
            // three stops get 0, 127.5 and 255. A single stop gets 0, which also avoids dividing
            // by zero.
            f.ratios.push_back(stops->size() == 1 ? 0 : 255.0 * i / (stops->size() - 1));
        } else {
            f.colors.push_back(colorOf(s.value("color", json("#000000")), "gradient"));
            f.alphas.push_back(num(s, "alpha", 1));
            f.ratios.push_back(
                num(s, "ratio", stops->size() == 1 ? 0 : 255.0 * i / (stops->size() - 1)));
        }
    }
    if (j.contains("box")) {
        auto b = numbers(j["box"], "gradient box", 4);
        f.box = {b[0], b[1], b[2], b[3]};
        // The first four numbers are the box; a fifth, when given, is its rotation.
        f.boxRotation = b.size() > 4 ? b[4] : 0;
    }
    f.focal = num(j, "focal", 0);
    return f;
}

// Reads one drawing item: its geometry, then an optional fill and an optional line. The result is
// plain data; nothing is drawn into a clip here.
ShapeItem shapeItemOf(const json& j) {
    if (!j.is_object()) {
        throw Bad("a shape item is not an object");
    }
    ShapeItem it;
    // The order of this table decides which geometry is used when an item has several of these
    // keys, since the loop stops at the first match: "rect" beats "path".
    static const std::pair<const char*, ShapeItem::Kind> kinds[] = {
        {"rect", ShapeItem::RECT},       {"roundRect", ShapeItem::ROUND_RECT},
        {"circle", ShapeItem::CIRCLE},   {"ellipse", ShapeItem::ELLIPSE},
        {"polygon", ShapeItem::POLYGON}, {"path", ShapeItem::PATH}};
    bool found = false;
    for (auto& [key, kind] : kinds) {
        if (!j.contains(key)) {
            continue;
        }
        it.kind = kind;
        found = true;
        if (kind == ShapeItem::PATH) {
            it.path = str(j, "path");
            // The path is drawn once into a throwaway Graphics just to learn whether it can be
            // read, so a bad path is reported while loading instead of when a clip is built.
            Graphics probe;
            if (!drawPath(probe, it.path)) {
                throw Bad("bad path '" + it.path + "'");
            }
        } else {
            // Least count of numbers per kind: 3 for a circle, 5 for a rounded rectangle, 6 for a
            // polygon (three points), 4 for a rectangle or an ellipse.
            std::size_t need = kind == ShapeItem::CIRCLE       ? 3
                               : kind == ShapeItem::ROUND_RECT ? 5
                               : kind == ShapeItem::POLYGON    ? 6
                                                               : 4;
            it.v = numbers(j[key], key, need);
        }
        break;
    }
    if (!found) {
        throw Bad("a shape item needs rect, roundRect, circle, ellipse, polygon or path");
    }
    if (j.contains("fill")) {
        it.fill = fillOf(j["fill"]);
    }
    if (j.contains("line")) {
        const json& l = j["line"];
        // The presence of "line" turns the stroke on. As an object it gives width, colour and
        // alpha, with black as the default colour; any other value must be a colour, and the width
        // and alpha stay as ShapeItem sets them.
        it.line.on = true;
        if (l.is_object()) {
            it.line.width = num(l, "width", 1);
            it.line.color = l.contains("color") ? colorOf(l["color"], "line") : 0;
            it.line.alpha = num(l, "alpha", 1);
        } else {
            it.line.color = colorOf(l, "line");
        }
    }
    return it;
}

// Values not given keep the defaults of the filter's own class, which is why each read passes the
// field's current value as its default. The type name also opens the message for a bad colour.
Filter filterOf(const json& j) {
    std::string type = str(j, "type");
    auto color = [&](std::uint32_t d) {
        return j.contains("color") ? colorOf(j["color"], type) : d;
    };
    if (type == "glow") {
        GlowFilter g;
        g.color = color(g.color);
        g.alpha = num(j, "alpha", g.alpha);
        // "blurX" and "blurY" win over the common "blur", which wins over the filter's default:
        // blur 4 with blurX 8 gives 8 across and 4 down. The inner read runs first in any case, so
        // a malformed "blur" is a fault even when both axes are given.
        g.blurX = num(j, "blurX", num(j, "blur", g.blurX));
        g.blurY = num(j, "blurY", num(j, "blur", g.blurY));
        g.strength = num(j, "strength", g.strength);
        g.quality = whole(j, "quality", g.quality);
        g.inner = flag(j, "inner", false);
        g.knockout = flag(j, "knockout", false);
        return g;
    }
    if (type == "dropShadow") {
        DropShadowFilter d;
        d.distance = num(j, "distance", d.distance);
        d.angle = num(j, "angle", d.angle);
        d.color = color(d.color);
        d.alpha = num(j, "alpha", d.alpha);
        d.blurX = num(j, "blurX", num(j, "blur", d.blurX));
        d.blurY = num(j, "blurY", num(j, "blur", d.blurY));
        d.strength = num(j, "strength", d.strength);
        d.quality = whole(j, "quality", d.quality);
        d.inner = flag(j, "inner", false);
        d.knockout = flag(j, "knockout", false);
        d.hideObject = flag(j, "hideObject", false);
        return d;
    }
    if (type == "blur") {
        BlurFilter b;
        b.blurX = num(j, "blurX", num(j, "blur", b.blurX));
        b.blurY = num(j, "blurY", num(j, "blur", b.blurY));
        b.quality = whole(j, "quality", b.quality);
        return b;
    }
    throw Bad("unknown filter '" + type + "'");
}

// A missing "tween" arrives here as an empty text and means no easing, the same as "none".
Ease easeOf(const std::string& s) {
    if (s.empty() || s == "none")
        return Ease::NONE;
    if (s == "linear")
        return Ease::LINEAR;
    if (s == "easeIn")
        return Ease::EASE_IN;
    if (s == "easeOut")
        return Ease::EASE_OUT;
    if (s == "easeInOut")
        return Ease::EASE_IN_OUT;
    throw Bad("unknown tween '" + s + "'");
}

// Indexed by the same numbers as PropValues, so the order must match the P_ constants. A new
// property needs its name here, at its own index; otherwise readProps would look up a null key.
const char* PROP_NAMES[PROP_COUNT] = {"x",        "y",         "scaleX", "scaleY",
                                      "rotation", "rotationX", "alpha"};

// Overwrites just the properties the object names and leaves the others in `v` as they were.
// childOf relies on this to lay a child's values over its defaults and each keyframe over the one
// before.
void readProps(const json& j, PropValues& v) {
    if (j.contains("scale")) {
        // Applied before the loop so that a single axis can still override it: scale 2 with scaleX
        // 3 gives 3 across and 2 down.
        v[P_SCALE_X] = v[P_SCALE_Y] = num(j, "scale", 1);
    }
    for (int p = 0; p < PROP_COUNT; ++p) {
        v[p] = num(j, PROP_NAMES[p], v[p]);
    }
}

// Reads the "text" object of a child. The child's name, and its final position, are filled in by
// childOf afterwards.
TextFieldDef textOf(const json& j) {
    if (!j.is_object()) {
        throw Bad("text is not an object");
    }
    TextFieldDef t;
    if (j.contains("box")) {
        auto b = numbers(j["box"], "text box", 4);
        t.x = b[0];
        t.y = b[1];
        t.width = b[2];
        t.height = b[3];
    }
    // Read after the box, so an explicit width or height replaces the one from the box.
    t.width = num(j, "width", t.width);
    t.height = num(j, "height", t.height);
    t.font = str(j, "font", t.font);
    t.size = num(j, "size", t.size);
    if (j.contains("color")) {
        t.color = colorOf(j["color"], "text");
    }
    t.align = str(j, "align", t.align);
    if (t.align != "left" && t.align != "center" && t.align != "right" && t.align != "justify") {
        throw Bad("unknown alignment '" + t.align + "'");
    }
    t.bold = flag(j, "bold", false);
    t.italic = flag(j, "italic", false);
    t.leading = num(j, "leading", 0);
    t.letterSpacing = num(j, "letterSpacing", 0);
    t.multiline = flag(j, "multiline", false);
    t.wordWrap = flag(j, "wordWrap", false);
    t.input = flag(j, "input", false);
    t.password = flag(j, "password", false);
    t.html = flag(j, "html", false);
    // An input field is selectable unless the file says otherwise, so `input` has to be read
    // before this line.
    t.selectable = flag(j, "selectable", t.input);
    t.border = flag(j, "border", false);
    if (j.contains("borderColor")) {
        t.borderColor = colorOf(j["borderColor"], "text");
    }
    t.background = flag(j, "background", false);
    if (j.contains("backgroundColor")) {
        t.backgroundColor = colorOf(j["backgroundColor"], "text");
    }
    t.maxChars = whole(j, "maxChars", 0);
    t.restrict = str(j, "restrict");
    t.text = str(j, "text");
    return t;
}

// Declared ahead because childOf and symbolOf call each other for inline children.
std::shared_ptr<SymbolDef> symbolOf(const std::string& name, const json& j,
                                    const std::string& source, int depth);

// Reads one entry of a "children" list. The kind comes from the first key found in the order
// symbol, children, shape, bitmap, svg, text; then the properties common to all kinds are read.
// `owner` is the name of the enclosing symbol and `index` the zero-based place in its list, used
// to name a child that has no name.
ChildDef childOf(const json& j, const std::string& owner, const std::string& source,
                 std::size_t index, int depth) {
    if (!j.is_object()) {
        throw Bad("child " + std::to_string(index) + " is not an object");
    }
    ChildDef c;
    c.name = str(j, "name");
    std::string where = c.name.empty() ? "child " + std::to_string(index) : "child " + c.name;
    try {
        // A child with both "symbol" and "children" is a placed symbol, and its "children" are not
        // read.
        if (j.contains("symbol")) {
            c.kind = ChildDef::SYMBOL;
            c.symbol = str(j, "symbol");
        } else if (j.contains("children")) {
            c.kind = ChildDef::INLINE;
            // The same JSON object serves twice: symbolOf reads its children, labels, stops and
            // frames as a timeline, while this function reads its placement, span and keys. The
            // definition is named after its place, so an unnamed third child of mcA becomes
            // "mcA.2".
            c.inlineDef = symbolOf(owner + "." + (c.name.empty() ? std::to_string(index) : c.name),
                                   j, source, depth + 1);
        } else if (j.contains("shape")) {
            c.kind = ChildDef::SHAPE;
            const json& s = j["shape"];
            if (s.is_array()) {
                for (auto& item : s) {
                    c.shape.push_back(shapeItemOf(item));
                }
            } else {
                c.shape.push_back(shapeItemOf(s));
            }
        } else if (j.contains("bitmap")) {
            c.kind = ChildDef::BITMAP;
            c.art = str(j, "bitmap");
        } else if (j.contains("svg")) {
            c.kind = ChildDef::SVG;
            c.art = str(j, "svg");
            c.artWidth = whole(j, "width", 0);
            c.artHeight = whole(j, "height", 0);
        } else if (j.contains("text")) {
            c.kind = ChildDef::TEXT;
            c.text = textOf(j["text"]);
            c.text.name = c.name;
            // The box places the field unless the child gives its own position.
            c.props[P_X] = c.text.x;
            c.props[P_Y] = c.text.y;
        } else {
            throw Bad("needs symbol, children, shape, bitmap, svg or text");
        }
        if (c.kind == ChildDef::BITMAP || c.kind == ChildDef::SVG) {
            // Checked on the path as written, before the root is put in front. The test for ".."
            // looks at the whole text, so a file name that merely contains two dots in a row is
            // refused too.
            if (c.art.empty() || c.art.front() == '/' || c.art.find("..") != std::string::npos) {
                throw Bad("art path must stay inside the data folder: '" + c.art + "'");
            }
            if (!g_assetRoot.empty()) {
                c.art = g_assetRoot + "/" + c.art;
            }
        }
        // Runs after the text box has set P_X and P_Y, so the child's own x and y win over the
        // box.
        readProps(j, c.props);
        if (c.kind == ChildDef::TEXT) {
            // Copies the final position back so that the text definition and the child agree: box
            // [10, 20, 100, 30] with x 50 on the child ends at 50, 20 in both.
            c.text.x = c.props[P_X];
            c.text.y = c.props[P_Y];
        }
        c.visible = flag(j, "visible", true);
        if (j.contains("blendMode")) {
            std::string b = str(j, "blendMode");
            c.blend = blendModeFromName(b);
            // NORMAL for any name other than "normal" is taken to mean that the name was not
            // recognised.
            if (c.blend == BlendMode::NORMAL && b != "normal") {
                throw Bad("unknown blend mode '" + b + "'");
            }
        }
        if (j.contains("filters")) {
            if (!j["filters"].is_array()) {
                throw Bad("filters is not a list");
            }
            for (auto& f : j["filters"]) {
                c.filters.push_back(filterOf(f));
            }
        }
        if (j.contains("colorTransform")) {
            const json& t = j["colorTransform"];
            ColorTransform ct;
            if (t.contains("tint")) {
                // The tint is the starting point and the values below replace single parts of it,
                // since each read uses the current value as its default. Without a tint they start
                // from a default ColorTransform.
                ct = ColorTransform::tint(colorOf(t["tint"], "tint"));
            }
            ct.redMultiplier = num(t, "redMultiplier", ct.redMultiplier);
            ct.greenMultiplier = num(t, "greenMultiplier", ct.greenMultiplier);
            ct.blueMultiplier = num(t, "blueMultiplier", ct.blueMultiplier);
            ct.alphaMultiplier = num(t, "alphaMultiplier", ct.alphaMultiplier);
            ct.redOffset = num(t, "redOffset", ct.redOffset);
            ct.greenOffset = num(t, "greenOffset", ct.greenOffset);
            ct.blueOffset = num(t, "blueOffset", ct.blueOffset);
            ct.alphaOffset = num(t, "alphaOffset", ct.alphaOffset);
            c.colorTransform = ct;
        }
        c.mask = str(j, "mask");
        // These three are assigned when the key is present and otherwise keep what ChildDef starts
        // with, so the default passed to flag() never takes effect.
        if (j.contains("mouseEnabled"))
            c.mouseEnabled = flag(j, "mouseEnabled", true);
        if (j.contains("mouseChildren"))
            c.mouseChildren = flag(j, "mouseChildren", true);
        if (j.contains("buttonMode"))
            c.buttonMode = flag(j, "buttonMode", false);
        c.cacheAsBitmap = flag(j, "cacheAsBitmap", false);
        c.smoothing = flag(j, "smoothing", true);
        c.from = whole(j, "from", 1);
        // INT_MAX marks a child without an end. No file can produce it by itself, as num() stops
        // at 1e9, so symbolOf can tell an open span from a written one.
        c.to = j.contains("to") ? whole(j, "to", 0) : INT_MAX;
        if (c.from < 1 || c.to < c.from) {
            throw Bad("bad frame span " + std::to_string(c.from) + " to " + std::to_string(c.to));
        }
        if (c.kind == ChildDef::SYMBOL || c.kind == ChildDef::INLINE) {
            c.startFrame = whole(j, "frame", 0);
            if (j.contains("play")) {
                c.play = flag(j, "play", true);
            }
        }
        if (j.contains("keys")) {
            const json& ks = j["keys"];
            if (!ks.is_array() || ks.empty()) {
                throw Bad("keys is not a list of keyframes");
            }
            // Each key stores a full set of values, starting from the child's own. Properties a
            // key leaves out carry over: with x 10 on the child, a key at frame 1 with alpha 0 and
            // one at frame 8 with x 40, the second holds x 40 and alpha 0.
            PropValues carry = c.props;
            int last = 0;
            for (auto& k : ks) {
                PropKey key;
                key.frame = whole(k, "frame", 0);
                // Frames must rise strictly, starting from 1. A key without a frame, or one that
                // is not an object, reads as 0 and is refused here. symbolOf depends on this order
                // when it takes the last key as the latest frame.
                if (key.frame <= last) {
                    throw Bad("keyframes must come in frame order, from 1");
                }
                last = key.frame;
                readProps(k, carry);
                key.values = carry;
                key.ease = easeOf(str(k, "tween"));
                c.keys.push_back(key);
            }
        }
    } catch (const Bad& e) {
        // Each enclosing child puts its own name in front, so a nested fault reads from the
        // outside in, as in "child a: child b: 'x' is not a number".
        throw Bad(where + ": " + e.what());
    } catch (const nlohmann::json::exception& e) {
        throw Bad(where + ": " + e.what());
    }
    return c;
}

// Builds one definition, for a named symbol at depth 0 or for an inline child deeper down. The
// children are read first, because the frame count is derived from their spans and keys.
std::shared_ptr<SymbolDef> symbolOf(const std::string& name, const json& j,
                                    const std::string& source, int depth) {
    if (!j.is_object()) {
        throw Bad("not an object");
    }
    // A symbol sits at JSON depth 3 and each inline level adds a list and an object, so 64 levels
    // reach depth 131. This limit therefore applies well before MAX_JSON_DEPTH does.
    if (depth > MAX_NESTING) {
        throw Bad("inline children nested deeper than " + std::to_string(MAX_NESTING));
    }
    auto def = std::make_shared<SymbolDef>();
    def->name = name;
    def->source = source;
    if (j.contains("children")) {
        const json& kids = j["children"];
        if (!kids.is_array()) {
            throw Bad("children is not a list");
        }
        for (std::size_t i = 0; i < kids.size(); ++i) {
            def->children.push_back(childOf(kids[i], name, source, i, depth));
        }
    }
    // The timeline is as long as the latest frame that children or labels mention, and at least 1.
    // A child from 3 to 12 makes it 12; one from 5 with no end makes it 5.
    int frames = 1;
    for (auto& c : def->children) {
        if (c.to != INT_MAX) {
            frames = std::max(frames, c.to);
        }
        frames = std::max(frames, c.from);
        if (!c.keys.empty()) {
            frames = std::max(frames, c.keys.back().frame);
        }
    }
    if (j.contains("labels")) {
        const json& ls = j["labels"];
        // Labels come either as an object of name to frame or as a list of objects with "name" and
        // "frame".
        if (ls.is_object()) {
            for (auto& [label, frame] : ls.items()) {
                // The range is tested on the wide integer before get<int>() narrows it.
                if (!frame.is_number_integer() || frame.get<long long>() < 1 ||
                    frame.get<long long>() > MAX_FRAMES) {
                    throw Bad("label " + label + " has no frame number");
                }
                def->labels.push_back({label, frame.get<int>()});
            }
        } else if (ls.is_array()) {
            for (auto& l : ls) {
                def->labels.push_back({str(l, "name"), whole(l, "frame", 0)});
                // A list entry that lacks its name or frame reads as an empty text or 0, and is
                // caught here.
                if (def->labels.back().frame < 1 || def->labels.back().name.empty()) {
                    throw Bad("a label needs a name and a frame");
                }
            }
        } else {
            throw Bad("labels is neither an object nor a list");
        }
        // Puts labels in frame order whatever their order in the file. The sort is stable, so
        // labels on the same frame keep the order they were read in.
        std::stable_sort(def->labels.begin(), def->labels.end(),
                         [](auto& a, auto& b) { return a.frame < b.frame; });
        for (auto& l : def->labels) {
            frames = std::max(frames, l.frame);
        }
    }
    if (j.contains("stops")) {
        // The minimum of 0 lets an empty list through. Stops do not take part in the frame count.
        for (double f : numbers(j["stops"], "stops", 0)) {
            if (!(f >= 1 && f <= MAX_FRAMES)) {
                throw Bad("bad stop frame");
            }
            def->stops.insert(int(f));
        }
    }
    // An explicit "frames" replaces the derived count, whether larger or smaller. The limit is
    // checked afterwards, so it covers both the written and the derived value.
    frames = whole(j, "frames", frames);
    if (frames < 1 || frames > MAX_FRAMES) {
        throw Bad("bad frame count " + std::to_string(frames));
    }
    def->totalFrames = frames;
    return def;
}
}  // namespace

// Accepts "#rgb", "#rrggbb" and the same digits after "0x" or "0X". Returns false for anything
// else, a name or bare digits included, and then leaves `rgb` untouched.
bool parseColor(const std::string& text, std::uint32_t& rgb) {
    std::string s = text;
    if (!s.empty() && s[0] == '#') {
        s = s.substr(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s = s.substr(2);
    } else {
        return false;
    }
    if (s.size() == 3) {
        // The short form doubles each digit, so "#f80" becomes ff8800.
        s = {s[0], s[0], s[1], s[1], s[2], s[2]};
    }
    // Checking the digits first means stoul cannot throw here, and signs or blanks that it would
    // accept by itself are refused.
    if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    rgb = std::uint32_t(std::stoul(s, nullptr, 16));
    return true;
}

// A document that is too deep, malformed or without "symbols" gives one error and no symbols.
// Otherwise each symbol succeeds or fails by itself, so the result can hold both symbols and
// errors.
SymbolParseResult parseSymbols(std::string_view text, std::string_view sourceName,
                               const std::string& assetRoot) {
    SymbolParseResult out;
    // Set before any symbol is read, because childOf puts it in front of art paths. It keeps its
    // value after the call, until the next call on the same thread replaces it.
    g_assetRoot = assetRoot;
    std::string source(sourceName);
    // The depth is measured by a reading that keeps nothing before the document is built.
    struct DepthProbe : nlohmann::json_sax<json> {
        std::size_t depth = 0;
        bool tooDeep = false;
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(number_integer_t) override { return true; }
        bool number_unsigned(number_unsigned_t) override { return true; }
        bool number_float(number_float_t, const string_t&) override { return true; }
        bool string(string_t&) override { return true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override { return open(); }
        bool key(string_t&) override { return true; }
        bool end_object() override { return --depth, true; }
        bool start_array(std::size_t) override { return open(); }
        bool end_array() override { return --depth, true; }
        bool parse_error(std::size_t, const std::string&,
                         const nlohmann::detail::exception&) override {
            return false;
        }
        bool open() {
            // Depth 256 still passes and 257 does not. Returning false ends the reading at once,
            // so the rest of a too deep document is not scanned.
            tooDeep = ++depth > std::size_t(MAX_JSON_DEPTH);
            return !tooDeep;
        }
    } probe;
    // The returned result is not used: a syntax error also ends this pass, but it is reported by
    // the real parse below.
    json::sax_parse(text.begin(), text.end(), &probe);
    if (probe.tooDeep) {
        out.errors.push_back(source + ": nested deeper than " + std::to_string(MAX_JSON_DEPTH));
        return out;
    }
    // With exceptions turned off, a syntax error yields a discarded value, which is tested next.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        out.errors.push_back(source + ": not valid JSON");
        return out;
    }
    if (!doc.is_object() || !doc.contains("symbols") || !doc["symbols"].is_object()) {
        out.errors.push_back(source + ": needs an object \"symbols\"");
        return out;
    }
    for (auto& [name, body] : doc["symbols"].items()) {
        // The try sits inside the loop so that a fault costs one symbol and the loop goes on. The
        // json exceptions cover wrong types met outside the checking readers, such as a gradient
        // stop that is a number.
        try {
            out.symbols.push_back(symbolOf(name, body, source, 0));
        } catch (const Bad& e) {
            out.errors.push_back(source + ": " + name + ": " + e.what());
        } catch (const nlohmann::json::exception& e) {
            out.errors.push_back(source + ": " + name + ": " + e.what());
        }
    }
    return out;
}

}  // namespace rt
