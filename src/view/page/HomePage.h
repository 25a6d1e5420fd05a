#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "classes/IPage.h"
#include "platform/core/Signal.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

// The page after the login: on each entry it loads the player's profile under the spinner and
// then the weekly ranking, and shows the pseudo, the level and the tokens. A first form of the
// home page, without the news screen and the play chooser.
class HomePage : public rt::SymbolClip, public IPage {
  public:
    static constexpr const char* NAME = "home";
    // How long a failed first load waits before it leaves the page.
    static constexpr double DISCONNECT_DELAY_MS = 500;

    HomePage();
    ~HomePage() override;

    void init(const PageData& data) override;
    void enter(const PageData& data) override;
    bool exit(const std::string& nextPage) override;
    std::string pageName() const override { return NAME; }
    rt::DisplayObjectPtr display() override { return shared_from_this(); }

    // Back to the login page with nothing of this player kept.
    static void disconnect();
    // The one home page; null until first shown.
    static HomePage* instance();

    const std::shared_ptr<rt::TextField>& txtPseudo() const { return txtPseudo_; }
    const std::shared_ptr<rt::TextField>& txtLevel() const { return txtLevel_; }
    const std::shared_ptr<rt::TextField>& txtTokens() const { return txtTokens_; }
    // Whether the ranking of the last load has answered.
    bool rankingLoaded() const { return rankingLoaded_; }

  private:
    void loadProfile();
    void onProfile(const pugi::xml_document& reply);
    void showPlayer();

    std::shared_ptr<rt::TextField> txtPseudo_;
    std::shared_ptr<rt::TextField> txtLevel_;
    std::shared_ptr<rt::TextField> txtTokens_;
    rt::ScopedConnection updated_;
    std::uint32_t disconnectEvent_ = 0;
    // Replies of an earlier entry are not this one's.
    int entry_ = 0;
    bool rankingLoaded_ = false;
};

}  // namespace velto
