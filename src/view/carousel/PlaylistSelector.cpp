/*
 * Fills two scrolling strips with playlist cards and lends them the header's credits and coins
 * widgets. The constructor binds the children and keeps the content hidden until update() runs.
 * update() throws away the old cards, then either shows the maintenance text or gathers the
 * catalogue lists into new cards, starts the scrollers and carries the header widgets over.
 * dispose() undoes this and gives the widgets back to the header; the destructor calls it too, so
 * it has to stand being run twice.
 */
#include "view/carousel/PlaylistSelector.h"

#include "classes/GameMode.h"
#include "classes/IWayInPopups.h"
#include "classes/StreamPlayer.h"
#include "classes/playlist/PlaylistManager.h"
#include "platform/display/MouseEvent.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/Dock.h"
#include "utils/Tools.h"
#include "view/HUD/HUDCredits.h"
#include "view/Interface.h"
#include "view/Tooltip.h"
#include "view/game/EqualizerPlaylists.h"

namespace velto {

std::shared_ptr<PlaylistSelector> PlaylistSelector::create() {
    return std::shared_ptr<PlaylistSelector>(new PlaylistSelector());
}

// fill() skips entries without a playlist, so a pseudo-entry gets an otherwise default one, with a
// single space as its label.
PlaylistEntryPtr PlaylistSelector::pseudoEntry(const char* type) {
    auto entry = std::make_shared<PlaylistEntry>();
    entry->type = type;
    entry->playlist = std::make_shared<PlaylistInfo>();
    entry->playlist->playlistLbl = " ";
    return entry;
}

PlaylistSelector::PlaylistSelector() : rt::SymbolClip("mcPlaylistSelector") {
    // The width has to be settled before buildStrip() uses it. Off the desktop it is the screen
    // width in unscaled units: 1200 at a dock scale of 1.5 gives 800. On the desktop, or while the
    // screen width is not above 0, the default of 800 stays.
    if (!Device::isDesktop() && Device::screenWidth > 0) {
        stripWidth_ = Device::screenWidth / Dock::globalScale();
    }
    buildStrip(top_, "scroller");
    buildStrip(bottom_, "jukebox");
    btnClose_ = bind<rt::MovieClip>("btnClose");
    btnAll_ = bind<rt::MovieClip>("btnAll");
    btnPrivate_ = bind<rt::MovieClip>("btnPrivate");
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtMaintenance_ = bind<rt::TextField>("txtMaintenance");
    containerHud_ = bind<rt::MovieClip>("container_hud");
    visualiser_ = StreamPlayerView::create(EqualizerPlaylists::create());
    bind<rt::DisplayObjectContainer>("container_equalizer")->addChild(visualiser_);
    Tools::setAsButton(btnAll_);
    Tools::setAsButton(btnPrivate_);
    Tooltip::addTooltip(btnAll_, "TOOLTIP_ALL_PLAYLISTS");
    Tooltip::addTooltip(btnPrivate_, "TOOLTIP_PRIVATE_GAMES");
    // With debugging on, a click with ctrl held reloads the catalogue instead of opening the list.
    allClick_ = btnAll_->addEventListener(
        rt::MouseEvent::CLICK,
        [](rt::Event& e) {
            if (Config::DEBUG() && static_cast<rt::MouseEvent&>(e).ctrlKey) {
                PlaylistManager::load();
            } else {
                WayInPopups::get().showAllPlaylists(false);
            }
        },
        false, 0, this);
    privateClick_ = btnPrivate_->addEventListener(
        rt::MouseEvent::CLICK, [](rt::Event&) { GameMode::privateGame(); }, false, 0, this);
    Tools::setText(txtTitle_, std::string("PLAYLIST_SELECTOR_TITLE"));
    txtMaintenance_->setText("");
    showContent(false);
}

PlaylistSelector::~PlaylistSelector() {
    dispose();
}

void PlaylistSelector::buildStrip(Strip& strip, const char* name) {
    strip.clip = bind<rt::MovieClip>(name);
    strip.container = strip.clip->findChild<rt::MovieClip>("container_playlists");
    strip.scroll = std::make_unique<IPhoneScrollH>(
        strip.container, strip.clip->findChild<rt::MovieClip>("leftArrow"),
        strip.clip->findChild<rt::MovieClip>("rightArrow"));
    // The mask and the scroller get the same width, so the scroller works with exactly the part
    // that shows. The strip is then centred on x 0: a width of 800 puts its left edge at -400.
    strip.clip->findChild<rt::DisplayObject>("the_mask")->setWidth(stripWidth_);
    strip.scroll->setCanvasWidth(stripWidth_);
    strip.clip->setX(-stripWidth_ / 2);
    // The handler keeps a reference to the strip, so buildStrip() must be given a strip that
    // outlives the scroller, as the members top_ and bottom_ do. Each move lets the cards show or
    // hide themselves and load their picture when they first appear.
    strip.scroll->onMoved().add(
        [&strip] {
            for (auto& card : strip.cards) {
                card->checkVisibility();
            }
        },
        this);
}

void PlaylistSelector::showContent(bool on) {
    for (const auto& o : {top_.clip, bottom_.clip, btnAll_, btnPrivate_}) {
        o->setVisible(on);
    }
}

// Docking waits for a stage and happens once. update() calls this each time, so a selector filled
// before it is on the stage is docked by a later update.
void PlaylistSelector::dock() {
    if (docked_ || !stage()) {
        return;
    }
    docked_ = true;
    Dock::attach(btnClose_.get(), Dock::RIGHT);
    Dock::attach(btnAll_.get(), Dock::RIGHT, 80);
    Dock::attach(btnPrivate_.get(), Dock::RIGHT, 160);
}

void PlaylistSelector::update() {
    dock();
    // The old cards go first, also in maintenance, because fill() places new cards by how many the
    // strip already holds.
    clearItems();
    if (PlaylistManager::maintenance() > 0) {
        Tools::setHtmlText(txtMaintenance_, std::string("POPUP_PLAYLISTS_MAINTENANCE_MESSAGE"),
                           false, true, PlaylistManager::maintenance());
        showContent(false);
        return;
    }
    showContent(true);
    txtMaintenance_->setText("");
    std::vector<PlaylistEntryPtr> top;
    // The order of the lists is the order of the cards from left to right. A list that tests false
    // adds nothing.
    for (const auto* list : {&PlaylistManager::featured(), &PlaylistManager::unlocked(),
                             &PlaylistManager::programming()}) {
        if (*list) {
            top.insert(top.end(), (*list)->begin(), (*list)->end());
        }
    }
    std::vector<PlaylistEntryPtr> bottom;
    if (Config::getBoolean("PRIVATE_GAME_IN_JUKEBOX")) {
        bottom.push_back(pseudoEntry(PlaylistEntry::PRIVATE));
    }
    for (const auto* list : {&PlaylistManager::masters(), &PlaylistManager::jukebox()}) {
        if (*list) {
            bottom.insert(bottom.end(), (*list)->begin(), (*list)->end());
        }
    }
    // This card closes the lower strip even when the lists above gave nothing.
    bottom.push_back(pseudoEntry(PlaylistEntry::ALL));
    fill(top_, top);
    fill(bottom_, bottom);
    for (Strip* s : {&top_, &bottom_}) {
        Device::isDesktop() ? s->scroll->startDesktop() : s->scroll->start();
    }
    carryHeaderWidgets();
}

namespace {
// A header widget is as wide as its child "zone" when it has one.
double widgetWidth(const rt::DisplayObject& item) {
    // The zone is measured in the widget's own units, so its width is multiplied by the widget's
    // scale: a zone of 100 at scale 0.5 counts as 50.
    if (auto* c = dynamic_cast<const rt::DisplayObjectContainer*>(&item)) {
        if (auto zone = c->getChildByName("zone")) {
            return zone->width() * item.scaleX();
        }
    }
    return item.width();
}
}  // namespace

void PlaylistSelector::carryHeaderWidgets() {
    Interface* ui = Interface::instance();
    if (!ui) {
        return;
    }
    // Side by side as the header shows them: the coins start where the credits widget ends, so
    // that neither covers the other's count.
    double x = 0;
    // A credits widget 120 wide puts the coins at 128, after the gap of 8. If the credits are
    // absent, the coins start at 0. carried_ records that dispose() has something to give back.
    for (const char* key : {"credits", "coins"}) {
        auto it = ui->hudItems().find(key);
        if (it != ui->hudItems().end() && it->second) {
            containerHud_->addChild(it->second);
            it->second->setPosition(x, 0);
            x += widgetWidth(*it->second) + HUD_GAP;
            carried_ = true;
        }
    }
    if (auto credits = carriedCredits()) {
        credits->hideCountdown();
    }
    Dock::attach(containerHud_.get(), Dock::LEFT, 6);
}

// Finds the credits widget through the header's own table, wherever it hangs in the display tree;
// carriedCredits() adds the check that it hangs here.
std::shared_ptr<HUDCredits> PlaylistSelector::headerCredits() {
    Interface* ui = Interface::instance();
    if (!ui) {
        return nullptr;
    }
    auto it = ui->hudItems().find("credits");
    return it == ui->hudItems().end() ? nullptr : std::dynamic_pointer_cast<HUDCredits>(it->second);
}

std::shared_ptr<HUDCredits> PlaylistSelector::carriedCredits() const {
    auto credits = headerCredits();
    return credits && credits->parent() == containerHud_.get() ? credits : nullptr;
}

void PlaylistSelector::fill(Strip& strip, const std::vector<PlaylistEntryPtr>& entries) {
    for (const auto& entry : entries) {
        // A programmed playlist whose window has ended has no type.
        if (!entry || !entry->playlist || entry->type.empty()) {
            continue;
        }
        auto card = PlaylistView2::create(entry);
        // The position counts the cards made so far, not the entries read, so skipped entries
        // leave no gap: the cards stand at 100, 300, 500.
        card->setX(CARD_X0 + CARD_SPACING * static_cast<double>(strip.cards.size()));
        card->setScaleX(CARD_SCALE);
        card->setScaleY(CARD_SCALE);
        // A card loads its picture only when checkVisibility() turns it from hidden to visible. It
        // is therefore hidden first, and checked after it has its place and its parent, from which
        // the position is worked out off the desktop.
        card->setVisible(false);
        strip.container->addChild(card);
        strip.cards.push_back(card);
        card->checkVisibility();
    }
}

void PlaylistSelector::clearItems() {
    for (Strip* s : {&top_, &bottom_}) {
        for (auto& card : s->cards) {
            // Disposing takes the card out of the display tree and cuts its listeners; clearing
            // the vector then drops the strip's own hold on it.
            card->dispose();
        }
        s->cards.clear();
    }
}

void PlaylistSelector::dispose() {
    clearItems();
    for (Strip* s : {&top_, &bottom_}) {
        if (s->scroll) {
            s->scroll->dispose();
        }
    }
    allClick_.disconnect();
    privateClick_.disconnect();
    if (visualiser_) {
        visualiser_->dispose();
    }
    StreamPlayer::reset();
    // The header takes its widgets back.
    if (carried_) {
        // The flag is cleared first, so a second dispose() leaves the header alone.
        carried_ = false;
        // Even when the header has taken the widget back already (a game joined from here lays
        // it out anew), so that the countdown never stays switched off.
        if (auto credits = headerCredits()) {
            credits->showCountdown();
        }
        // The container lets go of the widgets before the header is asked to lay itself out again.
        containerHud_->removeChildren();
        if (Interface::instance()) {
            Interface::instance()->updateHeader();
        }
    }
}

}  // namespace velto
