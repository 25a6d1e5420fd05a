#pragma once

#include <functional>
#include <string>

#include "platform/core/Value.h"
#include "utils/ServiceSlot.h"

namespace velto {

// The error-report upload, as the modules below the shell ask for it.
class IReports {
  public:
    using Done = std::function<void(const rt::Value& reply)>;
    virtual ~IReports() = default;
    // Sends a report of that type ("AMF-getInfo-timeout", "SFS-JOIN-ERROR" ...). `done`
    // receives the server's reply, or undefined at once when no report may be sent now.
    virtual void send(const std::string& type, Done done = {}) = 0;
};

// Sends nothing and hands back at once.
class NullReports : public IReports {
  public:
    void send(const std::string&, Done done) override {
        if (done) {
            done(rt::Value());
        }
    }
};

using Reports = ServiceSlot<IReports, NullReports>;

}  // namespace velto
