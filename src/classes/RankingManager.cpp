/*
 * Serves the global and weekly rankings from the user's local storage until either expires, then
 * asks the server for both. loadRanking signals at once when the stored ranking is fresh;
 * otherwise the reply handler works out rank changes, saves the result, schedules the next reload,
 * offers a pending reward and then signals. One static state holds the ranking, the loading flag
 * and the reload timer, so callers that arrive during a request share its reply.
 */
#include "classes/RankingManager.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "classes/IHomePopups.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "platform/core/Clock.h"
#include "platform/core/StaticResets.h"
#include "remoting/ServiceManager.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Updater.h"

namespace velto {

namespace {
// Only the registration done by the initializer matters; the value itself is not read.
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "RankingManager", [] { RankingManager::reset(); });
}  // namespace

namespace {

// Times are in milliseconds. The delay is added to each expiry, and a reloadId of 0 means no
// reload is scheduled.
struct State {
    rt::Value rankingData = rt::Value::null();
    rt::Signal<> onRankingUpdated;
    double delay = 0;
    std::uint32_t reloadId = 0;
    bool loading = false;
    std::function<double()> random;
};

State& st() {
    static State s;
    return s;
}

double now() {
    return rt::Clock::current().now();
}

bool hasUser() {
    return LocalStorage::currentUserId() != 0;
}

// Gives a number from 0 up to but not including 1, unless setRandom supplied another source.
double draw() {
    if (st().random) {
        return st().random();
    }
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

// A ranking that is not an object, or has no positive nextUpdate, does not expire. The comparison
// is strict: with nextUpdate 1000000 and a delay of 60000, it is still fresh at 1060000 and
// expired at 1060001.
bool expired(const rt::Value& ranking) {
    if (!ranking.isObject()) {
        return false;
    }
    double next = ranking["nextUpdate"].toNumber();
    return next > 0 && now() > next + st().delay;
}

}  // namespace

rt::Value& RankingManager::rankingData() {
    return st().rankingData;
}

rt::Signal<>& RankingManager::onRankingUpdated() {
    return st().onRankingUpdated;
}

bool RankingManager::isLoading() {
    return st().loading;
}

std::uint32_t RankingManager::reloadId() {
    return st().reloadId;
}

void RankingManager::setRandom(std::function<double()> random) {
    st().random = std::move(random);
}

// Reuses the user's stored delay so that expiry stays the same between loads; zero or a non-finite
// value counts as none. A new delay lies between 40000 and 289999 ms: a draw of 0.5 gives 165000.
// Without a user it is drawn again on each call.
void RankingManager::settleDelay() {
    auto& s = st();
    double stored = hasUser() ? LocalStorage::getUserOption("randomTimeDelay").toNumber() : 0;
    if (std::isfinite(stored) && stored != 0) {
        s.delay = stored;
        return;
    }
    s.delay = std::floor(40000 + draw() * 250000);
    if (hasUser()) {
        LocalStorage::setUserOption("randomTimeDelay", s.delay);
    }
}

// The old ranks and the pending reward stay in storage, so the next reply can still be compared
// with them.
void RankingManager::drop() {
    auto& s = st();
    s.rankingData = rt::Value::null();
    Updater::timer().clearEvent(s.reloadId);
    s.reloadId = 0;
    if (hasUser()) {
        LocalStorage::deleteUserOption("rankingData");
    }
}

void RankingManager::loadRanking(std::function<void()> callback) {
    auto& s = st();
    // Registered before the loading check, so a caller that arrives during a request is still told
    // of its reply.
    if (callback) {
        s.onRankingUpdated.addOnce(std::move(callback));
    }
    if (s.loading) {
        return;
    }
    // Must come before the expiry tests, which read the delay.
    settleDelay();
    s.rankingData = hasUser() ? LocalStorage::getUserOption("rankingData", rt::Value::null())
                              : rt::Value::null();
    if (!s.rankingData.isObject()) {
        s.rankingData = rt::Value::null();
    }
    // One expired ranking discards both, since a single request brings them together.
    if (s.rankingData.isObject() &&
        (expired(s.rankingData["global"]) || expired(s.rankingData["week"]))) {
        drop();
    }
    if (s.rankingData.isNull()) {
        s.loading = true;
        // Success and failure share this handler; it clears the loading flag first, then turns
        // away data without both rankings.
        auto handler = [](const RemoteEvent& e) { onGetRankingResult(e.data()); };
        ServiceManager::call("QBELL_SVC.getGeneralRanking", {Player::me()->AMFUserId}, handler,
                             handler, rt::Value::object({{"maxRetry", 2}}));
        return;
    }
    s.onRankingUpdated.dispatch();
}

// If a request is already running, this joins it instead of sending a second one.
void RankingManager::forceLoadRanking(std::function<void()> callback) {
    drop();
    loadRanking(std::move(callback));
}

void RankingManager::onGetRankingResult(const rt::Value& data) {
    auto& s = st();
    s.loading = false;
    Log::info("[RankingManager::onGetRankingResult] " + data.toJson());
    if (!data.isObject() || !data["global"].isObject() || !data["week"].isObject()) {
        return;
    }
    rt::Value global = data["global"];
    rt::Value week = data["week"];
    const bool user = hasUser();
    // With nothing stored, the current rank stands in for the old one, so a first reply shows no
    // change.
    auto stored = [&](const char* key, const rt::Value& fallback) {
        rt::Value v = user ? LocalStorage::getUserOption(key) : rt::Value();
        return v.isNullish() ? fallback : v;
    };
    double oldGlobal = stored("oldGlobalRank", global["myRank"]).toNumber();
    double oldWeek = stored("oldWeekRank", week["myRank"]).toNumber();
    rt::Value reward = stored("weekRankRewards", rt::Value::null());
    s.rankingData = data;
    double newGlobal = global["myRank"].toNumber();
    double newWeek = week["myRank"].toNumber();
    // New rewards replace a pending one and set the weekly change to zero; without them the stored
    // reward is carried over.
    if (week.has("rewards") && !week["rewards"].isNullish()) {
        oldWeek = newWeek;
        reward = week["rewards"];
    }
    Log::info("[RankingManager::onGetRankingResult] GLOBAL " + rt::Value(oldGlobal).toString() +
              " -> " + rt::Value(newGlobal).toString());
    Log::info("[RankingManager::onGetRankingResult] WEEK   " + rt::Value(oldWeek).toString() +
              " -> " + rt::Value(newWeek).toString());
    // A climb is positive: from rank 12 to rank 9 gives 3.
    global.set("rankDiff", oldGlobal > 0 ? oldGlobal - newGlobal : 0);
    week.set("rankDiff", oldWeek > 0 ? oldWeek - newWeek : 0);
    if (user) {
        LocalStorage::setUserOption("rankingData", data);
        LocalStorage::setUserOption("oldGlobalRank", newGlobal);
        LocalStorage::setUserOption("oldWeekRank", newWeek);
        LocalStorage::setUserOption("weekRankRewards", reward);
    }
    double t = now();
    double next[2] = {0, 0};
    rt::Value* rankings[2] = {&global, &week};
    for (int i = 0; i < 2; ++i) {
        // The reply counts seconds from now, while the expiry test needs a clock time: 3600
        // received at 1000000 becomes 4600000.
        double n = (*rankings[i])["nextUpdate"].toNumber();
        if (n > 0) {
            next[i] = t + n * 1000;
            rankings[i]->set("nextUpdate", next[i]);
        }
    }
    // If either time is left at zero the minimum is zero, and no reload is scheduled.
    double reload = std::min(next[0], next[1]);
    Log::info("[RankingManager::onGetRankingResult] nextUpdate = " + rt::Value(reload).toString());
    if (reload > 0) {
        Updater::timer().clearEvent(s.reloadId);
        // 1 ms past the expiry: the freshness check wants "later than", and a reload that
        // found the ranking still fresh would schedule no other.
        s.reloadId = Updater::timer().addEvent(reload + s.delay + 1, [] {
            // This timer is spent, so its id is forgotten before the load can schedule another.
            st().reloadId = 0;
            loadRanking();
        });
    }
    // Needs the reward saved above, because it reads it back from storage.
    checkRewards();
    s.onRankingUpdated.dispatch();
}

// Away from the home page, or while the week has no lastRanking, the reward stays stored for a
// later call.
void RankingManager::checkRewards() {
    if (!st().rankingData.isObject() || Navigation::currentPageName() != "home") {
        return;
    }
    rt::Value reward = hasUser() ? LocalStorage::getUserOption("weekRankRewards") : rt::Value();
    if (reward.isNullish() || !st().rankingData["week"].has("lastRanking")) {
        return;
    }
    // The popup reads the pending reward when it is built, so it comes before the delete.
    HomePopups::get().showTopRankingResult();
    // Deleting it keeps the same reward from being shown twice; the profile is then requested
    // again.
    LocalStorage::deleteUserOption("weekRankRewards");
    Player::me()->getInfos();
}

// Clears memory and the timer but leaves local storage as it is. The timer is cancelled while its
// id is still known.
void RankingManager::reset() {
    auto& s = st();
    Updater::timer().clearEvent(s.reloadId);
    s.onRankingUpdated.removeAll();
    s.rankingData = rt::Value::null();
    s.delay = 0;
    s.reloadId = 0;
    s.loading = false;
    s.random = nullptr;
}

}  // namespace velto
