/*
 * Builds friends from server entries and decides when one may be invited again. Invitation times
 * are held as epoch milliseconds on the `rt::Clock` time line, so that parsing, the cool-down test
 * and the log text agree.
 */
#include "classes/social/Friend.h"

#include <cmath>
#include <ctime>

#include "classes/social/FriendsManager.h"
#include "platform/core/Clock.h"

namespace velto {

namespace {

// Keeps null distinct from text, so that a null id does not become a string.
std::optional<std::string> optText(const rt::Value& v) {
    return v.isNullish() ? std::nullopt : std::optional<std::string>(v.toString());
}

}  // namespace

// Absent keys leave the member defaults in force, such as -1 for `newFriendTokens` and "0 - 0" for
// `scores`.
Friend Friend::fromEntry(const rt::Value& e) {
    Friend f;
    if (e.has("fuid")) {
        f.fuid = optText(e["fuid"]);
    }
    if (e.has("pseudo") && !e["pseudo"].isNullish()) {
        f.pseudo = e["pseudo"].toString();
    }
    if (e.has("firstName") && !e["firstName"].isNullish()) {
        f.firstName = e["firstName"].toString();
    }
    if (e.has("fullName") && !e["fullName"].isNullish()) {
        f.fullName = e["fullName"].toString();
    }
    if (e.has("userId")) {
        f.userId = e["userId"].toInt();
    }
    if (e.has("isBuddy")) {
        f.isBuddy = e["isBuddy"].toBoolean();
    }
    if (e.has("avatarProps")) {
        f.avatarProps = optText(e["avatarProps"]);
    }
    if (e.has("newFriendTokens")) {
        f.newFriendTokens = e["newFriendTokens"].toInt();
    }
    if (e.has("scores") && !e["scores"].isNullish()) {
        f.scores = e["scores"].toString();
    }
    double lastInvite = e["lastInvite"].toNumber();
    if (e.has("lastInvite") && lastInvite != 0 && std::isfinite(lastInvite)) {
        // The entry gives the seconds elapsed since the invitation, not a date: 60 sets `dtInvite`
        // to 60000 ms before now. Zero and non-finite numbers leave it at 0, meaning never.
        f.dtInvite = rt::Clock::current().now() - lastInvite * 1000;
    }
    return f;
}

bool Friend::canBeInvited() const {
    if (dtInvite == 0) {
        return true;
    }
    double cooldown =
        isRegistered() ? FriendsManager::regInviteCooldown() : FriendsManager::inviteCooldown();
    // The comparison is strict: with a cool-down of 300000 ms, a friend invited exactly 300000 ms
    // ago must still wait.
    return rt::Clock::current().now() - dtInvite > cooldown;
}

void Friend::handleInvite() {
    dtInvite = rt::Clock::current().now();
}

std::string Friend::toString() const {
    std::string invited = "0";
    if (dtInvite != 0) {
        // `time_t` takes seconds here, hence the division; the text is in the device's local time
        // zone.
        std::time_t t = static_cast<std::time_t>(dtInvite / 1000);
        char buf[32];
        std::tm tm{};
        localtime_r(&t, &tm);
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
        invited = buf;
    }
    return "[Friend userId=" + std::to_string(userId) + " fuid=" + fuid.value_or("null") +
           " pseudo=" + pseudo + " fullName=" + fullName + " lastInvite=" + invited + "]";
}

}  // namespace velto
