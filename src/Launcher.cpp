#include "Launcher.h"

#include "MainAndroid.h"
#include "classes/ConnectionHooks.h"
#include "classes/LiveGameHooks.h"
#include "classes/Navigation.h"
#include "classes/PlayerHooks.h"
#include "classes/SFSBuddy.h"
#include "classes/popup/PopupManager.h"
#include "classes/social/SocialAPI.h"
#include "platform/core/Clock.h"
#include "platform/device/SimulatedDevice.h"
#include "platform/render/FrameHost.h"
#include "platform/sound/SoundManager.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tweener.h"
#include "remoting/ServiceManager.h"
#include "utils/Device.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Updater.h"
#include "view/Interface.h"
#include "view/popup/PopupError.h"
#include "view/popup/PopupMessage.h"

namespace velto {

namespace {

// A message of resolved texts; `queued` waits until no popup is open.
void message(const std::string& id, const std::string& title, const std::string& text,
             std::function<void()> closed, const std::string& closeLabel = "CLOSE",
             bool queued = false) {
    auto popup = PopupMessage::create(text, title, closeLabel.empty() ? "CLOSE" : closeLabel);
    auto done = [closed = std::move(closed)](const PopupResult&) {
        if (closed) {
            closed();
        }
    };
    if (queued) {
        PopupManager::add(popup, id, done);
    } else {
        PopupManager::show(popup, id, done);
    }
}

// An error code's dialog; an empty title id takes the default one.
void error(const std::string& code, const std::string& titleId, const std::string& id) {
    PopupManager::show(
        PopupError::create(code, titleId.empty() ? std::optional<std::string>() : titleId), id);
}

void wait(const std::string& textId) {
    Interface::wait(textId.empty() ? "CONNECTING" : textId);
}

void installHooks() {
    ServiceManager::setHooks({[](const std::string& tag) {
                                  if (auto* main = Main::instance()) {
                                      main->sendFlashLogs(tag);
                                  }
                              },
                              [] { return SocialAPI::resync(); }});

    Device::Hooks device;
    device.getDeviceId = [](std::function<void(const std::string&)> cb) {
        if (auto* main = Main::instance()) {
            main->getDeviceId(std::move(cb));
        }
    };
    device.getDeviceProperties = [](std::function<void(const rt::Value&)> cb) {
        if (auto* main = Main::instance()) {
            main->getDeviceProperties(std::move(cb));
        }
    };
    device.setGlobalValue = [](const std::string& k, const rt::Value& v) {
        if (auto* main = Main::instance()) {
            main->setGlobalValue(k, v);
        }
    };
    device.buddyPing = [] { return SFSBuddy::ping(); };
    Device::setHooks(device);

    auto& game = LiveGameHooks::current();
    game.setGlobalValue = [](const std::string& k, const rt::Value& v) {
        if (auto* main = Main::instance()) {
            main->setGlobalValue(k, v);
        }
    };
    game.sendFlashLogs = [](const std::string& type, std::function<void(const rt::Value&)> done) {
        if (auto* main = Main::instance()) {
            main->sendFlashLogs(type, std::move(done));
        } else if (done) {
            done(rt::Value());
        }
    };
    game.lastInvoke = [] { return Main::lastInvoke(); };
    game.navigate = [](const std::string& page, const rt::Value& data) {
        Navigation::go(page, PageData{data, nullptr});
    };
    game.showPopup = [](const GamePopup& p) {
        message(p.popupId, p.title, p.message, p.onClosed, p.closeLabel, p.queued);
    };
    game.showError = error;
    game.wait = wait;

    auto& connection = ConnectionHooks::current();
    connection.sendFlashLogs = [](const std::string& type) {
        if (auto* main = Main::instance()) {
            main->sendFlashLogs(type);
        }
    };
    connection.showMessage = [](const std::string& text, const std::string& title,
                                const std::string& closeLabel, const std::string& id) {
        message(id, title, text, {}, closeLabel);
    };
    connection.wait = wait;
    connection.stopWait = [] { Interface::stopWait(); };
    connection.text = [](const std::string& id, const rt::Value& args) {
        return Texts::get(id, args.isArray() ? args.asArray() : rt::Array{});
    };

    auto& player = PlayerHooks::current();
    player.version = Main::VERSION;
    if (auto* main = Main::instance()) {
        player.mobileVersion = Main::MOBILE_VERSION();
        player.appPlatform = main->appPlatform();
        player.appProvider = main->appProvider();
    }
    player.setGlobalValue = game.setGlobalValue;
    player.sendFlashLogs = connection.sendFlashLogs;
    player.switchLang = [](const std::string& lang, std::function<void()> done) {
        if (auto* main = Main::instance()) {
            main->switchLang(lang, std::move(done));
        } else if (done) {
            done();
        }
    };
    player.wait = wait;
    player.stopWait = [] { Interface::stopWait(); };
    player.showError = error;
    player.lockInterface = [] { Interface::lock(); };
    player.showMessage = [](const std::string& text, const std::string& title,
                            const std::string& id, std::function<void()> closed) {
        message(id, title, text, std::move(closed));
    };
    player.currentPage = [] { return Navigation::currentPageName(); };
}

}  // namespace

std::shared_ptr<Main> Launcher::launch(rt::FrameHost& host, const Options& options) {
    Log::installRuntimeSink();
    rt::TextField::installSymbolFactory();
    for (auto& problem : rt::SymbolLibrary::shared().loadDirectory(options.dataDir + "/symbols")) {
        Log::warning("[Launcher::launch] symbols", problem);
    }
    MainSettings settings;
    settings.stage = host.stagePtr();
    settings.dataDir = options.dataDir;
    settings.devUrl = options.devUrl;
    settings.quit = options.quit;
    std::shared_ptr<Main> main;
    if (options.shell == "desktop" || !options.device) {
        main = std::make_shared<Main>(std::move(settings));
    } else {
        rt::DeviceFacts::install(options.device);
        main = std::make_shared<MainAndroid>(std::move(settings), *options.device);
    }
    host.setFrameCallback([] {
        Updater::enterFrame();
        double now = rt::Clock::current().now();
        rt::Tweener::engine().update(now);
        rt::SoundManager::shared().update(now);
    });
    host.setErrorHandler([](const std::string& what) {
        if (auto* main = Main::instance()) {
            main->onUncaughtError(what);
        }
    });
    installHooks();
    if (options.beforeStart) {
        options.beforeStart(*main);
    }
    main->onAddedToStage();
    return main;
}

void Launcher::shutdown() {
    LocalStorage::flush();
}

}  // namespace velto
