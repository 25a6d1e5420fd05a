/*
 * Keeps a game request as a set of key and value fields, and supplies defaults when a field is
 * read rather than when it is stored. Serializing therefore sends what was set, not the defaults
 * the getters would report.
 */
#include "classes/GameData.h"

#include "classes/Payload.h"

namespace velto {

GameData GameData::fromValue(const rt::Value& record) {
    GameData data;
    if (record.isObject()) {
        for (const auto& [key, value] : record.asObject()) {
            data.set(key, value);
        }
    }
    return data;
}

GameData GameData::forPrivateCode(const std::string& code, const rt::Value& sfsId,
                                  const std::string& clientVersion) {
    GameData data;
    data.setMode("PRIVATE");
    data.setChargeMode("TOKEN");
    data.setClientVersion(clientVersion);
    // Setting null makes the key travel as null; leaving this call out would drop the key.
    data.setOverload(rt::Value::null());
    data.setPrivateId(code);
    data.setSfsId(sfsId);
    data.setXpBoost(1);
    data.setNbFreeGames(0);
    return data;
}

GameData GameData::forDebugName(const std::string& nsId) {
    GameData data;
    data.setNsId(nsId);
    data.setMode("CLASSIC");
    return data;
}

std::int32_t GameData::sfsId() const {
    return Payload::integer(get("sfsId"));
}

double GameData::xpBoost() const {
    double boost = Payload::num(get("xpBoost"));
    // A boost that reads as 0 becomes 1, so a multiplication by it stays neutral.
    return boost != 0 ? boost : 1;
}

std::int32_t GameData::nbFreeGames() const {
    return Payload::integer(get("nbFreeGames"));
}

std::optional<bool> GameData::isPrivate() const {
    const rt::Value& v = get("isPrivate");
    // Absence is reported as its own state; a field set to null is converted to a boolean instead.
    if (v.isUndefined()) {
        return std::nullopt;
    }
    return v.toBoolean();
}

rt::Value GameData::toValue() const {
    rt::Value out = rt::Value::object();
    for (const auto& [key, value] : fields_) {
        out.set(key, value);
    }
    return out;
}

std::string GameData::text(std::string_view key) const {
    return Payload::text(get(key));
}

std::optional<std::string> GameData::optionalText(std::string_view key) const {
    const rt::Value& v = get(key);
    // Null and undefined both count as no text, but an empty string is returned as a present
    // value.
    if (v.isNullish()) {
        return std::nullopt;
    }
    return v.toString();
}

}  // namespace velto
