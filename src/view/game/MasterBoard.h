#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classes/popup/IPopup.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/display/MovieClip.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

// The bar the master of a private game sees while the game waits for players: the game's code
// and link, sharing and friend notification, and the two commands "start now" and "open to
// the public", each behind a confirmation. It follows the master status the server gives.
class MasterBoard : public rt::SymbolClip {
  public:
    static constexpr double SLIDE_Y = 65;
    static constexpr int MAX_TUTO_STEP = 4;

    // Needs the running live game and the local player.
    static std::shared_ptr<MasterBoard> create();
    ~MasterBoard() override;

    void onMasterStatus(std::int32_t userId, std::int32_t level);
    void showTuto(int step);
    void dispose();

    // Shared by the class: reset by every new board.
    static bool forceLevelMax;
    static int currentLevel() { return currentLevel_; }
    static int tutoLevel() { return tutoLevel_; }
    static std::int32_t adminUserId() { return adminUserId_; }

    const std::vector<std::string>& notifiedFriends() const { return notifiedFriends_; }
    std::shared_ptr<rt::MovieClip> control(const std::string& path) const {
        return bind<rt::MovieClip>(path);
    }
    const std::shared_ptr<rt::TextField>& txtCode() const { return txtCode_; }
    const std::shared_ptr<rt::MovieClip>& clipShare() const { return clipShare_; }
    const std::shared_ptr<rt::MovieClip>& tuto() const { return tuto_; }

  private:
    MasterBoard();
    void init();
    void setupControl(const std::string& path, const std::string& label, const std::string& tip,
                      void (MasterBoard::*onClick)());
    void setLevel(int level);
    void onBtnShareClicked();
    void onBtnPublicClicked();
    void onBtnStartClicked();
    void onBtnShareLinkClicked();
    void onBtnInviteFBClicked();
    void onBtnInviteTwitterClicked();
    void onBtnInviteSMSClicked();
    void onBtnInviteShareClicked();
    void onBtnInviteNotifClicked();
    void onTutoCloseClicked();
    void onNotifyList(const rt::Value& reply);
    void onFriendsPicked(const rt::Value& picked, std::size_t offered);
    void confirm(const std::string& popupId, const std::string& kind, const std::string& command);
    void openMessage(const std::string& popupId, const std::string& message,
                     const std::string& title);
    void share(const std::string& channel, const std::string& message, const std::string& subject,
               const std::string& url, const std::string& track);
    std::string code() const;
    std::string codeUrl() const;
    bool gameOpen() const;

    static inline int currentLevel_ = 0;
    static inline int tutoLevel_ = 0;
    static inline std::int32_t adminUserId_ = 0;

    std::shared_ptr<rt::TextField> txtCodeLabel_;
    std::shared_ptr<rt::TextField> txtCode_;
    std::shared_ptr<rt::MovieClip> btnPublic_;
    std::shared_ptr<rt::MovieClip> btnStart_;
    std::shared_ptr<rt::MovieClip> clipShare_;
    std::shared_ptr<rt::MovieClip> btnNotif_;
    std::shared_ptr<rt::MovieClip> tuto_;
    std::vector<std::string> notifiedFriends_;
    std::vector<rt::ScopedConnection> listeners_;
    bool disposed_ = false;
    // Expires with the board, for replies and popups answered after it is gone.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
