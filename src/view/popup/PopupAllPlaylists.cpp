/*
 * Loads the playlists, turns them into sorted rows and lets the user narrow, scroll and pick from
 * them. The constructor subscribes to the manager's signals and starts the load; build then fills
 * items_ and rows_, which run in parallel, so an index means the same playlist in both. filter
 * only hides and repositions rows, never reorders them. The thumb and the list drive each other:
 * syncThumb follows the list each frame, dragThumb moves the list while the thumb is held. Closing
 * undoes all of it through clearRows and the disconnects.
 */
#include "view/popup/PopupAllPlaylists.h"

#include <algorithm>
#include <cctype>

#include "classes/StreamPlayer.h"
#include "classes/playlist/PlaylistManager.h"
#include "classes/popup/PopupManager.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"
#include "platform/symbols/SymbolLibrary.h"
#include "utils/Config.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "utils/keyboard/KeyboardManager.h"
#include "view/popup/PopupError.h"

namespace velto {

namespace {

// Gives the form used for both searching and sorting: accents are removed first, then each byte is
// lowered, so "Été" and "ete" compare equal. The unsigned char parameter matters, as tolower is
// undefined for negative values.
std::string folded(const std::string& text) {
    std::string out = Tools::noAccent(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Only an address starting with "/" gets the site in front; an empty or full one is returned as it
// is. One trailing slash of SITE_URL is dropped so that the joint has a single slash.
std::string siteAddress(const std::string& url) {
    if (url.empty() || url[0] != '/') {
        return url;
    }
    std::string site = Config::getStr("SITE_URL").value_or("");
    if (!site.empty() && site.back() == '/') {
        site.pop_back();
    }
    return site + url;
}

}  // namespace

std::shared_ptr<PopupAllPlaylists> PopupAllPlaylists::create(bool isPrivate) {
    return std::shared_ptr<PopupAllPlaylists>(new PopupAllPlaylists(isPrivate));
}

PopupAllPlaylists::PopupAllPlaylists(bool isPrivate)
    : BasePopup("mcPopupAllPlaylists"), isPrivate_(isPrivate) {
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtInput_ = bind<rt::TextField>("txtInput");
    btnClose_ = bind<rt::MovieClip>("btnClose");
    txtLoading_ = bind<rt::TextField>("txtLoading");
    txtPlaylistDefault_ = bind<rt::TextField>("txtPlaylistDefault");
    containerLines_ = bind<rt::MovieClip>("scroller.container_lines");
    scrollBtn_ = bind<rt::MovieClip>("scrollBtn");
    containerPlaylist_ = bind<rt::MovieClip>("container_playlist");

    Tools::setHtmlText(txtTitle_, std::string(isPrivate_ ? "POPUP_ALL_PLAYLISTS_PRIVATE_TITLE"
                                                         : "POPUP_ALL_PLAYLISTS_TITLE"));
    txtInput_->setText(Texts::get("POPUP_ALL_PLAYLISTS_SEARCH"));
    // Pressing the field removes the search prompt and shows the whole list again, so the prompt
    // text is not used as a search.
    inputDown_ = txtInput_->addEventListener(
        rt::MouseEvent::MOUSE_DOWN,
        [this](rt::Event&) {
            txtInput_->setText("");
            filter("");
        },
        false, 0, this);
    inputChange_ = txtInput_->addEventListener(
        rt::Event::CHANGE, [this](rt::Event&) { filter(txtInput_->text()); }, false, 0, this);
    KeyboardManager::setup(txtInput_);

    Tools::setAsButton(btnClose_);
    hookButton(btnClose_, [this] { close({rt::Value::null()}); });
    Tools::setText(txtLoading_, std::string("LOADING"));
    Tools::setText(txtPlaylistDefault_, std::string("POPUP_ALL_PLAYLISTS_DEFAULT"), false, true);
    scrollBtn_->setVisible(false);

    // Both signals are connected before loadAll, so an answer given during that call is not
    // missed.
    loaded_ = PlaylistManager::onLoaded().add([this] { build(); }, this);
    failed_ = PlaylistManager::onError().add([this] { onLoadError(); }, this);
    PlaylistManager::loadAll();
}

// Covers a popup destroyed without closing. After onClosing the lists are empty and card_ is null,
// so nothing is released twice.
PopupAllPlaylists::~PopupAllPlaylists() {
    clearRows();
    if (card_) {
        card_->dispose();
    }
}

void PopupAllPlaylists::onOpening() {
    TrackerAPI::trackPageview("playlist", "clickAll");
    registerBackAction([this] { close({rt::Value::null()}); });
}

void PopupAllPlaylists::build() {
    // Both sets are needed; if either is missing, the loading text stays and a later signal can
    // build.
    if (!PlaylistManager::others() || !PlaylistManager::playlists()) {
        return;
    }
    txtLoading_->setText("");
    // The load signal may come again: old rows go first, otherwise the list would hold duplicates.
    clearRows();
    for (const auto& [id, playlist] : *PlaylistManager::playlists()) {
        if (!playlist || playlist->playlistLbl.empty()) {
            continue;
        }
        PlaylistEntryPtr best = PlaylistManager::findBestPlaylistData(id);
        // A playlist without usable data gets no row, and neither does one whose best entry is
        // featured when the mode is private.
        if (!best || (isPrivate_ && best->type == PlaylistEntry::FEATURED)) {
            continue;
        }
        Item item;
        item.id = id;
        item.label = playlist->playlistLbl;
        item.filterLabel = folded(item.label);
        item.picture =
            siteAddress(playlist->thumbUrl.empty() ? DEFAULT_PICTURE : playlist->thumbUrl);
        item.price = best->price;
        item.priceType = best->priceType;
        // Rank for sorting: 0 for free or other types, 1 for a positive TOKEN price, 2 for a
        // positive COIN price. A COIN playlist at 50 ranks 2, but at price 0 it ranks 0 and joins
        // the free ones at the top.
        item.order = item.priceType == "TOKEN" && item.price > 0  ? 1
                     : item.priceType == "COIN" && item.price > 0 ? 2
                                                                  : 0;
        items_.push_back(std::move(item));
    }
    // Within a rank, labels sort by their folded form. Stable, so equal labels keep the order in
    // which the manager listed them.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        if (a.order != b.order) {
            return a.order < b.order;
        }
        return folded(a.label) < folded(b.label);
    });
    for (const Item& item : items_) {
        auto row = rt::SymbolLibrary::shared().createClip("mcItemPickerLine");
        row->findChild<rt::TextField>("txtPseudo")->setText(item.label);
        row->setButtonMode(true);
        // The row takes the mouse as a whole, so its text and icon are not targets of their own.
        row->setMouseChildren(false);
        auto icon = row->findChild<rt::MovieClip>("icon");
        // The priced frame needs a type, a nonzero price and a frame label of that type in the
        // icon; otherwise the FREE frame is shown with its amount cleared.
        if (!item.priceType.empty() && item.price != 0 && Tools::hasLabel(icon, item.priceType)) {
            icon->gotoAndStop(item.priceType);
            if (auto tf = icon->findChild<rt::TextField>("tf")) {
                tf->setText(std::to_string(item.price));
            }
        } else {
            icon->gotoAndStop("FREE");
            if (auto tf = icon->findChild<rt::TextField>("tf")) {
                tf->setText("");
            }
        }
        row->findChild<rt::MovieClip>("container_pic")
            ->addChild(Tools::loadBitmap(item.picture, PICTURE_SIZE, PICTURE_SIZE));
        // Captured by value: the handler must not depend on items_, which clearRows empties.
        std::string id = item.id;
        rowClicks_.push_back(row->addEventListener(
            rt::MouseEvent::MOUSE_UP, [this, id](rt::Event&) { onRowClicked(id); }, false, 0,
            this));
        containerLines_->addChild(row);
        rows_.push_back(row);
        rowsById_[item.id] = row;
    }
    scroll_ = std::make_unique<IPhoneScroll>(containerLines_);
    scroll_->setCanvasHeight(CANVAS_HEIGHT);
    // Must precede filter, which returns early until this is set. That first call with an empty
    // text is what gives the rows their positions and decides on scrolling.
    built_ = true;
    filter("");

    thumbDown_.disconnect();
    thumbDown_ = scrollBtn_->addEventListener(
        rt::MouseEvent::MOUSE_DOWN,
        [this](rt::Event& e) {
            thumbDragged_ = true;
            // Keeps the distance between pointer and thumb so the thumb does not jump when
            // grabbed. With the pointer at 300 and the thumb at -90 the offset is 390; moving to
            // 350 then puts the thumb at -40.
            thumbGrabY_ = static_cast<rt::MouseEvent&>(e).stageY - scrollBtn_->y();
            stageMove_.disconnect();
            // Moves are listened for on the stage, and only during a drag. Without a stage the
            // press starts no tracking.
            if (rt::DisplayObject* s = stage()) {
                stageMove_ = s->addEventListener(
                    rt::MouseEvent::MOUSE_MOVE,
                    [this](rt::Event& m) { dragThumb(static_cast<rt::MouseEvent&>(m).stageY); },
                    false, 0, this);
            }
        },
        false, 0, this);
    auto endDrag = [this](rt::Event&) {
        thumbDragged_ = false;
        stageMove_.disconnect();
    };
    thumbUp_.disconnect();
    thumbOut_.disconnect();
    thumbUp_ = scrollBtn_->addEventListener(rt::MouseEvent::MOUSE_UP, endDrag, false, 0, this);
    thumbOut_ = scrollBtn_->addEventListener(rt::MouseEvent::MOUSE_OUT, endDrag, false, 0, this);
    frame_.disconnect();
    frame_ = Updater::addListener([this] { syncThumb(); }, this);
}

// Matches the folded text anywhere in the folded label and packs the visible rows without gaps: if
// rows 0, 3 and 4 match, they land at 0, 41 and 82. The list returns to the top and scrolling
// stops first, then restarts only when more than ROWS_WITHOUT_SCROLL rows are shown.
void PopupAllPlaylists::filter(const std::string& text) {
    if (!built_) {
        return;
    }
    containerLines_->setY(0);
    scroll_->stop();
    std::string wanted = folded(text);
    std::size_t shown = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        bool show = wanted.empty() || items_[i].filterLabel.find(wanted) != std::string::npos;
        rows_[i]->setVisible(show);
        rows_[i]->setY(show ? ROW_SPACING * static_cast<double>(shown) : 0);
        shown += show ? 1 : 0;
    }
    bool scrolls = shown > ROWS_WITHOUT_SCROLL;
    scrollBtn_->setVisible(scrolls);
    if (scrolls) {
        scroll_->start();
    }
}

void PopupAllPlaylists::syncThumb() {
    // While the thumb is dragged it leads the list, so the frame update must not pull it back.
    if (thumbDragged_ || !scroll_) {
        return;
    }
    // Clamped so that a list position outside 0 to 1 cannot push the thumb off its track. Halfway,
    // 0.5, gives -90 + 230 * 0.5 = 25.
    double p = std::clamp(scroll_->percPosition(), 0.0, 1.0);
    scrollBtn_->setX(THUMB_X);
    scrollBtn_->setY(THUMB_TOP + THUMB_RANGE * p);
}

void PopupAllPlaylists::dragThumb(double stageY) {
    if (!thumbDragged_ || !scroll_) {
        return;
    }
    // The inverse of syncThumb: the thumb is held between -90 and 140, and its place becomes a
    // share of the range, so y = 25 scrolls the list to 0.5.
    double y = std::clamp(stageY - thumbGrabY_, THUMB_TOP, THUMB_TOP + THUMB_RANGE);
    scrollBtn_->setX(THUMB_X);
    scrollBtn_->setY(y);
    scroll_->setPercPosition((y - THUMB_TOP) / THUMB_RANGE);
}

void PopupAllPlaylists::onRowClicked(const std::string& playlistId) {
    // A release that ends a scroll of the list is not a choice of the row under the pointer.
    if (scroll_ && scroll_->hasMoved()) {
        return;
    }
    PlaylistEntryPtr entry = PlaylistManager::findBestPlaylistData(playlistId);
    if (!entry) {
        return;
    }
    // The card is created on the first choice, which also hides the default text; later choices
    // refill the same card.
    if (!card_) {
        card_ = PlaylistView2::create(entry, isPrivate_);
        containerPlaylist_->addChild(card_);
        txtPlaylistDefault_->setVisible(false);
    } else {
        card_->setup(entry);
    }
    card_->txtInfo()->setTextColor(0x000000);
    card_->loadPreview();
}

std::shared_ptr<rt::MovieClip> PopupAllPlaylists::rowOf(const std::string& playlistId) const {
    auto it = rowsById_.find(playlistId);
    return it == rowsById_.end() ? nullptr : it->second;
}

// Takes the list back to its state before build. The click listeners go before their rows, and the
// scroll is disposed because the next build makes a new one. With built_ false, filter does
// nothing and so never touches the null scroll_.
void PopupAllPlaylists::clearRows() {
    for (auto& c : rowClicks_) {
        c.disconnect();
    }
    rowClicks_.clear();
    for (auto& row : rows_) {
        Tools::removeChildren(row->findChild<rt::MovieClip>("container_pic").get());
        containerLines_->removeChild(row.get());
    }
    rows_.clear();
    rowsById_.clear();
    items_.clear();
    if (scroll_) {
        scroll_->dispose();
        scroll_.reset();
    }
    built_ = false;
}

void PopupAllPlaylists::onLoadError() {
    PopupManager::show(PopupError::create("LOAD_PLAYLISTS_ERROR"), "load_playlists_error");
}

void PopupAllPlaylists::onClosing() {
    BasePopup::onClosing();
    inputDown_.disconnect();
    inputChange_.disconnect();
    thumbDown_.disconnect();
    thumbUp_.disconnect();
    thumbOut_.disconnect();
    stageMove_.disconnect();
    frame_.disconnect();
    KeyboardManager::remove(txtInput_);
    clearRows();
    // Assigning an empty connection drops the subscription, so a load that ends after closing no
    // longer builds rows or opens an error popup.
    loaded_ = {};
    failed_ = {};
    StreamPlayer::stop(0);
    if (card_) {
        card_->dispose();
        // Reset so that the destructor does not dispose the card again.
        card_.reset();
    }
}

}  // namespace velto
