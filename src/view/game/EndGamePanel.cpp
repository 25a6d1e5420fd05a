/*
 * Builds the end-of-game panel and plays its timed sequence. The build fills in the texts and sets
 * each gauge to its old value, then schedules the four stats one second apart; each stat that
 * gained moves its red gauge, and one that earned tokens sends them flying to the shared buzzer
 * counter. The replay button fades the panel out before the signal goes to the listeners. Timers
 * and tweens are tied to one lifetime that dispose ends, and late callbacks also test the disposed
 * flag.
 */
#include "view/game/EndGamePanel.h"

#include <algorithm>
#include <cmath>

#include "classes/Player.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"
#include "platform/display/TweenProps.h"
#include "platform/sound/SoundManager.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tweener.h"
#include "utils/Device.h"
#include "utils/Dock.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "view/Interface.h"
#include "view/game/AnimLevelUp.h"

namespace velto {

namespace {
// Rounds to a whole number first, because to_string on a double would print six decimals.
std::string number(double v) {
    return std::to_string(std::int64_t(std::llround(v)));
}
}  // namespace

// The build runs after construction because it calls shared_from_this, which needs a shared_ptr
// that already owns the panel.
std::shared_ptr<EndGamePanel> EndGamePanel::create(int round, const GameRewards& rewards) {
    auto panel = std::shared_ptr<EndGamePanel>(new EndGamePanel());
    panel->build(round, rewards);
    return panel;
}

EndGamePanel::EndGamePanel() : SymbolClip("mcEndGamePanel") {
    btnReplay_ = bind<rt::MovieClip>("btnReplay");
    clipBuzzer_ = bind<rt::MovieClip>("clipBuzzer");
    clipQuote_ = bind<rt::DisplayObject>("clipQuote");
    containerPreviews_ = bind<rt::DisplayObjectContainer>("container_previews");
}

EndGamePanel::~EndGamePanel() {
    dispose();
}

int EndGamePanel::gaugeFrame(const ResultStat& stat, double v, int frames) {
    // A stat whose step equals its floor has no range: its gauge shows full once reached.
    const double range = stat.step - stat.floor;
    if (range == 0) {
        return v >= stat.step ? frames : 1;
    }
    // With floor 100, step 200, v 150 and 101 frames this gives 1 + floor(100 * 50 / 100) = 51.
    // Values outside floor and step land outside the gauge, hence the clamp.
    const double f = 1 + std::floor((frames - 1) * (v - stat.floor) / range);
    return int(std::clamp(f, 1.0, double(frames)));
}

std::string EndGamePanel::counterText(const ResultStat& stat) {
    std::string t =
        number(stat.newValue) + "/" + number(stat.newValue <= stat.step ? stat.step : stat.next);
    if (stat.delta != 0) {
        t += " (+" + number(stat.delta) + ")";
    }
    return t;
}

void EndGamePanel::build(int round, const GameRewards& rewards) {
    auto& sound = rt::SoundManager::shared();
    setVisible(true);
    clipQuote_->setVisible(false);
    auto quote = findChild<rt::TextField>("clipQuote.tf");
    quote->setText(Texts::getRandom("LOST_GAME_MESSAGE"));
    Tools::autoSizeText(quote);
    Tools::verticalCenterText(quote);
    sound.playLoop("music_endgame");

    auto title = bind<rt::TextField>("txtTitle");
    if (rewards.win) {
        sound.play("win_game");
        Updater::timer().addEventFromNow(
            300, [] { rt::SoundManager::shared().play("level_up"); }, time_);
        // A win counts one token from the start; tokens earned by the stats add to it as they
        // land.
        nbTokensTotal_ = 1;
        title->setHtmlText(Texts::get("WON_GAME_TITLE"));
        bind<rt::TextField>("clipBuzzer.clipCount.tf")
            ->setText("+" + std::to_string(nbTokensTotal_));
    } else {
        sound.play("lost_game");
        // After a loss the counter stays hidden until a first token reaches it.
        clipBuzzer_->setVisible(false);
        clipBuzzer_->stop();
        title->setHtmlText(Texts::get("LOST_GAME_TITLE_ROUND") + std::to_string(round));
    }
    Tools::setAsButton(btnReplay_, rewards.win ? "REPLAY" : "RETRY", false);
    replayClick_ = btnReplay_->on<rt::MouseEvent>(
        rt::MouseEvent::CLICK, [this](rt::MouseEvent&) { onBtnReplayClicked(); }, false, 0, this);

    auto self = shared_from_this();
    setAlpha(0);
    rt::Tweener::to(time_, self, 0.5, rt::prop::ALPHA, 1);
    btnReplay_->setAlpha(0);
    rt::Tweener::to(time_, btnReplay_, 0.5, rt::prop::ALPHA, 1).delay(0.5);

    showStats(rewards.answers, bind<rt::MovieClip>("clipStat1"), "ANSWERS", 2000);
    showStats(rewards.velto, bind<rt::MovieClip>("clipStat2"), "VELTO", 3000);
    showStats(rewards.victories, bind<rt::MovieClip>("clipStat3"), "VICTORIES", 4000);
    showStats(rewards.xp, bind<rt::MovieClip>("clipStat4"), "XP", 5000);

    if (Device::isMobile()) {
        btnReplay_->setY(btnReplay_->y() - 50);
    } else {
        // At 6.5 seconds the quote follows the last stat, which appears at 5 seconds and fills its
        // gauge by 5.9. On mobile there is no quote and the button moves up instead.
        Updater::timer().addEventFromNow(
            QUOTE_DELAY, [this] { showQuote(); }, time_);
    }
}

void EndGamePanel::onStageChanged(rt::Stage* stage) {
    // Docks only on the first stage it gets. The x held before docking is put back, so the dock
    // decides only the vertical place.
    if (stage && !docked_ && !disposed_) {
        docked_ = true;
        const double x = this->x();
        Dock::attach(this, Dock::TOP, 0, 60);
        setX(x);
    }
}

void EndGamePanel::showStats(const ResultStat& stat, const std::shared_ptr<rt::MovieClip>& clip,
                             const std::string& type, double delay) {
    Tools::setText(clip->findChild<rt::TextField>("txtTitle"), "STAT_" + type);
    clip->findChild<rt::TextField>("txtCounter")->setText(counterText(stat));
    auto blue = clip->findChild<rt::MovieClip>("blueGauge");
    auto red = clip->findChild<rt::MovieClip>("redGauge");
    // Both gauges start at the old value and only the red one moves later, so the gap between them
    // shows the gain.
    const int frame = gaugeFrame(stat, stat.old, blue->totalFrames());
    blue->gotoAndStop(frame);
    red->gotoAndStop(frame);
    clip->findChild<rt::MovieClip>("picto")->gotoAndStop(type);
    clip->setVisible(false);
    clip->findChild<rt::DisplayObject>("light")->setVisible(false);
    // The callback holds its own copy of the stat, since the rewards passed by reference may be
    // gone when the delay ends.
    Updater::timer().addEventFromNow(
        delay, [this, clip, stat, type] { animateStat(clip, stat, type); }, time_);
}

void EndGamePanel::animateStat(const std::shared_ptr<rt::MovieClip>& clip, const ResultStat& stat,
                               const std::string& type) {
    if (disposed_) {
        return;
    }
    clip->setVisible(true);
    // A stat without a gain just appears, with its counter visible and its gauges still.
    if (stat.delta <= 0) {
        return;
    }
    auto counter = clip->findChild<rt::TextField>("txtCounter");
    auto red = clip->findChild<rt::MovieClip>("redGauge");
    clip->setScale(1.2);
    counter->setVisible(false);
    // Earned tokens mean the gauge was filled, so it runs to its last frame rather than to the
    // place of the new value.
    const int target = stat.nbTokens > 0 ? red->totalFrames()
                                         : gaugeFrame(stat, stat.newValue, red->totalFrames());
    rt::SoundManager::shared().play("end_stat_gauge");
    // The completion holds the panel weakly, so a pending tween doesn't keep it alive through this
    // callback.
    std::weak_ptr<EndGamePanel> self = std::static_pointer_cast<EndGamePanel>(shared_from_this());
    rt::Tweener::toFrame(time_, red, target, 0.6).delay(0.3).onComplete([self, clip, stat, type] {
        auto panel = self.lock();
        if (!panel || panel->disposed_ || stat.nbTokens <= 0) {
            return;
        }
        clip->findChild<rt::DisplayObject>("light")->setVisible(true);
        rt::SoundManager::shared().play("end_stat_full");
        for (int i = 0; i < stat.nbTokens; ++i) {
            // Tokens leave half a second apart: three of them get delays of 1.5, 1.0 and 0.5
            // seconds.
            panel->addTokenAnim(clip, 1, (stat.nbTokens - i) * 0.5);
        }
        if (type == "XP") {
            const auto& me = Player::me();
            // For XP each token stands for one level, so level 7 with two tokens announces 9;
            // without a local player the count starts at 0.
            auto anim = AnimLevelUp::create((me ? me->level : 0) + stat.nbTokens);
            if (Interface* ui = Interface::instance()) {
                ui->container_popups()->addChild(anim);
            } else if (panel->parent()) {
                panel->parent()->addChild(anim);
            }
            anim->start();
        }
    });
    // The counter returns after 1 second, just after the gauge stops at 0.9 (0.3 delay plus 0.6
    // run), while the clip shrinks back from 1.2.
    rt::Tweener::to(time_, clip, 0.4, {{rt::prop::SCALE_X, 1}, {rt::prop::SCALE_Y, 1}})
        .delay(1)
        .onStart([counter] { counter->setVisible(true); });
}

void EndGamePanel::addTokenAnim(const std::shared_ptr<rt::MovieClip>& clip, int nb, double delay) {
    auto token = rt::SymbolLibrary::shared().createClip("mcEndStatBuzzer");
    token->gotoAndStop(17);
    token->findChild<rt::DisplayObject>("back")->setVisible(false);
    token->setPosition(clip->x(), clip->y() + 110);
    addChild(token);
    std::weak_ptr<EndGamePanel> self = std::static_pointer_cast<EndGamePanel>(shared_from_this());
    rt::Tweener::to(time_, token, TOKEN_FLIGHT,
                    {{rt::prop::X, clipBuzzer_->x()}, {rt::prop::Y, clipBuzzer_->y()}})
        .delay(delay)
        .ease(&rt::Easing::easeInExpo)
        .onComplete([self, token, nb] {
            // The total changes on landing, not on launch, so the number shown rises with each
            // arrival.
            auto panel = self.lock();
            if (!panel || panel->disposed_) {
                return;
            }
            panel->clipBuzzer_->setVisible(true);
            panel->nbTokensTotal_ += nb;
            panel->clipBuzzer_->gotoAndPlay(10);
            panel->findChild<rt::TextField>("clipBuzzer.clipCount.tf")
                ->setText("+" + std::to_string(panel->nbTokensTotal_));
            panel->removeChild(token.get());
            Updater::timer().addEventFromNow(
                100, [] { rt::SoundManager::shared().play("level_up"); }, panel.get());
        });
}

void EndGamePanel::onBtnReplayClicked() {
    // A click counts once, and not while the button is fully transparent, as it is until its
    // delayed fade-in begins.
    if (replayed_ || disposed_ || !btnReplay_->visible() || btnReplay_->alpha() <= 0) {
        return;
    }
    replayed_ = true;
    replayClick_.disconnect();
    hide(true);
    // Waits as long as the fade in hide, so listeners hear of the replay once the panel has faded.
    // Disposing in between cancels the request.
    Updater::timer().addEventFromNow(
        500, [this] { onReplay.dispatch("END", true); }, time_);
}

void EndGamePanel::showQuote() {
    if (disposed_) {
        return;
    }
    clipQuote_->setVisible(true);
    clipQuote_->setY(35);
    rt::Tweener::to(time_, clipQuote_, 0.5, rt::prop::Y, 85);
}

void EndGamePanel::hide(bool animated) {
    if (animated) {
        std::weak_ptr<EndGamePanel> self =
            std::static_pointer_cast<EndGamePanel>(shared_from_this());
        rt::Tweener::to(time_, shared_from_this(), 0.5, rt::prop::ALPHA, 0).onComplete([self] {
            if (auto p = self.lock()) {
                p->setVisible(false);
            }
        });
    } else {
        setVisible(false);
    }
    // Sound stops at once even when the panel fades, which ends the looping music started in the
    // build.
    rt::SoundManager::shared().stopAll();
}

void EndGamePanel::dispose() {
    if (disposed_) {
        return;
    }
    // Set before anything is torn down, so that a second call, such as the destructor's, returns
    // early.
    disposed_ = true;
    time_.end();
    onReplay.removeAll();
    replayClick_.disconnect();
}

}  // namespace velto
