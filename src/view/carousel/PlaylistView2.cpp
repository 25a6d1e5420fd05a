/*
 * Turns a playlist entry into a card with an action button, texts, price, boost badge and a sound
 * preview. setup() picks a table row by the entry's type, moves to that row's frame, binds the
 * children again and fills them in; it can be run again with another entry. Clicks on the action
 * button go to PlaylistManager, while the preview area starts or stops the extracts on the static
 * StreamPlayer. Since the cards share that player, playing_ marks the card whose extract was
 * started, and the player's stop signal restores its look. checkVisibility() hides cards outside
 * the view and loads the picture when a card appears.
 */
#include "view/carousel/PlaylistView2.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "classes/Player.h"
#include "classes/StreamPlayer.h"
#include "classes/playlist/PlaylistManager.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/Dock.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "view/Tooltip.h"

namespace velto {

namespace {

// One row fixes how a type looks and behaves: active lets the action button take the mouse, and
// preview shows the area that plays the extracts.
struct TypeRow {
    const char* type;
    const char* info;  // "" for none
    const char* label;
    bool active;
    bool preview;
    const char* tooltip;  // "" by playlist id, nullptr for none
};

const TypeRow ROWS[] = {
    {PlaylistEntry::FEATURED, "FEATURED_INFO", "PLAY", true, true, ""},
    {PlaylistEntry::TEMP, "CLOSE_AT", "PLAY", true, true, ""},
    {PlaylistEntry::NEXT, "OPEN_AT", "GET_PLAYLIST", true, true, ""},
    {PlaylistEntry::LOCKED, "", "GET_PLAYLIST", true, true, ""},
    {PlaylistEntry::MASTER, "CLOSE_AT", "PLAY_FREE", true, false, "MASTER_TOOLTIP"},
    {PlaylistEntry::MASTER_OFF, "OPEN_AT", "MASTER_OFF", false, false, "MASTER_TOOLTIP"},
    {PlaylistEntry::MASTER_NEXT, "OPEN_AT", "PLAY_FREE", false, false, "MASTER_TOOLTIP"},
    {PlaylistEntry::UNLOCKED, "UNTIL", "PLAY", true, true, ""},
    {PlaylistEntry::ALL, "", "ALL_PLAYLISTS", true, false, nullptr},
    {PlaylistEntry::PRIVATE, "", "PRIVATE_GAMES", true, false, nullptr},
};
// Types without a row of their own use this one. Since setup() takes the frame from the row and
// not from the entry, such a card also shows this row's frame.
const TypeRow OTHER = {PlaylistEntry::OPENED, "PERMANENT", "PLAY", true, true, ""};

const TypeRow& rowOf(const std::string& type) {
    for (const TypeRow& row : ROWS) {
        if (type == row.type) {
            return row;
        }
    }
    return OTHER;
}

// The local clock time of a window bound, as 9:05 or 21:30.
std::string clockTime(double seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    // The longest result, such as 23:59, takes six characters with its terminator.
    char text[8];
    std::snprintf(text, sizeof text, "%d:%02d", local.tm_hour, local.tm_min);
    return text;
}

}  // namespace

std::shared_ptr<PlaylistView2> PlaylistView2::create(const PlaylistEntryPtr& entry,
                                                     bool isPrivate) {
    std::shared_ptr<PlaylistView2> card(new PlaylistView2(isPrivate));
    card->setup(entry);
    return card;
}

PlaylistView2::PlaylistView2(bool isPrivate)
    : rt::SymbolClip("mcPlaylistView"), isPrivate_(isPrivate) {
    bindChildren();
    iconPlay_->setVisible(false);
    clipInfo_->setVisible(false);
}

PlaylistView2::~PlaylistView2() {
    // A parent that is going away may be what drops the card: leave the tree alone.
    unlisten();
}

void PlaylistView2::bindChildren() {
    btnAction_ = bind<rt::MovieClip>("btnAction");
    priceIcon_ = bind<rt::MovieClip>("btnAction.icon");
    txtLabel_ = bind<rt::TextField>("btnAction.__label");
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtInfo_ = bind<rt::TextField>("txtInfo");
    btnOver_ = bind<rt::MovieClip>("btnOver");
    clipInfo_ = bind<rt::MovieClip>("clipInfo");
    iconPlay_ = bind<rt::MovieClip>("icon_play");
    xpBadge_ = bind<rt::MovieClip>("icon");
    containerPreview_ = bind<rt::MovieClip>("container_preview");
}

void PlaylistView2::setup(const PlaylistEntryPtr& entry) {
    // The old entry's stop handler and any half-finished touch are dropped before the fields
    // change, so neither acts on the new entry.
    stopped_.disconnect();
    unlistenTouch();
    data_ = entry;
    // The picture container is emptied below, so the flag is reset to let loadPreview() fetch the
    // new entry's picture.
    previewOk_ = false;
    playing_ = false;
    Tools::removeChildren(containerPreview_.get());
    const TypeRow& row = rowOf(entry->type);
    gotoAndStop(row.type);
    // A frame change may bring other instances of the named children.
    bindChildren();

    std::string label = row.label;
    rt::Array labelArgs;
    // A missing count is taken as 0. For an unlocked playlist, 3 gives "PLAY_FREE" with the
    // argument 3, a negative count gives "PLAY_UNLIMITED", and 0 keeps the row's "PLAY".
    double nbFree = entry->nbFree.value_or(0);
    std::string type = row.type;
    if (type == PlaylistEntry::FEATURED && nbFree != 0) {
        label = "FREE!";
    } else if (type == PlaylistEntry::MASTER || type == PlaylistEntry::MASTER_NEXT) {
        labelArgs = {nbFree};
    } else if (type == PlaylistEntry::UNLOCKED && nbFree > 0) {
        label = "PLAY_FREE";
        labelArgs = {nbFree};
    } else if (type == PlaylistEntry::UNLOCKED && nbFree < 0) {
        label = "PLAY_UNLIMITED";
    }
    Tools::setAsButton(btnAction_, label, true, false, nullptr, labelArgs);
    // An inactive row keeps its button and label on show but takes no clicks.
    btnAction_->setMouseEnabled(row.active);
    btnAction_->setMouseChildren(row.active);
    // setup() may run again and the button may be a new instance, so the old listener is cut
    // before one is added; otherwise a click could act twice.
    action_.disconnect();
    action_ = btnAction_->addEventListener(
        rt::MouseEvent::CLICK,
        [this](rt::Event& e) { onAction(static_cast<rt::MouseEvent&>(e).ctrlKey); }, false, 0,
        this);

    std::string tooltip;
    // A text in the row is used as it stands. An empty one asks for a tooltip named after the
    // playlist id, used only if that text exists. A null one means no tooltip, and the info clip
    // is hidden.
    if (row.tooltip && *row.tooltip) {
        tooltip = row.tooltip;
    } else if (row.tooltip && entry->playlist &&
               Texts::exists("PLAYLIST_TOOLTIP_" + entry->playlist->id)) {
        tooltip = "PLAYLIST_TOOLTIP_" + entry->playlist->id;
    }
    clipInfo_->setVisible(!tooltip.empty());
    if (tooltip.empty()) {
        Tooltip::removeTooltip(clipInfo_);
    } else {
        Tooltip::addTooltip(clipInfo_, tooltip);
    }

    std::string info = row.info;
    // Only "OPEN_AT" looks at the start of the window; "CLOSE_AT" and "UNTIL" show its end. Infos
    // without a time, such as "PERMANENT", ignore the bound.
    double bound = info == "OPEN_AT" ? entry->tStart : entry->tEnd;
    bool timed = info == "CLOSE_AT" || info == "UNTIL" || info == "OPEN_AT";
    // A window bound of 0 is no bound: there is no time to show.
    if (info.empty() || (timed && bound == 0)) {
        txtInfo_->setText("");
    } else if (timed) {
        Tools::setText(txtInfo_, info, false, true, clockTime(bound));
    } else {
        Tools::setText(txtInfo_, info, false, true);
    }
    const std::string title = entry->playlist ? entry->playlist->playlistLbl : "";
    // A label that is a text id shows that text; any other label shows as the catalogue gave it.
    txtTitle_->setText(Texts::exists(title) ? Texts::get(title) : title);
    Tools::verticalCenterText(txtTitle_);

    Tools::setAsButton(btnOver_, "", false);
    overClick_.disconnect();
    overDown_.disconnect();
    overUp_.disconnect();
    // A desktop click toggles the preview directly. Elsewhere press and release are handled apart,
    // so that dragging the strip with a finger on a card does not start its sound.
    if (Device::isDesktop()) {
        overClick_ = btnOver_->addEventListener(
            rt::MouseEvent::CLICK, [this](rt::Event&) { togglePreview(); }, false, 0, this);
    } else {
        overDown_ = btnOver_->addEventListener(
            rt::MouseEvent::MOUSE_DOWN,
            [this](rt::Event& e) {
                auto& m = static_cast<rt::MouseEvent&>(e);
                onTouchDown(m.stageX, m.stageY);
            },
            false, 0, this);
        overUp_ = btnOver_->addEventListener(
            rt::MouseEvent::MOUSE_UP, [this](rt::Event&) { onTouchUp(); }, false, 0, this);
    }
    btnOver_->setVisible(row.preview);
    btnOver_->setAlpha(1);
    iconPlay_->setVisible(false);
    iconPlay_->stop();

    // The entry's own boost wins; a missing one or 0 falls back to the playlist's.
    double boost = entry->xpBoost.value_or(0);
    if (boost == 0 && entry->playlist) {
        boost = entry->playlist->xpBoost;
    }
    // A boost past the badge's frames shows its last one.
    int frames = std::max(1, xpBadge_->totalFrames());
    // With 4 frames a boost of 2.5 shows frame 2, 7 shows frame 4, and anything below 1 shows
    // frame 1. The limit is applied before the cast, so a huge boost cannot overflow the int.
    xpBadge_->gotoAndStop(boost >= 1 ? static_cast<int>(std::min(boost, double(frames))) : 1);
    xpBadge_->setVisible(true);

    // Any count of free plays other than 0, negative ones included, suppresses the price.
    bool priced = entry->price != 0 && !entry->priceType.empty() && nbFree == 0;
    std::string priceType = entry->priceType;
    double amount = entry->price;
    // A card that leads to the unlock shows what the unlock asks (its first option), not the
    // entry's price flag of 1; with no known pricing it shows no price at all.
    if (priced && (entry->type == PlaylistEntry::LOCKED || entry->type == PlaylistEntry::NEXT)) {
        const PricingOption* unlock = nullptr;
        const auto& pricing = PlaylistManager::pricing();
        if (pricing && entry->playlist) {
            auto it = pricing->find(entry->playlist->pricingProfile);
            if (it != pricing->end() && !it->second.empty()) {
                unlock = &it->second.front();
            }
        }
        // The price icon has a frame per currency, so an option whose currency has no label there
        // shows no price.
        priced = unlock && unlock->amount > 0 && Tools::hasLabel(priceIcon_, unlock->cur);
        if (priced) {
            priceType = unlock->cur;
            amount = unlock->amount;
        }
    } else if (priceType == "TOKEN" && Player::me() && Player::me()->nbTokens == 0) {
        priceType = "COIN";
    }
    priceIcon_->setVisible(priced);
    if (priced) {
        priceIcon_->gotoAndStop(priceType);
        auto price = priceIcon_->findChild<rt::TextField>("tf");
        price->setText(rt::Value::numberToString(amount));
        // The label starts after the price, however many digits it has.
        rt::Rect at = price->getBounds(btnAction_.get());
        // The text width is in the icon's units and is scaled to the button's. A price at x 30, 40
        // wide at scale 0.75, puts the label at 66 with a width of 68. A short price leaves it at
        // 44 with 90, and a very long one still leaves it a width of 40.
        double left = std::max(44.0, at.x + price->textWidth() * priceIcon_->scaleX() + 6);
        txtLabel_->setX(left);
        txtLabel_->setWidth(std::max(40.0, 134 - left));
        Tools::autoSizeText(txtLabel_, false, false, false);
    }
    // The player is shared, so this also ends a preview started by another card.
    StreamPlayer::stop();
}

void PlaylistView2::onAction(bool ctrlKey) {
    // With debugging on, a click with ctrl held only logs the entry and performs no action.
    if (Config::DEBUG() && ctrlKey) {
        Log::info("[PlaylistView2::onAction]", data_ && data_->playlist ? data_->playlist->id : "",
                  data_ ? data_->type : "", isPrivate_);
        return;
    }
    PlaylistManager::action(data_, isPrivate_);
}

void PlaylistView2::togglePreview() {
    // Both checks are needed: the player may be busy with another card's extract, and then a click
    // here starts this card's instead.
    if (StreamPlayer::isPlaying() && playing_) {
        stopExtract();
    } else {
        playExtract();
    }
}

void PlaylistView2::onTouchDown(double stageX, double stageY) {
    moved_ = false;
    pressed_ = true;
    pressX_ = stageX;
    pressY_ = stageY;
    stageMove_.disconnect();
    // The movement is followed on the stage, so a finger that slides off the card still counts as
    // moving. Without a stage nothing is followed and the release counts as a tap.
    if (rt::DisplayObject* s = stage()) {
        stageMove_ = s->addEventListener(
            rt::MouseEvent::MOUSE_MOVE,
            [this](rt::Event& e) {
                auto& m = static_cast<rt::MouseEvent&>(e);
                // The distance is measured in a straight line from the press. Once it exceeds the
                // slop, moved_ stays set, so bringing the finger back does not make it a tap
                // again.
                if (std::hypot(m.stageX - pressX_, m.stageY - pressY_) > TAP_SLOP) {
                    moved_ = true;
                }
            },
            false, 0, this);
    }
}

void PlaylistView2::onTouchUp() {
    // The result is read first because unlistenTouch() clears pressed_. A release whose press
    // began elsewhere is not a tap.
    bool tap = pressed_ && !moved_;
    unlistenTouch();
    if (tap) {
        togglePreview();
    }
}

void PlaylistView2::unlistenTouch() {
    pressed_ = false;
    stageMove_.disconnect();
}

void PlaylistView2::playExtract() {
    const PlaylistInfo* info = playlist();
    if (!info || info->extracts.empty()) {
        return;
    }
    // This card's own stop must not end the preview it is starting.
    stopped_.disconnect();
    playing_ = true;
    btnOver_->setAlpha(0);
    iconPlay_->setVisible(true);
    iconPlay_->gotoAndPlay(2);
    // Whatever played before ends now, and a card that started it gets the stop signal and
    // restores its look. This card listens again only at the end, once its own extract is under
    // way.
    StreamPlayer::stop(0);
    StreamSettings settings;
    settings.loop = true;
    settings.autoSkipTime = 20000;
    settings.fadeOut = 2000;
    StreamPlayer::setPlayList(info->extracts, settings);
    StreamPlayer::play(1500);
    stopped_ = StreamPlayer::onStopped().add([this] { onExtractStopped(); }, this);
}

void PlaylistView2::stopExtract() {
    // The look is not touched here: onExtractStopped() restores it when the player reports the
    // stop.
    StreamPlayer::stop(500);
}

void PlaylistView2::onExtractStopped() {
    btnOver_->setAlpha(1);
    iconPlay_->setVisible(false);
    iconPlay_->stop();
    playing_ = false;
    // The handler serves one preview only, so later stops caused by other cards do not reach this
    // one.
    stopped_.disconnect();
}

void PlaylistView2::loadPreview() {
    const PlaylistInfo* info = playlist();
    // The flag is set before loading, so a card that scrolls in and out of view asks for its
    // picture once per setup().
    if (previewOk_ || !info || info->imgUrl.empty()) {
        return;
    }
    previewOk_ = true;
    containerPreview_->addChild(Tools::loadBitmap(info->imgUrl, PICTURE_SIZE, PICTURE_SIZE));
}

void PlaylistView2::checkVisibility() {
    bool wasVisible = visible();
    if (Device::isDesktop()) {
        setVisible(true);
    } else if (!parent()) {
        setVisible(false);
    } else {
        // The container's x moves with the scrolling, so the sum is the card's place in the strip:
        // a container at -600 and a card at 500 give -100. The stage width is divided by the dock
        // scale to be in the same units, so 1200 at 1.5 becomes 800.
        double p = parent()->x() + x();
        double w = (stage() ? stage()->stageWidth() : 800) / Dock::globalScale();
        setVisible(p > -VISIBLE_MARGIN && p < w + VISIBLE_MARGIN);
    }
    // Only the change from hidden to visible loads the picture; a card that is already visible
    // when first checked gets none from here.
    if (visible() && !wasVisible) {
        loadPreview();
    }
}

void PlaylistView2::dispose() {
    unlisten();
    // The parent gives up its hold on the card here, so the caller should keep a reference of its
    // own until the call returns.
    if (auto* p = parent()) {
        p->removeChild(this);
    }
}

// The listeners capture a raw this, so they must all be cut before the card goes. Cutting them
// twice is expected, since dispose() and the destructor both come here.
void PlaylistView2::unlisten() {
    action_.disconnect();
    overClick_.disconnect();
    overDown_.disconnect();
    overUp_.disconnect();
    stopped_.disconnect();
    unlistenTouch();
    if (clipInfo_) {
        Tooltip::removeTooltip(clipInfo_);
    }
}

}  // namespace velto
