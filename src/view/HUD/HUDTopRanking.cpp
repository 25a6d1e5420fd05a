/*
 * Shows the ranking button once ranking data have arrived and blinks its marker while a rank
 * difference is not zero. create() connects the button, the tooltip and the ranking signal, which
 * runs update() to set the marker. The marker's visibility is also state: clickType() reads it to
 * choose the tab.
 */
#include "view/HUD/HUDTopRanking.h"

#include "classes/RankingManager.h"
#include "utils/Log.h"
#include "view/Tooltip.h"

namespace velto {

namespace {

int rankDiffOf(const char* board) {
    const rt::Value& data = RankingManager::rankingData();
    // Data that are not an object count as no change.
    return data.isObject() ? data[board]["rankDiff"].toInt() : 0;
}

bool hasData() {
    const rt::Value& data = RankingManager::rankingData();
    return !data.isNull() && !data.isUndefined();
}

}  // namespace

std::shared_ptr<HUDTopRanking> HUDTopRanking::create() {
    auto widget = std::shared_ptr<HUDTopRanking>(new HUDTopRanking());
    std::weak_ptr<HUDTopRanking> weak = widget;
    widget->makeButton([weak] {
        if (auto self = weak.lock()) {
            // The type is read before the marker is hidden: clickType() answers "WEEK" for a
            // hidden marker.
            std::string type = self->clickType();
            openPopup(type);
            self->stopBlink(self->new_);
            self->new_->setVisible(false);
        }
    });
    widget->whenTexts([weak] {
        if (auto self = weak.lock()) {
            Tooltip::addTooltip(self, "TOOLTIP_HUD_TOP_RANKING");
        }
    });
    widget->signals_.emplace_back(RankingManager::onRankingUpdated().add([weak] {
        if (auto s = weak.lock()) {
            s->update();
        }
    }));
    return widget;
}

HUDTopRanking::HUDTopRanking() : HUDWidget("mcHUDTopRanking") {
    setName("hud_top_ranking");
    new_ = bind<rt::MovieClip>("_new");
    new_->setVisible(false);
    // Shown once there are ranking data.
    setVisible(false);
    scaleForMobile();
}

void HUDTopRanking::update() {
    if (!hasData()) {
        return;
    }
    setVisible(true);
    if (rankDiffOf("global") != 0 || rankDiffOf("week") != 0) {
        startBlink(new_);
    } else {
        stopBlink(new_);
        new_->setVisible(false);
    }
    relayoutHeader();
}

std::string HUDTopRanking::clickType() const {
    // With global 0 and week 3 the week tab opens; with global 2 and week 3 the global one does,
    // as it is tested first.
    bool global =
        new_->visible() && hasData() && (rankDiffOf("global") != 0 || rankDiffOf("week") == 0);
    return global ? "GLOBAL" : "WEEK";
}

void HUDTopRanking::openPopup(const std::string& type) {
    Log::info("[HUDTopRanking::openPopup]", type);
}

}  // namespace velto
