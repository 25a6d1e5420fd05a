#pragma once

#include <string>

#include "utils/ServiceSlot.h"

namespace velto {

// What the application is, as its shell reports it: the build facts every layer reads.
class IShellInfo {
  public:
    virtual ~IShellInfo() = default;

    virtual std::string version() const = 0;
    virtual std::string mobileVersion() const = 0;
    virtual std::string appPlatform() const = 0;
    virtual std::string appProvider() const = 0;
    // The version as the interface shows it ("v1.2.3").
    virtual std::string versionName() const = 0;
    // True when the desktop build poses as a mobile device (a debug tool).
    virtual bool mobileSimulatorActive() const = 0;
};

// A bare application: no version, platform or provider.
class NullShellInfo : public IShellInfo {
  public:
    std::string version() const override { return ""; }
    std::string mobileVersion() const override { return "0"; }
    std::string appPlatform() const override { return ""; }
    std::string appProvider() const override { return ""; }
    std::string versionName() const override { return ""; }
    bool mobileSimulatorActive() const override { return false; }
};

using ShellInfo = ServiceSlot<IShellInfo, NullShellInfo>;

}  // namespace velto
