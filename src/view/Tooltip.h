#pragma once

#include <memory>
#include <string>

#include "platform/core/Value.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Geometry.h"
#include "platform/display/MovieClip.h"
#include "platform/text/TextField.h"

namespace velto {

// The one tooltip of the application: views register interactive objects with a text id and
// arguments; the text shows beside the pointer after a rest on desktop, at once while pressed
// on mobile, one at a time, on a skin chosen by a type. Registrations are valid before the clip
// exists and never keep their object alive.
class Tooltip {
  public:
    static constexpr const char* TYPE_NORMAL = "NORMAL";
    static constexpr const char* TYPE_WARNING = "WARNING";
    static constexpr double WIDTH = 130;
    static constexpr double HEIGHT = 70;
    static constexpr double FADE_IN_S = 1;
    static constexpr double FADE_OUT_S = 0.3;

    // Makes the one tooltip clip once and puts it on the layer.
    static void init(const std::shared_ptr<rt::DisplayObjectContainer>& layer, double delayMs = 500,
                     rt::Point offset = {10, 10});
    static std::shared_ptr<rt::MovieClip> instance();
    static double delay();
    static rt::Point offset();

    // Registers or replaces the tooltip of an object; the text is a text id or any text.
    static void addTooltip(const rt::DisplayObjectPtr& target, const std::string& textId = "",
                           const rt::Array& params = {});
    // Without arguments the earlier ones stay.
    static void changeTooltipText(const rt::DisplayObjectPtr& target, const std::string& textId,
                                  const rt::Array& params = {});
    static void changeTooltipType(const rt::DisplayObjectPtr& target,
                                  const std::string& type = TYPE_NORMAL);
    static void removeTooltip(const rt::DisplayObjectPtr& target);
    // Hides the clip; the registration shown stays current.
    static void hideCurrentTooltip();
    // Places the clip for the last pointer position.
    static void updatePosition();

    // The registered text id, "" when none.
    static std::string textIdOf(const rt::DisplayObjectPtr& target);
    static std::string typeOf(const rt::DisplayObjectPtr& target);
    // The object whose tooltip shows now, or null.
    static rt::DisplayObject* current();
    // The text shown in the clip.
    static std::string shownText();

    // Tests: forgets the clip and every registration.
    static void reset();
};

}  // namespace velto
