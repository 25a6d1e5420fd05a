/*
 * Holds the keyboard settings and the list of bound fields in one static state that the manager's
 * functions share. init must run first: it works out which modes are allowed, picks the default
 * and listens to the system keyboard. setup then creates one binding per field, and start, stop
 * and remove look that binding up by its field. The chosen mode and layout are written to
 * LocalStorage, so a later init starts from them.
 */
#include "utils/keyboard/KeyboardManager.h"

#include <sstream>

#include "platform/core/StaticResets.h"
#include "platform/device/DeviceFacts.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/keyboard/VKeyboard.h"

namespace velto {

namespace {
// Registers the reset during static initialisation, so no other code has to name this class to
// have its state cleared.
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "KeyboardManager", [] { KeyboardManager::reset(); });
}  // namespace

namespace {
struct State {
    std::shared_ptr<rt::Stage> stage;
    bool softOK = false;
    bool virtualOK = false;
    std::string defaultMode = KeyboardManager::MODE_SOFT;
    bool softIsOpened = false;
    // Set when the system keyboard opens and kept after it closes, so test() can measure against
    // the last known area.
    std::optional<rt::SoftKeyboard::Area> bounds;
    std::vector<std::shared_ptr<SmartTextField>> list;
    rt::Signal<rt::KeyboardEvent&> onKeyDown;
    rt::Connection softOpened;
    rt::Connection softClosed;
};

State& state() {
    // Built on first use, so it is ready even for code that runs during static initialisation.
    static State s;
    return s;
}

std::string areaText(const rt::SoftKeyboard::Area& a) {
    return "(x=" + rt::Value::numberToString(a.x) + ", y=" + rt::Value::numberToString(a.y) +
           ", w=" + rt::Value::numberToString(a.width) +
           ", h=" + rt::Value::numberToString(a.height) + ")";
}

std::string storedMode() {
    rt::Value v = LocalStorage::getGlobalOption("keyboard");
    return v.isNullish() ? std::string() : v.toString();
}

// Matches by pointer identity. A binding whose field has been destroyed yields null from tf() and
// so never matches the non-null fields the callers pass.
std::shared_ptr<SmartTextField> find(const std::shared_ptr<rt::TextField>& tf) {
    for (auto& b : state().list) {
        if (b->tf() == tf) {
            return b;
        }
    }
    return nullptr;
}
}  // namespace

void KeyboardManager::init(const std::shared_ptr<rt::Stage>& stage) {
    auto& s = state();
    // A second call changes nothing, because the stage also serves as the "initialised" mark;
    // reset() clears it and lets init run again.
    if (s.stage || !stage) {
        return;
    }
    s.stage = stage;
    VKeyboard::setStage(stage);
    // Must come before softOK is computed below, since it switches the setting off for mobile
    // devices whose processor is not reported as ARM.
    if (Device::isMobile() && rt::DeviceFacts::current().cpuArchitecture() != "ARM") {
        Config::setValue("SOFT_KEYBOARD", rt::Value(false));
    }
    // Soft mode needs a system keyboard: where the platform has none it is not allowed.
    rt::SoftKeyboard* soft = rt::SoftKeyboard::current();
    s.softOK = Config::getBoolean("SOFT_KEYBOARD") && soft != nullptr;
    if (s.softOK) {
        s.softOpened = soft->opened().add([](const rt::SoftKeyboard::Area& area) {
            auto& st = state();
            st.softIsOpened = true;
            st.bounds = area;
            Log::info("[KeyboardManager::onSoftKeyboardOpened]", areaText(area));
        });
        s.softClosed = soft->closed().add([](const rt::SoftKeyboard::Closing&) {
            auto& st = state();
            // The flag makes the focus drop happen once per opening. Using the stage unchecked
            // relies on reset() disconnecting this handler before it releases the stage.
            if (st.softIsOpened) {
                st.softIsOpened = false;
                Log::info("[KeyboardManager::onSoftKeyboardClosed]");
                st.stage->setFocus(nullptr);
            }
        });
    }
    s.virtualOK = Device::isMobile() && Config::getBoolean("VIRTUAL_KEYBOARD");
    Log::info("[KeyboardManager::init] softKeyboard : " + std::string(s.softOK ? "true" : "false"));
    Log::info("[KeyboardManager::init] virtualKeyboard : " +
              std::string(s.virtualOK ? "true" : "false"));
    Log::info("[KeyboardManager::init] stored keyboard : " + storedMode());
    Log::info("[KeyboardManager::init] LocalStorage.currentUserId : " +
              rt::Value::numberToString(LocalStorage::currentUserId()));
    // For a known user with nothing stored, soft is stored first and so takes precedence over
    // DEFAULT_KEYBOARD below. With user id 0 the configured or computed choice is used instead.
    if (LocalStorage::currentUserId() != 0 && storedMode().empty()) {
        LocalStorage::setGlobalOption("keyboard", rt::Value(MODE_SOFT));
    }
    std::string choice;
    if (auto d = Config::getStr("DEFAULT_KEYBOARD"); d && !d->empty()) {
        choice = *d;
    } else {
        choice = s.virtualOK ? MODE_VIRTUAL : s.softOK ? MODE_SOFT : MODE_HARD;
    }
    std::string preferred = storedMode().empty() ? choice : storedMode();
    // Soft is kept only if allowed; any other outcome is virtual where allowed, else hard. For
    // example, a stored "soft" with softOK false and virtualOK true gives "virtual", and that
    // result is what gets stored.
    if (preferred == MODE_SOFT && s.softOK) {
        s.defaultMode = MODE_SOFT;
    } else {
        s.defaultMode = s.virtualOK ? MODE_VIRTUAL : MODE_HARD;
    }
    LocalStorage::setGlobalOption("keyboard", rt::Value(s.defaultMode));
    Log::info("[KeyboardManager::init] defaultMode=" + s.defaultMode);
}

bool KeyboardManager::isReady() {
    return state().stage != nullptr;
}

std::shared_ptr<SmartTextField> KeyboardManager::setup(const std::shared_ptr<rt::TextField>& tf,
                                                       const rt::Value& options) {
    if (!isReady() || !tf) {
        return nullptr;
    }
    // A field that is already bound is configured again instead of getting a second binding, which
    // would react to the same press twice.
    if (auto b = find(tf)) {
        b->setup(options);
        return b;
    }
    auto b = std::make_shared<SmartTextField>(tf);
    b->setup(options);
    state().list.push_back(b);
    return b;
}

bool KeyboardManager::start(const std::shared_ptr<rt::TextField>& tf) {
    if (!isReady() || !tf) {
        return false;
    }
    auto b = find(tf);
    return b && b->start();
}

void KeyboardManager::stop(const std::shared_ptr<rt::TextField>& tf, const std::string& reason) {
    if (!isReady()) {
        return;
    }
    // Works on a copy, so the binding stays alive and the loop stays valid even if stopping it
    // changes the list. Only the first match is stopped.
    for (auto& b : std::vector(state().list)) {
        if (!tf || b->tf() == tf) {
            b->stop(reason);
            return;
        }
    }
    // Reached only when no binding matched, for example with an empty list; there is then just the
    // flag to clear.
    state().softIsOpened = false;
}

void KeyboardManager::remove(const std::shared_ptr<rt::TextField>& tf) {
    if (!isReady() || !tf) {
        return;
    }
    auto& list = state().list;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->tf() == tf) {
            // This copy keeps the binding alive after the erase, so it can be disposed once it is
            // out of the list.
            auto b = *it;
            list.erase(it);
            b->dispose();
            return;
        }
    }
}

double KeyboardManager::test(const std::shared_ptr<rt::TextField>& tf) {
    auto& s = state();
    if (!isReady() || !tf) {
        return 0;
    }
    double bottom = tf->getBounds(s.stage.get()).bottom();
    double result = 0;
    double top = 0;
    // A positive result is the covered height and a negative one the free gap. With a stage height
    // of 960, a virtual keyboard of 300 and a field bottom at 700, top is 660 and the result 40.
    // Hard mode, or soft mode before any opening was reported, gives 0.
    if (s.defaultMode == MODE_SOFT && s.bounds) {
        top = s.bounds->y;
        result = bottom - top;
    } else if (s.defaultMode == MODE_VIRTUAL) {
        top = s.stage->stageHeight() - VKeyboard::height();
        result = bottom - top;
    }
    Log::info("[KeyboardManager::test]", s.defaultMode, bottom, top, result);
    return result;
}

void KeyboardManager::switchMode(std::optional<std::string> mode) {
    auto& s = state();
    std::string old = s.defaultMode;
    std::string def = defaultLayout();
    std::string other = def == "azerty" ? "qwerty" : "azerty";
    // An explicit mode skips the cycle and leaves the layout alone, but still goes through the
    // checks below. With qwerty as default layout the cycle is soft, virtual qwerty, virtual
    // azerty, soft.
    if (mode) {
        s.defaultMode = *mode;
    } else if (s.defaultMode == MODE_SOFT || s.defaultMode == MODE_HARD) {
        s.defaultMode = MODE_VIRTUAL;
        setLayout(def);
    } else if (layout() == def) {
        setLayout(other);
    } else {
        s.defaultMode = MODE_SOFT;
    }
    // The order of these two checks matters: a virtual mode that is not allowed becomes soft, and
    // the second check can then turn that into hard.
    if (s.defaultMode == MODE_VIRTUAL && !s.virtualOK) {
        s.defaultMode = MODE_SOFT;
    }
    if (s.defaultMode == MODE_SOFT && !s.softOK) {
        s.defaultMode = MODE_HARD;
    }
    // Bindings copy the mode in their setup, so fields already bound keep theirs until setup runs
    // on them again.
    if (s.defaultMode != old) {
        Log::info("[KeyboardManager::switchMode] " + old + " ===> " + s.defaultMode);
        LocalStorage::setGlobalOption("keyboard", rt::Value(s.defaultMode));
    }
}

std::string KeyboardManager::layout() {
    rt::Value v = LocalStorage::getGlobalOption("keyboard_layout");
    return v.isNullish() ? defaultLayout() : v.toString();
}

void KeyboardManager::setLayout(const std::string& value) {
    Log::info("[KeyboardManager::layout]", layout() + " ===> " + value);
    LocalStorage::setGlobalOption("keyboard_layout", rt::Value(value));
}

std::string KeyboardManager::defaultLayout() {
    if (!Config::exists("AZERTY_COUNTRY_LIST")) {
        return "qwerty";
    }
    std::string locale = Device::locale.value_or("");
    // Takes the two characters after the separator: "fr_FR" gives "FR", while "fr" is too short
    // and gives an empty country, which means qwerty. List items are compared exactly, so case and
    // spaces count.
    std::string country = locale.size() > 3 ? locale.substr(3, 2) : std::string();
    std::istringstream list(Config::getStr("AZERTY_COUNTRY_LIST").value_or(""));
    for (std::string item; std::getline(list, item, ',');) {
        if (!country.empty() && item == country) {
            return "azerty";
        }
    }
    return "qwerty";
}

bool KeyboardManager::performedBackspace() {
    return LocalStorage::getGlobalOption("keyboard_backspace", rt::Value(false)).toBoolean();
}

void KeyboardManager::setPerformedBackspace(bool v) {
    LocalStorage::setGlobalOption("keyboard_backspace", rt::Value(v));
}

const std::string& KeyboardManager::defaultMode() {
    return state().defaultMode;
}
bool KeyboardManager::modeSoftOK() {
    return state().softOK;
}
bool KeyboardManager::modeVirtualOK() {
    return state().virtualOK;
}
bool KeyboardManager::softIsOpened() {
    return state().softIsOpened;
}
void KeyboardManager::setSoftIsOpened(bool v) {
    state().softIsOpened = v;
}
const std::optional<rt::SoftKeyboard::Area>& KeyboardManager::softKeyboardBounds() {
    return state().bounds;
}
std::shared_ptr<rt::Stage> KeyboardManager::stage() {
    return state().stage;
}
const std::vector<std::shared_ptr<SmartTextField>>& KeyboardManager::tfList() {
    return state().list;
}
rt::Signal<rt::KeyboardEvent&>& KeyboardManager::onKeyDown() {
    return state().onKeyDown;
}

void KeyboardManager::reset() {
    auto& s = state();
    for (auto& b : s.list) {
        b->dispose();
    }
    s.list.clear();
    // Disconnected before the stage is released, because the closed handler uses the stage without
    // checking it.
    s.softOpened.disconnect();
    s.softClosed.disconnect();
    s.stage.reset();
    s.softOK = s.virtualOK = s.softIsOpened = false;
    s.defaultMode = MODE_SOFT;
    s.bounds.reset();
    s.onKeyDown.removeAll();
}

}  // namespace velto
