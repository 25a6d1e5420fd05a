/*
 * Shows or hides a warning in the header as the device's network status changes. The latest widget
 * made is remembered weakly, so the static show() and hide() can reach it without owning it and do
 * nothing once it is gone.
 */
#include "view/HUD/HUDConnection.h"

#include "utils/Device.h"
#include "utils/Log.h"
#include "utils/Tools.h"

namespace velto {

namespace {

std::weak_ptr<HUDConnection>& current() {
    static std::weak_ptr<HUDConnection> widget;
    return widget;
}

}  // namespace

std::shared_ptr<HUDConnection> HUDConnection::create() {
    auto widget = std::shared_ptr<HUDConnection>(new HUDConnection());
    current() = widget;
    std::weak_ptr<HUDConnection> weak = widget;
    widget->whenTexts([weak] {
        if (auto self = weak.lock()) {
            Tools::setHtmlText(self->tf_, std::string("HUD_CONNECTION_WARNING"), false, true);
        }
    });
    widget->signals_.emplace_back(Device::onNetworkStatus().add([] {
        // A status that is not known yet counts as "ok", so the warning stays away until a problem
        // is reported. Whatever other text arrives shows it.
        if (Device::networkStatus.value_or("ok") == "ok") {
            hide();
        } else {
            show();
        }
    }));
    return widget;
}

HUDConnection::HUDConnection() : HUDWidget("mcHUDConnection") {
    setName("hud_connection");
    tf_ = bind<rt::TextField>("tf");
    setMouseEnabled(false);
    setMouseChildren(false);
    // Shown while the network is poor.
    setVisible(false);
    scaleForMobile();
}

void HUDConnection::show() {
    if (auto widget = current().lock()) {
        Log::info("[HUDConnection::show]");
        widget->setVisible(true);
        // The layout runs after the visibility has changed, so that it works with the new state.
        relayoutHeader();
    }
}

void HUDConnection::hide() {
    if (auto widget = current().lock()) {
        Log::info("[HUDConnection::hide]");
        widget->setVisible(false);
        relayoutHeader();
    }
}

}  // namespace velto
