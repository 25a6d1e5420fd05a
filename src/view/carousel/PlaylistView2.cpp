#include "view/carousel/PlaylistView2.h"

#include <ctime>
#include <string>

#include "classes/Player.h"
#include "classes/playlist/PlaylistManager.h"
#include "platform/display/MouseEvent.h"
#include "utils/Texts.h"
#include "utils/Tools.h"

namespace velto {

namespace {

struct TypeRow {
    const char* type;
    const char* info;  // "" for none
    const char* label;
    bool active;
};

const TypeRow ROWS[] = {
    {PlaylistEntry::FEATURED, "FEATURED_INFO", "PLAY", true},
    {PlaylistEntry::TEMP, "CLOSE_AT", "PLAY", true},
    {PlaylistEntry::NEXT, "OPEN_AT", "GET_PLAYLIST", true},
    {PlaylistEntry::LOCKED, "", "GET_PLAYLIST", true},
    {PlaylistEntry::MASTER, "CLOSE_AT", "PLAY_FREE", true},
    {PlaylistEntry::MASTER_OFF, "OPEN_AT", "MASTER_OFF", false},
    {PlaylistEntry::MASTER_NEXT, "OPEN_AT", "PLAY_FREE", false},
    {PlaylistEntry::UNLOCKED, "UNTIL", "PLAY", true},
    {PlaylistEntry::ALL, "", "ALL_PLAYLISTS", true},
    {PlaylistEntry::PRIVATE, "", "PRIVATE_GAMES", true},
};
const TypeRow OTHER = {PlaylistEntry::OPENED, "PERMANENT", "PLAY", true};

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
    btnAction_ = bind<rt::MovieClip>("btnAction");
    priceIcon_ = bind<rt::MovieClip>("btnAction.icon");
    txtLabel_ = bind<rt::TextField>("btnAction.__label");
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtInfo_ = bind<rt::TextField>("txtInfo");
    bind<rt::DisplayObject>("icon_play")->setVisible(false);
    bind<rt::DisplayObject>("clipInfo")->setVisible(false);
}

PlaylistView2::~PlaylistView2() {
    action_.disconnect();
}

void PlaylistView2::setup(const PlaylistEntryPtr& entry) {
    data_ = entry;
    const TypeRow& row = rowOf(entry->type);
    gotoAndStop(row.type);
    // A frame change may bring other instances of the named children.
    btnAction_ = bind<rt::MovieClip>("btnAction");
    txtTitle_ = bind<rt::TextField>("txtTitle");
    txtInfo_ = bind<rt::TextField>("txtInfo");

    std::string label = row.label;
    rt::Array labelArgs;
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
    btnAction_->setMouseEnabled(row.active);
    btnAction_->setMouseChildren(row.active);
    action_.disconnect();
    action_ = btnAction_->addEventListener(
        rt::MouseEvent::CLICK, [this](rt::Event&) { onAction(); }, false, 0, this);

    std::string info = row.info;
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

    bool priced = entry->price != 0 && !entry->priceType.empty() && nbFree == 0;
    priceIcon_->setVisible(priced);
    if (priced) {
        std::string priceType = entry->priceType;
        if (priceType == "TOKEN" && Player::me() && Player::me()->nbTokens == 0) {
            priceType = "COIN";
        }
        priceIcon_->gotoAndStop(priceType);
        priceIcon_->findChild<rt::TextField>("tf")->setText(std::to_string(entry->price));
        txtLabel_->setX(44);
        txtLabel_->setWidth(90);
    }
}

void PlaylistView2::onAction() {
    PlaylistManager::action(data_, isPrivate_);
}

void PlaylistView2::dispose() {
    action_.disconnect();
    if (auto* p = parent()) {
        p->removeChild(this);
    }
}

}  // namespace velto
