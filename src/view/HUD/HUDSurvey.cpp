/*
 * Offers a survey button while the player's profile holds a survey address. The click listener,
 * the tooltip and the subscription to player updates are set up in the whenTexts callback,
 * followed by a first update. A click opens the address, clears the survey from the player and
 * dispatches the update signal, which leads back to update() and hides the button.
 */
#include "view/HUD/HUDSurvey.h"

#include "classes/Player.h"
#include "platform/display/MouseEvent.h"
#include "utils/IBrowser.h"
#include "utils/Log.h"
#include "utils/Tools.h"
#include "view/Tooltip.h"

namespace velto {

std::shared_ptr<HUDSurvey> HUDSurvey::create() {
    auto widget = std::shared_ptr<HUDSurvey>(new HUDSurvey());
    std::weak_ptr<HUDSurvey> weak = widget;
    widget->whenTexts([weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        auto clip = std::static_pointer_cast<rt::MovieClip>(self->shared_from_this());
        Tools::setAsButton(clip, "SURVEY");
        self->click_ = self->addEventListener(
            rt::MouseEvent::CLICK,
            [weak](rt::Event&) {
                if (auto s = weak.lock()) {
                    s->onClicked();
                }
            },
            false, 0, self.get());
        Tooltip::addTooltip(self, "TOOLTIP_HUD_SURVEY");
        self->signals_.emplace_back(Player::updated().add([weak] {
            if (auto s = weak.lock()) {
                s->update();
            }
        }));
        self->update();
    });
    return widget;
}

HUDSurvey::HUDSurvey() : HUDWidget("mcHUDSurvey") {
    setName("hud_survey");
    // Shown while the profile names a survey.
    setVisible(false);
    scaleForMobile();
}

void HUDSurvey::update() {
    const auto& me = Player::me();
    // Without a player the button keeps the visibility it has.
    if (!me) {
        return;
    }
    bool shown = me->surveyUrl.has_value() && !me->surveyUrl->empty();
    // Player updates also come for other reasons; acting on a difference alone avoids needless log
    // lines and setShown() calls.
    if (shown != visible()) {
        Log::info("[HUDSurvey::update]", shown);
        setShown(shown);
    }
}

void HUDSurvey::onClicked() {
    const auto& me = Player::me();
    if (!me || !me->surveyUrl) {
        return;
    }
    // A copy, so the address does not depend on the player's field, which is reset below.
    std::string url = *me->surveyUrl;
    Log::info("[HUDSurvey::onClicked]", url, me->surveyId);
    // An id of 0 stands for no event, so there is nothing to burn, but the address still opens.
    if (me->surveyId != 0) {
        me->burnEvent(rt::Value(me->surveyId));
    }
    Browser::get().openURL(url);
    me->surveyUrl.reset();
    me->surveyId = 0;
    // Dispatched after the fields are cleared; the other way round, update() would still find the
    // address and leave the button up.
    Player::updated().dispatch();
}

}  // namespace velto
