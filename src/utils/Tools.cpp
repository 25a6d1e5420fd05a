/*
 * Binds text ids to text fields and fits the text to its box, turns movie clips into buttons,
 * loads and scales pictures, and converts strings, versions and durations. The text and button
 * helpers share one `State` of maps keyed by field or clip: the text setters record a binding that
 * `applyAllTexts` replays, and button events look up their clip's record and put the label back
 * through the same fitting code. Fitting starts from the size and y first recorded for a field, so
 * repeated texts don't shrink it further. Pictures are delivered later, from a timed request or on
 * the next frame.
 */
#include "utils/Tools.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/codec/JpegCodec.h"
#include "platform/codec/PngCodec.h"
#include "platform/core/StaticResets.h"
#include "platform/core/WeakKeyMap.h"
#include "platform/device/DeviceFacts.h"
#include "platform/display/Bitmap.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Sprite.h"
#include "platform/net/HttpTransport.h"
#include "platform/render/DrawToBitmap.h"
#include "platform/sound/SoundManager.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/Utf8.h"
#include "platform/tween/Tweener.h"
#include "utils/Device.h"
#include "utils/DynProps.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/TimedRequest.h"
#include "utils/Updater.h"

namespace velto {

namespace {
// Exists for its initializer alone, which registers the reset at static initialization; nothing
// reads the value.
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "Tools", [] { Tools::reset(); });
}  // namespace

namespace {

// Searched from the top by `decodeCapabilities`; a code that is not listed is printed as it came.
constexpr std::array<std::pair<std::string_view, std::string_view>, 25> CAPABILITY_NAMES{{
    {"AVD", "avHardwareDisable"},
    {"ACC", "hasAccessibility"},
    {"A", "hasAudio"},
    {"AE", "hasAudioEncoder"},
    {"EV", "hasEmbeddedVideo"},
    {"IME", "hasIME"},
    {"MP3", "hasMP3"},
    {"PR", "hasPrinting"},
    {"SB", "hasScreenBroadcast"},
    {"SP", "hasScreenPlayback"},
    {"SA", "hasStreamingAudio"},
    {"SV", "hasStreamingVideo"},
    {"TLS", "hasTLS"},
    {"VE", "hasVideoEncoder"},
    {"DEB", "isDebugger"},
    {"L", "language"},
    {"LFD", "localFileReadDisable"},
    {"M", "manufacturer"},
    {"OS", "os"},
    {"AR", "pixelAspectRatio"},
    {"PT", "playerType"},
    {"COL", "screenColor"},
    {"DP", "screenDPI"},
    {"R", "screenResolution"},
    {"V", "version"},
}};

}  // namespace

int Tools::hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "%41" becomes 4 * 16 + 1 = 65, "A". A "%" without two hex digits after it is copied as is, and
// decoded output is not scanned again, so "%2541" gives "%41".
std::string Tools::percentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hexDigit(s[i + 1]);
            int lo = hexDigit(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

std::string Tools::decodeCapabilities(std::string_view capabilities) {
    // Must outlive the loop: `capabilities` is only a view, and for empty input it points into
    // this string.
    std::string own;
    if (capabilities.empty()) {
        own = rt::DeviceFacts::current().capabilities();
        capabilities = own;
    }
    std::string out = std::string(38, '-') + " Capabilities\n";
    while (!capabilities.empty()) {
        std::size_t amp = capabilities.find('&');
        std::string_view item = capabilities.substr(0, amp);
        std::size_t eq = item.find('=');
        // Without "=", `eq` is npos, so the whole item is the code and the value is empty.
        // "MP3=t&L=en" gives the lines "hasMP3:Y" and "language:en".
        std::string_view code = item.substr(0, eq);
        std::string value =
            eq == std::string_view::npos ? std::string() : percentDecode(item.substr(eq + 1));
        if (value == "t") {
            value = "Y";
        } else if (value == "f") {
            value = "N";
        }
        std::string_view name = code;
        for (const auto& [c, n] : CAPABILITY_NAMES) {
            if (c == code) {
                name = n;
                break;
            }
        }
        out += std::string(name) + ":" + value + "\n";
        // The last item has to leave here: npos + 1 wraps to 0, so the view would not shrink and
        // the same item would be parsed forever.
        if (amp == std::string_view::npos) {
            break;
        }
        capabilities.remove_prefix(amp + 1);
    }
    out += std::string(51, '-');
    return out;
}

namespace {

// `tfList` and `htmlTfList` hold what `applyAllTexts` replays, `tfProps` the size and y a field
// had before its first fit. `lastBtnOver` keeps a repeated over event on the same clip silent.
struct State {
    rt::WeakKeyMap<rt::TextField, Tools::TextBinding> tfList;
    rt::WeakKeyMap<rt::TextField, Tools::TextBinding> htmlTfList;
    rt::WeakKeyMap<rt::TextField, Tools::FitRecord> tfProps;
    rt::WeakKeyMap<rt::MovieClip, Tools::ButtonRecord> btnProps;
    std::weak_ptr<rt::MovieClip> lastBtnOver;
    std::string dataFolder = VELTO_DATA_DIR;
};

// Built on first use, so a caller running during static initialization still gets a constructed
// state.
State& state() {
    static State s;
    return s;
}

struct Accent {
    std::string_view from;
    std::string_view to;
};
// Both sides are strings, not chars, because an accented letter takes more than one byte in UTF-8.
constexpr std::array<Accent, 34> ACCENTS{{
    {"é", "e"}, {"è", "e"}, {"ê", "e"}, {"ë", "e"}, {"É", "E"}, {"È", "E"}, {"Ê", "E"},
    {"Ë", "E"}, {"à", "a"}, {"â", "a"}, {"ä", "a"}, {"ã", "a"}, {"À", "A"}, {"Â", "A"},
    {"Ä", "A"}, {"Ã", "A"}, {"î", "i"}, {"ï", "i"}, {"Î", "I"}, {"Ï", "I"}, {"ô", "o"},
    {"ö", "o"}, {"õ", "o"}, {"Ô", "O"}, {"Ö", "O"}, {"Õ", "O"}, {"û", "u"}, {"ü", "u"},
    {"Û", "U"}, {"Ü", "U"}, {"ñ", "n"}, {"Ñ", "N"}, {"ç", "c"}, {"Ç", "C"},
}};

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again: in "a&b" the "&" at 1 becomes "&amp;" and the search goes on at 6. `from` must
// not be empty, since an empty string is found at every position and the loop would not end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::optional<double> wholeSize(const rt::TextField& tf) {
    return tf.getTextFormat().size;
}

void setWholeSize(rt::TextField& tf, double size, bool andDefault) {
    rt::TextFormat f;
    f.size = size;
    tf.setTextFormat(f);
    if (andDefault) {
        tf.setDefaultTextFormat(f);
    }
}

// True while the text needs a smaller size. A box 100 wide takes text up to 95, and lines scrolled
// out of view below count as overflow. An unknown size, or one of 3 or less, answers false: this
// ends the shrink loop in `autoSizeText` and lets it dereference the size.
bool exceeds(const rt::TextField& tf) {
    auto size = wholeSize(tf);
    if (!size || *size <= 3) {
        return false;
    }
    return tf.textWidth() > tf.boxWidth() - 5 || tf.textHeight() >= tf.boxHeight() ||
           tf.bottomScrollV() < tf.numLines();
}

// Only the blank separates words, so a line starting after a hyphen or a "\n" counts as cut.
bool wordIsCut(const rt::TextField& tf) {
    auto size = wholeSize(tf);
    if (!size || *size <= 3) {
        return false;
    }
    std::u32string chars = rt::Utf8::decode(tf.text());
    int inWord = 0;
    int previousLine = -1;
    for (int i = 0; i < static_cast<int>(chars.size()); ++i) {
        int line = tf.getLineIndexOfChar(i);
        if (chars[i] == U' ') {
            inWord = 0;
        } else {
            // A blank sets `inWord` back to 0, so in "ab cd" a second line starting at "c" is a
            // normal wrap, while one starting at "d" follows a counted letter and is a cut.
            if (i > 0 && line > previousLine && inWord > 0) {
                return true;
            }
            ++inWord;
        }
        previousLine = line;
    }
    return false;
}

// Null both when the clip has no such child and when that child is not a text field.
std::shared_ptr<rt::TextField> labelOf(const Tools::ClipPtr& clip) {
    return std::dynamic_pointer_cast<rt::TextField>(clip->getChildByName("__label"));
}

// A clip without the frame stays on the one it shows.
void showFrame(const Tools::ClipPtr& clip, std::string_view label) {
    if (Tools::hasLabel(clip, label)) {
        clip->gotoAndStop(label);
    }
}

void playSound(const char* name) {
    rt::SoundManager::shared().play(name);
}

void onOver(const std::weak_ptr<rt::MovieClip>& weak, rt::Event& e) {
    auto clip = weak.lock();
    const Tools::ButtonRecord* record = clip ? Tools::buttonRecord(clip) : nullptr;
    if (!record) {
        return;
    }
    // With a hit area set, only events aimed at the area or the clip itself count; one that comes
    // from another child is ignored.
    if (auto area = clip->hitArea()) {
        if (e.target() != area.get() && e.target() != clip.get()) {
            return;
        }
    }
    // Read before the frame changes, so that nothing further down uses `record`, which points into
    // the shared map and would dangle if the entry were erased meanwhile.
    bool sound = record->sound;
    showFrame(clip, "OVER");
    // Comes after the jump because the label field is looked up anew among the children of the
    // frame now shown.
    Tools::applyButtonLabel(clip);
    auto& s = state();
    // On desktop, releasing the mouse runs this handler too. The clip is then still the last one
    // entered, so it returns to "OVER" without a second sound.
    if (sound && s.lastBtnOver.lock() != clip) {
        playSound("over");
    }
    s.lastBtnOver = clip;
}

// A clip whose mouse input has been switched off keeps its frame. Forgetting the last clip makes
// the next entry sound again, even on the same button.
void onOut(const std::weak_ptr<rt::MovieClip>& weak) {
    auto clip = weak.lock();
    if (!clip || !Tools::buttonRecord(clip) || !clip->mouseEnabled()) {
        return;
    }
    showFrame(clip, "OUT");
    Tools::applyButtonLabel(clip);
    state().lastBtnOver.reset();
}

void onDown(const std::weak_ptr<rt::MovieClip>& weak) {
    auto clip = weak.lock();
    const Tools::ButtonRecord* record = clip ? Tools::buttonRecord(clip) : nullptr;
    if (!record) {
        return;
    }
    bool sound = record->sound;
    showFrame(clip, "DOWN");
    Tools::applyButtonLabel(clip);
    if (sound) {
        playSound("select");
    }
}

// Accepts only text that is a finite number to its end: "12" passes, "12px", "" and "inf" fail.
// `out` may be overwritten even when the result is false, so callers must set it again themselves.
bool parseNumber(const std::string& text, double& out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

}  // namespace

// Does nothing for a null field or a missing id, but an empty id is still bound and looked up,
// unlike in `setHtmlText`. A true `accent` removes the accents.
void Tools::setText(const TextFieldPtr& tf, const std::optional<std::string>& id, bool accent,
                    bool center, const rt::Array& params) {
    if (!tf || !id) {
        return;
    }
    // Stored with the id and parameters rather than the finished text, so that `applyAllTexts` can
    // look the text up again.
    state().tfList.set(tf, TextBinding{*id, accent, center, params});
    std::string text = Texts::get(*id, params);
    if (accent) {
        text = noAccent(text);
    }
    tf->setText(text);
    autoSizeText(tf, false, center, true);
}

// Follows the same steps as `setText`, but keeps its binding in the HTML list and refuses an empty
// id, leaving the field and any earlier binding as they were.
void Tools::setHtmlText(const TextFieldPtr& tf, const std::optional<std::string>& id, bool accent,
                        bool center, const rt::Array& params) {
    if (!tf || !id || id->empty()) {
        return;
    }
    state().htmlTfList.set(tf, TextBinding{*id, accent, center, params});
    std::string text = Texts::get(*id, params);
    if (accent) {
        text = noAccent(text);
    }
    tf->setHtmlText(text);
    autoSizeText(tf, false, center, true);
}

void Tools::applyAllTexts() {
    Log::info("[Tools::applyAllTexts]");
    auto& s = state();
    s.tfList.forEach([](const TextFieldPtr& tf, TextBinding& b) {
        // The setter writes this same key again while `b` still refers to the stored entry, so it
        // is given a copy to read from.
        TextBinding copy = b;
        setText(tf, copy.id, copy.noAccent, copy.center, copy.params);
    });
    s.htmlTfList.forEach([](const TextFieldPtr& tf, TextBinding& b) {
        TextBinding copy = b;
        setHtmlText(tf, copy.id, copy.noAccent, copy.center, copy.params);
    });
}

// Shrinks the text one unit at a time until it fits; a text of size 12 that fits at 9 takes three
// steps. With `reset` it starts from the recorded size, without it from the current one, so the
// size can only go down. Centring comes last because it needs the final text height.
void Tools::autoSizeText(const TextFieldPtr& tf, bool wordCut, bool center, bool reset) {
    if (!tf || tf->text().empty()) {
        return;
    }
    if (reset) {
        resetTfProps(tf);
    }
    while (exceeds(*tf)) {
        setWholeSize(*tf, *wholeSize(*tf) - 1, true);
    }
    if (wordCut) {
        while (wordIsCut(*tf)) {
            setWholeSize(*tf, *wholeSize(*tf) - 1, true);
        }
    }
    // Passes false because a reset here would bring back the recorded size and undo the shrinking
    // above.
    if (center) {
        verticalCenterText(tf, false);
    }
}

// Moves the field relative to its current y: a box of 40 with text 16 high goes down by (40 - 16 -
// 4) / 2 = 10. Calling it again without `reset` therefore adds the shift a second time.
void Tools::verticalCenterText(const TextFieldPtr& tf, bool reset) {
    if (!tf || tf->text().empty()) {
        return;
    }
    if (reset) {
        resetTfProps(tf);
    }
    tf->setY(tf->y() + (tf->boxHeight() - tf->textHeight() - 4) / 2);
}

// The first call for a field records its size and y, and later calls put them back. It must
// therefore run before the first fit, or the shrunk size would be recorded as the original. A y
// set elsewhere after the recording is lost at the next reset.
void Tools::resetTfProps(const TextFieldPtr& tf) {
    if (!tf) {
        return;
    }
    auto& props = state().tfProps;
    if (FitRecord* r = props.find(tf)) {
        if (r->size) {
            setWholeSize(*tf, *r->size, false);
        }
        tf->setY(r->y);
        return;
    }
    props.set(tf, FitRecord{wholeSize(*tf), tf->y()});
}

std::string Tools::noAccent(std::string_view text) {
    std::string out(text);
    for (const auto& a : ACCENTS) {
        // The cedilla stays here, so "Été façade" becomes "Ete façade". `noSpecialChars` replaces
        // it first and then comes through here, which gives "Ete facade".
        if (a.from != "ç" && a.from != "Ç") {
            out = replaceAll(std::move(out), a.from, a.to);
        }
    }
    return out;
}

std::string Tools::noSpecialChars(std::string_view text) {
    if (text.empty()) {
        return std::string();
    }
    std::string out = replaceAll(std::string(text), "ç", "c");
    out = replaceAll(std::move(out), "Ç", "C");
    return noAccent(out);
}

void Tools::setAsButton(const ClipPtr& clip, const std::string& id, bool sound, bool center,
                        const rt::DisplayObjectPtr& hitArea, const rt::Array& params) {
    if (!clip) {
        return;
    }
    // Disconnects the listeners of an earlier call, so that a clip set up twice doesn't react
    // twice. It also drops a label given earlier through `setButtonLabel`.
    notAButton(clip);
    if (hitArea) {
        clip->setHitArea(hitArea);
    }
    ButtonRecord record;
    record.text = id;
    record.textParams = params;
    record.sound = sound;
    record.verticalCenter = center;
    for (const auto& l : clip->currentLabels()) {
        record.labels.push_back(l.name);
    }
    // Mouse events have to name the area or the clip itself as target, or `onOver` ignores them.
    // So the children are shut out of the area when there is one, and otherwise out of the clip.
    if (auto area = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(hitArea)) {
        area->setMouseChildren(false);
    } else if (!hitArea) {
        clip->setMouseChildren(false);
    }
    if (hitArea) {
        hitArea->setMouseEnabled(true);
    }
    clip->setMouseEnabled(true);
    clip->setButtonMode(true);
    clip->gotoAndStop(1);

    // The listeners sit on the clip itself, so a strong pointer in them would make the clip keep
    // itself alive.
    std::weak_ptr<rt::MovieClip> weak = clip;
    auto& h = record.handlers;
    // On mobile a handler runs only if its frame exists, so a clip without "DOWN" plays no
    // "select" sound there. On desktop the handlers run regardless of frames, and releasing the
    // mouse counts as over.
    if (Device::isMobile()) {
        h.push_back(clip->addEventListener(rt::MouseEvent::MOUSE_DOWN, [weak](rt::Event&) {
            if (auto c = weak.lock(); c && hasLabel(c, "DOWN")) {
                onDown(weak);
            }
        }));
        auto out = [weak](rt::Event&) {
            if (auto c = weak.lock(); c && hasLabel(c, "OUT")) {
                onOut(weak);
            }
        };
        h.push_back(clip->addEventListener(rt::MouseEvent::MOUSE_UP, out));
        h.push_back(clip->addEventListener(rt::MouseEvent::ROLL_OUT, out));
    } else {
        auto over = [weak](rt::Event& e) { onOver(weak, e); };
        h.push_back(clip->addEventListener(rt::MouseEvent::ROLL_OVER, over));
        h.push_back(
            clip->addEventListener(rt::MouseEvent::ROLL_OUT, [weak](rt::Event&) { onOut(weak); }));
        h.push_back(clip->addEventListener(rt::MouseEvent::MOUSE_DOWN,
                                           [weak](rt::Event&) { onDown(weak); }));
        h.push_back(clip->addEventListener(rt::MouseEvent::MOUSE_UP, over));
    }
    // Has to be stored before the label is applied, because `applyButtonLabel` finds the text
    // through this record.
    state().btnProps.set(clip, std::move(record));
    applyButtonLabel(clip);
}

// Does nothing for null or for a clip without a record, so `setAsButton` can call it first without
// asking. The handlers are disconnected before the erase destroys the list that holds them.
void Tools::notAButton(const ClipPtr& clip) {
    ButtonRecord* record = clip ? state().btnProps.find(clip) : nullptr;
    if (!record) {
        return;
    }
    clip->setButtonMode(false);
    for (auto& c : record->handlers) {
        c.disconnect();
    }
    state().btnProps.erase(clip);
}

// Shows a text looked up now, not an id to look up again, so the label keeps its wording when
// `applyAllTexts` runs. It stays literal until `setAsButton` builds a new record.
void Tools::setButtonLabel(const ClipPtr& clip, const std::string& id, const rt::Array& params) {
    if (!clip) {
        return;
    }
    auto& props = state().btnProps;
    ButtonRecord* record = props.find(clip);
    // A clip that is not a button gets a silent record without handlers, just to carry the label.
    // It is looked up again after the insert because `empty` has been moved into the map.
    if (!record) {
        ButtonRecord empty;
        empty.sound = false;
        props.set(clip, std::move(empty));
        record = props.find(clip);
    }
    record->text = Texts::get(id, params);
    record->literal = true;
    applyButtonLabel(clip);
}

void Tools::applyButtonLabel(const ClipPtr& clip) {
    const ButtonRecord* record = clip ? state().btnProps.find(clip) : nullptr;
    if (!record || record->text.empty()) {
        return;
    }
    auto label = labelOf(clip);
    if (!label) {
        return;
    }
    // An id goes through `setHtmlText`, which binds it to the label field, so this label follows
    // `applyAllTexts`.
    if (!record->literal) {
        setHtmlText(label, record->text, false, record->verticalCenter, record->textParams);
        return;
    }
    // A looked-up text (a player's answer, a server's text) may hold "<" or "$0": it is shown
    // as plain text, and no text-id binding may replace it after a language change.
    auto& s = state();
    s.tfList.erase(label);
    s.htmlTfList.erase(label);
    label->setText(record->text);
    autoSizeText(label, false, record->verticalCenter, true);
}

bool Tools::hasLabel(const ClipPtr& clip, std::string_view label) {
    if (!clip) {
        return false;
    }
    // A button answers from the names copied by `setAsButton`. A record made by `setButtonLabel`
    // has none, and the question then goes to the clip itself.
    if (const ButtonRecord* r = state().btnProps.find(clip); r && !r->labels.empty()) {
        return std::find(r->labels.begin(), r->labels.end(), label) != r->labels.end();
    }
    return clip->hasLabel(label);
}

// The result points into the shared map and is void once `notAButton` or `reset` drops the entry;
// use it at once and don't keep it.
const Tools::ButtonRecord* Tools::buttonRecord(const ClipPtr& clip) {
    return state().btnProps.find(clip);
}

const Tools::TextBinding* Tools::textBinding(const TextFieldPtr& tf) {
    return state().tfList.find(tf);
}

const Tools::TextBinding* Tools::htmlBinding(const TextFieldPtr& tf) {
    return state().htmlTfList.find(tf);
}

// Counts from the number the field shows to `target`, writing whole numbers only. Text that is not
// a number is replaced by "0" and counted from there; a null field gives an empty tween.
rt::Tween Tools::tweenCounter(const TextFieldPtr& tf, double target, double durationMs,
                              rt::Easing::Curve ease, std::function<void(double)> onChange) {
    if (!tf) {
        return {};
    }
    double start = 0;
    if (!parseNumber(tf->text(), start)) {
        tf->setText("0");
        start = 0;
    }
    // Each counter keeps its own last shown number, so counters running together don't mix.
    struct Counter {
        double value = 0;
        double shown = 0;
    };
    // `shown` starts at the truncated start value, so a counter beginning at 12.7 reports nothing
    // until it leaves 12.
    auto counter = std::make_shared<Counter>(Counter{start, std::trunc(start)});
    std::weak_ptr<rt::TextField> weak = tf;
    auto tween = rt::Tweener::value(
        tf, "counter", [counter] { return counter->value; },
        [counter, weak, onChange](double v) {
            counter->value = v;
            auto field = weak.lock();
            if (!field) {
                return;
            }
            double whole = std::trunc(v);
            field->setText(rt::Value::numberToString(whole));
            // Runs many times per whole number: 3.2 and 3.9 both show 3, and `onChange` hears of
            // it once.
            if (whole != counter->shown && onChange) {
                onChange(whole);
            }
            counter->shown = whole;
        },
        target, durationMs / 1000);
    tween.ease(ease);
    return tween;
}

rt::BitmapDataPtr Tools::takeScreenShot(const rt::DisplayObjectPtr& object,
                                        std::optional<rt::Rect> rect, std::uint32_t background,
                                        double scale) {
    if (!object) {
        return nullptr;
    }
    // Measured in the parent's coordinates, the ones `x` and `y` are in, so that the two can be
    // subtracted below. An object without a parent is measured in its own space. A `rect` from the
    // caller has to use the same coordinates.
    rt::Rect r =
        rect ? *rect
             : getNestedBounds(*object, object->parent()
                                            ? static_cast<rt::DisplayObject*>(object->parent())
                                            : object.get());
    int w = static_cast<int>(r.width * scale);
    int h = static_cast<int>(r.height * scale);
    // Background 0 asks for a transparent bitmap. Any other value gives an opaque one, so opaque
    // black has to be passed as 0xFF000000.
    auto bitmap = background == 0 ? rt::BitmapData::create(w, h, true, 0)
                                  : rt::BitmapData::create(w, h, false, 0xFF000000 | background);
    // Shifts the rect's corner to pixel 0,0 before scaling: an object at x 50 with a rect starting
    // at 40 is drawn at 10, which scale 2 turns into 20.
    rt::Matrix m{1, 0, 0, 1, object->x() - r.x, object->y() - r.y};
    m = m.then(rt::Matrix::scaling(scale, scale));
    rt::drawToBitmap(*bitmap, *object, m);
    return bitmap;
}

// A container with children is measured by those children alone, down through all levels; a leaf
// or an empty container gives its own bounds.
rt::Rect Tools::getNestedBounds(const rt::DisplayObject& object, const rt::DisplayObject* space) {
    auto* c = dynamic_cast<const rt::DisplayObjectContainer*>(&object);
    if (!c || c->numChildren() == 0) {
        return object.getBounds(space);
    }
    const auto& kids = c->children();
    rt::Rect result = getNestedBounds(*kids[0], space);
    std::size_t i = 1;
    // Skips empty children at the start, whose position would otherwise stretch the result. If all
    // are empty, the last one's rect is returned. From there on, {0, 0, 10, 10} and {20, 5, 10,
    // 10} join to {0, 0, 30, 15}.
    for (; (result.width == 0 || result.height == 0) && i < kids.size(); ++i) {
        result = getNestedBounds(*kids[i], space);
    }
    for (; i < kids.size(); ++i) {
        rt::Rect b = getNestedBounds(*kids[i], space);
        if (b.width != 0 && b.height != 0) {
            double l = std::min(result.x, b.x), t = std::min(result.y, b.y);
            double rr = std::max(result.right(), b.right());
            double bb = std::max(result.bottom(), b.bottom());
            result = {l, t, rr - l, bb - t};
        }
    }
    return result;
}

Tools::RGB Tools::getRGB(std::uint32_t colour) {
    return {int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)};
}

// Turns a version into one comparable number: "1.2.3" gives 1002003 and "2.5 BETA" gives 2005000.
// A missing or blank part counts as 0, and parts after the third are ignored. The second and third
// must stay below 1000, since "1.0.1000" equals "1.1.0". A part that is no number makes the result
// NaN, which compares false with everything.
double Tools::getVersionNum(std::string_view version) {
    if (version.empty()) {
        return 0;
    }
    std::string v(version);
    if (auto at = v.find("BETA"); at != std::string::npos) {
        v.erase(at, 4);
    }
    double parts[3] = {0, 0, 0};
    std::size_t start = 0;
    for (int i = 0; i < 3 && start <= v.size(); ++i) {
        std::size_t dot = v.find('.', start);
        std::string part =
            v.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        std::string trimmed = part;
        trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
        // For a blank part the erase above has already emptied the string; the search then gives
        // npos, and npos + 1 wraps to 0, a valid position.
        trimmed.erase(trimmed.find_last_not_of(" \t\r\n") + 1);
        if (!trimmed.empty() && !parseNumber(trimmed, parts[i])) {
            return std::nan("");
        }
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    return parts[0] * 1000000 + parts[1] * 1000 + parts[2];
}

// Counts characters, not bytes, and adds one whole `fill` for each missing one, so a longer `fill`
// overshoots `length`. "7" filled to 2 with "0" on the left is "07". Empty text stays empty.
std::string Tools::fillText(std::string_view text, int length, std::string_view fill, bool left) {
    if (text.empty()) {
        return std::string();
    }
    int have = static_cast<int>(rt::Utf8::decode(text).size());
    std::string pad;
    for (int i = 0; i < std::max(length - have, 0); ++i) {
        pad += fill;
    }
    return left ? pad + std::string(text) : std::string(text) + pad;
}

// Peels a quoted value out of its line: `$ "Hello ";` becomes `Hello`. The order of the steps
// matters, since each mark is only seen once the one outside it has gone. Blanks just after the
// opening quote stay, and text with a line break is returned unchanged.
std::string Tools::trim(std::string_view text) {
    if (text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos) {
        return std::string(text);
    }
    std::string_view t = text;
    if (!t.empty() && t.front() == '$') {
        t.remove_prefix(1);
    }
    while (!t.empty() && t.front() == ' ') {
        t.remove_prefix(1);
    }
    if (!t.empty() && t.front() == '"') {
        t.remove_prefix(1);
    }
    if (!t.empty() && t.back() == ';') {
        t.remove_suffix(1);
    }
    if (!t.empty() && t.back() == '"') {
        t.remove_suffix(1);
    }
    while (!t.empty() && t.back() == ' ') {
        t.remove_suffix(1);
    }
    return std::string(t);
}

void Tools::removeChildren(rt::DisplayObjectContainer* container) {
    if (!container) {
        return;
    }
    while (container->numChildren() > 0) {
        container->removeChildAt(0);
    }
}

bool Tools::hasDefinitionByName(std::string_view name) {
    return rt::SymbolLibrary::shared().has(name);
}

rt::BitmapDataPtr Tools::scaleBitmapData(const rt::BitmapData& source, int width, int height) {
    auto out = rt::BitmapData::create(width, height, false, 0xFF000000);
    // An empty source would divide by zero, so it leaves the bitmap plain black. Width and height
    // scale separately: 200x100 into 100x100 uses 0.5 and 1.
    if (source.width() > 0 && source.height() > 0) {
        out->draw(
            source,
            rt::Matrix::scaling(double(width) / source.width(), double(height) / source.height()),
            nullptr, rt::BlendMode::NORMAL, nullptr, true);
    }
    return out;
}

// Each unit is rounded down after the larger ones are taken off: 3725.9 gives 1, 2 and 5, as "01",
// "02" and "05". Hours are not wrapped into days, so 100 hours stay "100".
Tools::Countdown Tools::computeCountdown(double seconds) {
    Countdown c;
    c.h = static_cast<int>(std::floor(seconds / 3600));
    c.m = static_cast<int>(std::floor((seconds - 3600.0 * c.h) / 60));
    c.s = static_cast<int>(std::floor(seconds - 3600.0 * c.h - 60.0 * c.m));
    c.sH = fillText(std::to_string(c.h), 2, "0");
    c.sM = fillText(std::to_string(c.m), 2, "0");
    c.sS = fillText(std::to_string(c.s), 2, "0");
    return c;
}

std::optional<std::string> Tools::replaceSpecialXmlChars(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // The ampersand has to go first; done later, it would escape the "&" of the other entities and
    // turn "&lt;" into "&amp;lt;".
    std::string out = replaceAll(std::string(text), "&", "&amp;");
    out = replaceAll(std::move(out), "<", "&lt;");
    out = replaceAll(std::move(out), ">", "&gt;");
    out = replaceAll(std::move(out), "\"", "&quot;");
    return replaceAll(std::move(out), "'", "&apos;");
}

// Undefined as well as null comes back as null, so the two can't be told apart in the copy.
rt::Value Tools::cloneObject(const rt::Value& value) {
    if (value.isNullish()) {
        return rt::Value(nullptr);
    }
    return value.clone();
}

namespace {

// The bytes decide the format, not the file name: PNG is tried first, then JPEG. Null means that
// neither could read them.
rt::BitmapDataPtr decodePicture(const std::string& bytes) {
    auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    auto image = rt::PngCodec::decode(data, bytes.size());
    if (!image) {
        image = rt::JpegCodec::decode(data, bytes.size());
    }
    if (!image) {
        return nullptr;
    }
    return rt::BitmapData::fromPixels(image->width, image->height, image->pixels.data());
}

// A relative path inside the data folder, or none for anything that could leave it.
std::optional<std::filesystem::path> dataPath(const std::string& url) {
    namespace fs = std::filesystem;
    fs::path rel(url);
    if (url.empty() || rel.is_absolute() || url.find(':') != std::string::npos) {
        return std::nullopt;
    }
    // Refuses ".." anywhere, even in "a/../b.png", which would stay inside the folder.
    for (const auto& part : rel) {
        if (part == "..") {
            return std::nullopt;
        }
    }
    std::error_code ec;
    // Resolves symbolic links too, so a link that leads out of the folder shows up in the
    // comparison below. The file itself need not exist for this.
    fs::path root = fs::weakly_canonical(state().dataFolder, ec);
    fs::path full = fs::weakly_canonical(root / rel, ec);
    if (ec) {
        return std::nullopt;
    }
    // Compares whole path components; a plain string prefix would take "/database" for something
    // inside "/data".
    auto [r, f] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    if (r != root.end()) {
        return std::nullopt;
    }
    return full;
}

void finishLoad(const std::shared_ptr<rt::Sprite>& loader, bool ok, const std::string& bytes,
                const std::function<void(const std::shared_ptr<rt::Bitmap>&)>& onComplete) {
    // Read before `clear` empties the bag, which happens on failure too. After a failed load the
    // loader stays empty and `onComplete` is not called.
    double maxW = DynProps::get(loader, "maxWidth").toNumber();
    double maxH = DynProps::get(loader, "maxHeight").toNumber();
    DynProps::clear(loader);
    rt::BitmapDataPtr data = ok ? decodePicture(bytes) : nullptr;
    if (!data) {
        return;
    }
    auto bitmap = rt::Bitmap::create(data);
    loader->addChild(bitmap);
    Tools::scaleAndCenter(loader.get(), maxW, maxH);
    if (onComplete) {
        onComplete(bitmap);
    }
    // Set after the callback, so smoothing is on whatever the callback chose.
    bitmap->setSmoothing(true);
}

}  // namespace

// Returns an empty sprite at once; the picture is added later. The callbacks hold the sprite
// weakly, so the caller has to keep it: if it is gone by then, the bytes are dropped and
// `onComplete` doesn't run.
std::shared_ptr<rt::Sprite> Tools::loadBitmap(
    const std::string& url, double maxWidth, double maxHeight,
    std::function<void(const std::shared_ptr<rt::Bitmap>&)> onComplete) {
    auto loader = rt::Sprite::create();
    DynProps::set(loader, "onComplete", rt::Value(static_cast<bool>(onComplete)));
    DynProps::set(loader, "maxWidth", rt::Value(maxWidth));
    DynProps::set(loader, "maxHeight", rt::Value(maxHeight));
    DynProps::set(loader, "url", rt::Value(url));
    std::weak_ptr<rt::Sprite> weak = loader;
    auto done = [weak, onComplete](bool ok, const std::string& bytes) {
        if (auto l = weak.lock()) {
            finishLoad(l, ok, bytes, onComplete);
        }
    };
    // Pictures come from the web or from the data folder; anything else (other schemes,
    // absolute paths, "..") is refused like a failed load.
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) {
        rt::HttpRequest request;
        request.url = url;
        request.maxReplyBytes = MAX_BITMAP_BYTES;
        // A stalled server ends the load as a failure, which frees the loader's bag.
        auto timed = std::make_shared<TimedRequest>();
        // The callback holds `timed` itself. Without that the object would die at the return
        // below, and its destructor would cancel the request.
        timed->send(std::move(request), TimedRequest::DOWNLOAD_TIMEOUT_MS,
                    [done, timed](const rt::HttpResponse& r) {
                        done(r.ok() && r.status >= 200 && r.status < 300, r.body);
                    });
        return loader;
    }
    std::string bytes;
    bool ok = false;
    if (auto path = dataPath(url)) {
        std::error_code ec;
        auto size = std::filesystem::file_size(*path, ec);
        // The size is checked before reading, so a file over the limit is never brought into
        // memory.
        if (!ec && size <= MAX_BITMAP_BYTES) {
            std::ifstream in(*path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            ok = static_cast<bool>(in) || in.eof();
        }
    } else {
        Log::warning("[Tools::loadBitmap] refused", url);
    }
    // A local file waits for the next frame as well, so the caller already has the returned sprite
    // when `onComplete` runs. Refused and unreadable files take the same way and clear the bag.
    Updater::timer().addEventNextFrame([done, ok, bytes] { done(ok, bytes); });
    return loader;
}

void Tools::setDataFolder(std::string folder) {
    state().dataFolder = std::move(folder);
}

// A factor of 0 or NaN (empty object, empty box) would collapse or corrupt it: such an axis
// does not limit the factor.
void Tools::scaleAndCenter(rt::DisplayObject* object, double maxWidth, double maxHeight) {
    if (!object) {
        return;
    }
    // Starting at 1 means the factor can shrink but not enlarge. The tighter axis wins: 200x100 in
    // a 100x100 box gives 0.5.
    double factor = 1;
    double w = object->width(), h = object->height();
    if (w > 0 && maxWidth > 0) {
        factor = std::min(factor, maxWidth / w);
    }
    if (h > 0 && maxHeight > 0) {
        factor = std::min(factor, maxHeight / h);
    }
    // Taken before the new scale is set, because `w` and `h` include the old one. Dividing by it
    // gives the unscaled size: 200 wide at scale 1 with factor 0.5 is 100, so x becomes -50.
    double sx = object->scaleX(), sy = object->scaleY();
    object->setScaleX(factor);
    object->setScaleY(factor);
    double nw = sx != 0 ? w / sx * factor : 0;
    double nh = sy != 0 ? h / sy * factor : 0;
    object->setX(-nw / 2);
    object->setY(-nh / 2);
}

// Takes both the standard and the URL alphabet, skips other characters such as line breaks, and
// stops at "=". Each character adds 6 bits, and a byte goes out once 8 are there: "TWE=" holds 18
// bits, giving "Ma" with 2 bits left over and dropped.
std::string Tools::base64Decode(std::string_view text) {
    if (text.empty()) {
        return std::string();
    }
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+' || c == '-')
            return 62;
        if (c == '/' || c == '_')
            return 63;
        return -1;
    };
    std::string out;
    int bits = 0, acc = 0;
    for (char c : text) {
        int v = value(c);
        if (v < 0) {
            if (c == '=') {
                break;
            }
            continue;
        }
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

// Moves to the next unit only above the limit and rounds up: 60 stays 60 seconds, 61 becomes 2
// minutes, and 90000 is 25 hours and so 2 days. The unit completes the text id, as in
// "DURATION_MINUTES".
std::string Tools::getPrettyDuration(double seconds) {
    std::string unit = "SECONDS";
    double v = seconds;
    if (v > 60) {
        v /= 60;
        unit = "MINUTES";
        if (v > 60) {
            v /= 60;
            unit = "HOURS";
            if (v > 24) {
                v /= 24;
                unit = "DAYS";
            }
        }
    }
    return Texts::get("DURATION_" + unit, std::ceil(v));
}

// Drops the records but doesn't touch the clips or fields. A button handler that still fires
// afterwards finds no record and returns.
void Tools::reset() {
    auto& s = state();
    s.tfList.clear();
    s.htmlTfList.clear();
    s.tfProps.clear();
    s.btnProps.clear();
    s.lastBtnOver.reset();
    s.dataFolder = VELTO_DATA_DIR;
}

}  // namespace velto
