/*
 * Tracks which user is logged in on which connection and passes messages between users. login()
 * fills users_ and onLeave() clears it, while buddy pairs and open requests live in DevState. A
 * command enters through onExtension(), which turns its parameters into strings, and is carried
 * out by handle(), which answers the caller or pushes to other connections. What arrives malformed
 * is mostly dropped without an answer. Access to users_ takes no lock here, so calls must not
 * overlap.
 */
#include "realtime/BuddyZone.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "DevState.h"

namespace devserver {

namespace {

// With at most 15 digits an id stays below 2^53, so it is held exactly as a double and can be
// compared with ==.
bool allDigits(const std::string& s) {
    return !s.empty() && s.size() <= 15 &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string id(double userId) {
    return rt::Value::numberToString(userId);
}

}  // namespace

BuddyZone::BuddyZone(DevState& state) : state_(state) {}

// Returns -1 for a user who is not logged in. login() allows one connection per user, so the first
// match is the only one.
int BuddyZone::connectionOf(double userId) const {
    for (const auto& [conn, u] : users_) {
        if (u.userId == userId) {
            return conn;
        }
    }
    return -1;
}

void BuddyZone::makeBuddies(double a, double b) {
    state_.addBuddies(a, b);
}

bool BuddyZone::areBuddies(double a, double b) const {
    return state_.areBuddies(a, b);
}

std::vector<double> BuddyZone::buddiesOf(double userId) const {
    return state_.buddiesOf(userId);
}

RealtimeZone::LoginResult BuddyZone::login(ZoneHost& host, int connId, const std::string& userName,
                                           const std::string& password) {
    LoginResult result;
    // user id "#$$#" stored pseudo
    auto at = userName.find("#$$#");
    // In "42#$$#42bob" the separator is at 2, which gives digits "42" and stored "42bob". Without
    // a separator both stay empty and the check below refuses the name.
    std::string digits = at == std::string::npos ? "" : userName.substr(0, at);
    std::string stored = at == std::string::npos ? "" : userName.substr(at + 4);
    if (!allDigits(digits) || stored.empty() || stored.size() > 64 ||
        stored.find("#$$#") != std::string::npos) {
        result.error = "Bad user name";
        return result;
    }
    double userId = rt::Value::stringToNumber(digits);
    // {"password", "authKey"}: the key must be a live session of the user the login names, so
    // that no one logs in (or takes over a login) under another player's id.
    std::optional<rt::Value> login;
    // An overlong password is never parsed; it leaves `login` empty, so no key can be read from
    // it.
    if (password.size() <= MAX_FIELD) {
        login = rt::Value::parseJson(password);
    }
    const rt::Value& key = login && login->isObject() ? (*login)["authKey"] : rt::Value();
    auto owner = state_.sessionUser(key.isString() ? std::string(key.asString()) : std::string());
    if (!owner || *owner != userId) {
        result.error = "Session expired";
        return result;
    }
    const rt::Value& given = (*login)["password"];
    std::string word = state_.buddyTakeOverWord();
    // An empty word turns taking over off, so an empty password cannot match it.
    bool takeOver = !word.empty() && given.isString() && given.asString() == word;
    // The ordinary password is the complete user name once more, separator included.
    if (!takeOver && !(given.isString() && given.asString() == userName)) {
        result.error = "Wrong password";
        return result;
    }
    int previous = connectionOf(userId);
    // A second login on the same connection is no conflict; it just overwrites the entry below.
    if (previous >= 0 && previous != connId) {
        if (!takeOver) {
            result.error = ALREADY_TAKEN;
            return result;
        }
        // The new login replaces the old one, which is closed without a word to the buddies.
        users_.erase(previous);
        // The entry is already gone at this point, so an onLeave() for the old connection finds
        // nothing and sends no friendDiscon.
        host.close(previous);
    }
    User user;
    user.userId = userId;
    // The id is cut off when the stored name begins with it: "42bob" becomes "bob", and "bob"
    // stays as it is. A bare "42" would leave nothing, so it is kept whole.
    user.pseudo = stored.rfind(digits, 0) == 0 ? stored.substr(digits.size()) : stored;
    if (user.pseudo.empty()) {
        user.pseudo = stored;
    }
    users_[connId] = user;
    // After a take-over the buddies already see this user as online, so only a fresh login is
    // announced.
    if (previous < 0) {
        for (double buddy : buddiesOf(userId)) {
            if (int conn = connectionOf(buddy); conn >= 0) {
                host.sendStr(conn, EXTENSION, "friendConn", {id(userId)});
            }
        }
    }
    result.ok = true;
    return result;
}

void BuddyZone::onLeave(ZoneHost& host, int connId) {
    auto it = users_.find(connId);
    if (it == users_.end()) {
        return;
    }
    // Copied out first, since erasing the entry invalidates the iterator. A connection that never
    // logged in has returned above.
    double userId = it->second.userId;
    users_.erase(it);
    for (double buddy : buddiesOf(userId)) {
        if (int conn = connectionOf(buddy); conn >= 0) {
            host.sendStr(conn, EXTENSION, "friendDiscon", {id(userId)});
        }
    }
}

void BuddyZone::toBuddies(ZoneHost& host, double userId, const std::string& command,
                          const rt::Value& params) {
    for (double buddy : buddiesOf(userId)) {
        if (int conn = connectionOf(buddy); conn >= 0) {
            host.sendJson(conn, command, params);
        }
    }
}

void BuddyZone::onExtension(ZoneHost& host, int connId, const std::string& extension,
                            const std::string& command, const rt::Value& params, rt::XtProtocol) {
    auto it = users_.find(connId);
    if (it == users_.end() || extension != EXTENSION || command != COMMAND || !params.isArray() ||
        params.size() == 0) {
        return;
    }
    std::vector<std::string> fields;
    for (const auto& p : params.asArray()) {
        std::string text = p.toString();
        // One field over the limit drops the whole command, not just that field.
        if (text.size() > MAX_FIELD) {
            return;
        }
        fields.push_back(std::move(text));
    }
    // The first field names the command: ["setStatus", "away"] becomes the command "setStatus"
    // with the single argument "away". The size check above ensures there is a first field.
    std::string name = fields.front();
    fields.erase(fields.begin());
    handle(host, connId, it->second, name, fields);
}

void BuddyZone::handle(ZoneHost& host, int connId, User& me, const std::string& command,
                       const std::vector<std::string>& args) {
    // A missing argument reads as an empty string, so the commands need no count check of their
    // own.
    auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
    auto userArg = [&](std::size_t i) {
        // -1 stands for "no valid id". It cannot clash with a real one, as allDigits() admits no
        // sign.
        return allDigits(arg(i)) ? rt::Value::stringToNumber(arg(i)) : -1.0;
    };
    if (command == "getBuddies") {
        rt::Value list = rt::Value::array();
        for (double buddy : buddiesOf(me.userId)) {
            int conn = connectionOf(buddy);
            // at() cannot throw here, because conn was just found in users_. A buddy who is
            // offline is listed with an empty status.
            list.push(rt::Value::object(
                {{"id", buddy}, {"status", conn >= 0 ? users_.at(conn).status : std::string()}}));
        }
        host.sendJson(connId, "setBuddies", rt::Value::object({{"friendIdAr", list}}));
    } else if (command == "setStatus") {
        // `me` refers to the entry in users_, so the status lasts for later getBuddies calls. The
        // cut is at 32 bytes, not characters.
        me.status = arg(0).substr(0, 32);
        toBuddies(host, me.userId, "friendAction",
                  rt::Value::object(
                      {{"action", "setStatus"}, {"senderId", me.userId}, {"params", me.status}}));
    } else if (command == "buddyAdd") {
        double other = userArg(0);
        if (other < 0 || other == me.userId || areBuddies(me.userId, other)) {
            return;
        }
        int conn = connectionOf(other);
        // The sender comes first in these calls. When 7 adds 9, the request (7, 9) is stored; when
        // 9 then adds 7, it is found here and the two become buddies, so accepting is simply
        // adding back.
        if (state_.hasBuddyRequest(other, me.userId)) {
            makeBuddies(me.userId, other);
            if (conn >= 0) {
                host.sendStr(conn, EXTENSION, "userMsg",
                             {id(me.userId), me.pseudo, "REQUEST_CONFIRM", "[]"});
            }
        } else {
            // Stored whether or not the other user is online; only one who is online hears of it
            // at once.
            state_.addBuddyRequest(me.userId, other);
            if (conn >= 0) {
                host.sendStr(conn, EXTENSION, "userMsg",
                             {id(me.userId), me.pseudo, "REQUEST", "[]"});
            }
        }
    } else if (command == "buddyRem") {
        double other = userArg(0);
        state_.removeBuddies(me.userId, other);
    } else if (command == "sendUserMsg") {
        double target = userArg(0);
        std::string type = arg(1);
        // Types are capitals and underscores, such as "REQUEST_CONFIRM".
        bool typeOk = !type.empty() && type.size() <= 32 &&
                      std::all_of(type.begin(), type.end(),
                                  [](unsigned char c) { return std::isupper(c) || c == '_'; });
        // Parsed only to check that it is a JSON array; the text itself is forwarded unchanged. A
        // message to a user who is offline is dropped, not kept.
        auto list = rt::Value::parseJson(arg(2));
        int conn = connectionOf(target);
        if (conn >= 0 && typeOk && list && list->isArray()) {
            // The sender is who this connection logged in as, never what the message says.
            host.sendStr(conn, EXTENSION, "userMsg", {id(me.userId), me.pseudo, type, arg(2)});
        }
    } else if (command == "sendFriendAction") {
        std::string action = arg(0).substr(0, 32);
        // Parameters that do not parse are sent as null, and the action still goes out.
        auto p = rt::Value::parseJson(arg(1));
        toBuddies(host, me.userId, "friendAction",
                  rt::Value::object({{"action", action},
                                     {"senderId", me.userId},
                                     {"params", p ? *p : rt::Value::null()}}));
    } else if (command == "ping") {
        // The digits come back as sent, so the client can match a pong to its ping; anything else
        // gets no answer.
        if (allDigits(arg(0))) {
            host.sendStr(connId, EXTENSION, "pong", {arg(0)});
        }
    }
}

}  // namespace devserver
