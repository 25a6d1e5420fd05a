#include "view/home/NewsTopRank.h"

#include <string>

#include "classes/RankingManager.h"
#include "platform/display/TweenProps.h"
#include "platform/tween/Tweener.h"
#include "utils/Tools.h"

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
    if (!rows.isArray() || rows.asArray().empty()) {
        finish();
        return;
    }
    const auto& list = rows.asArray();
    for (int i = 0; i < ROWS; ++i) {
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
            leaderId_ = list[i]["userId"].toInt();
        }
    }
    rt::Tweener::killTweensOf(clip_.get());
    clip_->setAlpha(0);
    rt::Tweener::to(time_, clip_, 0.5, rt::prop::ALPHA, 1.0);
    fadeOutAtEnd(clip_);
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
