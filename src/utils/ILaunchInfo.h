#pragma once

#include <string>

#include "platform/core/Signal.h"
#include "platform/core/Value.h"
#include "utils/ServiceSlot.h"

namespace velto {

// How the application was started and launched since: its start-up parameters, the launches
// by link while running, and when the login page first showed.
class ILaunchInfo {
  public:
    virtual ~ILaunchInfo() = default;

    // Wall-clock ms at which the login page first showed; 0 before.
    virtual double startingTime() const = 0;
    virtual void setStartingTime(double ms) = 0;
    // Wall-clock ms of the last launch by link; 0 when none.
    virtual double lastInvoke() const = 0;
    // The arguments of the last launch by link that carried some; undefined when none.
    virtual rt::Value lastInvokeEvent() const = 0;
    // Every launch by link while running.
    virtual rt::Signal<>& invoked() = 0;
    // One start-up parameter ("code", "notifCode"); undefined when absent.
    virtual rt::Value launchParameter(const std::string& key) const = 0;
    virtual void clearLaunchParameter(const std::string& key) = 0;
};

// Never launched by link, no start-up parameters.
class NullLaunchInfo : public ILaunchInfo {
  public:
    double startingTime() const override { return 0; }
    void setStartingTime(double) override {}
    double lastInvoke() const override { return 0; }
    rt::Value lastInvokeEvent() const override { return {}; }
    rt::Signal<>& invoked() override { return invoked_; }
    rt::Value launchParameter(const std::string&) const override { return {}; }
    void clearLaunchParameter(const std::string&) override {}

  private:
    rt::Signal<> invoked_;
};

using LaunchInfo = ServiceSlot<ILaunchInfo, NullLaunchInfo>;

}  // namespace velto
