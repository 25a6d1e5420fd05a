/*
 * Keeps symbol definitions by name and builds display objects from them. Loading runs from
 * directory to file to string, where the parsed symbols are merged into the map and those that
 * would expand into too many objects are taken out again. Clips are made by giving a MovieClip a
 * SymbolTimeline over a definition and this library, which resolves the symbols nested in it. Load
 * problems are returned as text, while asking for an unknown symbol gives null or, from populate,
 * an exception.
 */
#include "platform/symbols/SymbolLibrary.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Diagnostics.h"
#include "platform/display/BitmapData.h"
#include "platform/symbols/SymbolParser.h"
#include "platform/symbols/SymbolTimeline.h"
#include "platform/symbols/TextPlaceholder.h"

namespace rt {

namespace {
// One factory for the whole program, shared by every library. Being a local static, it is ready
// whenever it is first used.
TextFieldFactory& textFactory() {
    static TextFieldFactory f;
    return f;
}

// Caps each side of a rendered picture, so a huge size in a file cannot demand a surface to match.
constexpr int MAX_ART_SIDE = 4096;
// Far above the largest symbol file that ships; a larger one is refused unread.
constexpr std::uintmax_t MAX_FILE_BYTES = std::uintmax_t{16} << 20;

// Renders an SVG file to a new bitmap, or returns null when it cannot be loaded or rendered. A
// side of 0 or less takes the picture's own size, each side separately: 200 by 0 for a 64 by 48
// picture gives a 200 by 48 bitmap.
std::shared_ptr<BitmapData> renderSvg(const std::string& path, int width, int height) {
    GError* err = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_file(path.c_str(), &err);
    if (!h) {
        if (err) {
            g_error_free(err);
        }
        return nullptr;
    }
    double w = width, hh = height;
    if (w <= 0 || hh <= 0) {
        double iw = 0, ih = 0;
        // A picture without a size in pixels, such as one sized in percentages, falls back to 100
        // by 100.
        if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &iw, &ih)) {
            iw = 100;
            ih = 100;
        }
        w = w > 0 ? w : iw;
        hh = hh > 0 ? hh : ih;
    }
    // Rounded up so that a fractional edge is not cut off: 10.2 becomes 11. The clamp also
    // guarantees at least one pixel.
    int pw = std::clamp(int(std::ceil(w)), 1, MAX_ART_SIDE);
    int ph = std::clamp(int(std::ceil(hh)), 1, MAX_ART_SIDE);
    auto bd = BitmapData::create(pw, ph, true, 0);
    cairo_t* cr = cairo_create(bd->surface());
    RsvgRectangle viewport{0, 0, double(pw), double(ph)};
    bool ok = rsvg_handle_render_document(h, cr, &viewport, &err);
    cairo_destroy(cr);
    g_object_unref(h);
    if (err) {
        g_error_free(err);
    }
    // Cairo drew straight onto the surface, so the bitmap has to be told that its pixels changed.
    bd->markChanged();
    return ok ? bd : nullptr;
}
}  // namespace

SymbolLibrary::SymbolLibrary() = default;
SymbolLibrary::~SymbolLibrary() = default;

SymbolLibrary& SymbolLibrary::shared() {
    static SymbolLibrary library;
    return library;
}

std::vector<std::string> SymbolLibrary::loadDirectory(const std::string& dir,
                                                      std::string assetRoot) {
    namespace fs = std::filesystem;
    std::vector<std::string> errors;
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir, ec)) {
        if (e.is_regular_file() && e.path().extension() == ".json") {
            files.push_back(e.path());
        }
    }
    // A folder that cannot be opened yields no entries, so the error is reported here and nothing
    // is loaded.
    if (ec) {
        errors.push_back(dir + ": " + ec.message());
        return errors;
    }
    // Directory order is unspecified, and the later file wins when two define the same symbol;
    // sorting makes the winner predictable.
    std::sort(files.begin(), files.end());
    if (assetRoot.empty()) {
        // The root is two levels above the folder: "game/assets/symbols" gives "game". With a
        // trailing slash the first parent_path() only removes the slash, so the branch below goes
        // up once more.
        assetRoot = fs::path(dir).lexically_normal().parent_path().parent_path().string();
        if (fs::path(dir).lexically_normal().filename().empty()) {
            assetRoot =
                fs::path(dir).lexically_normal().parent_path().parent_path().parent_path().string();
        }
    }
    for (auto& f : files) {
        auto more = loadFile(f.string(), assetRoot);
        errors.insert(errors.end(), more.begin(), more.end());
    }
    return errors;
}

std::vector<std::string> SymbolLibrary::loadFile(const std::string& path, std::string assetRoot) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // When the size cannot be found out, the check is passed over and opening the file below
    // reports the trouble.
    if (!ec && size > MAX_FILE_BYTES) {
        std::string why = path + ": larger than " + std::to_string(MAX_FILE_BYTES) + " bytes";
        Diagnostics::warning("[SymbolLibrary::load] " + why);
        return {why};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Diagnostics::warning("[SymbolLibrary::load] " + path + ": cannot be read");
        return {path + ": cannot be read"};
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // Three steps up from the file, which matches loadDirectory: "game/assets/symbols/a.json"
    // gives "game".
    if (assetRoot.empty()) {
        assetRoot = std::filesystem::path(path).parent_path().parent_path().parent_path().string();
    }
    return loadString(ss.str(), path, assetRoot);
}

std::vector<std::string> SymbolLibrary::loadString(std::string_view json,
                                                   std::string_view sourceName,
                                                   std::string assetRoot) {
    SymbolParseResult r = parseSymbols(json, sourceName, assetRoot);
    for (auto& def : r.symbols) {
        auto it = symbols_.find(def->name);
        // A clash between files is reported, yet the newer definition still replaces the older.
        // Loading the same source again replaces its symbols without a message.
        if (it != symbols_.end() && it->second->source != def->source) {
            r.errors.push_back(std::string(sourceName) + ": " + def->name + ": also defined in " +
                               it->second->source + " (this one wins)");
        }
        symbols_[def->name] = def;
    }
    // A symbol of this file may complete one of an earlier file: the whole library is counted.
    refuseOverBudget(r.errors);
    for (auto& e : r.errors) {
        Diagnostics::warning("[SymbolLibrary::load] " + e);
    }
    return r.errors;
}

namespace {
// The objects a symbol's timeline builds over all its frames when placed at a nesting depth,
// counted as SymbolTimeline builds them (nothing below its depth limit), saturating above the
// budget.
class ExpansionCounter {
  public:
    explicit ExpansionCounter(const SymbolLibrary& library) : library_(library) {}

    // Results are remembered per definition and depth, because the same symbol placed deeper has
    // fewer levels left to expand. Two shapes plus two placements of a symbol holding three shapes
    // count as 2 + 2 * (1 + 3) = 10.
    std::size_t count(const SymbolDef& def, int depth) {
        auto key = std::make_pair(&def, depth);
        if (auto it = memo_.find(key); it != memo_.end()) {
            return it->second;
        }
        std::size_t n = 0;
        for (auto& c : def.children) {
            // Stopping here, together with the cap on inner counts, keeps the sum far from
            // overflow.
            if (n > SymbolLibrary::MAX_OBJECTS) {
                break;
            }
            if (c.kind != ChildDef::SYMBOL && c.kind != ChildDef::INLINE) {
                ++n;
                continue;
            }
            // This also ends the recursion for symbols that place themselves, directly or through
            // others.
            if (depth >= SymbolTimeline::MAX_DEPTH) {
                continue;
            }
            const SymbolDef* inner =
                c.kind == ChildDef::SYMBOL ? library_.find(c.symbol) : c.inlineDef.get();
            if (inner) {
                n += 1 + count(*inner, depth + 1);
            }
        }
        // One above the budget is enough to tell "over" from "exactly at the limit".
        n = std::min(n, SymbolLibrary::MAX_OBJECTS + 1);
        memo_[key] = n;
        return n;
    }

  private:
    const SymbolLibrary& library_;
    // Keyed by address, so a counter must not outlive the definitions it has counted.
    std::map<std::pair<const SymbolDef*, int>, std::size_t> memo_;
};
}  // namespace

// The message names the file that defined the refused symbol, which may be an earlier one than the
// file just loaded. Names are collected first also because erasing inside the loop over the map
// would invalidate its iterator.
void SymbolLibrary::refuseOverBudget(std::vector<std::string>& errors) {
    ExpansionCounter counter(*this);
    std::vector<std::string> refused;
    for (auto& [name, def] : symbols_) {
        if (counter.count(*def, 0) > MAX_OBJECTS) {
            refused.push_back(name);
        }
    }
    // All are found before any goes: a symbol that places a refused one is as damaged.
    for (auto& name : refused) {
        auto it = symbols_.find(name);
        errors.push_back(it->second->source + ": " + name + ": builds more than " +
                         std::to_string(MAX_OBJECTS) + " objects");
        symbols_.erase(it);
    }
}

// Registered classes and the text field factory stay in place.
void SymbolLibrary::clear() {
    symbols_.clear();
    art_.clear();
}

bool SymbolLibrary::has(std::string_view symbol) const {
    return symbols_.count(symbol) > 0;
}

std::vector<std::string> SymbolLibrary::symbolNames() const {
    std::vector<std::string> names;
    for (auto& [n, d] : symbols_) {
        names.push_back(n);
    }
    return names;
}

// The library owns the result: do not keep the pointer across a load or clear(), which can drop
// the definition.
const SymbolDef* SymbolLibrary::find(std::string_view symbol) const {
    auto it = symbols_.find(symbol);
    return it == symbols_.end() ? nullptr : it->second.get();
}

// A registered class takes precedence, even when no symbol of that name is loaded.
DisplayObjectPtr SymbolLibrary::create(std::string_view symbol) const {
    if (auto c = classes_.find(symbol); c != classes_.end()) {
        return c->second();
    }
    return createClip(symbol);
}

std::shared_ptr<MovieClip> SymbolLibrary::createClip(std::string_view symbol) const {
    auto it = symbols_.find(symbol);
    if (it == symbols_.end()) {
        Diagnostics::error("[SymbolLibrary::create] no symbol " + std::string(symbol));
        return nullptr;
    }
    auto clip = MovieClip::create();
    clip->setTimeline(std::make_unique<SymbolTimeline>(it->second, *this));
    return clip;
}

// Fills a clip that already exists, as SymbolClip's constructors need; with no null to return, an
// unknown symbol throws.
void SymbolLibrary::populate(MovieClip& clip, std::string_view symbol) const {
    auto it = symbols_.find(symbol);
    if (it == symbols_.end()) {
        std::string msg = "no symbol " + std::string(symbol);
        Diagnostics::error("[SymbolLibrary::populate] " + msg);
        throw SymbolError(msg);
    }
    clip.setTimeline(std::make_unique<SymbolTimeline>(it->second, *this));
}

namespace {
// Follows a dotted path through the definitions: "panel.button" looks for "panel" here and
// "button" inside it. Several children may share a name, so when one lacks the rest of the path
// the next is tried. Only placed symbols and inline definitions can be entered.
bool hasPath(const SymbolLibrary& lib, const SymbolDef& def, std::string_view path, int depth) {
    if (depth > 32) {
        return false;
    }
    auto dot = path.find('.');
    std::string_view head = path.substr(0, dot);
    for (auto& c : def.children) {
        if (c.name != head) {
            continue;
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        const SymbolDef* inner = c.kind == ChildDef::SYMBOL   ? lib.find(c.symbol)
                                 : c.kind == ChildDef::INLINE ? c.inlineDef.get()
                                                              : nullptr;
        if (inner && hasPath(lib, *inner, path.substr(dot + 1), depth + 1)) {
            return true;
        }
    }
    return false;
}
}  // namespace

// Checks the definitions without building a clip, and lists every gap instead of stopping at the
// first. An empty result means that all paths and labels were found.
std::vector<std::string> SymbolLibrary::checkContract(
    std::string_view symbol, const std::vector<std::string>& childPaths,
    const std::vector<std::string>& labels) const {
    std::string s(symbol);
    const SymbolDef* def = find(symbol);
    if (!def) {
        return {s + ": missing symbol"};
    }
    std::vector<std::string> missing;
    for (auto& p : childPaths) {
        if (!hasPath(*this, *def, p, 0)) {
            missing.push_back(s + ": missing child " + p);
        }
    }
    for (auto& l : labels) {
        bool found = std::any_of(def->labels.begin(), def->labels.end(),
                                 [&](const FrameLabel& f) { return f.name == l; });
        if (!found) {
            missing.push_back(s + ": missing label " + l);
        }
    }
    return missing;
}

// An empty factory removes the registration, and the symbol builds as a plain clip again.
void SymbolLibrary::registerClass(std::string symbol, ClassFactory factory) {
    if (factory) {
        classes_[std::move(symbol)] = std::move(factory);
    } else {
        classes_.erase(symbol);
    }
}

void SymbolLibrary::setTextFieldFactory(TextFieldFactory factory) {
    textFactory() = std::move(factory);
}

// The placeholder stands in both when no factory is set and when the factory returns null.
DisplayObjectPtr SymbolLibrary::createTextField(const TextFieldDef& spec) {
    if (auto& f = textFactory()) {
        if (auto o = f(spec)) {
            return o;
        }
    }
    return TextPlaceholder::create(spec);
}

// The size is part of the key because an SVG is rendered for the size asked for. Callers asking
// for the same key share one bitmap, so a change to its pixels shows for all of them.
std::shared_ptr<BitmapData> SymbolLibrary::art(const std::string& path, int width,
                                               int height) const {
    std::string key = path + "|" + std::to_string(width) + "x" + std::to_string(height);
    if (auto it = art_.find(key); it != art_.end()) {
        return it->second;
    }
    std::shared_ptr<BitmapData> bd;
    auto ext = std::filesystem::path(path).extension().string();
    if (ext == ".svg") {
        bd = renderSvg(path, width, height);
    } else {
        bd = BitmapData::fromPng(path);
    }
    // A null result is stored too, so a picture that failed is not tried again until clear().
    art_[key] = bd;
    return bd;
}

}  // namespace rt
