#pragma once

#include <functional>
#include <memory>
#include <string>

#include "classes/IPage.h"
#include "platform/core/Signal.h"

namespace rt {
class DisplayObjectContainer;
}

namespace velto {

// The switch among the pages "loading", "login", "home" and "game": each is made on first use
// and kept, the page being left may refuse, and every change is announced.
class Navigation {
  public:
    using PageFactory = std::function<std::shared_ptr<IPage>()>;

    // The class behind a page name; the application registers the four at start-up.
    static void registerPage(const std::string& name, PageFactory factory);
    // Where pages are shown (the application's page container).
    static void setContainer(std::weak_ptr<rt::DisplayObjectContainer> container);
    // A page that cannot be built (its symbol missing or damaged) is left out and told to
    // UnavailableViews; the current one stays, and `go` returns false.

    // Shows the named page; true when the page changed.
    static bool go(const std::string& pageName, const PageData& data = {});
    // Runs an action string; true when it was handled.
    static bool goAction(const std::string& action, const std::string& link = "");
    // The support page in the external browser.
    static void openSupport();

    static IPage* currentPage();
    static IPage* previousPage();
    // The current page's name; "" before the first change.
    static std::string currentPageName();
    static rt::Signal<const std::string&>& pageChanged();
    // A page already made, or null.
    static std::shared_ptr<IPage> page(const std::string& name);

    // Tests: forgets the pages and factories.
    static void reset();
};

}  // namespace velto
