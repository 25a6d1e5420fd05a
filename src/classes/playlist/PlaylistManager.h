#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "classes/playlist/PlaylistEntry.h"
#include "classes/playlist/PlaylistInfo.h"
#include "classes/playlist/PricingOption.h"
#include "platform/core/Signal.h"
#include "platform/core/Value.h"

namespace velto {

// The client's catalogue of playlists: which exist, how each can be played now and at what
// price, when to fetch again because a window opens or closes, unlocking, and the request to
// play a chosen entry. All static, for the whole run; the views read, only it writes.
class PlaylistManager {
  public:
    using Entries = std::vector<PlaylistEntryPtr>;
    using Pricing = std::map<std::string, std::vector<PricingOption>>;

    static constexpr const char* DEFAULT_IMG = "/images/playlists/med/default.png";
    // Under maintenance the catalogue is fetched again after this long.
    static constexpr double MAINTENANCE_RELOAD_MS = 120000;
    // Reloads after a window boundary are spread over this many seconds.
    static constexpr double RELOAD_SPREAD_S = 10;

    // While a fetch runs: onError at once with no catalogue held, else onLoaded at once.
    static void load();
    // Makes sure `others` exists, fetching the catalogue first when none is held.
    static void loadAll();
    static PlaylistInfoPtr getPlaylist(const std::string& id);
    // Searches featured, unlocked, masters, programming, jukebox, others.
    static PlaylistEntryPtr findBestPlaylistData(const std::string& playlistId);
    // True when a game start was requested.
    static bool action(const PlaylistEntryPtr& entry, bool createPrivate = false);
    static void unlock(const std::string& playlistId, const PricingOption& option);

    // Null before the first load and after a failed one.
    static const std::optional<std::map<std::string, PlaylistInfoPtr>>& playlists();
    static const std::optional<Entries>& featured();
    static const std::optional<Entries>& unlocked();
    static const std::optional<Entries>& programming();
    static const std::optional<Entries>& jukebox();
    static const std::optional<Entries>& masters();
    static const std::optional<Entries>& others();
    static const std::optional<Pricing>& pricing();
    static double maintenance();
    // Wall-clock ms of the next planned fetch; 0 when none.
    static double nextLoadTs();
    static bool isLoading();
    // The tag under which callers schedule `load` on Updater.timer; `load` clears them.
    static const void* loadTag();

    static rt::Signal<>& onLoaded();
    static rt::Signal<>& onError();

    // Tests: forgets the catalogue, the listeners and the random source.
    static void reset();
    // Tests: a fixed value in [0, 1) in place of the random spread.
    static void setRandom(std::function<double()> random);

  private:
    static void onCatalogue(const rt::Value& reply);
    static void onCatalogueFailed(const std::string& why);
    static void onAllPlaylists(const rt::Value& reply);
    static void unlockDone(bool success, const std::string& error);
};

}  // namespace velto
