#pragma once

#include <memory>
#include <string>

#include "platform/core/Signal.h"
#include "view/popup/BasePopup.h"

namespace velto {

// The out-of-credits offer: no tokens (frame "TOKEN") or too few coins (frame "COIN"), the
// countdown to the next free token, the social-network link for a guest or the friend
// invitation once linked, and the campaign's badge when the campaign is placed here. Every
// control closes it with true.
class PopupNoCredit : public BasePopup {
  public:
    static constexpr const char* ID = "no_credits";
    static constexpr const char* REQUEUE_ID = "no_credit";

    static std::shared_ptr<PopupNoCredit> create(const std::string& origin);

    void onOpening() override;
    void onOpened() override;
    void onClosing() override;

    const std::string& origin() const { return origin_; }
    bool isCountingDown() const;
    // HH:MM:SS as the countdown shows it; empty without a countdown.
    std::string shownCountdown() const;
    bool tokenArrived() const { return buzzer_ != nullptr; }

    const std::shared_ptr<rt::TextField>& txtTitle() const { return txtTitle_; }
    const std::shared_ptr<rt::TextField>& txtMessage() const { return txtMessage_; }
    const std::shared_ptr<rt::TextField>& txtInviteFriendsMessage() const { return txtInvite_; }
    // Null on the frames without one.
    const std::shared_ptr<rt::MovieClip>& countDown() const { return countDown_; }
    const std::shared_ptr<rt::MovieClip>& clipCampaign() const { return clipCampaign_; }
    const std::shared_ptr<rt::MovieClip>& btnClose() const { return btnClose_; }
    const std::shared_ptr<rt::MovieClip>& btnFacebookConnect() const { return btnFacebook_; }
    const std::shared_ptr<rt::MovieClip>& btnInviteFriends() const { return btnInvite_; }

  private:
    explicit PopupNoCredit(std::string origin);
    void bindChildren();
    void refreshCountdown();
    void onProfileChanged();
    void link();

    std::string origin_;
    std::shared_ptr<rt::TextField> txtTitle_, txtMessage_, txtInvite_;
    std::shared_ptr<rt::MovieClip> countDown_, clipCampaign_, btnClose_, btnFacebook_, btnInvite_,
        buzzer_;
    rt::Connection profile_, transition_;
    // The tag of the countdown's events.
    int ticks_ = 0;
};

}  // namespace velto
