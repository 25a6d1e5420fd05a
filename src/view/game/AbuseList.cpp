/*
 * Fills five fixed rows with the other players of the live game and turns a click on a row into a
 * report. refreshList rebuilds the rows at creation and whenever a player joins or leaves. A click
 * passes the limit and duplicate checks in onPlayerClicked, then a yes/no popup, and only a yes
 * reaches report. The popup can outlive the list, so its callback tests life_ before it touches a
 * member.
 */
#include "view/game/AbuseList.h"

#include "classes/LiveGame.h"
#include "classes/SFSGame.h"
#include "classes/popup/PopupManager.h"
#include "platform/display/MouseEvent.h"
#include "platform/text/HtmlText.h"
#include "platform/text/TextField.h"
#include "utils/Config.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "view/popup/PopupMessage.h"
#include "view/popup/PopupYesNo.h"

namespace velto {

namespace {
constexpr double OK_MESSAGE_DURATION = 5000;

// Texts that carry a pseudo are markup: the pseudo goes in as the player wrote it.
std::string withPseudo(const std::string& id, const PlayerPtr& player) {
    return Texts::get(id, rt::Array{rt::Value(rt::HtmlText::escape(player->pseudo()))});
}
}  // namespace

std::shared_ptr<AbuseList> AbuseList::create() {
    auto list = std::shared_ptr<AbuseList>(new AbuseList());
    list->init();
    return list;
}

AbuseList::AbuseList() : SymbolClip("mcAbuseList") {
    for (int k = 1; k <= ROWS; ++k) {
        rows_[k - 1].clip = bind<rt::MovieClip>("p" + std::to_string(k));
    }
}

void AbuseList::init() {
    for (int k = 1; k <= ROWS; ++k) {
        Row& row = rows_[k - 1];
        // The row takes the click as a whole, so its text field is never the target.
        row.clip->setMouseChildren(false);
        row.click = row.clip->on<rt::MouseEvent>(
            rt::MouseEvent::CLICK, [this, k](rt::MouseEvent&) { onPlayerClicked(k); }, false, 0,
            this);
    }
    if (LiveGame* game = LiveGame::instance()) {
        listeners_.emplace_back(game->onNewPlayer.add([this](const PlayerPtr&) { refreshList(); }));
        listeners_.emplace_back(
            game->onPlayerDisconnected.add([this](const PlayerPtr&) { refreshList(); }));
    }
    refreshList();
}

AbuseList::~AbuseList() {
    dispose();
}

void AbuseList::addPlayer(const PlayerPtr&) {
    refreshList();
}

void AbuseList::refreshList() {
    if (disposed_) {
        return;
    }
    LiveGame* game = LiveGame::instance();
    std::vector<PlayerPtr> players = game ? game->getPlayers(true) : std::vector<PlayerPtr>{};
    for (int k = 1; k <= ROWS; ++k) {
        Row& row = rows_[k - 1];
        // With three other players, rows 1 to 3 get players[0] to players[2] and rows 4 and 5 get
        // null, which also lets go of a player who has left.
        row.player = static_cast<std::size_t>(k) <= players.size() ? players[k - 1] : nullptr;
        row.clip->setButtonMode(row.player != nullptr);
        row.clip->setUseHandCursor(row.player != nullptr);
        // The frame changes first, because the text field is looked up on the new frame and the
        // frame's label completes the text key: REPORT_PLAYER_ABUSE_CONNECTED or
        // REPORT_PLAYER_ABUSE_INIT.
        row.clip->gotoAndStop(row.player ? "CONNECTED" : "INIT");
        if (auto tf = std::dynamic_pointer_cast<rt::TextField>(row.clip->getChildByName("tf"))) {
            std::string pseudo = row.player ? rt::HtmlText::escape(row.player->pseudo()) : "";
            tf->setHtmlText(Texts::get("REPORT_PLAYER_ABUSE_" + row.clip->currentLabel(),
                                       rt::Array{rt::Value(pseudo)}));
            Tools::autoSizeText(tf);
        }
    }
}

void AbuseList::onPlayerClicked(int k) {
    Log::info("[AbuseList::onPlayerClicked]", k);
    PlayerPtr player = disposed_ ? nullptr : rows_[k - 1].player;
    if (!player) {
        return;
    }
    // The limit counts the reports that went out, so that clicks on a player already reported
    // never use up the player's reports.
    bool limitHit = nbReports_ >= Config::getInt("REPORT_ABUSE_LIMIT");
    // With a limit of 3, the third report brings nbReports_ to 3 and the next click gets the limit
    // message, even on a player already reported.
    if (!isReported(player->AMFUserId) && !limitHit) {
        awaiting_ = player;
        std::weak_ptr<int> alive = life_;
        PopupManager::add(
            PopupYesNo::create(withPseudo("POPUP_REPORT_ABUSE_MESSAGE", player)), POPUP_ID,
            [this, alive, player](const PopupResult& result) {
                // The order matters: disposed_ is a member and can only be read once the weak
                // pointer has shown that the list still exists.
                if (alive.expired() || disposed_) {
                    return;
                }
                awaiting_.reset();
                // A confirmation closed from outside (reaching home, a new game) is a "no".
                if (result.get(0, rt::Value(PopupYesNo::NO)).toString() == PopupYesNo::YES) {
                    report(player);
                }
            });
    } else if (limitHit) {
        PopupManager::add(PopupMessage::create(withPseudo("POPUP_REPORT_ABUSE_LIMIT", player)));
    } else {
        PopupManager::add(PopupMessage::create(withPseudo("POPUP_REPORT_ABUSE_KO", player)));
    }
    // A click on a filled row closes the list whichever popup came up; a click on an empty row has
    // returned earlier and leaves it open.
    setVisible(false);
}

void AbuseList::report(const PlayerPtr& player) {
    LiveGame* game = LiveGame::instance();
    // Without a live game nothing is sent, marked or counted, so the player can still be reported
    // later.
    if (!game) {
        return;
    }
    game->connection().sendCommand("reportAbuse",
                                   rt::Value::object({{"suspectId", player->AMFUserId}}));
    SFSGame::blackList().set(std::to_string(player->AMFUserId), true);
    reported_.insert(player->AMFUserId);
    ++nbReports_;
    game->onMessageReceived.dispatch(withPseudo("POPUP_REPORT_ABUSE_OK", player), nullptr,
                                     OK_MESSAGE_DURATION, "ERROR");
}

void AbuseList::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    time_.end();
    for (Row& row : rows_) {
        row.click = {};
        row.player.reset();
    }
    awaiting_.reset();
    listeners_.clear();
    // The callbacks hold only weak copies, so this makes them expire.
    life_.reset();
}

}  // namespace velto
