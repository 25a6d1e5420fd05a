#pragma once

#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace velto {

// A friend or buddy of the local player, built from one entry of the friends reply.
class Friend {
  public:
    static Friend fromEntry(const rt::Value& entry);

    bool isRegistered() const { return userId > 0; }
    // Never invited, or invited longer ago than the cool-down of its kind.
    bool canBeInvited() const;
    // An invitation was sent to this friend now.
    void handleInvite();
    std::string toString() const;

    std::optional<std::string> fuid;
    std::string pseudo;
    std::string firstName;
    std::string fullName;
    int userId = 0;
    bool isBuddy = false;
    std::optional<std::string> avatarProps;
    double dtInvite = 0;  // epoch ms of the last invitation; 0 = never
    int newFriendTokens = -1;
    int w = 0;  // how often proposed for an invitation in this load
    std::string scores = "0 - 0";
};

}  // namespace velto
