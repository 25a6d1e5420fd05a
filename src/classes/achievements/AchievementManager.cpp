/*
 * Keeps the award registry and carries newly reached levels to the server through a map in the
 * user's local options. A saving unlock raises the level, announces it, writes it to that map and
 * restarts a timer. When the timer fires, saveUnlocked sends a copy of the map, and the result
 * handler removes the entries the server has taken. Without a registry unlock does nothing, so no
 * save is scheduled either.
 */
#include "classes/achievements/AchievementManager.h"

#include <algorithm>

#include "classes/Player.h"
#include "platform/core/StaticResets.h"
#include "remoting/ServiceManager.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Updater.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "AchievementManager", [] { AchievementManager::reset(); });
}  // namespace

namespace {

constexpr const char* PENDING = "achievementsToSave";

struct State {
    std::optional<AchievementManager::Registry> achievements;
    rt::Signal<const Achievement&> onNewAchievement;
    rt::Signal<> loaded;
    std::uint32_t saveId = 0;
};

// The static is built on first use, so code running during static initialisation can reach it too.
State& st() {
    static State s;
    return s;
}

// Null stands for both no signed-in user and a stored option that is not an object, so callers
// need only one check.
rt::Value pendingMap() {
    if (LocalStorage::currentUserId() == 0) {
        return rt::Value::null();
    }
    rt::Value map = LocalStorage::getUserOption(PENDING, rt::Value::null());
    return map.isObject() ? map : rt::Value::null();
}

}  // namespace

std::optional<AchievementManager::Registry>& AchievementManager::achievements() {
    return st().achievements;
}

rt::Signal<const Achievement&>& AchievementManager::onNewAchievement() {
    return st().onNewAchievement;
}

std::uint32_t AchievementManager::saveId() {
    return st().saveId;
}

void AchievementManager::init() {}

void AchievementManager::loadAchievementsFromAMF() {}

void AchievementManager::unlock(const std::string& id, int level, bool save) {
    auto& s = st();
    if (!s.achievements) {
        return;
    }
    auto it = s.achievements->find(id);
    // A level already reached ends here, so repeating an unlock neither announces it nor delays a
    // pending save.
    if (it == s.achievements->end() || it->second.isUnlocked(level)) {
        return;
    }
    Achievement& achievement = it->second;
    achievement.unlock(level);
    // The result handler of saveUnlocked passes false: announcing and storing a level the server
    // has just accepted would start another save.
    if (!save) {
        return;
    }
    Log::info("[AchievementManager::unlock]", id);
    s.onNewAchievement.dispatch(achievement);
    if (LocalStorage::currentUserId() != 0) {
        rt::Value map = pendingMap();
        if (map.isNull()) {
            map = rt::Value::object();
        }
        map.set(id, level);
        LocalStorage::setUserOption(PENDING, map);
    }
    // Each unlock replaces the timer of the one before. With a delay of 5000, unlocks at 0 and
    // 3000 ms lead to one save at 8000 ms.
    Updater::timer().clearEvent(s.saveId);
    s.saveId = Updater::timer().addEventFromNow(SAVE_DELAY, [] {
        // The event has fired, so its id is cleared first and saveId reports no pending save.
        st().saveId = 0;
        saveUnlocked();
    });
}

void AchievementManager::saveUnlocked() {
    rt::Value sent = pendingMap();
    const auto& me = Player::me();
    // Returning here leaves the stored map as it is, so its entries go out with a later save.
    if (sent.isNull() || !me || me->AMFUserId == 0) {
        return;
    }
    // A copy: the stored map may change while the call is under way.
    sent = sent.clone();
    Log::info("[AchievementManager::saveUnlocked]", sent.toJson());
    auto onResult = [sent](const RemoteEvent& e) {
        Log::info("[AchievementManager::onAchievementSaveComplete]", e.data().toJson());
        // The map is read again because unlocks during the call may have added or raised entries
        // that the sent copy lacks.
        rt::Value map = pendingMap();
        for (const auto& [id, level] : sent.asObject()) {
            unlock(id, level.toInt(), false);
            // A level raised meanwhile stays for the save its own unlock scheduled.
            if (map.isObject() && map[id].toInt() <= level.toInt()) {
                // An entry sent at 1 and still stored at 1 is removed; one sent at 1 and now
                // stored at 2 is kept.
                map.asObject().erase(id);
            }
        }
        if (map.isObject()) {
            LocalStorage::setUserOption(PENDING, map);
        }
    };
    // Entries leave the map only in onResult, so a call without a result loses none of them.
    ServiceManager::call("QBELL_SVC.unlockAchievements", {me->AMFUserId, sent}, onResult, {},
                         rt::Value::object({{"maxRetry", 0}, {"noFlashError", true}}));
}

void AchievementManager::onAchievementsLoaded(std::function<void()> fn) {
    if (!fn) {
        return;
    }
    if (st().achievements) {
        fn();
        return;
    }
    st().loaded.addOnce(std::move(fn));
}

// The result is a copy, so unlocking it does not change the registry.
Achievement AchievementManager::getAchievementById(const std::string& id) {
    const auto& registry = st().achievements;
    if (registry) {
        if (auto it = registry->find(id); it != registry->end()) {
            return it->second;
        }
    }
    return Achievement("");
}

std::vector<Achievement> AchievementManager::getAchievementsByCat(const std::string& category) {
    std::vector<Achievement> out;
    if (!st().achievements) {
        return out;
    }
    for (const auto& [_, a] : *st().achievements) {
        if (a.category == category) {
            out.push_back(a);
        }
    }
    // The registry is ordered by id text, which puts "GLOVE_10" before "GLOVE_2"; sorting by
    // number puts 2 first.
    std::stable_sort(out.begin(), out.end(),
                     [](const Achievement& a, const Achievement& b) { return a.type < b.type; });
    return out;
}

// Awards weigh by their number of levels: 2 of 3 in one and 0 of 1 in another give 2 / 4 = 0.5. A
// category without awards gives 0 instead of dividing by zero.
double AchievementManager::getProgress(const std::optional<std::string>& category) {
    if (!st().achievements) {
        return 0;
    }
    double reached = 0;
    double levels = 0;
    for (const auto& [_, a] : *st().achievements) {
        if (category && a.category != *category) {
            continue;
        }
        reached += a.isUnlocked() ? a.unlockedLevel : 0;
        levels += a.maxLevel;
    }
    return levels == 0 ? 0 : reached / levels;
}

void AchievementManager::reset() {
    auto& s = st();
    // The timer goes first, so that a save scheduled before the reset cannot fire afterwards. The
    // map in local storage is not touched.
    Updater::timer().clearEvent(s.saveId);
    s.saveId = 0;
    s.achievements.reset();
    s.onNewAchievement.removeAll();
    s.loaded.removeAll();
    SAVE_DELAY = 5000;
}

}  // namespace velto
