/*
 * Connects one text field to the keyboard of its mode. setup picks the mode and listens for
 * presses; a press calls start, at once or after a delay, which opens the matching keyboard or
 * falls back to another mode. In soft mode, keys arrive through KeyboardManager's key signal and
 * are written into the field here. stop ends the input but keeps the press listener, so the next
 * press starts again. The field is held weakly, and each entry point that needs it checks that it
 * still exists.
 */
#include "utils/keyboard/SmartTextField.h"

#include "platform/display/MouseEvent.h"
#include "platform/input/Keyboard.h"
#include "platform/text/Utf8.h"
#include "utils/Device.h"
#include "utils/Log.h"
#include "utils/Updater.h"
#include "utils/keyboard/KeyboardManager.h"
#include "utils/keyboard/VKeyboard.h"

namespace velto {

namespace {
// Control characters (and lone surrogates) would corrupt the field's text.
bool printable(std::uint32_t c) {
    // A charCode of 0 fails the first test, so a key without a character adds nothing.
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !(c >= 0xD800 && c < 0xE000) &&
           c <= 0x10FFFF;
}

void sendNotice(rt::TextField& tf, const char* type) {
    rt::Event e(type);
    tf.dispatchEvent(e);
}

std::string nameOf(const rt::TextField& tf) {
    return tf.name() + " (" + (tf.parent() ? tf.parent()->name() : std::string()) + ")";
}
}  // namespace

SmartTextField::SmartTextField(std::shared_ptr<rt::TextField> tf) : tf_(std::move(tf)) {}

SmartTextField::~SmartTextField() {
    dispose();
}

void SmartTextField::setup(const rt::Value& options) {
    auto tf = tf_.lock();
    if (!tf) {
        return;
    }
    options_ = options.isObject() ? options : rt::Value::object();
    mode_ = options_.has("mode") ? options_["mode"].toString() : KeyboardManager::defaultMode();
    // setup can run repeatedly on one binding, so listeners of the previous mode go first;
    // otherwise a field moved from hard to virtual would still react to Enter as a hard one.
    hardKeys_.disconnect();
    virtualClosed_.disconnect();
    press_.disconnect();
    if (mode_ == KeyboardManager::MODE_HARD) {
        tf->setType(rt::TextFieldType::INPUT);
        hardKeys_ =
            tf->on<rt::KeyboardEvent>(rt::KeyboardEvent::KEY_DOWN, [this](rt::KeyboardEvent& e) {
                auto f = tf_.lock();
                if (f && e.keyCode == rt::Keyboard::ENTER && !f->multiline()) {
                    sendNotice(*f, rt::Event::COMPLETE);
                    stop("enter");
                }
            });
    } else if (mode_ == KeyboardManager::MODE_SOFT) {
        // On Android the field takes no keys itself; its text comes through onSoftKey.
        tf->setType(Device::plateform == Device::PLATEFORM_ANDROID ? rt::TextFieldType::DYNAMIC
                                                                   : rt::TextFieldType::INPUT);
    } else {
        tf->setType(rt::TextFieldType::DYNAMIC);
        virtualClosed_ = VKeyboard::closed().add([this] { stop("virtual closed"); }, this);
    }
    tf->setMouseEnabled(true);
    press_ = tf->addEventListener(rt::MouseEvent::MOUSE_DOWN, [this](rt::Event& e) {
        double delay = options_["delay"].toNumber();
        // The mode is read at the moment of the press, so a fall-back made by an earlier start
        // counts here.
        if (mode_ != KeyboardManager::MODE_HARD) {
            e.preventDefault();
        }
        if (delay > 0) {
            // A new press replaces the pending start, so repeated presses restart the wait and
            // lead to one start.
            Updater::timer().clearEvent(delayed_);
            delayed_ = Updater::timer().addEventFromNow(
                delay, [this] { start(); }, this);
        } else {
            start();
        }
    });
    Log::info("[SmartTextField::setup] textfield initialized, mode=" + mode_, nameOf(*tf));
}

void SmartTextField::fallBack() {
    // Never yields soft, which keeps start's recursion finite: soft goes to virtual or hard, and
    // virtual can only go on to hard.
    mode_ = KeyboardManager::modeVirtualOK() ? KeyboardManager::MODE_VIRTUAL
                                             : KeyboardManager::MODE_HARD;
}

bool SmartTextField::start() {
    auto tf = tf_.lock();
    if (!tf) {
        return false;
    }
    Log::info("[SmartTextField::start]", mode_);
    if (mode_ == KeyboardManager::MODE_VIRTUAL) {
        if (!KeyboardManager::modeVirtualOK()) {
            mode_ = KeyboardManager::MODE_HARD;
            return start();
        }
        VKeyboard::keyzone = KeyboardManager::layout();
        VKeyboard::open(tf);
    } else if (mode_ == KeyboardManager::MODE_SOFT) {
        rt::SoftKeyboard* soft = rt::SoftKeyboard::current();
        auto stage = KeyboardManager::stage();
        const void* requester = Device::plateform == Device::PLATEFORM_ANDROID
                                    ? static_cast<const void*>(stage.get())
                                    : static_cast<const void*>(tf.get());
        // Cleared before the request, so an opening reported while it runs can set the flag again.
        // The closed handler is likewise connected beforehand, to catch a closing during the
        // request.
        KeyboardManager::setSoftIsOpened(false);
        softClosed_.disconnect();
        if (soft) {
            softClosed_ = soft->closed().add(
                [this](const rt::SoftKeyboard::Closing& notice) { stop(notice); }, this);
        }
        if (!soft || !soft->request(requester)) {
            Log::info("[SmartTextField::start] softKeyboard is not working");
            fallBack();
            return start();
        }
        bool mustBeVisible = options_["mustBeVisible"].toBoolean();
        // test() above 0 means the keyboard covers the field: a bottom at 700 and a keyboard top
        // at 660 give 40, so with mustBeVisible the soft mode is given up.
        if (!KeyboardManager::modeSoftOK() || (mustBeVisible && KeyboardManager::test(tf) > 0)) {
            Log::info("[SmartTextField::start] softKeyboard is over the textfield");
            fallBack();
            return start();
        }
        softKeys_.disconnect();
        softKeys_ =
            KeyboardManager::onKeyDown().add([this](rt::KeyboardEvent& e) { onSoftKey(e); }, this);
        // onSoftKey ignores keys until this flag is set. On iOS that is left to the system
        // keyboard's opened signal.
        if (Device::plateform != Device::PLATEFORM_IOS) {
            KeyboardManager::setSoftIsOpened(true);
        }
        Log::info("[SmartTextField::start] started");
        return true;
    }
    Log::info("[SmartTextField::start] OK");
    return true;
}

void SmartTextField::onSoftKey(rt::KeyboardEvent& e) {
    auto tf = tf_.lock();
    if (!tf || !isActive()) {
        return;
    }
    // Returned before preventDefault, so the back and menu keys keep their normal effect.
    if (e.keyCode == KeyboardManager::KEY_BACK || e.keyCode == KeyboardManager::KEY_MENU) {
        return;
    }
    if (e.keyCode == rt::Keyboard::BACKSPACE) {
        // Decoded first so that one whole code point is removed; dropping a single byte of "é",
        // which takes two in UTF-8, would leave invalid text.
        std::u32string text = rt::Utf8::decode(tf->text());
        if (!text.empty()) {
            text.pop_back();
            tf->setText(rt::Utf8::encode(text));
        }
        KeyboardManager::setPerformedBackspace(true);
    } else if (e.keyCode == rt::Keyboard::ENTER) {
        sendNotice(*tf, rt::Event::COMPLETE);
        stop("enter");
    } else {
        // A maxChars of 0 means no limit. A rejected character still leads to the scroll and the
        // change event below.
        if (printable(e.charCode) && (tf->maxChars() == 0 || tf->length() < tf->maxChars())) {
            std::string c;
            rt::Utf8::append(c, static_cast<char32_t>(e.charCode));
            tf->appendText(c);
        }
        tf->setScrollH(tf->maxScrollH());
    }
    sendNotice(*tf, rt::Event::CHANGE);
    e.preventDefault();
}

void SmartTextField::stop(const rt::SoftKeyboard::Closing& notice) {
    // A closing by the user that names this field as requester leaves the handlers connected;
    // every other closing ends the input.
    if (notice.byUser && notice.requester == static_cast<const void*>(tf_.lock().get())) {
        return;
    }
    stop(std::string("softKeyboardDeactivate"));
}

void SmartTextField::stop(const std::string& reason) {
    Log::info("[SmartTextField::stop]", mode_, reason);
    if (mode_ == KeyboardManager::MODE_VIRTUAL) {
        VKeyboard::close();
    } else if (mode_ == KeyboardManager::MODE_SOFT) {
        stopSoft();
    }
    Log::info("[SmartTextField::stop] stopped");
}

void SmartTextField::stopSoft() {
    // Disconnected before the focus is cleared, so a closing caused by the focus change does not
    // lead back into stop.
    softClosed_.disconnect();
    softKeys_.disconnect();
    if (auto stage = KeyboardManager::stage()) {
        stage->setFocus(nullptr);
    }
}

bool SmartTextField::isActive() const {
    // Both answers come from state shared by all bindings. Hard mode has no keyboard to open and
    // reports false.
    if (mode_ == KeyboardManager::MODE_VIRTUAL) {
        return VKeyboard::isActive();
    }
    if (mode_ == KeyboardManager::MODE_SOFT) {
        return KeyboardManager::softIsOpened();
    }
    return false;
}

// Runs from remove, reset and the destructor, and may run more than once. The handlers and the
// timer capture this object, so they must be gone before it is. Once the field is released, setup
// and start do nothing.
void SmartTextField::dispose() {
    press_.disconnect();
    hardKeys_.disconnect();
    virtualClosed_.disconnect();
    softClosed_.disconnect();
    softKeys_.disconnect();
    if (delayed_) {
        Updater::timer().clearEvent(delayed_);
        delayed_ = 0;
    }
    tf_.reset();
}

}  // namespace velto
