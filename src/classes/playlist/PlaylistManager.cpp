/*
 * Keeps the playlist catalogue in one static State and tells listeners of changes through onLoaded
 * and onError. load() posts a request, and onCatalogue turns the reply into typed, priced entries
 * linked to their playlists, then plans the next fetch time. loadAll() adds the remaining
 * playlists as locked entries, and needs a catalogue first. action() turns an entry into a game
 * start or a popup, while unlock() buys one and, on success, loads the catalogue again.
 */
#include "classes/playlist/PlaylistManager.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>

#include "classes/GameData.h"
#include "classes/GameMode.h"
#include "classes/IDialogs.h"
#include "classes/IRootLayer.h"
#include "classes/IWayInPopups.h"
#include "classes/Player.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/core/Clock.h"
#include "platform/core/StaticResets.h"
#include "remoting/CallManager.h"
#include "utils/Config.h"
#include "utils/IShellInfo.h"
#include "utils/Log.h"
#include "utils/Updater.h"

namespace velto {

namespace {
// The variable exists for its initializer, which registers reset() during static initialization.
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "PlaylistManager", [] { PlaylistManager::reset(); });
}  // namespace

namespace {

using Entries = PlaylistManager::Entries;

// The optionals separate "not fetched" (empty) from "fetched, but nothing in it" (an empty
// container); loadAll relies on this for `others`.
struct State {
    std::optional<std::map<std::string, PlaylistInfoPtr>> playlists;
    std::optional<Entries> featured, unlocked, programming, jukebox, masters, others;
    std::optional<PlaylistManager::Pricing> pricing;
    double maintenance = 0;
    double nextLoadTs = 0;
    bool loading = false;
    std::function<double()> random;
    rt::Signal<> onLoaded;
    rt::Signal<> onError;
};

// Built on first use, so it is ready even for code that runs during static initialization.
State& state() {
    static State s;
    return s;
}

// Only the addresses of these two count, as tags for timers and listeners; the equal values do not
// matter.
const char LOAD_TAG = 0;
const char LOAD_ALL_TAG = 0;

double randomUnit() {
    if (state().random) {
        return state().random();
    }
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

// Keeps the server's order. Anything but an array gives an empty list, and an item that is not an
// object still gives an entry, with default fields.
Entries entriesOf(const rt::Value& list) {
    Entries out;
    if (list.isArray()) {
        for (const rt::Value& v : list.asArray()) {
            out.push_back(PlaylistEntry::fromValue(v));
        }
    }
    return out;
}

// A 0 means no bound and has to stay 0: shifting it would turn it into a real time.
void moveTimes(PlaylistEntry& e, double shift) {
    if (e.tStart != 0) {
        e.tStart += shift;
    }
    if (e.tEnd != 0) {
        e.tEnd += shift;
    }
}

// Reads nbFree, so 3 or -1 (unlimited) gives price 0, while 0 or an absent count gives price 1.
void priceAsFeatured(PlaylistEntry& e, const char* type) {
    e.type = type;
    e.priceType = "TOKEN";
    e.price = e.hasFreeGames() ? 0 : 1;
}

// Only a path starting with "/" gets the site in front; empty text and full addresses come back as
// they are.
std::string absoluteImage(const std::string& url) {
    if (url.empty() || url[0] != '/') {
        return url;
    }
    std::string site = Config::getStr("SITE_URL").value_or("");
    // A site address that ends with "/" would otherwise give "//" in the path.
    if (!site.empty() && site.back() == '/') {
        site.pop_back();
    }
    return site + url;
}

// The whole id has to be a number: "12" gives 12, while "12a" and "" give NaN.
double playlistNumber(const std::string& id) {
    char* end = nullptr;
    double n = std::strtod(id.c_str(), &end);
    return !id.empty() && end && *end == '\0' ? n : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

void PlaylistManager::load() {
    State& s = state();
    if (s.loading) {
        if (!s.playlists) {
            s.onError.dispatch();
        } else {
            s.onLoaded.dispatch();
        }
        return;
    }
    // Set before the request goes out, so a further load() is answered from the state held instead
    // of posting twice. Reloads scheduled under the tag are dropped, as this fetch replaces them.
    s.loading = true;
    Updater::timer().clearEvents(&LOAD_TAG);
    CallManager::httpPost(
        "getmusic/playlists", rt::Value::object({{"userId", Player::me()->AMFUserId}}),
        [](const rt::Value& reply) {
            if (!reply.isObject()) {
                onCatalogueFailed("reply is not an object");
                return;
            }
            onCatalogue(reply);
        },
        [](const CallError& error) {
            onCatalogueFailed(error.msg.value_or("") + " (" + std::to_string(error.code) + ")");
        });
}

// Dropping the map makes the next loadAll() start with a catalogue fetch. `loading` is cleared
// before the dispatch, so that a listener may call load() again and get a real request.
void PlaylistManager::onCatalogueFailed(const std::string& why) {
    State& s = state();
    Log::error("[PlaylistManager::load]", why);
    s.loading = false;
    s.playlists.reset();
    s.onError.dispatch();
}

// The order matters: the lists are filled first, then times are moved to the local clock, then
// types are chosen from those times, and last the entries are linked and the next reload is worked
// out.
void PlaylistManager::onCatalogue(const rt::Value& reply) {
    State& s = state();
    double nowMs = rt::Clock::current().now();
    s.maintenance = reply["maintenance"].isNullish() ? 0 : reply["maintenance"].toNumber();
    if (!std::isfinite(s.maintenance)) {
        s.maintenance = 0;
    }
    // A first plan only: an upcoming window boundary found further down replaces it.
    s.nextLoadTs = s.maintenance > 0 ? nowMs + MAINTENANCE_RELOAD_MS : 0;

    // New records are merged into the map held, so playlists added by onAllPlaylists can still be
    // found by id. A repeated id takes the newer record.
    if (!s.playlists) {
        s.playlists.emplace();
    }
    if (reply["playlists"].isArray()) {
        for (const rt::Value& v : reply["playlists"].asArray()) {
            auto info = PlaylistInfo::fromValue(v);
            (*s.playlists)[info->id] = info;
        }
    }
    // Lists are replaced whole. A missing one becomes empty rather than unset, which the
    // dereferences below depend on.
    s.featured = entriesOf(reply["featured"]);
    s.unlocked = entriesOf(reply["unlocked"]);
    s.programming = entriesOf(reply["programming"]);
    s.jukebox = entriesOf(reply["jukebox"]);
    s.masters = entriesOf(reply["masters"]);
    s.pricing.emplace();
    if (reply["pricing"].isObject()) {
        for (const auto& [profile, options] : reply["pricing"].asObject()) {
            auto& list = (*s.pricing)[profile];
            if (options.isArray()) {
                for (const rt::Value& o : options.asArray()) {
                    list.push_back(PricingOption::fromValue(o));
                }
            }
        }
    }

    double now = nowMs / 1000.0;
    // Without the server's time the windows are taken as sent.
    double ts = reply["ts"].toNumber();
    // Moves server times to the local clock. With a local time of 1060 and a server time of 1000
    // the shift is 60, so a window ending at 1100 on the server ends at 1160 here.
    double shift = reply["ts"].isNullish() || !std::isfinite(ts) ? 0 : now - ts;

    for (auto& e : *s.featured) {
        priceAsFeatured(*e, PlaylistEntry::FEATURED);
        moveTimes(*e, shift);
    }
    for (auto& e : *s.jukebox) {
        e->type = PlaylistEntry::LOCKED;
        e->price = 1;
        e->priceType = "COIN";
    }
    for (auto& e : *s.unlocked) {
        priceAsFeatured(*e, PlaylistEntry::UNLOCKED);
        moveTimes(*e, shift);
    }
    // The times must be shifted before they are compared. At now = 1000, a start of 1200 gives
    // NEXT, paid in coins; a start of 900 with an end of 1500 gives TEMP; an end of 900 clears the
    // type, so action() starts nothing. Without bounds the entry stays OPENED. The start is tested
    // first, so a window still to come is NEXT whatever its end.
    for (auto& e : *s.programming) {
        e->type = PlaylistEntry::OPENED;
        e->price = 1;
        e->priceType = "TOKEN";
        moveTimes(*e, shift);
        if (e->tStart != 0 && e->tStart > now) {
            e->type = PlaylistEntry::NEXT;
            e->priceType = "COIN";
        } else if (e->tEnd != 0 && e->tEnd > now) {
            e->type = PlaylistEntry::TEMP;
        } else if (e->tEnd != 0 && e->tEnd < now) {
            e->type.clear();
        }
    }
    for (auto& e : *s.masters) {
        moveTimes(*e, shift);
        // Access left decides first: with some, the start time chooses between MASTER_NEXT and
        // MASTER at price 0; with none, the entry is MASTER_OFF whatever its times.
        if (e->nbAccess > 0) {
            e->type = e->tStart != 0 && e->tStart > now ? PlaylistEntry::MASTER_NEXT
                                                        : PlaylistEntry::MASTER;
            e->price = 0;
        } else {
            e->type = PlaylistEntry::MASTER_OFF;
            e->price = 1;
        }
        e->priceType = "MASTER";
    }

    // The earliest boundary still ahead, in seconds, among the entries that can be linked to a
    // playlist.
    std::optional<double> candidate;
    for (const auto* list :
         {&*s.unlocked, &*s.masters, &*s.featured, &*s.jukebox, &*s.programming}) {
        for (const auto& e : *list) {
            if (!e->playlistId) {
                continue;
            }
            auto it = s.playlists->find(*e->playlistId);
            // An entry naming an unknown playlist keeps a null `playlist`; findBestPlaylistData
            // passes over it and action() refuses it.
            if (it == s.playlists->end()) {
                continue;
            }
            PlaylistInfo& info = *it->second;
            if (info.imgUrl.empty()) {
                info.imgUrl = DEFAULT_IMG;
            }
            // Several entries can share one PlaylistInfo, so this may run on it repeatedly; an
            // address that already has its site in front no longer starts with "/" and is left
            // alone.
            info.imgUrl = absoluteImage(info.imgUrl);
            if (!e->nbFree) {
                e->nbFree = 0;
            }
            e->playlist = it->second;
            for (double t : {e->tStart, e->tEnd}) {
                if (t != 0 && t > now && (!candidate || t < *candidate)) {
                    candidate = t;
                }
            }
        }
    }
    if (candidate) {
        // With a boundary at 1200 s and a random value of 0.5 this gives (1200 + 5) * 1000 =
        // 1205000 ms. The reload thus falls at or after the boundary, and clients sharing that
        // boundary do not all fetch at once.
        s.nextLoadTs = (*candidate + randomUnit() * RELOAD_SPREAD_S) * 1000;
    }
    // Cleared before the dispatch, so a listener that calls load() starts a new fetch.
    s.loading = false;
    s.onLoaded.dispatch();
}

void PlaylistManager::loadAll() {
    State& s = state();
    if (!s.playlists) {
        // Removing the earlier listener first keeps a single pending retry however often this is
        // called before the catalogue arrives.
        s.onLoaded.removeAll(&LOAD_ALL_TAG);
        s.onLoaded.addOnce([] { loadAll(); }, &LOAD_ALL_TAG);
        load();
        return;
    }
    if (s.others) {
        s.onLoaded.dispatch();
        return;
    }
    // Set before the request, so a second call meanwhile does not post again: it gets onLoaded at
    // once, with the list as it stands.
    s.others.emplace();
    CallManager::httpPost(
        "getmusic/getallplaylists", rt::Value::object({{"userId", Player::me()->AMFUserId}}),
        [](const rt::Value& reply) { onAllPlaylists(reply); },
        [](const CallError& error) {
            Log::error("[PlaylistManager::loadAll]", error.msg.value_or(""), " ", error.code);
            state().onLoaded.dispatch();
        });
}

void PlaylistManager::onAllPlaylists(const rt::Value& reply) {
    State& s = state();
    if (!s.playlists) {
        s.playlists.emplace();
    }
    // A successful unlock while this ran dropped the list: the next loadAll fetches it anew.
    if (s.others && reply.isArray()) {
        for (const rt::Value& v : reply.asArray()) {
            auto info = PlaylistInfo::fromValue(v);
            // Skips playlists that an entry already offers, including those added earlier in this
            // loop, so each id gets one entry and better terms are not hidden by a locked copy.
            if (findBestPlaylistData(info->id)) {
                continue;
            }
            (*s.playlists)[info->id] = info;
            // Same terms as a jukebox entry: locked, for one coin.
            auto e = std::make_shared<PlaylistEntry>();
            e->type = PlaylistEntry::LOCKED;
            e->price = 1;
            e->priceType = "COIN";
            e->playlist = info;
            s.others->push_back(e);
        }
    }
    // Dispatched even when nothing was added, so those waiting for loadAll() hear an answer.
    s.onLoaded.dispatch();
}

PlaylistInfoPtr PlaylistManager::getPlaylist(const std::string& id) {
    const auto& p = state().playlists;
    if (!p) {
        return nullptr;
    }
    auto it = p->find(id);
    return it == p->end() ? nullptr : it->second;
}

// The first match wins, so the list order is a ranking: a playlist both featured and in the
// jukebox comes back as featured. Lists not fetched yet are passed over.
PlaylistEntryPtr PlaylistManager::findBestPlaylistData(const std::string& playlistId) {
    State& s = state();
    for (const auto* list :
         {&s.featured, &s.unlocked, &s.masters, &s.programming, &s.jukebox, &s.others}) {
        if (!*list) {
            continue;
        }
        for (const auto& e : **list) {
            if (e->playlist && e->playlist->id == playlistId) {
                return e;
            }
        }
    }
    return nullptr;
}

bool PlaylistManager::action(const PlaylistEntryPtr& entry, bool createPrivate) {
    if (!entry || !entry->playlist) {
        return false;
    }
    const PlaylistInfo& info = *entry->playlist;
    const std::string& type = entry->type;
    // Tracked before the type is looked at, so clicks that only open a popup or do nothing are
    // counted too. An id that is not a number is sent as NaN.
    TrackerAPI::trackEvent("playlist", "click", type, playlistNumber(info.id));
    std::string charge;
    if (type == PlaylistEntry::OPENED || type == PlaylistEntry::TEMP ||
        type == PlaylistEntry::FEATURED) {
        // With nbFree at 2 the game is charged as FREE, with 0 as TOKEN. An UNLOCKED entry differs
        // only in using UNLOCK for its free games.
        charge = entry->hasFreeGames() ? "FREE" : "TOKEN";
    } else if (type == PlaylistEntry::UNLOCKED) {
        charge = entry->hasFreeGames() ? "UNLOCK" : "TOKEN";
    } else if (type == PlaylistEntry::MASTER) {
        charge = "MASTER";
    } else if (type == PlaylistEntry::LOCKED || type == PlaylistEntry::NEXT) {
        // The player sees the unlock popup in either case; with no coins the no-credit step
        // follows it. No game starts from here.
        WayInPopups::get().showUnlockPlaylist(info.id, createPrivate);
        if (Player::me()->nbCoins == 0) {
            GameMode::noCredit("selector");
        }
        return false;
    } else if (type == PlaylistEntry::ALL) {
        WayInPopups::get().showAllPlaylists(false);
        return false;
    } else if (type == PlaylistEntry::PRIVATE) {
        GameMode::privateGame();
        return false;
    } else {
        // MASTER_NEXT, MASTER_OFF and the empty type of a finished window end here.
        return false;
    }
    GameData g;
    g.setPlaylistId(info.id);
    g.setPlaylistLbl(info.playlistLbl);
    g.setMode(type);
    g.setChargeMode(charge);
    g.setClientVersion(ShellInfo::get().version());
    // Only undefined is held back; a null from the server is still handed to the game.
    if (!entry->overload.isUndefined()) {
        g.setOverload(entry->overload);
    }
    if (!entry->sfsId.isUndefined()) {
        g.setSfsId(entry->sfsId);
    }
    // An absent boost and a boost of 0 both become 1, while 2 stays 2.
    double boost = entry->xpBoost.value_or(0);
    g.setXpBoost(boost == 0 ? 1 : boost);
    g.setNbFreeGames(entry->nbFreeGames.value_or(0));
    if (createPrivate) {
        g.setPrivateId(GameData::CREATE_PRIVATE);
    }
    GameMode::startGame(g);
    return true;
}

// The wait screen goes up first because the refusals below end in unlockDone, which takes it down.
// The wallet checks save a request that cannot succeed; a currency other than COIN or TOKEN is
// left to the server to judge.
void PlaylistManager::unlock(const std::string& playlistId, const PricingOption& option) {
    RootLayer::get().wait("PLEASE_WAIT");
    const Player& me = *Player::me();
    if (option.cur == "COIN" && option.amount > me.nbCoins) {
        unlockDone(false, "NO_COIN");
        return;
    }
    if (option.cur == "TOKEN" && option.amount > me.nbTokens) {
        unlockDone(false, "NO_TOKEN");
        return;
    }
    CallManager::httpPost(
        "getmusic/unlockPlaylist",
        rt::Value::object(
            {{"userId", me.AMFUserId}, {"playlistId", playlistId}, {"pricingId", option.id}}),
        [](const rt::Value& reply) {
            // A refusal by the server takes the same path as a local one, so NO_COIN and NO_TOKEN
            // lead to the same no-credit step.
            unlockDone(reply["success"].toBoolean(),
                       reply["error"].isNullish() ? std::string() : reply["error"].toString());
        },
        [](const CallError& error) {
            Dialogs::get().error(error.msg.value_or(""), "ERROR", "OK", "popup_error");
            RootLayer::get().stopWait();
        });
}

void PlaylistManager::unlockDone(bool success, const std::string& error) {
    if (success) {
        // The unlocked playlist may still stand in this list as LOCKED, so the list is dropped for
        // the next loadAll() to rebuild against the new catalogue.
        state().others.reset();
        // The price was paid from the wallet: the header shows what is left, not the balance
        // before the purchase.
        if (const auto& me = Player::me()) {
            me->refreshTokens();
        }
        load();
        return;
    }
    RootLayer::get().stopWait();
    // Other error codes only take down the wait screen.
    if (error == "NO_COIN" || error == "NO_TOKEN") {
        GameMode::noCredit("unlock");
    }
}

// These accessors return references into the live state. The references stay valid, but a load or
// reset() replaces the contents, so do not keep iterators across one.
const std::optional<std::map<std::string, PlaylistInfoPtr>>& PlaylistManager::playlists() {
    return state().playlists;
}
const std::optional<Entries>& PlaylistManager::featured() {
    return state().featured;
}
const std::optional<Entries>& PlaylistManager::unlocked() {
    return state().unlocked;
}
const std::optional<Entries>& PlaylistManager::programming() {
    return state().programming;
}
const std::optional<Entries>& PlaylistManager::jukebox() {
    return state().jukebox;
}
const std::optional<Entries>& PlaylistManager::masters() {
    return state().masters;
}
const std::optional<Entries>& PlaylistManager::others() {
    return state().others;
}
const std::optional<PlaylistManager::Pricing>& PlaylistManager::pricing() {
    return state().pricing;
}
double PlaylistManager::maintenance() {
    return state().maintenance;
}
double PlaylistManager::nextLoadTs() {
    return state().nextLoadTs;
}
bool PlaylistManager::isLoading() {
    return state().loading;
}
const void* PlaylistManager::loadTag() {
    return &LOAD_TAG;
}
rt::Signal<>& PlaylistManager::onLoaded() {
    return state().onLoaded;
}
rt::Signal<>& PlaylistManager::onError() {
    return state().onError;
}

// Empties the state in place, so references handed out earlier stay valid. Listeners go first and
// are not told of the change.
void PlaylistManager::reset() {
    State& s = state();
    s.onLoaded.removeAll();
    s.onError.removeAll();
    s.playlists.reset();
    s.featured.reset();
    s.unlocked.reset();
    s.programming.reset();
    s.jukebox.reset();
    s.masters.reset();
    s.others.reset();
    s.pricing.reset();
    s.maintenance = 0;
    s.nextLoadTs = 0;
    s.loading = false;
    s.random = {};
}

// Stays in use until reset(); an empty function brings back the built-in generator.
void PlaylistManager::setRandom(std::function<double()> random) {
    state().random = std::move(random);
}

}  // namespace velto
