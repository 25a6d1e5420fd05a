#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "classes/Player.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/display/MovieClip.h"
#include "platform/symbols/SymbolClip.h"

namespace velto {

// The list of the game's other players that the chat box opens, to report one of them to the
// game server after a confirmation; a reported player's chat is filtered on their desk.
class AbuseList : public rt::SymbolClip {
  public:
    static constexpr int ROWS = 5;
    static constexpr const char* POPUP_ID = "report_abuse";

    // Needs the running live game.
    static std::shared_ptr<AbuseList> create();
    ~AbuseList() override;

    void addPlayer(const PlayerPtr& player);
    // Row k (1 to 5) shows the k-th seated player other than the local one.
    void refreshList();
    void dispose();

    // Row k from 1; its player, or null.
    std::shared_ptr<rt::MovieClip> row(int k) const { return rows_.at(k - 1).clip; }
    PlayerPtr rowPlayer(int k) const { return rows_.at(k - 1).player; }
    bool isReported(std::int32_t userId) const { return reported_.count(userId) != 0; }
    int nbReports() const { return nbReports_; }

  private:
    struct Row {
        std::shared_ptr<rt::MovieClip> clip;
        PlayerPtr player;
        rt::ScopedConnection click;
    };

    AbuseList();
    void init();
    void onPlayerClicked(int k);
    void report(const PlayerPtr& player);

    std::array<Row, ROWS> rows_;
    std::set<std::int32_t> reported_;
    int nbReports_ = 0;
    PlayerPtr awaiting_;
    std::vector<rt::ScopedConnection> listeners_;
    bool disposed_ = false;
    // Expires with the list, for a confirmation answered after it is gone.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
