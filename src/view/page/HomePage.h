#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classes/GetInfoReply.h"
#include "classes/IPage.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Sprite.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tween.h"

namespace velto {

class Editor;
class IEditorScene;

class HomeScreen;

// The page "home", where every login and every game's end lands: the player's card, the news
// screen, the play button, and the post-login sequence: the profile refresh of every arrival
// with its checks and queued offers, and the set-up of every first connection (push, intro
// tutorial, buddy server, the private-game code of the launch).
class HomePage : public rt::SymbolClip, public IPage {
  public:
    static constexpr const char* NAME = "home";
    // How long a failed first load waits before it leaves the page.
    static constexpr double DISCONNECT_DELAY_MS = 500;
    // From a launch by link to the look for its private-game code.
    static constexpr double INVOKE_DELAY_MS = 500;
    static constexpr const char* DISCONNECT_POPUP = "disconnect";
    // The background is drawn for this screen and scaled to cover the one in use.
    static constexpr double BG_WIDTH = 1024;
    static constexpr double BG_HEIGHT = 600;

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
    // Looks for a private-game code in the launch (parameter, notification, link, referrer)
    // and joins its game; each code found is used once.
    void checkGameCode();
    // The player's picture on the card: the stored one when it loads, else the default one.
    void loadMyAvatar();
    // The question of the header's disconnect button (and of the settings menu's entry);
    // only its "yes" disconnects.
    static void confirmDisconnect();
    // Back to the login page with nothing of this player kept.
    static void disconnect();
    // The one home page; null until first shown.
    static HomePage* instance();
    // The private-game code in the `code` query key of a launching address; none when it has
    // none or its query cannot be read.
    static std::optional<std::string> launchLinkCode(const std::string& address);

    const std::shared_ptr<rt::MovieClip>& btnSelectMode() const { return btnSelectMode_; }
    const std::shared_ptr<rt::MovieClip>& tuto() const { return tuto_; }
    const std::shared_ptr<rt::TextField>& txtUserName() const { return txtUserName_; }
    const std::shared_ptr<rt::TextField>& txtLevel() const { return txtLevel_; }
    const std::shared_ptr<rt::TextField>& txtTokens() const { return txtTokens_; }
    const std::shared_ptr<HomeScreen>& screen() const { return screen_; }
    // Made on the first click of an editor button; null before.
    const std::shared_ptr<Editor>& editor() const { return editor_; }
    const std::shared_ptr<rt::MovieClip>& btnEditor() const { return btnEditor_; }
    const std::shared_ptr<rt::MovieClip>& btnEditor2() const { return btnEditor2_; }
    // The picture request of the last `loadMyAvatar`; null before.
    const std::shared_ptr<rt::Sprite>& myAvatar() const { return myAvatar_; }
    // Arrivals since `init`.
    int homeCount() const { return homeCount_; }
    // Whether the ranking of the last load has answered.
    bool rankingLoaded() const { return rankingLoaded_; }

  private:
    void onProfile(const GetInfoReply& reply);
    // False when the client is too old for the server: the outdated notice is queued.
    bool checkVersion(const GetInfoReply& reply);
    void showDeactivated(double secondsLeft);
    void onFirstConnection();
    // Loads the player's stored idle picture; a missing one has all three rendered and
    // uploaded after the home render. Then renders the avatar.
    void checkStoredPictures();
    void onAvatarLoadingComplete();
    void onPictureSaved(bool uploaded);
    void onBtnEditorClicked(bool ctrlKey);
    // The avatar scene the editor drives; null while there is none.
    static std::shared_ptr<IEditorScene> editorScene();
    void showEditorButtons(bool visible);
    void armFirstConnection();
    void showIntroTutorial();
    void onIntroClosed();
    void checkLowCpu();
    void onPlayClicked();
    void showPlayer();
    void updateTuto();
    void announceNewFriends();
    // The code of the first launch source present, with its origin; the source is spent.
    std::optional<std::pair<std::string, std::string>> takeGameCode();

    std::shared_ptr<rt::MovieClip> btnSelectMode_;
    std::shared_ptr<rt::MovieClip> tuto_;
    std::shared_ptr<rt::MovieClip> btnEditor_;
    std::shared_ptr<rt::MovieClip> btnEditor2_;
    std::shared_ptr<Editor> editor_;
    std::vector<rt::ScopedConnection> editorClicks_;
    std::shared_ptr<rt::DisplayObject> shadow_;
    std::shared_ptr<rt::MovieClip> bg_;
    std::shared_ptr<rt::MovieClip> containerAvatar_;
    std::shared_ptr<rt::TextField> txtUserName_;
    std::shared_ptr<rt::TextField> txtLevel_;
    std::shared_ptr<rt::TextField> txtTokens_;
    std::shared_ptr<HomeScreen> screen_;
    std::shared_ptr<rt::Sprite> myAvatar_;
    rt::ScopedConnection updated_;
    rt::ScopedConnection firstConnection_;
    rt::ScopedConnection transition_;
    rt::ScopedConnection invoked_;
    // The header's disconnect button, while this page shows.
    rt::ScopedConnection disconnectClick_;
    rt::Connection playClick_;
    rt::Tween tutoTween_;
    // What runs while the page is shown: `exit` ends it.
    rt::Lifetime shown_;
    std::uint32_t disconnectEvent_ = 0;
    // Replies of an earlier entry are not this one's.
    int entry_ = 0;
    int homeCount_ = 0;
    double tutoX_ = 0;
    bool rankingLoaded_ = false;
    // The launch by link whose code was used, by its time; the referrer is used once a run.
    double invokeUsed_ = 0;
    bool referrerUsed_ = false;
};

}  // namespace velto
