/*
 * Shows the avatar of one seated player at a time and moves its container to match a mood.
 * setPlayer renders a quick placeholder or goes straight to the full render; the full one replaces
 * the placeholder at its first progress report, and its completion adds the tears and KO effects.
 * Mood calls meet in playAnimation, which picks the avatar's clip and starts cycle, a tween loop
 * that re-enters itself until the mood, the player or the game state stops it. generation_ ties
 * callbacks to the seating that began them.
 */
#include "view/game/PlayerView.h"

#include <random>

#include "avatar3D/AvatarRenderer.h"
#include "classes/LiveGame.h"
#include "platform/display/TweenProps.h"
#include "platform/tween/Tweener.h"
#include "utils/Device.h"
#include "utils/Updater.h"
#include "view/game/KOParticles.h"
#include "view/game/TearsParticles.h"

namespace velto {

namespace {
// The tears start at the eyes and the KO stars circle above the head of a 2x effect.
constexpr double EFFECT_SCALE = 2;
constexpr double TEARS_Y = -135;
constexpr double KO_Y = -270;
}  // namespace

std::shared_ptr<PlayerView> PlayerView::create() {
    return std::shared_ptr<PlayerView>(new PlayerView());
}

PlayerView::PlayerView() : SymbolClip("mcPlayerView") {
    containerAvatar_ = bind<rt::DisplayObjectContainer>("container_avatar");
    bind<rt::DisplayObject>("txtProgress")->setVisible(false);
}

PlayerView::~PlayerView() {
    dispose();
}

void PlayerView::setPlayer(PlayerPtr player, double rotation, double zOffset) {
    release();
    ++generation_;
    player_ = std::move(player);
    // The motions only need to differ from player to player; seeding from the player keeps
    // every showing of a screen the same.
    if (player_) {
        random_.seed(static_cast<std::uint32_t>(player_->AMFUserId));
    }
    rotation_ = rotation;
    zOffset_ = zOffset;
    loaded_ = false;
    if (!player_) {
        return;
    }
    LiveGame* game = LiveGame::instance();
    // From round 2 on the full render is asked for at once; with no game, or in an earlier round,
    // the placeholder comes first and loadFull follows from its callback.
    if (game && game->round() > 1) {
        loadFull();
    } else {
        loadDummy();
    }
}

void PlayerView::release() {
    for (auto* held : {&avatar_, &dummy_, &pendingFull_}) {
        if (*held) {
            (*held)->unloadContent();
            containerAvatar_->removeChild(*held);
            held->reset();
        }
    }
}

void PlayerView::loadDummy() {
    if (dummy_) {
        return;
    }
    std::uint64_t generation = generation_;
    std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
    IAvatarRenderer::Request request{player_, rotation_, zOffset_, "pupitre_dummy", true};
    dummy_ = AvatarRenderer::get().renderAvatar(
        request, [this, weak, generation](const std::shared_ptr<Avatar2D>& rendered) {
            // The lock is tested first because generation_ and dummy_ are read through this, which
            // no longer exists once the view is gone. The pointer test then drops an image that
            // has left dummy_ meanwhile.
            if (!weak.lock() || generation != generation_ || rendered != dummy_) {
                return;
            }
            containerAvatar_->addChild(rendered);
            rendered->play("wait");
            fadeIn(rendered);
            loadFull();
        });
    dummy_->setAlpha(0);
}

void PlayerView::loadFull() {
    if (!player_ || avatar_ || pendingFull_) {
        return;
    }
    std::uint64_t generation = generation_;
    std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
    IAvatarRenderer::Request request{player_, rotation_, zOffset_,
                                     Device::isMobile() ? "pupitre_mobile" : "pupitre", false};
    pendingFull_ = AvatarRenderer::get().renderAvatar(
        request,
        [this, weak, generation](const std::shared_ptr<Avatar2D>& rendered) {
            if (weak.lock() && generation == generation_) {
                onFullComplete(rendered);
            }
        },
        [this, weak, generation](const std::shared_ptr<Avatar2D>& rendered) {
            if (weak.lock() && generation == generation_) {
                onFullProgress(rendered);
            }
        });
}

void PlayerView::onFullProgress(const std::shared_ptr<Avatar2D>& rendered) {
    if (avatar_ || rendered != pendingFull_) {
        return;
    }
    // The move leaves pendingFull_ null and fills avatar_, so later progress reports fail the test
    // above and onFullComplete, which accepts avatar_ alone, can recognise the render.
    avatar_ = std::move(pendingFull_);
    containerAvatar_->addChild(avatar_);
    avatar_->play("wait", true);
    if (dummy_) {
        // Taking over the placeholder's alpha avoids a blink: swapped at 0.4 in mid-fade, the
        // avatar goes on from 0.4 to 1.
        avatar_->setAlpha(dummy_->alpha());
        dummy_->unloadContent();
        containerAvatar_->removeChild(dummy_);
        dummy_.reset();
    } else {
        avatar_->setAlpha(0);
    }
    fadeIn(avatar_);
}

void PlayerView::onFullComplete(const std::shared_ptr<Avatar2D>& rendered) {
    if (rendered != avatar_ || !player_) {
        return;
    }
    loaded_ = true;
    // A listener may seat another player or dispose the view during the dispatch; both change
    // generation_, and effects must not then be added for the player who left.
    std::uint64_t generation = generation_;
    onAvatarLoaded.dispatch();
    if (generation == generation_) {
        addEffects();
    }
}

void PlayerView::addEffects() {
    destroyEffects();
    pTears_ = TearsParticles::create();
    pTears_->setScale(EFFECT_SCALE);
    pTears_->setY(TEARS_Y);
    containerAvatar_->addChild(pTears_);
    pKo_ = KOParticles::create();
    pKo_->setScale(EFFECT_SCALE);
    pKo_->setY(KO_Y);
    containerAvatar_->addChild(pKo_);
}

void PlayerView::destroyEffects() {
    // The KO stars never end by themselves: a player who leaves takes both effects along, so
    // that nothing keeps running for a desk that moved on.
    for (auto effect : {std::static_pointer_cast<Particles>(pTears_),
                        std::static_pointer_cast<Particles>(pKo_)}) {
        if (effect) {
            effect->destroy();
        }
    }
    pTears_.reset();
    pKo_.reset();
}

void PlayerView::fadeIn(const std::shared_ptr<Avatar2D>& shown) {
    if (Device::quality == Device::QUALITY_HIGH) {
        rt::Tweener::to(time_, shown, 0.5, rt::prop::ALPHA, 1);
    } else {
        shown->setAlpha(1);
    }
}

double PlayerView::random01() {
    return std::uniform_real_distribution<double>(0, 1)(random_);
}

void PlayerView::wait() {
    playAnimation("wait", MOTION_WAIT);
}
void PlayerView::happy() {
    playAnimation("emotion_happy", MOTION_HAPPY);
}
void PlayerView::very_happy() {
    playAnimation("happy", MOTION_HAPPY);
}
void PlayerView::angry() {
    playAnimation("emotion_angry", MOTION_ANGRY);
}
void PlayerView::clap() {
    playAnimation("emotion_happy", MOTION_WAIT);
}
void PlayerView::shame() {
    playAnimation("emotion_happy", MOTION_WAIT);
}
void PlayerView::KO() {
    playAnimation("emotion_angry", MOTION_ANGRY);
    if (loaded_ && pKo_) {
        pKo_->start();
    }
}
void PlayerView::cry() {
    playAnimation("emotion_cry", MOTION_WAIT);
    if (loaded_ && pTears_) {
        pTears_->start();
    }
}

// name chooses the avatar's clip and motion the tween loop of its container, so clap can pair the
// happy clip with the waiting motion. On mobile two clips are replaced by others: happy by
// emotion_happy, emotion_cry by emotion_angry.
void PlayerView::playAnimation(std::string name, const std::string& motion) {
    if (!player_) {
        rt::Tweener::killTweensOf(containerAvatar_.get());
        return;
    }
    if (Device::isMobile()) {
        if (name == "happy") {
            name = "emotion_happy";
        } else if (name == "emotion_cry") {
            name = "emotion_angry";
        }
    }
    if (avatar_) {
        avatar_->play(name, true);
    }
    // Stored before cycle runs, since cycle gives up when its motion differs from currentAnim_.
    // That is also how a loop of the former mood ends.
    currentAnim_ = motion;
    Updater::timer().clearEvent(happyStart_);
    happyStart_ = 0;
    if (motion == MOTION_HAPPY) {
        std::uint64_t generation = generation_;
        // A random wait of up to 500 ms keeps desks that cheer together out of step.
        happyStart_ = Updater::timer().addEventFromNow(
            random01() * 500,
            [this, generation] {
                happyStart_ = 0;
                if (generation == generation_) {
                    cycle(MOTION_HAPPY);
                }
            },
            time_);
    } else {
        cycle(motion);
    }
}

bool PlayerView::atRestForQuestion() {
    LiveGame* game = LiveGame::instance();
    if (!game) {
        return false;
    }
    LiveGame::State s = game->state();
    return s == LiveGame::STATE_BUZZ_TIME || s == LiveGame::STATE_ANSWER_TIME ||
           s == LiveGame::STATE_INACTIVE;
}

void PlayerView::toRest() {
    containerAvatar_->setRotation(0);
    containerAvatar_->setX(0);
    containerAvatar_->setY(REST_Y);
}

void PlayerView::cycle(const std::string& motion) {
    rt::Tweener::killTweensOf(containerAvatar_.get());
    if (!player_ || motion != currentAnim_) {
        return;
    }
    // During a question the loop ends here with the container snapped to rest, and it takes
    // another playAnimation call to start it again.
    if (atRestForQuestion()) {
        toRest();
        return;
    }
    double r = random01();
    std::uint64_t generation = generation_;
    auto next = [this, generation, motion] {
        if (generation == generation_) {
            cycle(motion);
        }
    };
    auto holder = containerAvatar_;
    auto back = [this, holder](double seconds, double delay, std::function<void()> then) {
        rt::Tweener::to(time_, holder, seconds,
                        {{rt::prop::ROTATION, 0}, {rt::prop::X, 0}, {rt::prop::Y, REST_Y}})
            .delay(delay)
            .ease(&rt::Easing::linear)
            .onComplete(std::move(then));
    };
    if (motion == MOTION_WAIT) {
        // The outward tween ends at 0.5 + 1 = 1.5 s and the return begins at backAt. With a draw
        // of 0.5, backAt is 2.5, the pause is 1 s and the cycle lasts 3.5 s.
        double backAt = 2.25 + random01() * 0.5;
        rt::Tweener::to(time_, holder, 1,
                        {{rt::prop::ROTATION, -1 + 2 * r}, {rt::prop::X, 0}, {rt::prop::Y, 70}})
            .delay(0.5)
            .ease(&rt::Easing::linear)
            .onComplete([back, backAt, next] { back(1, backAt - 1.5, next); });
    } else if (motion == MOTION_HAPPY) {
        // One draw sets both tilt and pace: r = 0.5 gives no tilt, 0.2 s up, 0.2 s pause and 0.2 s
        // down; r near 1 tilts by almost 2 and takes about 0.25, 0.25 and 0.3 s.
        double up = 0.15 + 0.1 * r;
        double down = 0.1 + 0.2 * r;
        double pause = 0.15 + 0.1 * r;
        rt::Tweener::to(
            time_, holder, up,
            {{rt::prop::ROTATION, -2 + 4 * r}, {rt::prop::X, -2 + 4 * r}, {rt::prop::Y, 50}})
            .ease(&rt::Easing::linear)
            .onComplete([back, down, pause, next] { back(down, pause, next); });
    } else if (motion == MOTION_ANGRY) {
        rt::Tweener::to(
            time_, holder, 0.1,
            {{rt::prop::ROTATION, -1 + 2 * r}, {rt::prop::X, -2 + 2 * r}, {rt::prop::Y, 68}})
            .ease(&rt::Easing::linear)
            .onComplete([back, next] { back(0.1, 0.1, next); });
    }
}

void PlayerView::dispose() {
    // Ending time_ first stops the tweens and the delayed start before their targets are released.
    // The view can then be given another player, but removeAll at the end means that listeners of
    // onAvatarLoaded must be added again.
    time_.end();
    happyStart_ = 0;
    release();
    destroyEffects();
    ++generation_;
    player_.reset();
    loaded_ = false;
    onAvatarLoaded.removeAll();
}

}  // namespace velto
