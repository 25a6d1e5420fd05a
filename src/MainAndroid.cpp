/*
 * Turns the Android BACK and MENU keys into application actions and answers the exit and device
 * requests for this platform. A key pressed on the stage goes to KeyboardManager's listeners, then
 * to onKeyDown, where BACK runs the back-key stack; when that stack is empty, the request comes
 * back to exitApplication, which asks the player first. MENU is replayed on the stage as the
 * configured debug key.
 */
#include "MainAndroid.h"

#include "classes/apprate/RateAPI.h"
#include "classes/popup/PopupManager.h"
#include "platform/device/SimulatedDevice.h"
#include "platform/display/KeyboardEvent.h"
#include "platform/display/Stage.h"
#include "platform/input/Keyboard.h"
#include "utils/Config.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/keyboard/KeyboardManager.h"
#include "view/popup/PopupYesNo.h"

#ifndef VELTO_DEVICE_ID_SALT
#define VELTO_DEVICE_ID_SALT "qbvmrtzlkxw"
#endif

namespace velto {

MainAndroid::MainAndroid(MainSettings settings, rt::SimulatedDevice& device)
    : MainMobile(std::move(settings), device) {
    appProvider_ = "Google";
    appPlatform_ = "ANDROID";
}

void MainAndroid::onAddedToStage() {
    MainMobile::onAddedToStage();
    connections_.emplace_back(
        stage().addEventListener(rt::KeyboardEvent::KEY_DOWN, [this](rt::Event& e) {
            auto& key = static_cast<rt::KeyboardEvent&>(e);
            // The debug key echoed by the menu key is ours, not the player's.
            if (!redispatching_) {
                KeyboardManager::onKeyDown().dispatch(key);
            }
            // The back-key stack handles BACK, so the key's default action is cancelled to keep
            // both from running.
            if (key.keyCode == rt::Keyboard::BACK) {
                e.preventDefault();
            }
            onKeyDown(key.keyCode);
        }));
}

void MainAndroid::onKeyDown(std::uint32_t keyCode) {
    if (redispatching_) {
        return;
    }
    if (keyCode == rt::Keyboard::BACK) {
        callButtonBackHandler();
    } else if (keyCode == rt::Keyboard::MENU) {
        // The debug key goes to the stage as a key of its own; the guard stops the echo when
        // the debug key is the menu key itself.
        redispatching_ = true;
        // The replay re-enters the listener above: with the guard up, KeyboardManager is skipped
        // and onKeyDown returns at once, while other stage listeners still get the key.
        rt::KeyboardEvent debug(rt::KeyboardEvent::KEY_DOWN,
                                static_cast<std::uint32_t>(Config::getInt("DEBUG_KEY")));
        stage().dispatchEvent(debug);
        redispatching_ = false;
    }
}

// Without confirm, or before the texts are loaded, the exit is immediate, since the question needs
// its texts. YES goes through the base call with confirm false, so no second question follows.
void MainAndroid::exitApplication(bool confirm) {
    Log::info("[MainAndroid::exitApplication]", confirm);
    if (confirm && Texts::isLoaded()) {
        // One question at a time; one already answered and sliding away does not count.
        for (auto& c : PopupManager::openContainers()) {
            if (c->isOpened() && c->popup()->name == "popup_exit") {
                return;
            }
        }
        PopupManager::show(
            PopupYesNo::create(Texts::get("POPUP_EXIT_MESSAGE"), Texts::get("POPUP_EXIT_TITLE")),
            "popup_exit", [this](const PopupResult& result) {
                if (result.get(0).toString() == PopupYesNo::YES) {
                    MainMobile::exitApplication(false);
                }
            });
        return;
    }
    Main::exitApplication(false);
}

void MainAndroid::forceReloadGame() {
    RateAPI::hardRate();
}

// The id is stored before the callback runs, so the callback can already read it from
// LocalStorage.
void MainAndroid::getDeviceId(DeviceIdCallback callback) {
    std::string id = device().deviceId(VELTO_DEVICE_ID_SALT);
    LocalStorage::setGlobalOption("deviceID", id);
    if (callback) {
        callback(id);
    }
}

void MainAndroid::getDeviceProperties(DevicePropertiesCallback callback) {
    if (callback) {
        callback(rt::Value::object());
    }
}

}  // namespace velto
