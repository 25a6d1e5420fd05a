#pragma once

#include <string>

#include "platform/core/Value.h"
#include "utils/ServiceSlot.h"

namespace velto {

// The shell's browser action: every address the application opens, links in text fields too.
class IBrowser {
  public:
    virtual ~IBrowser() = default;

    // Opens an address (a path goes under SITE_URL) with its query parameters; `external` asks
    // for the system browser rather than a view inside the application.
    virtual void openURL(const std::string& url, const rt::Value& params = {},
                         bool external = true) = 0;
};

// Opens nothing.
class NullBrowser : public IBrowser {
  public:
    void openURL(const std::string&, const rt::Value&, bool) override {}
};

using Browser = ServiceSlot<IBrowser, NullBrowser>;

}  // namespace velto
