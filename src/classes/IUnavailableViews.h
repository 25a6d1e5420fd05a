#pragma once

#include <string>

#include "utils/ServiceSlot.h"

namespace velto {

// Where a page or popup that cannot be built (its symbol missing or damaged) is told, so that
// the application shows the player what went wrong; navigation and the popups go on without it.
class IUnavailableViews {
  public:
    virtual ~IUnavailableViews() = default;

    virtual void pageUnavailable(const std::string& page, const std::string& why) = 0;
    virtual void popupUnavailable(const std::string& popupId, const std::string& why) = 0;
};

// Tells nobody: the failure is only logged.
class NullUnavailableViews : public IUnavailableViews {
  public:
    void pageUnavailable(const std::string&, const std::string&) override {}
    void popupUnavailable(const std::string&, const std::string&) override {}
};

using UnavailableViews = ServiceSlot<IUnavailableViews, NullUnavailableViews>;

}  // namespace velto
