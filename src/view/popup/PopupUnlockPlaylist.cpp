/*
 * Sells access to a playlist and goes on to the game once the catalogue confirms the unlock.
 * setupPrices() copies the offered options into options_ and dresses the buttons; a click sends
 * the chosen one to PlaylistManager and notes it in paid_. The unlock is not taken as done at that
 * point: onCatalogue() waits for a reload that lists the playlist as unlocked, then starts the
 * game, after a short confirmation if paid_ is set. The catalogue and profile connections live
 * from construction to closing or destruction.
 */
#include "view/popup/PopupUnlockPlaylist.h"

#include "classes/Player.h"
#include "classes/playlist/PlaylistManager.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/display/MouseEvent.h"
#include "utils/Log.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "view/Interface.h"
#include "view/Tooltip.h"

namespace velto {

std::shared_ptr<PopupUnlockPlaylist> PopupUnlockPlaylist::create(const std::string& playlistId,
                                                                 bool isPrivate) {
    auto popup =
        std::shared_ptr<PopupUnlockPlaylist>(new PopupUnlockPlaylist(playlistId, isPrivate));
    popup->setupPrices();
    return popup;
}

PopupUnlockPlaylist::PopupUnlockPlaylist(std::string playlistId, bool isPrivate)
    : BasePopup("mcPopupUnlockPlaylist"),
      playlistId_(std::move(playlistId)),
      isPrivate_(isPrivate) {
    txtTitle_ = bind<rt::TextField>("txtTitle");
    btnClose_ = bind<rt::MovieClip>("btnClose");
    btnHelp_ = bind<rt::MovieClip>("btnHelp");
    container_ = bind<rt::MovieClip>("container_playlist");
    buttons_ = {bind<rt::MovieClip>("btnUnlock1"), bind<rt::MovieClip>("btnUnlock2")};

    auto info = PlaylistManager::getPlaylist(playlistId_);
    // The playlist's label comes from the server: it fills the title as text, not markup.
    Tools::setText(txtTitle_, std::string("POPUP_UNLOCK_PLAYLISTS_TITLE"), false, true,
                   info ? info->playlistLbl : playlistId_);
    Tools::setAsButton(btnClose_);
    if (info && !info->imgUrl.empty()) {
        container_->addChild(Tools::loadBitmap(info->imgUrl, PICTURE_SIZE, PICTURE_SIZE));
    }
    // Both signals are connected at construction rather than on opening, so the destructor has to
    // cut them for a popup that never opened.
    catalogue_ = PlaylistManager::onLoaded().add([this] { onCatalogue(); }, this);
    TrackerAPI::trackPageview("playlist", "unlock");
    profile_ = Player::updated().add([this] { setupPrices(); }, this);
    btnHelp_->setButtonMode(true);
    btnHelp_->setMouseChildren(false);
    Tooltip::addTooltip(btnHelp_, "POPUP_UNLOCK_TOOLTIP");
}

PopupUnlockPlaylist::~PopupUnlockPlaylist() {
    catalogue_.disconnect();
    profile_.disconnect();
}

// Null means that the button has no option. The index is not checked and must be 0 or 1.
const PricingOption* PopupUnlockPlaylist::option(int index) const {
    return options_[index] ? &*options_[index] : nullptr;
}

// Runs again on each profile update, so every state set by an earlier pass, such as a tooltip, the
// price colour or the click listener, must be reset or left single here.
void PopupUnlockPlaylist::setupPrices() {
    auto info = PlaylistManager::getPlaylist(playlistId_);
    const auto& pricing = PlaylistManager::pricing();
    const std::vector<PricingOption>* options = nullptr;
    if (info && pricing) {
        auto it = pricing->find(info->pricingProfile);
        // An unknown playlist, a missing price list or an unknown profile all leave `options`
        // null, which hides both buttons.
        options = it == pricing->end() ? nullptr : &it->second;
    }
    const auto& me = Player::me();
    for (int i = 0; i < 2; ++i) {
        const auto& button = buttons_[i];
        // A profile with fewer than two options leaves the missing button out.
        if (!options || static_cast<std::size_t>(i) >= options->size()) {
            options_[i].reset();
            button->setVisible(false);
            continue;
        }
        const PricingOption& o = (*options)[i];
        // Kept as a copy, since `options` points into the manager's data and is used only during
        // this call.
        options_[i] = o;
        button->setVisible(true);
        auto label = button->findChild<rt::TextField>("__label");
        label->setWidth(LABEL_WIDTH);
        // Connects the click once; without this test each profile update would add a listener and
        // one click would pay several times.
        if (!clicks_[i].valid()) {
            clicks_[i] = button->addEventListener(
                rt::MouseEvent::CLICK, [this, i](rt::Event&) { onPriceClicked(i); }, false, 0,
                this);
        }
        Tools::setAsButton(button, "UNLOCK_LABEL_" + o.lbl);
        auto icon = button->findChild<rt::MovieClip>("icon");
        if (Tools::hasLabel(icon, o.cur)) {
            icon->gotoAndStop(o.cur);
        }
        auto amount = button->findChild<rt::TextField>("tf");
        amount->setText(rt::Value(o.amount).toString());
        amount->setTextColor(PRICE_COLOR);
        button->setMouseEnabled(true);
        // Without a player the balance counts as 0, so any positive coin price is out of reach.
        int coins = me ? me->nbCoins : 0;
        auto self = std::static_pointer_cast<rt::DisplayObject>(button);
        // Only coin prices are compared with a balance; other currencies stay clickable. A price
        // of 50 with 30 coins makes the button inactive and its tooltip asks for 20 more.
        if (o.cur == "COIN" && o.amount > coins) {
            Tools::notAButton(button);
            Tooltip::addTooltip(button, "NEED_MORE_COINS",
                                {rt::Value(o.amount - static_cast<double>(coins))});
            button->gotoAndStop("INACTIVE");
            amount->setTextColor(MISSING_COLOR);
        } else {
            // Takes off the missing-coins tooltip that an earlier pass may have added.
            Tooltip::removeTooltip(self);
        }
    }
}

void PopupUnlockPlaylist::onPriceClicked(int index) {
    const PricingOption* o = option(index);
    if (!o) {
        return;
    }
    Log::info("[PopupUnlockPlaylist::onPriceClicked]", o->id.toString());
    // The frame set by setupPrices() is what bars a click on a price the player cannot afford, so
    // its label must stay the same in both places.
    if (buttons_[index]->currentLabel() == "INACTIVE") {
        return;
    }
    // Copied before the request, because a profile update may rewrite options_ while paid_ is
    // still needed for the confirmation.
    paid_ = *o;
    PlaylistManager::unlock(playlistId_, *o);
    TrackerAPI::trackEvent("playlist", "clickUnlock", playlistId_, o->id.toNumber());
}

void PopupUnlockPlaylist::onCatalogue() {
    auto entry = PlaylistManager::findBestPlaylistData(playlistId_);
    // The connection stays in place until a reload shows the playlist unlocked.
    if (!entry || entry->type != PlaylistEntry::UNLOCKED) {
        return;
    }
    // Cut before anything starts, so that another reload cannot launch the game twice.
    catalogue_.disconnect();
    // `entry` is captured by value because this may run later, from the timer.
    auto start = [this, entry] {
        Interface::wait("PLEASE_WAIT");
        PlaylistManager::action(entry, isPrivate_);
        close();
    };
    // Nothing was clicked here, so there is no spending to report and the game starts at once.
    if (!paid_) {
        start();
        return;
    }
    // The player sees what the unlock took before the game's way in goes on.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        clicks_[i].disconnect();
        buttons_[i]->setVisible(false);
    }
    bool tokens = paid_->cur == "TOKEN";
    Tools::setHtmlText(txtTitle_, tokens ? "POPUP_UNLOCK_DONE_TOKEN" : "POPUP_UNLOCK_DONE_COIN",
                       false, true, {rt::Value(paid_->amount)});
    // The timer is tied to time_, which onClosing() ends, so closing during the confirmation
    // cancels the start.
    Updater::timer().addEventFromNow(CONFIRM_MS, start, time_);
}

void PopupUnlockPlaylist::closeByPlayer() {
    TrackerAPI::trackEvent("unlock", "close", playlistId_);
    close({rt::Value::null()});
}

void PopupUnlockPlaylist::onOpening() {
    registerBackAction([this] { closeByPlayer(); });
    hookButton(btnClose_, [this] { closeByPlayer(); });
}

void PopupUnlockPlaylist::onClosing() {
    BasePopup::onClosing();
    for (auto& c : clicks_) {
        // Price clicks, both signals and the pending start all end here, so none of them acts on a
        // closing popup.
        c.disconnect();
    }
    catalogue_.disconnect();
    profile_.disconnect();
    time_.end();
}

}  // namespace velto
