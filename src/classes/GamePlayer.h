#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// A player as a live game seats and shows it: the local player (`me`) and every opponent built
// from the game server's player records. The profile service keeps `me` in step with the
// logged-in player.
class GamePlayer {
  public:
    // The local player; never null (a player with id 0 before login).
    static std::shared_ptr<GamePlayer> me();
    static void setMe(std::shared_ptr<GamePlayer> player);

    // An opponent from a game server record: `avatarProps` is re-encoded as JSON text and
    // `mobile` is true only for the text "true"; then every known key is copied.
    static std::shared_ptr<GamePlayer> fromGameRecord(const rt::Value& record);

    // Copies each known key of `values` onto the field of the same name; others are skipped.
    void updateProps(const rt::Value& values);

    // The pseudo without the user id's digits that the server puts in front.
    std::string pseudo() const;
    // "F" or "M": the avatar's when the avatar description has one, else the stored one.
    std::string gender() const;
    bool isMe() const;
    std::string toString() const;

    std::int32_t AMFUserId = 0;
    std::string _pseudo;  // as the server stores it, the user id's digits in front
    std::int32_t level = 1;
    std::optional<std::string> country;
    bool mobile = false;
    std::optional<std::string> avatarProps;  // JSON text
    std::string _gender = "M";
    std::optional<std::string> fuid;
    double rating = 0;
    std::int32_t nbTokens = 0;
    // The profile counters (nbGamesWon, nbCorrectAnswers, topics ...); an object shared by
    // reference, so that the game's raises reach whoever holds the profile.
    rt::Value stats = rt::Value::object();
};

using GamePlayerPtr = std::shared_ptr<GamePlayer>;

}  // namespace velto
