#include "view/game/PupitreView.h"

#include <cmath>

#include "classes/LiveGame.h"
#include "platform/tween/Tweener.h"
#include "utils/Device.h"
#include "utils/Updater.h"

namespace velto {

namespace {
constexpr std::uint32_t MY_PSEUDO_COLOUR = 0x800000;
constexpr std::uint32_t PSEUDO_COLOUR = 0x000000;
}  // namespace

const std::vector<PupitreView::Position> PupitreView::POSITIONS_ROUND1 = {
    {-60, -60, 0.8, -5, -120}, {60, -60, 0.8, 5, -120},     {-180, -60, 0.8, -10, -120},
    {180, -60, 0.8, 10, -120}, {-300, -60, 0.8, -20, -120}, {300, -60, 0.8, 20, -120}};
const std::vector<PupitreView::Position> PupitreView::POSITIONS_ROUND2 = {{-90, -30, 1, -5, -125},
                                                                          {90, -30, 1, 5, -125},
                                                                          {-260, -30, 1, -15, -125},
                                                                          {260, -30, 1, 15, -125}};
const std::vector<PupitreView::Position> PupitreView::POSITIONS_ROUND3 = {{-270, -30, 1, -20, -125},
                                                                          {270, -30, 1, 20, -125}};
const std::vector<PupitreView::Position> PupitreView::MOBILE_POSITIONS_ROUND1 = {
    {-70, 0, 1, 0, -120}, {70, 0, 1, 0, -120},   {-197, 0, 1, 0, -120},
    {197, 0, 1, 0, -120}, {-325, 0, 1, 0, -120}, {325, 0, 1, 0, -120}};
const std::vector<PupitreView::Position> PupitreView::MOBILE_POSITIONS_ROUND2 = {
    {-90, 0, 1, 0, -120}, {90, 0, 1, 0, -120}, {-260, 0, 1, 0, -120}, {260, 0, 1, 0, -120}};
const std::vector<PupitreView::Position> PupitreView::MOBILE_POSITIONS_ROUND3 = {
    {-270, 0, 1, -20, -120}, {270, 0, 1, 20, -120}};

const std::vector<PupitreView::Position>& PupitreView::POSITIONS() {
    LiveGame* game = LiveGame::instance();
    int round = game ? game->round() : 0;
    bool mobile = Device::isMobile();
    if (round == 2) {
        return mobile ? MOBILE_POSITIONS_ROUND2 : POSITIONS_ROUND2;
    }
    if (round == 3) {
        return mobile ? MOBILE_POSITIONS_ROUND3 : POSITIONS_ROUND3;
    }
    return mobile ? MOBILE_POSITIONS_ROUND1 : POSITIONS_ROUND1;
}

std::shared_ptr<PupitreView> PupitreView::create(PupitrePtr pupitre) {
    return std::shared_ptr<PupitreView>(new PupitreView(std::move(pupitre)));
}

PupitreView::PupitreView(PupitrePtr pupitre)
    : SymbolClip("mcPupitreView"), pupitre_(std::move(pupitre)) {
    gotoAndStop(Device::isMobile() ? "MOBILE" : "PC");
    bg_ = bind<rt::MovieClip>("bg");
    buzzer_ = bind<rt::MovieClip>("buzzer");
    light_ = bind<rt::DisplayObject>("light");
    txtScore_ = bind<rt::TextField>("txtScore");
    timeClip_ = bind<rt::MovieClip>("timeClip");
    txtChrono_ = bind<rt::TextField>("timeClip.txtChrono");
    clipLevel_ = bind<rt::DisplayObjectContainer>("clipLevel");
    txtLevel_ = bind<rt::TextField>("clipLevel.txtLevel");
    clipFlag_ = bind<rt::MovieClip>("clipFlag");
    flag_ = bind<rt::MovieClip>("clipFlag.flag");
    mobile_ = bind<rt::DisplayObject>("mobile");
    txtPseudo_ = bind<rt::TextField>("txtPseudo");
    clipMaster_ = bind<rt::DisplayObject>("clipMaster");
    clipBuddy_ = bind<rt::MovieClip>("clipBuddy");
    playerContainer_ = bind<rt::DisplayObjectContainer>("player_container");
    bubble_ = bind<rt::DisplayObject>("bubble_default");
    txtBubble_ = bind<rt::TextField>("bubble_default.txtBubble");
    bubble_->setVisible(false);
    for (const char* hidden : {"pointsAnim", "animPunch", "animElectro", "lightyear"}) {
        bind<rt::DisplayObject>(hidden)->setVisible(false);
    }

    buzzer_->gotoAndStop("UP");
    bg_->gotoAndStop(1);
    setVisible(false);
    light_->setVisible(false);
    timeClip_->gotoAndStop(1);
    timeClip_->setVisible(false);
    // The add-buddy control and the bubbles are not offered yet on this screen.
    clipBuddy_->setVisible(false);
    clipMaster_->setVisible(false);

    listeners_.emplace_back(pupitre_->playerAssigned.add([this] { onPlayerAssigned(); }, this));
    listeners_.emplace_back(pupitre_->stateChanged.add([this] { onStateChanged(); }, this));
    if (LiveGame* game = LiveGame::instance()) {
        listeners_.emplace_back(game->onMasterStatus.add(
            [this](std::int32_t id, std::int32_t level) { onMasterStatus(id, level); }, this));
    }
    onPlayerAssigned();
    updateScore();
}

PupitreView::~PupitreView() {
    dispose();
}

void PupitreView::onPlayerAssigned() {
    hideBubble();
    const PlayerPtr& player = pupitre_->player();
    playerContainer_->setVisible(player != nullptr);
    txtPseudo_->setVisible(player != nullptr);
    mobile_->setVisible(false);
    clipLevel_->setVisible(false);
    clipMaster_->setVisible(false);
    clipFlag_->setVisible(false);
    if (!player) {
        return;
    }
    txtLevel_->setText(std::to_string(player->level));
    clipLevel_->setVisible(true);
    txtScore_->setText("");
    if (player->country && flag_->gotoAndStop(*player->country)) {
        clipFlag_->setVisible(true);
    } else {
        flag_->gotoAndStop(1);
    }
    mobile_->setVisible(player->mobile || (pupitre_->isMine() && Device::isMobile()));
    // A pseudo is the player's own text: shown as it is, never as markup.
    txtPseudo_->setText(player->pseudo());
    txtPseudo_->setTextColor(pupitre_->isMine() ? MY_PSEUDO_COLOUR : PSEUDO_COLOUR);
    place(false);
    LiveGame* game = LiveGame::instance();
    clipMaster_->setVisible(game && game->masterUserId() != 0 &&
                            game->masterUserId() == player->AMFUserId);
    Updater::timer().addEventFromNow(
        100, [this] { comeIn(); }, this);
}

void PupitreView::comeIn() {
    if (visible() || !pupitre_->player()) {
        return;
    }
    setVisible(true);
    setAlpha(0);
    rt::Tweener::to(std::static_pointer_cast<PupitreView>(shared_from_this()), 1.5, "alpha", 1)
        .delay(0.3);
}

void PupitreView::place(bool animated) {
    const auto& table = POSITIONS();
    if (pupitre_->slot < 0 || pupitre_->slot >= static_cast<int>(table.size())) {
        return;
    }
    const Position& p = table[pupitre_->slot];
    scale_ = p.scale;
    if (animated) {
        rt::Tweener::to(std::static_pointer_cast<PupitreView>(shared_from_this()), 0.5,
                        {{"x", p.x}, {"y", p.y}, {"scaleX", p.scale}, {"scaleY", p.scale}})
            .ease("easeinoutexpo");
    } else {
        setX(p.x);
        setY(p.y);
        setScale(p.scale);
    }
    playerContainer_->setScale(0.5 / p.scale);
    playerContainer_->setY(p.y / 4 - 130);
    if (Device::isMobile()) {
        setY(0);
    }
    const PlayerPtr& player = pupitre_->player();
    if (player && player->avatarProps) {
        auto props = rt::Value::parseJson(*player->avatarProps);
        if (props && props->isObject() && (*props)["sexe"].toString() == "F") {
            playerContainer_->setY(playerContainer_->y() - 10);
        }
    }
}

void PupitreView::onStateChanged() {
    if (disposed_) {
        return;
    }
    if (!pupitre_->player()) {
        txtScore_->setText("X");
        buzzer_->setVisible(false);
        setVisible(false);
        return;
    }
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
    setVisible(true);
    setAlpha(1);
    buzzer_->setVisible(true);
    const std::string& s = pupitre_->state();
    LiveGame* game = LiveGame::instance();
    int round = game ? game->round() : 0;
    if (s == Pupitre::STATE_INIT) {
        activate();
        clipLevel_->setVisible(true);
        txtScore_->setText("");
        place(round == 2);
    } else if (s == Pupitre::STATE_ACTIVE) {
        activate();
    } else if (s == Pupitre::STATE_SOFT_BUZZED) {
        buzzer_->gotoAndStop("SOFT");
        hideBubble();
    } else if (s == Pupitre::STATE_BUZZED) {
        bg_->gotoAndStop("BUZZED");
        buzzer_->gotoAndStop("STRONG");
        if (!pupitre_->isMine()) {
            say("[WRITING]", "WRITING", 0);
        }
        showBuzzTime();
        lightOn();
    } else if (s == Pupitre::STATE_ANSWERED) {
        buzzer_->gotoAndStop("STRONG");
        showBuzzTime();
    } else if (s == Pupitre::STATE_CORRECT) {
        say(pupitre_->label, "CORRECT");
        bg_->gotoAndStop("CORRECT");
        timeClip_->gotoAndStop("CORRECT");
    } else if (s == Pupitre::STATE_WRONG) {
        if (!pupitre_->label.empty()) {
            say(pupitre_->label, "WRONG");
            bg_->gotoAndStop("WRONG");
            timeClip_->gotoAndStop("WRONG");
        }
    } else if (s == Pupitre::STATE_QUALIFIED) {
        lightOn();
        auto mine = game ? game->myPupitre() : nullptr;
        if (mine && mine->state() == Pupitre::STATE_DISQUALIFIED && (round == 1 || round == 2)) {
            hideAway(false);
        }
    } else if (s == Pupitre::STATE_DISQUALIFIED) {
        disable();
        if (round == 1 || round == 2) {
            hideAway(true);
        }
    }
}

void PupitreView::activate() {
    hideBubble();
    bg_->gotoAndStop("ACTIVE");
    buzzer_->gotoAndStop("UP");
    lightOff();
    timeClip_->setVisible(false);
    txtScore_->setVisible(true);
    updateScore();
}

void PupitreView::disable() {
    bg_->gotoAndStop("DISABLED");
    buzzer_->gotoAndStop("UP");
    lightOff();
}

void PupitreView::showBuzzTime() {
    if (pupitre_->buzzTime > 0) {
        txtScore_->setVisible(false);
        timeClip_->setVisible(true);
        txtChrono_->setText(pupitre_->buzzTimeToString());
    } else {
        timeClip_->setVisible(false);
        txtScore_->setVisible(true);
    }
}

void PupitreView::hideAway(bool down) {
    auto self = std::static_pointer_cast<PupitreView>(shared_from_this());
    std::vector<rt::TweenTo> to = {{"alpha", 0}};
    if (down) {
        to.push_back({"y", y() + 50});
    }
    rt::Tweener::to(self, 1, std::move(to)).delay(3).ease("linear").onComplete([this] {
        setVisible(false);
    });
}

void PupitreView::onMasterStatus(std::int32_t userId, std::int32_t level) {
    const PlayerPtr& player = pupitre_->player();
    clipMaster_->setVisible(player && player->AMFUserId == userId && level > 0);
}

void PupitreView::lightOn() {
    light_->setVisible(true);
}

void PupitreView::lightOff() {
    light_->setVisible(false);
}

void PupitreView::updateScore() {
    if (!pupitre_->player()) {
        txtScore_->setText("");
        return;
    }
    txtScore_->setText(std::to_string(static_cast<long long>(std::lround(pupitre_->score))));
}

void PupitreView::say(const std::string& message, const std::string&, double duration) {
    if (disposed_ || !pupitre_->player()) {
        return;
    }
    Updater::timer().clearEvent(closeBubbleTOID_);
    closeBubbleTOID_ = 0;
    // A player's line is that player's own text: shown as it is, never as markup.
    txtBubble_->setText(message == "[WRITING]" ? "..." : message);
    bubble_->setVisible(true);
    if (duration > 0) {
        closeBubbleTOID_ = Updater::timer().addEventFromNow(
            duration, [this] { hideBubble(); }, this);
    }
}

void PupitreView::hideBubble() {
    Updater::timer().clearEvent(closeBubbleTOID_);
    closeBubbleTOID_ = 0;
    bubble_->setVisible(false);
}

void PupitreView::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    // The desk model's own disposal drops its listeners; these go with the view all the same,
    // since the desk may outlive it.
    listeners_.clear();
    Updater::timer().clearEvents(this);
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
}

}  // namespace velto
