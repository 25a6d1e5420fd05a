#pragma once

#include <functional>
#include <string>

#include "platform/core/Signal.h"
#include "platform/core/Value.h"
#include "utils/ServiceSlot.h"

namespace velto {

// What the modules below the shell ask of the application object: its build facts, the
// device it runs on, the watchdog's named values, the language switch and the browser.
class IApplication {
  public:
    virtual ~IApplication() = default;

    virtual std::string version() const { return ""; }
    virtual std::string mobileVersion() const { return "0"; }
    virtual std::string appPlatform() const { return ""; }
    virtual std::string appProvider() const { return ""; }
    // The version as the interface shows it ("v1.2.3").
    virtual std::string versionName() const { return ""; }
    // Wall-clock ms at which the login page first showed; 0 before.
    virtual double startingTime() const { return 0; }
    virtual void setStartingTime(double) {}
    // Wall-clock ms of the last launch by link; 0 when none.
    virtual double lastInvoke() const { return 0; }
    // The arguments of the last launch by link that carried some; undefined when none.
    virtual rt::Value lastInvokeEvent() const { return {}; }
    // Every launch by link while running.
    virtual rt::Signal<>& invoked() {
        static rt::Signal<> none;
        return none;
    }
    // One start-up parameter ("code", "notifCode"); undefined when absent.
    virtual rt::Value launchParameter(const std::string&) const { return {}; }
    virtual void clearLaunchParameter(const std::string&) {}
    // Hands over to the shell when this client is too old to play on.
    virtual void forceReloadGame() {}
    virtual void exitApplication(bool /*confirm*/) {}
    // The text under the loading page's progress bar.
    virtual void setLoadingText(const std::string&) {}

    // A named value for the watchdog ("userId", "gameState" ...).
    virtual void setGlobalValue(const std::string&, const rt::Value&) {}
    // The device id; the answer may come later.
    virtual void getDeviceId(std::function<void(const std::string&)>) {}
    virtual void getDeviceProperties(std::function<void(const rt::Value&)>) {}

    // Switches texts and configuration to a language; `done` runs once it is in, or at once
    // when refused.
    virtual void switchLang(const std::string&, std::function<void()> done) {
        if (done) {
            done();
        }
    }
    // True when the desktop build poses as a mobile device (a debug tool).
    virtual bool mobileSimulatorActive() const { return false; }
    // Opens an address (a path goes under SITE_URL) with its query parameters; `external` asks
    // for the system browser rather than a view inside the application.
    virtual void openURL(const std::string&, const rt::Value& = {}, bool /*external*/ = true) {}
};

class NullApplication : public IApplication {};

using Application = ServiceSlot<IApplication, NullApplication>;

}  // namespace velto
