#pragma once

#include <functional>
#include <string>

#include "platform/core/Value.h"
#include "utils/ServiceSlot.h"

namespace velto {

// The device's id and properties as the shell's device extension answers them.
class IDeviceIdentity {
  public:
    virtual ~IDeviceIdentity() = default;

    // The answer may come later.
    virtual void getDeviceId(std::function<void(const std::string& id)> done) = 0;
    virtual void getDeviceProperties(std::function<void(const rt::Value& properties)> done) = 0;
};

// Never answers: a device without the extension.
class NullDeviceIdentity : public IDeviceIdentity {
  public:
    void getDeviceId(std::function<void(const std::string&)>) override {}
    void getDeviceProperties(std::function<void(const rt::Value&)>) override {}
};

using DeviceIdentity = ServiceSlot<IDeviceIdentity, NullDeviceIdentity>;

}  // namespace velto
