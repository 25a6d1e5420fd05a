/*
 * Builds the layer that holds the header, popups, tooltips and notices, and lets other code reach
 * it through one current instance. The constructor binds the clips and gives the popup manager its
 * container; init() then makes the header widgets and follows the page and the remoting calls. A
 * page change or a widget's layout request ends in updateHeader(), which rebuilds the header from
 * a table of pages. Waiting, the web header and the lock work on the current instance and do
 * nothing without one. dispose() cuts the handlers and timers that hold a raw pointer to the
 * layer.
 */
#include "view/Interface.h"

#include <vector>

#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/popup/PopupManager.h"
#include "platform/display/KeyboardEvent.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"
#include "platform/input/Keyboard.h"
#include "remoting/CallManager.h"
#include "remoting/ServiceManager.h"
#include "remoting/events/RemoteEvent.h"
#include "utils/BackKeyStack.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/Dock.h"
#include "utils/IShellInfo.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Tools.h"
#include "utils/Updater.h"
#include "view/HUD/HUDAchievements.h"
#include "view/HUD/HUDBuddies.h"
#include "view/HUD/HUDCoins.h"
#include "view/HUD/HUDConnection.h"
#include "view/HUD/HUDCredits.h"
#include "view/HUD/HUDDisconnect.h"
#include "view/HUD/HUDFriends.h"
#include "view/HUD/HUDFullScreen.h"
#include "view/HUD/HUDPlaylistName.h"
#include "view/HUD/HUDSound.h"
#include "view/HUD/HUDSurvey.h"
#include "view/HUD/HUDSystem.h"
#include "view/HUD/HUDTopRanking.h"
#include "view/HUD/HUDTournament.h"
#include "view/HUD/HUDTuto.h"
#include "view/HUD/HUDXP.h"
#include "view/Tooltip.h"
#include "view/achievements/AchievementNotifier.h"
#include "view/popup/PopupError.h"

namespace velto {

namespace {

// Does not own the layer; dispose() resets it, so callers test it for null.
Interface* current = nullptr;

struct HeaderRow {
    const char* page;
    const char* corner;
    std::vector<const char*> keys;
};

// Widgets of each page, from the corner outwards.
const std::vector<HeaderRow>& headerRows() {
    // A key may name a widget that was not made, as "fullScreen" on a mobile device;
    // updateHeader() skips it, so the table needs no variant per device.
    static const std::vector<HeaderRow> rows = {
        {"loading", Dock::TOP_RIGHT, {"sound", "control_panel"}},
        {"login", Dock::TOP_RIGHT, {"sound", "control_panel"}},
        {"home",
         Dock::TOP_LEFT,
         {"credits", "coins", "friends", "tournament", "achievements", "topRanking", "xp"}},
        {"home",
         Dock::TOP_RIGHT,
         {"system", "tuto", "sound", "fullScreen", "connection", "survey", "control_panel"}},
        {"home", Dock::BOTTOM_LEFT, {"buddies"}},
        // In a game the desks fill the bottom edge from corner to corner: the buddies button
        // joins the top row.
        {"game",
         Dock::TOP_RIGHT,
         {"system", "disconnect", "sound", "fullScreen", "playlist_name", "buddies", "connection",
          "control_panel"}},
    };
    return rows;
}

// A widget is measured by its child "zone" when it has one.
double widgetWidth(const rt::DisplayObject& item) {
    double w = item.width();
    // The zone's width is in the widget's own units, so it is multiplied by the scale. A zone of
    // 50 at scale 1.2 gives 60, and the mobile gap of 10 makes 70, the distance to the next
    // widget.
    if (auto* c = dynamic_cast<const rt::DisplayObjectContainer*>(&item)) {
        if (auto zone = c->getChildByName("zone")) {
            w = zone->width() * item.scaleX();
        }
    }
    return w + (Device::isMobile() ? 10 : 0);
}

}  // namespace

// Adding to the parent needs a shared pointer to the layer, so the constructor cannot do it.
// init() is a separate step left to the caller.
std::shared_ptr<Interface> Interface::create(
    const std::shared_ptr<rt::DisplayObjectContainer>& parent) {
    auto layer = std::shared_ptr<Interface>(new Interface());
    if (parent) {
        parent->addChild(layer);
    }
    return layer;
}

Interface::Interface() : rt::SymbolClip("mcInterface") {
    current = this;
    containerHeader_ = bind<rt::MovieClip>("container_header");
    containerPopups_ = bind<rt::MovieClip>("container_popups");
    connecting_ = bind<rt::MovieClip>("connecting");
    anim_ = bind<rt::MovieClip>("connecting.anim");
    txtLabel_ = bind<rt::TextField>("connecting.txtLabel");
    longCallClip_ = bind<rt::MovieClip>("longCallClip");
    clipLock_ = bind<rt::MovieClip>("clipLock");
    txtPass_ = bind<rt::TextField>("clipLock.txtPass");
    txtVersion_ = bind<rt::TextField>("txtVersion");
    containerTooltip_ = bind<rt::MovieClip>("container_tooltip");
    containerAchievements_ = bind<rt::MovieClip>("container_achievements");
    containerEditor_ = bind<rt::MovieClip>("container_editor");
    containerMessager_ = bind<rt::MovieClip>("container_messager");
    containerDebug_ = bind<rt::MovieClip>("container_debug");

    PopupManager::setLayer(containerPopups_);

    connecting_->setVisible(false);
    anim_->stop();
    longCallClip_->setVisible(false);
    longCallClip_->stop();
    Updater::timer().clearEvent(waitEvent_);
    Updater::timer().clearEvent(longCallEvent_);
    clipLock_->setVisible(false);
    txtVersion_->setVisible(false);
    txtPass_->setDisplayAsPassword(true);
    txtPass_->setText("");
    passKeys_ = txtPass_->on<rt::KeyboardEvent>(
        rt::KeyboardEvent::KEY_DOWN, [this](rt::KeyboardEvent& e) { onPassKeyDown(e.keyCode); },
        false, 0, this);

    auto labelSpinner = [this] { Tools::setText(txtLabel_, std::string("CONNECTING")); };
    if (Texts::isLoaded()) {
        labelSpinner();
    } else {
        textsLoaded_ = Texts::onLoaded().addOnce(labelSpinner, this);
    }
}

Interface::~Interface() {
    dispose();
}

Interface* Interface::instance() {
    return current;
}

// May run by hand and again from the destructor; the flag makes the second run do nothing. The
// handlers below captured a raw pointer to this layer, so they must be cut before it is destroyed.
void Interface::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    time_.end();
    passKeys_.disconnect();
    webHeaderClick_.disconnect();
    textsLoaded_.disconnect();
    callExecute_.disconnect();
    callResult_.disconnect();
    callError_.disconnect();
    callTimeout_.disconnect();
    pageChanged_.disconnect();
    BackKeyStack::remove(static_cast<const void*>(this));
    // A newer layer may have taken over `current` and the popup container; then both are left to
    // it.
    if (current == this) {
        current = nullptr;
        PopupManager::setLayer(nullptr);
    }
}

// The order matters: the widgets must exist and the page name be known before the layout at the
// end.
void Interface::init() {
    // Remoting calls drive the slow-call indicator.
    callExecute_ = ServiceManager::onExecute().add([this](auto&) { onCallExecute(); }, this);
    callResult_ =
        ServiceManager::onResult().add([this](const RemoteEvent& e) { onCallEnd(e, false); }, this);
    callError_ =
        ServiceManager::onError().add([this](const RemoteEvent& e) { onCallEnd(e, true); }, this);
    callTimeout_ =
        ServiceManager::onTimeout().add([this](const RemoteEvent& e) { onCallEnd(e, true); }, this);

    txtVersion_->setText(ShellInfo::get().versionName());
    txtVersion_->setMouseEnabled(false);
    versionShown_ = true;
    txtVersion_->setVisible(page_ != "game");
    Dock::attach(txtVersion_.get(), Dock::BOTTOM_RIGHT, 10, 0);

    makeHudItems();
    page_ = Navigation::currentPageName();
    // HUDSystem added its own page handler in makeHudItems(), ahead of this one. The layout
    // measures that button, so its scale for the new page must be set before updateHeader() runs.
    pageChanged_ = Navigation::pageChanged().add(
        [this](const std::string& page) { onPageChanged(page); }, this);

    Dock::attach(containerTooltip_.get(), Dock::TOP_LEFT);
    bool mobile = Device::isMobile();
    Tooltip::init(containerTooltip_, 250, mobile ? rt::Point{30, 30} : rt::Point{10, 10});

    Dock::attach(containerAchievements_.get(), Dock::TOP_RIGHT, 0, 250);
    containerAchievements_->addChild(AchievementNotifier::create());

    Dock::attach(longCallClip_.get(), Dock::BOTTOM_LEFT, 25, 25);
    updatePosition();
}

// The keys must match those of headerRows(), or the widget stays out of the header. Debug mode is
// read here once: turning it on later with the password does not by itself add the system button.
void Interface::makeHudItems() {
    bool mobile = Device::isMobile();
    bool debug = Config::DEBUG();
    hudItems_["credits"] = HUDCredits::create();
    hudItems_["coins"] = HUDCoins::create();
    hudItems_["friends"] = HUDFriends::create();
    hudItems_["disconnect"] = HUDDisconnect::create();
    hudItems_["xp"] = HUDXP::create();
    hudItems_["tournament"] = HUDTournament::create();
    hudItems_["topRanking"] = HUDTopRanking::create();
    hudItems_["achievements"] = HUDAchievements::create();
    hudItems_["buddies"] = HUDBuddies::create();
    hudItems_["survey"] = HUDSurvey::create();
    if (mobile || debug) {
        hudItems_["system"] = HUDSystem::create();
    }
    if (!mobile) {
        hudItems_["fullScreen"] = HUDFullScreen::create();
        hudItems_["sound"] = HUDSound::create();
        hudItems_["tuto"] = HUDTuto::create();
    } else {
        // Made and dropped: making it applies the stored mute setting.
        HUDSound::create();
    }
    hudItems_["connection"] = HUDConnection::create();
    hudItems_["playlist_name"] = HUDPlaylistName::create();
}

void Interface::updatePosition() {
    updateHeader();
}

// Empties the header and adds back what the current page shows; hudItems_ keeps the removed
// widgets alive. A page without a row gets an empty header.
void Interface::updateHeader() {
    containerHeader_->removeChildren();
    const std::string& page = page_;
    for (const HeaderRow& row : headerRows()) {
        if (page != row.page) {
            continue;
        }
        double offset = 0;
        for (const char* key : row.keys) {
            auto it = hudItems_.find(key);
            // A hidden widget takes no place, so the next one closes the gap. This is why widgets
            // ask for a new layout when their visibility changes.
            if (it == hudItems_.end() || !it->second || !it->second->visible()) {
                continue;
            }
            rt::DisplayObject* item = it->second.get();
            containerHeader_->addChild(it->second);
            // The offset is the distance from the corner. With widths of 60 and 50 the first three
            // widgets stand at 0, 60 and 110. The bottom left row is not shifted, which suits its
            // single widget.
            bool horizontal = std::string(row.corner) != Dock::BOTTOM_LEFT;
            Dock::attach(item, row.corner, horizontal ? offset : 0, 0);
            offset += widgetWidth(*item);
        }
    }
}

void Interface::onPageChanged(const std::string& pageName) {
    page_ = pageName;
    // The version label would lie on the outer desk of a game.
    if (versionShown_) {
        txtVersion_->setVisible(page_ != "game");
    }
    updateHeader();
}

// Shows the spinner until stopWait() or the timeout, whichever comes first. Calls are not counted:
// one stopWait() ends two waits, and the later text replaces the earlier one.
void Interface::wait(const std::string& textId) {
    Interface* self = current;
    if (!self) {
        return;
    }
    Log::info("[Interface::wait]", textId);
    self->connecting_->setVisible(true);
    self->anim_->play();
    // Above the popups open now and the dimmer; a popup opened later lies above it.
    self->containerPopups_->addChild(self->connecting_);
    Tools::setText(self->txtLabel_, textId);
    EventTimer& timer = Updater::timer();
    // Otherwise the timer of an earlier wait would end the new one too soon.
    timer.clearEvent(self->waitEvent_);
    self->waitEvent_ = timer.addEventFromNow(
        WAIT_TIMEOUT_MS, [] { stopWait(); }, self->time_);
}

// Also run by the timeout. The clip stays a child of the popup container; hiding it is enough, as
// the next wait() adds it there again.
void Interface::stopWait() {
    Interface* self = current;
    if (!self) {
        return;
    }
    Log::info("[Interface::stopWait]");
    Updater::timer().clearEvent(self->waitEvent_);
    self->waitEvent_ = 0;
    self->connecting_->setVisible(false);
    self->anim_->stop();
}

// Restarts the one timer shared by all calls. With calls starting at 0 and 400 ms, the clip
// appears at 400 plus LONG_CALL_MS unless a call ends in between.
void Interface::onCallExecute() {
    longCallClip_->setVisible(false);
    longCallClip_->stop();
    EventTimer& timer = Updater::timer();
    timer.clearEvent(longCallEvent_);
    longCallEvent_ = timer.addEventFromNow(
        LONG_CALL_MS,
        [this] {
            longCallEvent_ = 0;
            longCallClip_->setVisible(true);
            longCallClip_->play();
        },
        time_);
}

// The end of a call hides the clip and cancels the timer, whichever call it was; the next
// onCallExecute() arms it again.
void Interface::onCallEnd(const RemoteEvent& event, bool failed) {
    longCallClip_->setVisible(false);
    longCallClip_->stop();
    Updater::timer().clearEvent(longCallEvent_);
    longCallEvent_ = 0;
    if (failed && Config::DEBUG()) {
        std::string code = event.error() ? event.error()->reportCode() : "error";
        PopupManager::show(PopupError::create(code, std::string("ERROR")));
    }
}

// A second call replaces the close callback but reuses the clip, so its button is wired once. The
// back key closes the header just as the button does.
void Interface::showWebHeader(std::function<void()> onClose) {
    Interface* self = current;
    if (!self) {
        return;
    }
    self->webHeaderClose_ = std::move(onClose);
    if (!self->webHeader_) {
        self->webHeader_ = rt::SymbolLibrary::shared().createClip("mcWebviewHeader");
        auto button = self->webHeader_->findChild<rt::MovieClip>("btnClose");
        Tools::setAsButton(button);
        self->webHeaderClick_ = button->addEventListener(
            rt::MouseEvent::CLICK, [self](rt::Event&) { self->closeWebHeader(); }, false, 0, self);
    }
    BackKeyStack::add([self](const rt::Value&) { self->closeWebHeader(); }, true, WEB_HEADER_ID,
                      self);
    self->addChild(self->webHeader_);
    Dock::attach(self->webHeader_.get(), Dock::TOP_RIGHT);
}

void Interface::closeWebHeader() {
    // The callback is taken out before it runs, so one that closes the header again is not called
    // twice.
    auto fn = std::exchange(webHeaderClose_, nullptr);
    if (fn) {
        fn();
    }
    hideWebHeader();
}

// Takes the header away without running the close callback. The parent test lets it run when the
// header was not shown or is already gone.
void Interface::hideWebHeader() {
    Interface* self = current;
    if (!self) {
        return;
    }
    BackKeyStack::remove(static_cast<const void*>(self));
    if (self->webHeader_ && self->webHeader_->parent() == self) {
        self->removeChild(self->webHeader_);
    }
}

void Interface::lock() {
    Interface* self = current;
    if (!self) {
        return;
    }
    Log::info("[Interface::lock]");
    self->clipLock_->setVisible(true);
    // Above everything, the popups included.
    self->addChild(self->clipLock_);
    // A submitted password leaves the field hidden, so it has to be shown again here.
    self->txtPass_->setText("");
    self->txtPass_->setVisible(true);
    if (auto* stage = self->stage()) {
        stage->setFocus(self->txtPass_);
    }
}

void Interface::onPassKeyDown(std::uint32_t keyCode) {
    if (keyCode != rt::Keyboard::ENTER && keyCode != rt::Keyboard::NUMPAD_ENTER) {
        return;
    }
    // Ignores Enter while the lock is down, a check is running or the field is empty, so pressing
    // it twice sends one request.
    if (!clipLock_->visible() || !txtPass_->visible() || passwordPending_ ||
        txtPass_->text().empty()) {
        return;
    }
    std::string password = txtPass_->text();
    // The password goes into the request only: the field forgets it at once.
    txtPass_->setText("");
    txtPass_->setVisible(false);
    // Both replies below clear this flag. After a refused password or a failed call the field
    // stays hidden until lock() shows it again.
    passwordPending_ = true;
    auto* self = this;
    CallManager::httpPost(
        std::string("checkAdminPwd"), rt::Value::object({{"pwd", password}}),
        [self](const rt::Value& reply) {
            // A reply may come after this layer has gone; comparing the pointers reads nothing
            // from the object before it is known to be current.
            if (current != self) {
                return;
            }
            self->passwordPending_ = false;
            Log::info("[Interface::onPassKeydown] password ok ? " + reply.toJson());
            // Only a plain true unlocks; anything else leaves the lock up.
            if (reply.isBoolean() && reply.toBoolean()) {
                // Debug mode also brings the error popups of onCallEnd() and, once the
                // configuration is ready, the level-up gesture of HUDXP.
                self->clipLock_->setVisible(false);
                Config::setDEBUG(true);
                Player::me()->isAdmin = true;
            }
        },
        [self](const CallError& error) {
            if (current != self) {
                return;
            }
            self->passwordPending_ = false;
            Log::warning("[Interface::onPassKeydown] check failed", error.code);
        });
}

}  // namespace velto
