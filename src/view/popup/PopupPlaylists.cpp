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
    btnClose_ = bind<rt::MovieClip>("btnClose");
    Tools::setText(bind<rt::TextField>("txtTitle"), std::string("PLAYLIST_SELECTOR_TITLE"));
}

PopupPlaylists::~PopupPlaylists() {
    clearCards();
}

void PopupPlaylists::onOpening() {
    registerBackAction([this] { close(); });
    Tools::setAsButton(btnClose_);
    hookButton(btnClose_, [this] { close({rt::Value::null()}); });
    loaded_ = PlaylistManager::onLoaded().add([this] { refresh(); }, this);
    failed_ = PlaylistManager::onError().add([this] { onLoadError(); }, this);
    profile_ = Player::updated().add([this] { refresh(); }, this);
    Interface::wait("LOADING");
    PlaylistManager::load();
}

void PopupPlaylists::refresh() {
    if (!PlaylistManager::programming()) {
        return;
    }
    Interface::stopWait();
    clearCards();
    std::vector<PlaylistEntryPtr> entries;
    for (const auto* list : {&PlaylistManager::featured(), &PlaylistManager::unlocked(),
                             &PlaylistManager::programming(), &PlaylistManager::masters(),
                             &PlaylistManager::jukebox()}) {
        if (!*list) {
            continue;
        }
        for (const auto& entry : **list) {
            // A programmed playlist whose window has ended has no type.
            if (entries.size() < MAX_CARDS && entry && entry->playlist && !entry->type.empty()) {
                entries.push_back(entry);
            }
        }
    }
    auto all = std::make_shared<PlaylistEntry>();
    all->type = PlaylistEntry::ALL;
    all->playlist = std::make_shared<PlaylistInfo>();
    all->playlist->playlistLbl = " ";
    entries.push_back(all);
    double x = -CARD_SPACING * static_cast<double>(entries.size()) / 2 + (CARD_SPACING - 170) / 2;
    for (const auto& entry : entries) {
        auto card = PlaylistView2::create(entry);
        card->setX(x);
        card->setY(-120);
        x += CARD_SPACING;
        carousel_->addChild(card);
        cards_.push_back(card);
    }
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
    Interface::stopWait();
    StreamPlayer::stop(500);
    loaded_ = {};
    failed_ = {};
    profile_ = {};
    Updater::timer().clearEvents(PlaylistManager::loadTag());
}

void PopupPlaylists::onClosed() {
    clearCards();
}

void PopupPlaylists::clearCards() {
    for (auto& card : cards_) {
        card->dispose();
    }
    cards_.clear();
}

}  // namespace velto
