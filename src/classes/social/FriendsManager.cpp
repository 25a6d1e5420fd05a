/*
 * Keeps the friends reply in two registries, by `fuid` and by `userId`, that point to shared
 * `Friend` objects. A load fills them through `addFriend` and then runs the functions waiting in
 * `onFriendsLoaded`, also when the call failed. Queries for invitations read the first registry,
 * while those for buddies and registered friends read the second. `reset` empties both and raises
 * the generation, by which late replies are recognised and dropped.
 */
#include "classes/social/FriendsManager.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "classes/Player.h"
#include "classes/social/SocialAPI.h"
#include "platform/core/StaticResets.h"
#include "remoting/ServiceManager.h"
#include "utils/Config.h"
#include "utils/Log.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "FriendsManager", [] { FriendsManager::resetForTests(); });
}  // namespace

namespace {

// Lookup is a linear scan that compares keys with ==; keys stay unique because `put` is the way
// entries are added.
template <class K>
struct Registry {
    // Insertion order, so that lists come out as the server sent them.
    std::vector<std::pair<K, FriendsManager::FriendPtr>> entries;

    FriendsManager::FriendPtr get(const K& key) const {
        for (const auto& [k, f] : entries) {
            if (k == key) {
                return f;
            }
        }
        return nullptr;
    }
    void put(const K& key, FriendsManager::FriendPtr f) {
        for (auto& [k, old] : entries) {
            if (k == key) {
                // Replaces in place, so a known key keeps its original position in the lists.
                old = std::move(f);
                return;
            }
        }
        entries.emplace_back(key, std::move(f));
    }
    void erase(const K& key) {
        std::erase_if(entries, [&](const auto& e) { return e.first == key; });
    }
};

struct State {
    Registry<std::string> byFuid;
    Registry<int> byUserId;
    int state = FriendsManager::STATE_INIT;
    std::vector<std::function<void()>> waiting;
    // A reply of a load started before the last reset is not ours any more.
    int generation = 0;
    std::optional<double> inviteCooldown;
    std::optional<double> regInviteCooldown;
    rt::Signal<> scoresUpdated;
};

State& st() {
    static State s;
    return s;
}

// Exclusion goes by `fuid`, so a friend without one is never excluded.
bool excluded(const FriendsManager::FriendPtr& f, const FriendsManager::Exclusions& list) {
    return f->fuid && std::find(list.begin(), list.end(), *f->fuid) != list.end();
}

void readCooldowns() {
    auto& s = st();
    if (!s.inviteCooldown) {
        // The config values are minutes and become milliseconds: 5 gives 300000. Both are set
        // together, so testing the first is enough, and they stay cached across a plain `reset`.
        s.inviteCooldown = Config::getNum("FB_INVITE_COOLDOWN") * 60000;
        s.regInviteCooldown = Config::getNum("FB_REG_INVITE_COOLDOWN") * 60000;
    }
}

void finishLoad() {
    auto& s = st();
    // The state changes before the functions run, so one that calls `onFriendsLoaded` again is
    // served at once. Moving the list out first keeps the loop valid if a function changes
    // `waiting`.
    s.state = FriendsManager::STATE_DONE;
    auto waiting = std::move(s.waiting);
    s.waiting.clear();
    for (auto& fn : waiting) {
        fn();
    }
}

}  // namespace

int FriendsManager::state() {
    return st().state;
}

double FriendsManager::inviteCooldown() {
    readCooldowns();
    return *st().inviteCooldown;
}

double FriendsManager::regInviteCooldown() {
    readCooldowns();
    return *st().regInviteCooldown;
}

void FriendsManager::loadFriendsFromAMF(bool force) {
    auto& s = st();
    readCooldowns();
    int me = Player::me()->AMFUserId;
    // An unforced load needs a fresh state, a known player and `friendsAsyncDone`. `force` skips
    // all three tests.
    if (!force && (s.state != STATE_INIT || me == 0 || !SocialAPI::friendsAsyncDone)) {
        return;
    }
    s.state = STATE_AMF;
    // The handlers keep this number: if it was 0 and a `reset` made it 1, the reply is ignored and
    // cannot fill the emptied registries.
    int generation = s.generation;
    ServiceManager::call(
        "QBELL_SVC.getFriends", {me},
        [generation](const RemoteEvent& e) {
            if (generation != st().generation) {
                return;
            }
            const rt::Value& d = e.data();
            for (const auto& entry : d["registered"].asArray()) {
                addFriend(entry);
            }
            for (const auto& entry : d["unregistered"].asArray()) {
                addFriend(entry);
            }
            for (const auto& entry : d["buddies"].asArray()) {
                // The flag goes on a copy, leaving the reply itself unchanged. Buddies come last,
                // so a buddy entry replaces an earlier one with the same `userId`.
                rt::Value buddy = entry.clone();
                buddy.set("isBuddy", true);
                addFriend(buddy);
            }
            finishLoad();
        },
        [generation](const RemoteEvent& e) {
            if (generation != st().generation) {
                return;
            }
            Log::error("[FriendsManager::loadFriendsFromAMF]", e.jsonData());
            // A failure also ends in the done state: waiting functions are not left hanging, and
            // an unforced load does not try again until `reset`.
            finishLoad();
        },
        rt::Value::object({{"maxRetry", 2}}));
}

void FriendsManager::onFriendsLoaded(std::function<void()> fn) {
    if (!fn) {
        return;
    }
    // Relies on the constants' order: the initial and loading states must be less than
    // `STATE_DONE`.
    if (st().state < STATE_DONE) {
        st().waiting.push_back(std::move(fn));
    } else {
        fn();
    }
}

// Waiting functions are dropped without being run, so whoever still needs the friends must
// register again.
void FriendsManager::reset() {
    auto& s = st();
    s.byFuid.entries.clear();
    s.byUserId.entries.clear();
    s.waiting.clear();
    s.state = STATE_INIT;
    ++s.generation;
}

// Both registries get the same object, so a change made through one shows in the other. An entry
// with neither a `fuid` nor a nonzero `userId` is not kept.
void FriendsManager::addFriend(const rt::Value& entry) {
    auto f = std::make_shared<Friend>(Friend::fromEntry(entry));
    if (f->fuid) {
        st().byFuid.put(*f->fuid, f);
    }
    if (f->userId != 0) {
        st().byUserId.put(f->userId, f);
    }
}

FriendsManager::FriendPtr FriendsManager::getFriendByUserId(int userId) {
    return st().byUserId.get(userId);
}

FriendsManager::FriendPtr FriendsManager::getFriendByFUId(const std::string& fuid) {
    return st().byFuid.get(fuid);
}

// The result matches the input in length and order, with null for unknown ids: {7, 9} with only 7
// known gives that friend and then null.
std::vector<FriendsManager::FriendPtr> FriendsManager::getFriendsByUserId(
    const std::vector<int>& userIds) {
    std::vector<FriendPtr> out;
    for (int id : userIds) {
        out.push_back(getFriendByUserId(id));
    }
    return out;
}

bool FriendsManager::isFriend(int userId) {
    return getFriendByUserId(userId) != nullptr;
}

FriendsManager::FriendPtr FriendsManager::getFriendToInvite(const Exclusions& excludedIds) {
    auto list = getFriendsToInvite(1, excludedIds);
    return list.size() == 1 ? list.front() : nullptr;
}

// Picks the least proposed first, then the one invited longest ago. With A (w 1, dtInvite 0), B (w
// 0, dtInvite 500) and C (w 0, dtInvite 0) the order is C, B, A; a count of 2 returns C and B and
// raises their `w` to 1, so later calls rotate through the others. Ties keep registry order.
std::vector<FriendsManager::FriendPtr> FriendsManager::getFriendsToInvite(
    int count, const Exclusions& excludedIds) {
    std::vector<FriendPtr> candidates;
    for (const auto& [_, f] : st().byFuid.entries) {
        if (!f->isRegistered() && f->canBeInvited() && !excluded(f, excludedIds)) {
            candidates.push_back(f);
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        if (a->w != b->w) {
            return a->w < b->w;
        }
        return a->dtInvite < b->dtInvite;
    });
    // A count of zero or less means no limit; it is tested before the cast, which would turn a
    // negative number into a huge size.
    if (count > 0 && candidates.size() > static_cast<std::size_t>(count)) {
        candidates.resize(static_cast<std::size_t>(count));
    }
    for (auto& f : candidates) {
        ++f->w;
    }
    return candidates;
}

std::vector<FriendsManager::FriendPtr> FriendsManager::getBuddies(const Exclusions& excludedIds) {
    std::vector<FriendPtr> out;
    for (const auto& [_, f] : st().byUserId.entries) {
        if (f->isBuddy && !excluded(f, excludedIds)) {
            out.push_back(f);
        }
    }
    return out;
}

std::vector<FriendsManager::FriendPtr> FriendsManager::getRegisteredFriends(
    const Exclusions& excludedIds) {
    std::vector<FriendPtr> out;
    for (const auto& [_, f] : st().byUserId.entries) {
        // A `fuid` is required here, so players known by `userId` alone are left out.
        if (f->fuid && !f->isBuddy && !excluded(f, excludedIds)) {
            out.push_back(f);
        }
    }
    return out;
}

int FriendsManager::getNbBuddies() {
    int n = 0;
    for (const auto& [_, f] : st().byUserId.entries) {
        n += f->isBuddy ? 1 : 0;
    }
    return n;
}

void FriendsManager::removeFriendById(int userId) {
    FriendPtr f = getFriendByUserId(userId);
    if (!f) {
        return;
    }
    // `f` holds a share of the friend, so its `fuid` can still be read after this erase.
    st().byUserId.erase(userId);
    if (f->fuid) {
        st().byFuid.erase(*f->fuid);
    }
}

// Example: origin "wall" reads FB_NB_INVITE_WALL, or the default key when that is not configured;
// a value of 10 with a general maximum of 6 gives 6.
int FriendsManager::getMaxInvites(const std::string& origin) {
    int max = Config::getInt("FB_MAX_INVITE");
    if (origin.empty()) {
        return max;
    }
    std::string key = "FB_NB_INVITE_";
    for (char c : origin) {
        // The cast to unsigned char is needed because `toupper` is undefined for negative values
        // other than EOF.
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    int n = Config::exists(key) ? Config::getInt(key) : Config::getInt("FB_NB_INVITE_DEFAULT");
    return std::min(n, max);
}

// Does nothing once `scoresState` has left 0, so repeated calls do not send the request again. The
// reply is text holding a JSON array of rows, each starting with a user id.
void FriendsManager::updateScores() {
    if (scoresState != 0) {
        return;
    }
    scoresState = 1;
    rt::Value ids = rt::Value::array();
    for (const auto& [id, _] : st().byUserId.entries) {
        ids.push(id);
    }
    ServiceManager::call(
        "QBELL_SVC.getBuddiesPairStats", {Player::me()->AMFUserId, ids},
        [](const RemoteEvent& e) {
            scoresState = 2;
            std::string text = e.data().isNullish() ? "" : e.data().toString();
            if (!text.empty()) {
                auto rows = rt::Value::parseJson(text);
                if (rows && rows->isArray()) {
                    for (const auto& row : rows->asArray()) {
                        FriendPtr f = getFriendByUserId(row[0].toInt());
                        if (!f) {
                            continue;
                        }
                        auto sum = [&](int a, int b) {
                            return std::to_string(
                                rt::Value(row[a].toNumber() + row[b].toNumber()).toInt());
                        };
                        // Columns are added in pairs: the row [7, 3, 1, 2, 5] gives 3 + 2 and 1 +
                        // 5, so friend 7 gets "5 - 6".
                        f->scores = sum(1, 3) + " - " + sum(2, 4);
                    }
                }
            }
            // Dispatched even when the reply was empty or not an array, so listeners cannot assume
            // that scores changed.
            st().scoresUpdated.dispatch();
        },
        {}, rt::Value::object({{"maxRetry", 2}}));
}

rt::Signal<>& FriendsManager::scoresUpdated() {
    return st().scoresUpdated;
}

// Also clears what `reset` leaves alone: the cached cool-downs, the signal's listeners and the
// scores state.
void FriendsManager::resetForTests() {
    reset();
    st().inviteCooldown.reset();
    st().regInviteCooldown.reset();
    st().scoresUpdated.removeAll();
    scoresState = 0;
}

}  // namespace velto
