/*
 * Shows the week's best players. `load` sets only the fixed texts and reports ready at once; the
 * ranking itself is read in `start`, so each showing uses the rows known at that moment. `start`
 * fills the rows, names the leader and hands that id to `showLeader`, which fetches the picture
 * while the clip is already fading in.
 */
#include "view/home/NewsTopRank.h"

#include <string>

#include "classes/RankingManager.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/TweenProps.h"
#include "platform/tween/Tweener.h"
#include "utils/Tools.h"
#include "view/AvatarPicture.h"
#include "view/AvatarPictureUrl.h"

namespace velto {

std::shared_ptr<NewsTopRank> NewsTopRank::create() {
    return std::shared_ptr<NewsTopRank>(new NewsTopRank());
}

NewsTopRank::NewsTopRank() : NewsClip("mcNewsTopRank") {
    clip_ = bind<rt::MovieClip>("clip");
    txtTitle_ = bind<rt::TextField>("clip.txtTitle");
    txtTip_ = bind<rt::TextField>("clip.txtTip");
    txtSubTitle_ = bind<rt::TextField>("clip.txtSubTitle");
    containerAvatar_ = bind<rt::MovieClip>("clip.container_avatar");
    defaultAvatar_ = bind<rt::MovieClip>("clip.defaultAvatar");
    // Rows are numbered from 0 in the symbol, so row 0 binds `clip.txtPseudo0` and `clip.txtXP0`.
    for (int i = 0; i < ROWS; ++i) {
        txtPseudo_[i] = bind<rt::TextField>("clip.txtPseudo" + std::to_string(i));
        txtXP_[i] = bind<rt::TextField>("clip.txtXP" + std::to_string(i));
    }
}

void NewsTopRank::load() {
    if (!hasData_) {
        return;
    }
    Tools::setHtmlText(txtTitle_, "SCREEN_TOPRANK_TITLE");
    Tools::setHtmlText(txtTip_, "SCREEN_TOPRANK_TIP_LABEL");
    containerAvatar_->setScaleX(0.5);
    containerAvatar_->setScaleY(0.5);
    NewsClip::load();
    onLoaded.dispatch(this);
}

void NewsTopRank::start() {
    const rt::Value& rows = RankingManager::rankingData()["week"]["ranking"];
    // With no rows the clip reports its end right away, before any field or tween is touched.
    if (!rows.isArray() || rows.asArray().empty()) {
        finish();
        return;
    }
    const auto& list = rows.asArray();
    for (int i = 0; i < ROWS; ++i) {
        // A list shorter than `ROWS` hides the rest: with 3 entries, rows 3 and 4 disappear.
        // Visibility is set both ways, so a row hidden in one showing returns in a later one.
        bool present = i < static_cast<int>(list.size()) && list[i].isObject();
        txtPseudo_[i]->setVisible(present);
        txtXP_[i]->setVisible(present);
        if (!present) {
            continue;
        }
        // Pseudos are the players' own words: plain text.
        txtPseudo_[i]->setText(list[i]["pseudo"].toString());
        txtXP_[i]->setText(list[i]["xp"].toString());
        if (i == 0) {
            Tools::setText(txtSubTitle_, std::string("SCREEN_TOPRANK_SUBTITLE"), false, false,
                           list[i]["pseudo"].toString());
            showLeader(list[i]["userId"].toInt());
        }
    }
    rt::Tweener::killTweensOf(clip_.get());
    clip_->setAlpha(0);
    rt::Tweener::to(time_, clip_, 0.5, rt::prop::ALPHA, 1.0);
    fadeOutAtEnd(clip_);
}

// Keeps the current picture while the leader stays the same. An id of 0 equals the starting value
// of `leaderId_`, so it requests nothing on a new clip.
void NewsTopRank::showLeader(int userId) {
    if (userId == leaderId_) {
        return;
    }
    if (leaderId_ != 0) {
        AvatarPicture::dispose(leaderId_);
    }
    leaderId_ = userId;
    if (!leaderPicture_) {
        leaderPicture_ = rt::Bitmap::create(nullptr, true);
        containerAvatar_->addChild(leaderPicture_);
    }
    // The former leader's picture is cleared and the default figure shown before the request, so
    // the old face never stands beside the new name.
    leaderPicture_->setBitmapData(nullptr);
    defaultAvatar_->setVisible(true);
    // The request may outlive the clip, so the callback holds it weakly and does not keep it
    // alive.
    std::weak_ptr<NewsTopRank> weak = std::static_pointer_cast<NewsTopRank>(shared_from_this());
    AvatarPicture::load(userId, AvatarPictureUrl::EMOTION_HAPPY,
                        [weak, userId](const AvatarPicture::Picture& picture) {
                            auto self = weak.lock();
                            // A later leader's picture may have replaced this request.
                            if (!self || !picture || userId != self->leaderId_) {
                                return;
                            }
                            const auto& bitmap = self->leaderPicture_;
                            bitmap->setBitmapData(picture);
                            self->defaultAvatar_->setVisible(false);
                            // Half the size to the left and up puts the picture's centre on the
                            // container's origin: a 200 x 100 picture goes to -100, -50.
                            bitmap->setX(-picture->width() / 2.0);
                            bitmap->setY(-picture->height() / 2.0);
                        });
}

void NewsTopRank::pause() {
    rt::Tweener::pauseTweensOf(clip_.get());
}

void NewsTopRank::resume() {
    rt::Tweener::resumeTweensOf(clip_.get());
}

void NewsTopRank::dispose() {
    NewsClip::dispose();
}

}  // namespace velto
