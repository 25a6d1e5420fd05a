#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Value.h"

namespace rt {
class Stage;
}

namespace velto {

// What the error reports read of the application object that owns them; the application hands
// itself over as this.
class ReportHost {
  public:
    using Callback = std::function<void(const rt::Value& reply)>;

    virtual ~ReportHost() = default;

    // The stage the screenshot draws; null before there is one.
    virtual const std::shared_ptr<rt::Stage>& stagePtr() const = 0;
    virtual int nbErrors() const = 0;
    virtual const std::string& appProvider() const = 0;
    // The upload of a report, through the shell, which may add to it.
    virtual void sendFlashLogs(const std::string& type, Callback callback, bool withPicture,
                               const std::string& description) = 0;
};

}  // namespace velto
