#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Value.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Geometry.h"
#include "platform/display/MovieClip.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tween.h"

namespace velto {

// Small utilities that views and services share: text binding and fitting, frame-label
// buttons, counters, snapshots and bitmaps, and text and number formatting.
class Tools {
  public:
    using TextFieldPtr = std::shared_ptr<rt::TextField>;
    using ClipPtr = std::shared_ptr<rt::MovieClip>;

    // A field's binding to a text id, shown again by applyAllTexts.
    struct TextBinding {
        std::string id;
        bool noAccent = false;
        bool center = false;
        rt::Array params;
    };
    // The font size and vertical position of a field when it was first fitted (no size when
    // its characters did not share one).
    struct FitRecord {
        std::optional<double> size;
        double y = 0;
    };
    struct ButtonRecord {
        // A text id, or with `literal` a text already looked up (shown as it is).
        std::string text;
        bool literal = false;
        rt::Array textParams;
        bool sound = true;
        bool verticalCenter = false;
        std::vector<std::string> labels;
        std::vector<rt::Connection> handlers;
    };

    // Binds the field to a text id as plain text and shows it fitted. No id: nothing.
    static void setText(const TextFieldPtr& tf, const std::optional<std::string>& id,
                        bool noAccent = false, bool center = false, const rt::Array& params = {});
    template <class A, class... R>
    requires(!std::is_same_v<std::decay_t<A>, rt::Array>) static void setText(
        const TextFieldPtr& tf, const std::optional<std::string>& id, bool noAccent, bool center,
        const A& first, const R&... rest) {
        setText(tf, id, noAccent, center, rt::Array{rt::Value(first), rt::Value(rest)...});
    }
    // The same as HTML text; an empty id leaves the field and its binding as they are.
    static void setHtmlText(const TextFieldPtr& tf, const std::optional<std::string>& id,
                            bool noAccent = false, bool center = false,
                            const rt::Array& params = {});
    template <class A, class... R>
    requires(!std::is_same_v<std::decay_t<A>, rt::Array>) static void setHtmlText(
        const TextFieldPtr& tf, const std::optional<std::string>& id, bool noAccent, bool center,
        const A& first, const R&... rest) {
        setHtmlText(tf, id, noAccent, center, rt::Array{rt::Value(first), rt::Value(rest)...});
    }
    // Shows every bound field again (after a language change).
    static void applyAllTexts();
    // Lowers the font size 1 point at a time, never below 3, until the text fits the field.
    static void autoSizeText(const TextFieldPtr& tf, bool wordCut = false, bool center = false,
                             bool reset = true);
    static void verticalCenterText(const TextFieldPtr& tf, bool reset = true);
    // Records the field's size and place the first time, puts them back every later time.
    static void resetTfProps(const TextFieldPtr& tf);
    static std::string noAccent(std::string_view text);
    static std::string noSpecialChars(std::string_view text);
    static std::string unbreakExclamationMark(std::string_view text) { return std::string(text); }

    // Makes a clip with frames "OVER", "OUT", "DOWN" and a `__label` child a button.
    static void setAsButton(const ClipPtr& clip, const std::string& id = "", bool sound = true,
                            bool center = false, const rt::DisplayObjectPtr& hitArea = nullptr,
                            const rt::Array& params = {});
    static void notAButton(const ClipPtr& clip);
    // Shows a looked-up text as the label; it is never read as markup.
    static void setButtonLabel(const ClipPtr& clip, const std::string& id = "",
                               const rt::Array& params = {});
    static void applyButtonLabel(const ClipPtr& clip);
    static bool hasLabel(const ClipPtr& clip, std::string_view label);
    static const ButtonRecord* buttonRecord(const ClipPtr& clip);
    static const TextBinding* textBinding(const TextFieldPtr& tf);
    static const TextBinding* htmlBinding(const TextFieldPtr& tf);

    // Counts the field's number to the target; `onChange` receives each new whole number.
    static rt::Tween tweenCounter(const TextFieldPtr& tf, double target, double durationMs = 500,
                                  rt::Easing::Curve ease = &rt::Easing::easeOutExpo,
                                  std::function<void(double)> onChange = {});

    // A bitmap of the object drawn at its own size (its 2D scale and rotation left out).
    static rt::BitmapDataPtr takeScreenShot(const rt::DisplayObjectPtr& object,
                                            std::optional<rt::Rect> rect = {},
                                            std::uint32_t background = 0, double scale = 1);
    // The union of the children's non-empty bounds, recursively.
    static rt::Rect getNestedBounds(const rt::DisplayObject& object,
                                    const rt::DisplayObject* space);
    struct RGB {
        int r = 0, g = 0, b = 0;
    };
    static RGB getRGB(std::uint32_t colour);
    // major * 1000000 + minor * 1000 + patch; NaN when a part is no number.
    static double getVersionNum(std::string_view version);
    static std::string fillText(std::string_view text, int length, std::string_view fill = " ",
                                bool left = true);
    static std::string trim(std::string_view text);
    // The capabilities as one readable line each ("hasAudio:Y"), between two dashed lines.
    // Without text, the platform's own capability summary.
    static std::string decodeCapabilities(std::string_view capabilities = {});
    static void removeChildren(rt::DisplayObjectContainer* container);
    static bool hasDefinitionByName(std::string_view name);
    static rt::BitmapDataPtr scaleBitmapData(const rt::BitmapData& source, int width, int height);
    template <class T>
    static bool isInArray(const T& value, const std::vector<T>* list) {
        return list && std::find(list->begin(), list->end(), value) != list->end();
    }
    struct Countdown {
        int h = 0, m = 0, s = 0;
        std::string sH, sM, sS;
    };
    static Countdown computeCountdown(double seconds);
    // None for empty text.
    static std::optional<std::string> replaceSpecialXmlChars(std::string_view text);
    static rt::Value cloneObject(const rt::Value& value);
    // A loader that shows the picture fitted into the box once it arrives. Only http(s) and
    // files inside the data folder are read, and only up to MAX_BITMAP_BYTES.
    static std::shared_ptr<rt::Sprite> loadBitmap(
        const std::string& url, double maxWidth, double maxHeight,
        std::function<void(const std::shared_ptr<rt::Bitmap>&)> onComplete = {});
    static constexpr std::size_t MAX_BITMAP_BYTES = std::size_t{8} << 20;
    // The folder relative picture paths are read from (the data folder by default).
    static void setDataFolder(std::string folder);
    static void scaleAndCenter(rt::DisplayObject* object, double maxWidth, double maxHeight);
    static std::string base64Decode(std::string_view text);
    // 0 to 15 for a hexadecimal digit, else -1.
    static int hexDigit(char c);
    // URL escapes decoded; a "%" that starts no escape stays as it is.
    static std::string percentDecode(std::string_view text);
    static std::string getPrettyDuration(double seconds);

    // Tests: forgets every binding, record and button.
    static void reset();
};

}  // namespace velto
