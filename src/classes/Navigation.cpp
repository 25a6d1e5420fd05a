/*
 * Switches the application between named pages and carries out the action strings that lead to
 * pages, popups or the browser. Pages come from registered factories and are kept by name, so a
 * later visit reuses the same object. `go` lets the current page refuse, swaps the displays in the
 * container, enters the new page and then announces it. All of this works on one shared state,
 * which `reset` empties.
 */
#include "classes/Navigation.h"

#include <map>

#include "classes/GameMode.h"
#include "classes/IHomePopups.h"
#include "classes/IUnavailableViews.h"
#include "classes/NavigationAction.h"
#include "classes/Player.h"
#include "classes/social/SocialAPI.h"
#include "platform/core/StaticResets.h"
#include "platform/display/DisplayObjectContainer.h"
#include "utils/Config.h"
#include "utils/IBrowser.h"
#include "utils/Log.h"
#include "utils/Texts.h"

namespace velto {

namespace {
// Only the initialiser's side effect matters: it registers the reset while the program's statics
// are set up.
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "Navigation", [] { Navigation::reset(); });
}  // namespace

namespace {

// `current` and `previous` share ownership with `pages`, so a page dropped from the map lives on
// while either still points to it. The container is only observed: once it has expired, pages
// still change but are not attached.
struct State {
    std::map<std::string, Navigation::PageFactory, std::less<>> factories;
    std::map<std::string, std::shared_ptr<IPage>, std::less<>> pages;
    std::shared_ptr<IPage> current;
    std::shared_ptr<IPage> previous;
    std::weak_ptr<rt::DisplayObjectContainer> container;
    rt::Signal<const std::string&> pageChanged;
};

// Built on first use, so a page can be registered from another file's static initialiser, whatever
// the order.
State& state() {
    static State s;
    return s;
}

std::string describe(const PageData& data) {
    if (data.loadable) {
        return "[loadable]";
    }
    return data.value.isUndefined() ? "null" : data.value.toJson();
}

}  // namespace

// Registering a name again replaces its factory, but a page already built under that name stays in
// use.
void Navigation::registerPage(const std::string& name, PageFactory factory) {
    state().factories[name] = std::move(factory);
}

void Navigation::setContainer(std::weak_ptr<rt::DisplayObjectContainer> container) {
    state().container = std::move(container);
}

// Going from A to B calls A's `exit` with B's name, detaches A, makes A `previous` and B
// `current`, attaches B and enters it. Asking for the page already shown takes the same path, so
// it is exited and entered again.
bool Navigation::go(const std::string& pageName, const PageData& data) {
    auto& st = state();
    auto found = st.pages.find(pageName);
    bool fresh = found == st.pages.end();
    std::shared_ptr<IPage> page;
    if (!fresh) {
        page = found->second;
    } else if (auto f = st.factories.find(pageName); f != st.factories.end() && f->second) {
        // A view whose symbol is missing or damaged is one page lost, never the application.
        try {
            page = f->second();
        } catch (const std::exception& e) {
            Log::error("[Navigation::goto]", pageName + " cannot be built", e.what());
            UnavailableViews::get().pageUnavailable(pageName, e.what());
            return false;
        }
    }
    if (!page) {
        Log::warning("[Navigation::goto]", pageName + " is not a valid page name");
        return false;
    }
    if (fresh) {
        st.pages[pageName] = page;
    }
    if (st.current) {
        Log::info("[Navigation::goto]", st.current->pageName() + " >>> " + pageName,
                  describe(data));
        // Asked before anything is detached, so a refusal leaves the shown page and `current` as
        // they were.
        if (!st.current->exit(pageName)) {
            Log::info("[Navigation::goto]",
                      "changing page was canceled by " + st.current->pageName() + " page");
            return false;
        }
        if (auto shown = st.current->display()) {
            if (auto* parent = shown->parent()) {
                parent->removeChild(shown.get());
            }
        }
    } else {
        Log::info("[Navigation::goto]", pageName, describe(data));
    }
    // Set before `init` and `enter`, so a page that navigates from inside them is itself the
    // current page, the one asked to exit.
    st.previous = st.current;
    st.current = page;
    if (auto container = st.container.lock()) {
        // The display is taken before `init` runs, so a page that has none yet is not attached
        // here.
        if (auto shown = page->display()) {
            container->addChild(shown);
        }
    }
    try {
        if (fresh) {
            page->init(data);
        }
        page->enter(data);
    } catch (const std::exception& e) {
        // The page found its symbol incomplete only now: it goes, and the page before it is
        // shown again.
        Log::error("[Navigation::goto]", pageName + " cannot be shown", e.what());
        if (auto shown = page->display(); shown && shown->parent()) {
            shown->parent()->removeChild(shown.get());
        }
        // Forgotten so that the next `go` builds a new object with the factory instead of reusing
        // this one.
        st.pages.erase(pageName);
        st.current = st.previous;
        if (auto container = st.container.lock(); container && st.current) {
            if (auto shown = st.current->display()) {
                container->addChild(shown);
            }
        }
        UnavailableViews::get().pageUnavailable(pageName, e.what());
        return false;
    }
    // A page that changed the page again inside its enter is the one announced.
    st.pageChanged.dispatch(st.current ? st.current->pageName() : pageName);
    return true;
}

// True means the kind was recognised and handed on, not that the called service succeeded. `link`
// is used by the LINK kind alone; the others take their arguments from the parts of `action`.
bool Navigation::goAction(const std::string& action, const std::string& link) {
    Log::info("[Navigation::goAction]", action, link);
    if (action.empty()) {
        return false;
    }
    auto parts = NavigationAction::split(action);
    const std::string& kind = parts[0];
    // A missing part and an empty one both give the fallback, so a TOPRANK action without a period
    // opens the "WEEK" ranking.
    auto arg = [&](std::size_t i, const std::string& fallback = "") {
        return i < parts.size() && !parts[i].empty() ? parts[i] : fallback;
    };
    if (kind == NavigationAction::LINK) {
        Browser::get().openURL(link);
        return true;
    }
    if (kind == NavigationAction::INVITE_FRIENDS) {
        SocialAPI::inviteFriends(InviteParams{"news", std::nullopt, std::nullopt, std::nullopt});
        return true;
    }
    if (kind == NavigationAction::ACHIEVEMENTS) {
        HomePopups::get().showAchievements(arg(1));
        return true;
    }
    if (kind == NavigationAction::JS) {
        // A desktop program has no host page to call.
        return false;
    }
    if (kind == NavigationAction::TOPRANK) {
        HomePopups::get().openRanking(arg(1, "WEEK"));
        return true;
    }
    if (kind == NavigationAction::PRIVATEGAME) {
        GameMode::privateGame();
        return true;
    }
    if (kind == NavigationAction::JOINGAME) {
        GameMode::joinPrivateGame(arg(1), "news");
        return true;
    }
    if (kind == NavigationAction::SUPPORT) {
        openSupport();
        return true;
    }
    return false;
}

// Without a local player the page still opens, with `uid` and `p` at 0 and an empty name. `fbuid`
// and `femail` are left out when unknown, and the name falls back to the pseudo when the full name
// is empty.
void Navigation::openSupport() {
    auto params = rt::Value::object({{"lang", Texts::lang()}});
    const auto& me = Player::me();
    params.set("uid", me ? me->AMFUserId : 0);
    if (me && me->fuid) {
        params.set("fbuid", *me->fuid);
    }
    params.set("p", me ? me->VIPLevel : 0);
    if (me && me->email) {
        params.set("femail", *me->email);
    }
    params.set("name", !me ? std::string() : !me->fullName.empty() ? me->fullName : me->pseudo());
    Browser::get().openURL(Config::getStr("SUPPORT_URL").value_or(""), params);
}

// Null before the first `go`. The pointer owns nothing, so don't keep it across a page change or a
// reset.
IPage* Navigation::currentPage() {
    return state().current.get();
}

IPage* Navigation::previousPage() {
    return state().previous.get();
}

std::string Navigation::currentPageName() {
    return state().current ? state().current->pageName() : std::string();
}

rt::Signal<const std::string&>& Navigation::pageChanged() {
    return state().pageChanged;
}

// Finds only pages already built: a registered page that was not yet visited gives null, and no
// factory is called.
std::shared_ptr<IPage> Navigation::page(const std::string& name) {
    auto& pages = state().pages;
    auto it = pages.find(name);
    return it == pages.end() ? nullptr : it->second;
}

// Listeners go first, and pages are released without being asked to `exit`. The factories go too,
// so pages must be registered again before the next `go`.
void Navigation::reset() {
    auto& st = state();
    st.pageChanged.removeAll();
    st.pages.clear();
    st.factories.clear();
    st.current.reset();
    st.previous.reset();
    st.container.reset();
}

}  // namespace velto
