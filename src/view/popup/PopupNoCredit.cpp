/*
 * Presents the out-of-credits popup according to the player's tokens, coins and linked account.
 * onOpening picks the frame, binds its children again, starts the countdown and wires the buttons;
 * onOpened then listens for profile changes and pulses the campaign badge. A profile that gains a
 * token while the countdown clip exists puts a buzzer over it. The countdown events share one tag,
 * which onClosing uses to clear them.
 */
#include "view/popup/PopupNoCredit.h"

#include <cmath>

#include "classes/CampaignManager.h"
#include "classes/Player.h"
#include "classes/popup/PopupManager.h"
#include "classes/social/InviteParams.h"
#include "classes/social/SocialAPI.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/display/TweenProps.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/tween/Tweener.h"
#include "utils/Config.h"
#include "utils/Tools.h"
#include "utils/Updater.h"

namespace velto {

std::shared_ptr<PopupNoCredit> PopupNoCredit::create(const std::string& origin) {
    return std::shared_ptr<PopupNoCredit>(new PopupNoCredit(origin));
}

PopupNoCredit::PopupNoCredit(std::string origin)
    : BasePopup("mcPopupNoCredit"), origin_(std::move(origin)) {
    bindChildren();
}

// Runs once in the constructor and again after each frame change, because another frame can hold
// other instances of the same names; pointers kept from the old frame would then address clips no
// longer shown.
void PopupNoCredit::bindChildren() {
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtMessage_ = bind<rt::TextField>("txtMessage");
    txtInvite_ = bind<rt::TextField>("txtInviteFriendsMessage");
    clipCampaign_ = bind<rt::MovieClip>("clipCampaign");
    btnClose_ = bind<rt::MovieClip>("btnClose");
    btnFacebook_ = bind<rt::MovieClip>("btnFacebookConnect");
    btnInvite_ = bind<rt::MovieClip>("btnInviteFriends");
    // Looked up without bind because a frame may lack it; every use has to test for null.
    countDown_ = std::dynamic_pointer_cast<rt::MovieClip>(getChildByName("countDown"));
}

void PopupNoCredit::onOpening() {
    const auto& me = Player::me();
    // Without a player both counts are 0, which leads to the "TOKEN" frame.
    int tokens = me ? me->nbTokens : 0;
    int coins = me ? me->nbCoins : 0;
    if (tokens > 0) {
        gotoAndStop("COIN");
        bindChildren();
        Tools::setHtmlText(txtTitle_,
                           std::string(coins > 0 ? "POPUP_NO_CREDIT_TITLE_NOT_ENOUTH_COINS"
                                                 : "POPUP_NO_CREDIT_TITLE_NO_COIN"),
                           false, true);
    } else {
        gotoAndStop("TOKEN");
        bindChildren();
        Tools::setHtmlText(txtTitle_, std::string("POPUP_NO_CREDIT_TITLE"), false, true);
    }

    if (countDown_) {
        // Text and clip start out blank, so nothing is shown when no token is due.
        txtMessage_->setText("");
        countDown_->setVisible(false);
        // Both times are in milliseconds: a token due at 95400 with the clock at 5000 leaves 90.4
        // s, hence 90 one-second ticks below.
        double seconds =
            me && me->dtNextToken > 0 ? (me->dtNextToken - Updater::totalTime()) / 1000 : 0;
        if (seconds > 0) {
            countDown_->setVisible(true);
            Tools::setHtmlText(txtMessage_, std::string("POPUP_NO_CREDIT_COUNTDOWN"), false, true);
            refreshCountdown();
            auto whole = static_cast<std::int32_t>(std::floor(seconds));
            auto done = [this] { countDown_->setVisible(false); };
            if (whole >= 1) {
                Updater::timer().addInterval(
                    1000, whole, [this] { refreshCountdown(); }, done, &ticks_);
            } else {
                // A repeat count of 0 would refresh for ever: the last fraction of a second
                // ends the countdown once, when the token is due.
                Updater::timer().addEventFromNow(seconds * 1000, done, &ticks_);
            }
        }
    }

    const auto& campaign = CampaignManager::data();
    if (campaign && campaign->placements.noCredit) {
        clipCampaign_->setVisible(true);
        clipCampaign_->setButtonMode(true);
        // The campaign's label comes from the server: it shows as text, never as markup.
        auto tf = clipCampaign_->findChild<rt::TextField>("tf");
        tf->setText(campaign->macaron.label);
        Tools::autoSizeText(tf, false, true);
        hookButton(clipCampaign_, [] { CampaignManager::showPopup("noCredit"); });
    } else {
        clipCampaign_->setVisible(false);
    }

    Tools::setAsButton(btnClose_);
    Tools::setAsButton(btnFacebook_, "BUTTON_FACEBOOK_LABEL");
    Tools::setAsButton(btnInvite_, "POPUP_INVITE_FRIENDS_BUTTON");
    // Shared by the close button and the back key, so both are tracked and answered alike.
    auto closeTrue = [this] {
        TrackerAPI::trackPageview("play", "noMoreCredits/cancel");
        close({true});
    };
    hookButton(btnClose_, closeTrue);
    hookButton(btnInvite_, [this] {
        TrackerAPI::trackPageview("viral", "clickFriendInvite/NoCredits");
        InviteParams params;
        params.type = "noCredit";
        SocialAPI::inviteFriends(params);
        close({true});
    });
    hookButton(btnFacebook_, [this] { link(); });

    // An empty id counts as not linked, just like a missing one. Exactly one of the two social
    // buttons is visible, and the text below follows the same flag.
    bool linked = me && me->fuid && !me->fuid->empty();
    btnFacebook_->setVisible(!linked);
    btnInvite_->setVisible(linked);
    int reward = Config::getInt("NEW_FRIEND_REWARD");
    Tools::setHtmlText(txtInvite_,
                       std::string(linked ? "POPUP_NO_CREDIT_INVITE_MESSAGE"
                                          : "POPUP_NO_CREDIT_FBCONNECT_MESSAGE"),
                       false, true, reward);
    txtInvite_->setMouseEnabled(false);

    registerBackAction(closeTrue);
    TrackerAPI::trackPageview("play", "noMoreCredits/show");
}

void PopupNoCredit::onOpened() {
    profile_ = Player::updated().add([this] { onProfileChanged(); }, this);
    if (clipCampaign_->visible()) {
        // Four tweens of 0.1 s, delayed to follow one another, make two beats between 1 s and 1.4
        // s: up to 1.2, back to 1, and again.
        auto pulse = [this](double at, double scale) {
            rt::Tweener::to(clipCampaign_, 0.1,
                            {{rt::prop::SCALE_X, scale}, {rt::prop::SCALE_Y, scale}})
                .ease(&rt::Easing::linear)
                .delay(at);
        };
        pulse(1, 1.2);
        pulse(1.1, 1);
        pulse(1.2, 1.2);
        pulse(1.3, 1);
    }
}

void PopupNoCredit::refreshCountdown() {
    const auto& me = Player::me();
    // A missing player gives 0, so the test below leaves the last digits as they are.
    double seconds = me ? (me->dtNextToken - Updater::totalTime()) / 1000 : 0;
    if (!countDown_ || seconds <= 0) {
        return;
    }
    Tools::Countdown c = Tools::computeCountdown(seconds);
    countDown_->findChild<rt::TextField>("tfH")->setText(c.sH);
    countDown_->findChild<rt::TextField>("tfM")->setText(c.sM);
    countDown_->findChild<rt::TextField>("tfS")->setText(c.sS);
}

bool PopupNoCredit::isCountingDown() const {
    return countDown_ && countDown_->visible();
}

std::string PopupNoCredit::shownCountdown() const {
    if (!countDown_) {
        return "";
    }
    return countDown_->findChild<rt::TextField>("tfH")->text() + ":" +
           countDown_->findChild<rt::TextField>("tfM")->text() + ":" +
           countDown_->findChild<rt::TextField>("tfS")->text();
}

void PopupNoCredit::onProfileChanged() {
    const auto& me = Player::me();
    // The buzzer doubles as the "already announced" flag: later profile updates return here
    // instead of stacking another clip.
    if (!me || me->nbTokens <= 0 || !countDown_ || buzzer_) {
        return;
    }
    auto& library = rt::SymbolLibrary::shared();
    // The first symbol is preferred when the library has it; the second is the fallback.
    buzzer_ =
        library.createClip(library.has("mcEndStatBuzzer") ? "mcEndStatBuzzer" : "mcNoCreditBuzzer");
    buzzer_->setX(countDown_->x());
    buzzer_->setY(countDown_->y());
    addChild(buzzer_);
    Tools::setHtmlText(txtMessage_, std::string("POPUP_NO_CREDIT_COUNTDOWN_OK"), false, true);
}

void PopupNoCredit::link() {
    TrackerAPI::trackPageview("viral", "guestToFacebook/NoCredits");
    // When the transition does not start, the popup stays open and nothing is subscribed.
    if (!SocialAPI::transitionTo("facebook")) {
        return;
    }
    // Once linked, the offer comes back set up afresh: it then offers the invitation.
    transition_ = SocialAPI::onTransitionSuccess().addOnce(
        [origin = origin_](const rt::Value&) {
            PopupManager::add(PopupNoCredit::create(origin), REQUEUE_ID);
        },
        this);
    close({true});
}

void PopupNoCredit::onClosing() {
    BasePopup::onClosing();
    profile_.disconnect();
    // The tag is the address of ticks_, unique to this popup, so other popups' events stay
    // untouched; its value is never read. The events capture this and must not outlive the popup.
    Updater::timer().clearEvents(&ticks_);
}

}  // namespace velto
