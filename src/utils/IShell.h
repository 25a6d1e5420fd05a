#pragma once

#include <string>

#include "utils/ServiceSlot.h"

namespace velto {

// What the modules below the shell ask it to do with the application as a whole.
class IShell {
  public:
    virtual ~IShell() = default;

    // Hands over to the shell when this client is too old to play on.
    virtual void forceReloadGame() = 0;
    virtual void exitApplication(bool confirm) = 0;
    // The text under the loading page's progress bar.
    virtual void setLoadingText(const std::string& text) = 0;
};

// Does nothing: a module alone has no application to leave.
class NullShell : public IShell {
  public:
    void forceReloadGame() override {}
    void exitApplication(bool) override {}
    void setLoadingText(const std::string&) override {}
};

using Shell = ServiceSlot<IShell, NullShell>;

}  // namespace velto
