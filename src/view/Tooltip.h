#pragma once

#include <memory>
#include <string>

#include "platform/core/Value.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Geometry.h"
#include "platform/display/Sprite.h"

namespace velto {

// The one tooltip of the application: views register interactive objects with a text id.
// A stand-in that keeps the registrations and the clip on its layer but shows nothing yet.
class Tooltip {
  public:
    static constexpr const char* TYPE_NORMAL = "NORMAL";
    static constexpr const char* TYPE_WARNING = "WARNING";

    // Makes the one tooltip clip once and puts it on the layer.
    static void init(const std::shared_ptr<rt::DisplayObjectContainer>& layer, double delayMs = 500,
                     rt::Point offset = {10, 10});
    static std::shared_ptr<rt::Sprite> instance();
    static double delay();
    static rt::Point offset();

    // Registers or replaces the tooltip of an object; registrations go with their object.
    static void addTooltip(const rt::DisplayObjectPtr& target, const std::string& textId = "",
                           const rt::Array& params = {});
    static void changeTooltipText(const rt::DisplayObjectPtr& target, const std::string& textId,
                                  const rt::Array& params = {});
    static void changeTooltipType(const rt::DisplayObjectPtr& target, const std::string& type);
    static void removeTooltip(const rt::DisplayObjectPtr& target);
    static void hideCurrentTooltip();
    // The registered text id, "" when none.
    static std::string textIdOf(const rt::DisplayObjectPtr& target);

    // Tests: forgets the clip and every registration.
    static void reset();
};

}  // namespace velto
