#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/Signal.h"
#include "platform/core/Value.h"

namespace velto {

// The player's two world rankings, the general and the weekly one, kept per user in the local
// store until the server's next recomputation, with the rank change between two fetches and
// the weekly reward.
class RankingManager {
  public:
    // Makes sure the ranking is loaded and fresh, then dispatches onRankingUpdated; a callback
    // runs once, at the next dispatch.
    static void loadRanking(std::function<void()> callback = {});
    // Drops the held ranking, then loadRanking.
    static void forceLoadRanking(std::function<void()> callback = {});
    // Opens the weekly result popup on the home page when a reward is pending.
    static void checkRewards();

    // The GeneralRanking {global, week} in use; null when none is held.
    static rt::Value& rankingData();
    static rt::Signal<>& onRankingUpdated();
    static bool isLoading();
    // The pending timed reload on Updater.timer; 0 when none.
    static std::uint32_t reloadId();

    // The draw of the reload delay, a number in [0, 1); tests install a fixed one.
    static void setRandom(std::function<double()> random);
    // Tests: back to a fresh run.
    static void reset();

  private:
    static void drop();
    static void settleDelay();
    static void onGetRankingResult(const rt::Value& data);
};

}  // namespace velto
