/*
 * Plays the duel's opening and fills it with the two finalists. start() asks for the first avatar,
 * starts the base playback and then writes the bars, so the texts don't wait for any rendering.
 * Avatars come back through a callback, and the first one to arrive asks for the second. dispose()
 * lets go of players and avatars before the base cleanup.
 */
#include "view/game/JingleM3.h"

#include <cmath>

#include "avatar3D/AvatarRenderer.h"
#include "platform/text/TextField.h"
#include "utils/BitmapObject.h"
#include "utils/Texts.h"

namespace velto {

std::shared_ptr<JingleM3> JingleM3::create(PlayerPtr first, PlayerPtr second) {
    return std::shared_ptr<JingleM3>(new JingleM3(std::move(first), std::move(second)));
}

JingleM3::JingleM3(PlayerPtr first, PlayerPtr second)
    : Jingle("mcJingleM3", "jingle3", false),
      player1_(std::move(first)),
      player2_(std::move(second)) {}

void JingleM3::start() {
    renderAvatar(1);
    play();
    fill(1, player1_);
    fill(2, player2_);
}

void JingleM3::renderAvatar(int index) {
    const PlayerPtr& player = index == 1 ? player1_ : player2_;
    if (!player || isDisposed()) {
        return;
    }
    const bool male = player->gender() == "M";
    IAvatarRenderer::Request request{player, index == 1 ? -5.0 : 5.0, male ? -120.0 : -150.0,
                                     "jingleM3"};
    const double lift = male ? 30 : 60;
    std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
    auto& held = index == 1 ? avatar1_ : avatar2_;
    // The returned avatar is kept so that the callback can check that it is being given the one
    // still held, and so that dispose() can unload it.
    held = AvatarRenderer::get().renderAvatar(
        request, [this, weak, index, lift](const std::shared_ptr<Avatar2D>& rendered) {
            // A rendering that completes after the jingle has gone is dropped.
            if (!weak.lock() || isDisposed() || rendered != avatar(index)) {
                return;
            }
            rendered->play("warm");
            // A smaller y is higher: an avatar at y 0 ends at -30 for "M" and at -60 otherwise.
            rendered->setY(rendered->y() - lift);
            rendered->update();
            bind<rt::DisplayObjectContainer>("av" + std::to_string(index) + ".container_avatar")
                ->addChild(rendered);
            if (index == 1) {
                renderAvatar(2);
            }
        });
}

void JingleM3::fill(int index, const PlayerPtr& player) {
    std::string n = std::to_string(index);
    auto pseudo = bind<rt::TextField>("bar" + n + ".txtPseudo");
    auto level = bind<rt::TextField>("bar" + n + ".txtLevelName");
    // Pseudos are the players' own words: plain text, never markup.
    pseudo->setText(player ? player->pseudo() : std::string());
    level->setText(player ? Player::getLevelName(player->level, player->gender()) : std::string());
    BitmapObject::toBitmap(pseudo);
    BitmapObject::toBitmap(level);
    double won = player ? player->stats["nbGamesWon"].toNumber() : 0;
    double ko = player ? player->stats["nbKoGiven"].toNumber() : 0;
    // A statistic that reads as NaN is shown as 0.
    const double counts[] = {std::isnan(won) ? 0 : won, std::isnan(ko) ? 0 : ko};
    const char* const ids[] = {"JINGLE_M3_STAT1", "JINGLE_M3_STAT2"};
    for (int k = 0; k < 2; ++k) {
        // Label names combine finalist and statistic, from stat1_1 to stat2_2, so k is shifted by
        // one.
        auto label = bind<rt::TextField>("stat" + n + "_" + std::to_string(k + 1) + ".__label");
        label->setText(Texts::get(ids[k], rt::Value(counts[k]).toString()));
        BitmapObject::toBitmap(label);
    }
}

// The base calls this override when playback ends, since dispose() is virtual. Clearing the held
// avatars makes a late rendering fail the callback's comparison, and a second call finds nothing
// left to unload.
void JingleM3::dispose() {
    player1_.reset();
    player2_.reset();
    for (auto* held : {&avatar1_, &avatar2_}) {
        if (*held) {
            (*held)->unloadContent();
            held->reset();
        }
    }
    Jingle::dispose();
}

}  // namespace velto
