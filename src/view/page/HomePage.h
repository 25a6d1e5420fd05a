#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "classes/IPage.h"
#include "platform/core/Signal.h"
#include "platform/display/MovieClip.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

// The page "home", where every login and every game's end lands: the player's pseudo, level and
// tokens, the play button, and the post-login sequence that refreshes the profile on every
// arrival and reacts to its reply (version and account checks).
class HomePage : public rt::SymbolClip, public IPage {
  public:
    static constexpr const char* NAME = "home";
    // How long a failed first load waits before it leaves the page.
    static constexpr double DISCONNECT_DELAY_MS = 500;

    HomePage();
    ~HomePage() override;

    void init(const PageData& data) override;
    // A record whose `playGame` is true opens the play chooser at once.
    void enter(const PageData& data) override;
    bool exit(const std::string& nextPage) override;
    std::string pageName() const override { return NAME; }
    rt::DisplayObjectPtr display() override { return shared_from_this(); }

    // The profile refresh of every arrival.
    void getPlayerInfos();
    // Back to the login page with nothing of this player kept.
    static void disconnect();
    // The one home page; null until first shown.
    static HomePage* instance();

    const std::shared_ptr<rt::MovieClip>& btnSelectMode() const { return btnSelectMode_; }
    const std::shared_ptr<rt::TextField>& txtUserName() const { return txtUserName_; }
    const std::shared_ptr<rt::TextField>& txtLevel() const { return txtLevel_; }
    const std::shared_ptr<rt::TextField>& txtTokens() const { return txtTokens_; }
    // Arrivals since `init`.
    int homeCount() const { return homeCount_; }
    // Whether the ranking of the last load has answered.
    bool rankingLoaded() const { return rankingLoaded_; }

  private:
    void onProfile(const pugi::xml_document& reply);
    // False when the client is too old for the server: the outdated notice is queued.
    bool checkVersion(const pugi::xml_node& info);
    void showDeactivated(double secondsLeft);
    void onFirstConnection();
    void onPlayClicked();
    void showPlayer();
    void updateTuto();

    std::shared_ptr<rt::MovieClip> btnSelectMode_;
    std::shared_ptr<rt::MovieClip> tuto_;
    std::shared_ptr<rt::MovieClip> btnEditor_;
    std::shared_ptr<rt::MovieClip> btnEditor2_;
    std::shared_ptr<rt::DisplayObject> shadow_;
    std::shared_ptr<rt::TextField> txtUserName_;
    std::shared_ptr<rt::TextField> txtLevel_;
    std::shared_ptr<rt::TextField> txtTokens_;
    rt::ScopedConnection updated_;
    rt::ScopedConnection firstConnection_;
    rt::Connection playClick_;
    std::uint32_t disconnectEvent_ = 0;
    // Replies of an earlier entry are not this one's.
    int entry_ = 0;
    int homeCount_ = 0;
    bool rankingLoaded_ = false;
};

}  // namespace velto
