#pragma once

#include <memory>
#include <string>
#include <vector>

#include "utils/ServiceSlot.h"

namespace velto {

class IPopup;

// The picker of friends to notify of a private game, which the host board opens.
class IFriendsPicker {
  public:
    virtual ~IFriendsPicker() = default;

    // The picker over the offered user ids; it returns the picked ids (text) or null through
    // its closed signal. No popup: nobody can be picked.
    virtual std::shared_ptr<IPopup> create(const std::vector<std::string>& offered) = 0;
};

// Until the friend picker is built: no popup, so that notifying friends picks nobody.
class StandInFriendsPicker : public IFriendsPicker {
  public:
    std::shared_ptr<IPopup> create(const std::vector<std::string>&) override { return nullptr; }
};

using FriendsPicker = ServiceSlot<IFriendsPicker, StandInFriendsPicker>;

}  // namespace velto
