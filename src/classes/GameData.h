#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace velto {

// The request to play one live game. Only the fields a writer set travel: an absent field
// stays absent on the wire, and a field set to null (the join by code's `overload`) goes out
// as null.
class GameData {
  public:
    static constexpr const char* CREATE_PRIVATE = "@CREATE";

    GameData() = default;
    // From an object record (other values give an empty request).
    static GameData fromValue(const rt::Value& record);
    // The request of a private game joined by its code.
    static GameData forPrivateCode(const std::string& code, const rt::Value& sfsId,
                                   const std::string& clientVersion);
    // The debug join by a name that begins with "#".
    static GameData forDebugName(const std::string& nsId);

    std::string playlistId() const { return text("playlistId"); }
    std::string playlistLbl() const { return text("playlistLbl"); }
    std::string mode() const { return text("mode"); }
    std::string chargeMode() const { return text("chargeMode"); }
    std::string clientVersion() const { return text("clientVersion"); }
    const rt::Value& overload() const { return get("overload"); }
    std::int32_t sfsId() const;
    double xpBoost() const;
    std::int32_t nbFreeGames() const;
    std::optional<std::string> privateId() const { return optionalText("privateId"); }
    std::optional<bool> isPrivate() const;
    std::optional<std::string> nsId() const { return optionalText("nsId"); }

    void setPlaylistId(std::string v) { set("playlistId", std::move(v)); }
    void setPlaylistLbl(std::string v) { set("playlistLbl", std::move(v)); }
    void setMode(std::string v) { set("mode", std::move(v)); }
    void setChargeMode(std::string v) { set("chargeMode", std::move(v)); }
    void setClientVersion(std::string v) { set("clientVersion", std::move(v)); }
    void setOverload(rt::Value v) { set("overload", std::move(v)); }
    void setSfsId(rt::Value v) { set("sfsId", std::move(v)); }
    void setXpBoost(double v) { set("xpBoost", v); }
    void setNbFreeGames(std::int32_t v) { set("nbFreeGames", v); }
    void setPrivateId(std::string v) { set("privateId", std::move(v)); }
    void setIsPrivate(bool v) { set("isPrivate", v); }
    void setNsId(std::string v) { set("nsId", std::move(v)); }

    // Raw access: undefined when absent, null when set to null.
    bool has(std::string_view key) const { return fields_.has(key); }
    const rt::Value& get(std::string_view key) const { return fields_.get(key); }
    void set(std::string key, rt::Value value) { fields_.set(std::move(key), std::move(value)); }
    void erase(std::string_view key) { fields_.erase(key); }

    // A fresh object of the fields set, in the order they were set: the join command's params.
    rt::Value toValue() const;
    std::string toJson() const { return toValue().toJson(); }

  private:
    std::string text(std::string_view key) const;
    std::optional<std::string> optionalText(std::string_view key) const;

    rt::Object fields_;
};

}  // namespace velto
