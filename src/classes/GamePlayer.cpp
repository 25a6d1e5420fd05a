/*
 * Holds the state of a player in a live game and keeps the one shared local player. Server records
 * and profile updates both end in the same key-by-key copy, which leaves a field alone when its
 * key is absent. The displayed pseudo and gender are worked out from the stored fields on each
 * call, so they follow later updates.
 */
#include "classes/GamePlayer.h"

#include "classes/Payload.h"

namespace velto {

namespace {
std::shared_ptr<GamePlayer>& meSlot() {
    static std::shared_ptr<GamePlayer> me = std::make_shared<GamePlayer>();
    return me;
}

std::optional<std::string> optionalText(const rt::Value& v) {
    if (v.isNullish()) {
        return std::nullopt;
    }
    return v.toString();
}
}  // namespace

std::shared_ptr<GamePlayer> GamePlayer::me() {
    return meSlot();
}

void GamePlayer::setMe(std::shared_ptr<GamePlayer> player) {
    // A null argument installs a fresh default player, which keeps the slot non-null. Code still
    // holding the earlier pointer keeps the earlier player.
    meSlot() = player ? std::move(player) : std::make_shared<GamePlayer>();
}

std::shared_ptr<GamePlayer> GamePlayer::fromGameRecord(const rt::Value& record) {
    // The entries go into a new object so that the two rewrites below leave the caller's record
    // untouched.
    rt::Value values = rt::Value::object();
    if (record.isObject()) {
        for (const auto& [key, value] : record.asObject()) {
            values.set(key, value);
        }
    }
    const rt::Value& props = record["avatarProps"];
    if (props.isObject() || props.isArray()) {
        // The field holds JSON text, which gender() parses again, so a structured value is encoded
        // before the copy.
        values.set("avatarProps", props.toJson());
    }
    values.set("mobile", record["mobile"].isString() && record["mobile"].asString() == "true");
    auto player = std::make_shared<GamePlayer>();
    player->updateProps(values);
    return player;
}

void GamePlayer::updateProps(const rt::Value& values) {
    if (!values.isObject()) {
        return;
    }
    // Null is handled per field: it clears country, avatarProps and fuid, but leaves gender and
    // stats as they were.
    for (const auto& [key, v] : values.asObject()) {
        if (key == "AMFUserId") {
            AMFUserId = Payload::integer(v);
        } else if (key == "pseudo" || key == "_pseudo") {
            _pseudo = Payload::text(v);
        } else if (key == "level") {
            level = Payload::integer(v, 1);
        } else if (key == "country") {
            country = optionalText(v);
        } else if (key == "mobile") {
            mobile = v.toBoolean();
        } else if (key == "avatarProps") {
            avatarProps = optionalText(v);
        } else if (key == "gender" || key == "_gender") {
            if (!v.isNullish()) {
                _gender = v.toString();
            }
        } else if (key == "fuid") {
            fuid = optionalText(v);
        } else if (key == "rating") {
            rating = Payload::num(v);
        } else if (key == "nbTokens") {
            nbTokens = Payload::integer(v);
        } else if (key == "stats") {
            if (v.isObject()) {
                stats = v;
            }
        }
    }
}

std::string GamePlayer::pseudo() const {
    if (_pseudo.empty()) {
        return {};
    }
    std::string digits = std::to_string(AMFUserId);
    std::string out = _pseudo;
    // With id 42, "42Zoe" becomes "Zoe"; a pseudo without those digits comes back unchanged.
    if (auto at = out.find(digits); at != std::string::npos) {
        out.erase(at, digits.size());
    }
    return out;
}

std::string GamePlayer::gender() const {
    if (avatarProps && !avatarProps->empty()) {
        // Text that does not parse, or a value other than "M" or "F", falls through to the stored
        // gender.
        if (auto parsed = rt::Value::parseJson(*avatarProps)) {
            const rt::Value& sexe = (*parsed)["sexe"];
            if (sexe.isString() && (sexe.asString() == "M" || sexe.asString() == "F")) {
                return sexe.asString();
            }
        }
    }
    return _gender;
}

bool GamePlayer::isMe() const {
    // Compares user ids, not objects, so a player built from a game record can also be the local
    // one.
    auto local = me();
    return local && local->AMFUserId == AMFUserId;
}

std::string GamePlayer::toString() const {
    return "[GamePlayer " + std::to_string(AMFUserId) + " " + pseudo() + " " + gender() + " " +
           (isMe() ? "Y" : "N") + "]";
}

}  // namespace velto
