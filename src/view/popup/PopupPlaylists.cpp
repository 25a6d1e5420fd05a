/*
 * Hosts a playlist selector and keeps it in step with the catalogue and the player's profile.
 * Opening subscribes, shows the waiting state and requests a load; each later signal leads to
 * refresh, which updates the selector and schedules the next load. Closing cuts the subscriptions
 * and timers first, and onClosed then takes the selector down.
 */
#include "view/popup/PopupPlaylists.h"

#include "classes/Player.h"
#include "classes/StreamPlayer.h"
#include "classes/playlist/PlaylistManager.h"
#include "classes/popup/PopupManager.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "view/Interface.h"
#include "view/popup/PopupError.h"

namespace velto {

std::shared_ptr<PopupPlaylists> PopupPlaylists::create() {
    return std::shared_ptr<PopupPlaylists>(new PopupPlaylists());
}

PopupPlaylists::PopupPlaylists() : BasePopup("mcPopupPlaylists") {
    carousel_ = bind<rt::DisplayObjectContainer>("container_carousel");
    selector_ = PlaylistSelector::create();
    carousel_->addChild(selector_);
}

PopupPlaylists::~PopupPlaylists() {
    // Covers a popup destroyed without onClosed, which resets the pointer after its own dispose.
    if (selector_) {
        selector_->dispose();
    }
}

std::vector<std::shared_ptr<PlaylistView2>> PopupPlaylists::cards() const {
    std::vector<std::shared_ptr<PlaylistView2>> out;
    if (selector_) {
        out = selector_->topCards();
        out.insert(out.end(), selector_->bottomCards().begin(), selector_->bottomCards().end());
    }
    return out;
}

std::shared_ptr<rt::MovieClip> PopupPlaylists::btnClose() const {
    return selector_ ? selector_->btnClose() : nullptr;
}

void PopupPlaylists::onOpening() {
    registerBackAction([this] { close(); });
    Tools::setAsButton(selector_->btnClose());
    hookButton(selector_->btnClose(), [this] { close({rt::Value::null()}); });
    // Subscribed before load is called, so a reply that arrives during the call is not missed.
    loaded_ = PlaylistManager::onLoaded().add([this] { refresh(); }, this);
    failed_ = PlaylistManager::onError().add([this] { onLoadError(); }, this);
    profile_ = Player::updated().add([this] { refresh(); }, this);
    Interface::wait("LOADING");
    PlaylistManager::load();
}

void PopupPlaylists::refresh() {
    // A profile change can come before the catalogue; returning here keeps the waiting state up
    // until there is something to show.
    if (!PlaylistManager::programming() || !selector_) {
        return;
    }
    Interface::stopWait();
    selector_->update();
    if (PlaylistManager::nextLoadTs() > 0) {
        Updater::timer().addEvent(
            PlaylistManager::nextLoadTs(), [] { PlaylistManager::load(); }, 0, 0, {},
            PlaylistManager::loadTag());
    }
}

void PopupPlaylists::onLoadError() {
    PopupManager::show(PopupError::create("LOAD_PLAYLISTS_ERROR"), "load_playlists_error");
    close({rt::Value::null()});
}

void PopupPlaylists::onClosing() {
    BasePopup::onClosing();
    // Also ends the wait when the popup closes before the catalogue arrives or after a failed
    // load.
    Interface::stopWait();
    StreamPlayer::stop(500);
    // Assigning an empty scoped connection disconnects the old one, so no signal reaches refresh
    // once onClosed has dropped the selector.
    loaded_ = {};
    failed_ = {};
    profile_ = {};
    Updater::timer().clearEvents(PlaylistManager::loadTag());
}

void PopupPlaylists::onClosed() {
    if (selector_) {
        selector_->dispose();
        carousel_->removeChild(selector_.get());
        selector_.reset();
    }
}

}  // namespace velto
