#include "utils/keyboard/VKeyboard.h"

#include <utility>

#include "platform/core/StaticResets.h"
#include "platform/display/Event.h"
#include "platform/display/KeyboardEvent.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/TextEvent.h"
#include "platform/display/TweenProps.h"
#include "platform/input/Keyboard.h"
#include "platform/text/Utf8.h"
#include "platform/tween/Tweener.h"
#include "utils/BackKeyStack.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "VKeyboard", [] { VKeyboard::reset(); });
}  // namespace

std::string VKeyboard::keyzone = "qwerty";

namespace {
struct Shared {
    std::shared_ptr<VKeyboard> panel;
    std::weak_ptr<rt::Stage> stage;
    std::weak_ptr<rt::TextField> target;
    rt::Signal<> opened;
    rt::Signal<> closed;
};

Shared& shared() {
    static Shared s;
    return s;
}

std::string otherCase(const std::string& layout) {
    if (layout == "azerty")
        return "AZERTY";
    if (layout == "AZERTY")
        return "azerty";
    if (layout == "qwerty")
        return "QWERTY";
    if (layout == "QWERTY")
        return "qwerty";
    return layout;
}
}  // namespace

std::shared_ptr<VKeyboard> VKeyboard::instance() {
    auto& s = shared();
    if (s.panel) {
        return s.panel;
    }
    auto panel = std::shared_ptr<VKeyboard>(new VKeyboard());
    panel->setVisible(false);
    std::weak_ptr<VKeyboard> weak = panel;
    panel->added_ = panel->addEventListener(rt::Event::ADDED_TO_STAGE, [weak](rt::Event& e) {
        auto p = weak.lock();
        if (p && e.target() == p.get()) {
            p->onAddedToStage();
        }
    });
    s.panel = panel;
    if (auto stage = s.stage.lock()) {
        stage->addChild(panel);
    }
    return panel;
}

void VKeyboard::onAddedToStage() {
    added_.disconnect();
    rt::Stage* st = stage();
    stageWidth_ = st->stageWidth();
    stageHeight_ = st->stageHeight();
    // A press anywhere off the board closes the keyboard and still reaches what it was aimed
    // at, so that one press on a form's button both closes the keyboard and presses it. The
    // background only marks the area; it takes no press itself.
    bg_ = rt::Sprite::create();
    bg_->graphics().beginFill(0, 0);
    bg_->graphics().drawRect(0, 0, stageWidth_, stageHeight_);
    bg_->graphics().endFill();
    bg_->setMouseEnabled(false);
    addChild(bg_);
    for (bool capture : {true, false}) {
        pressOutside_.emplace_back(st->addEventListener(
            rt::MouseEvent::MOUSE_DOWN, [this](rt::Event& e) { onStagePress(e); }, capture));
        // Closed once the press is let go: a form that moves back when the keyboard goes must
        // not move between the press and the release of its own button.
        pressOutside_.emplace_back(st->addEventListener(
            rt::MouseEvent::MOUSE_UP,
            [this](rt::Event&) {
                if (std::exchange(closeOnRelease_, false)) {
                    close();
                }
            },
            capture));
    }
    board_ = VBoard::create();
    board_->setScale(stageWidth_ / VBoard::WIDTH);
    board_->setPosition(0, stageHeight_);
    addChild(board_);
    // A phone may have a hardware keyboard too: while the board is open its keys type into the
    // target as the board's own keys do, since the target is display-only and would drop them.
    hostText_ =
        st->addEventListener(rt::TextEvent::TEXT_INPUT, [this](rt::Event& e) { onHostText(e); });
    hostKeyDown_ = st->addEventListener(rt::KeyboardEvent::KEY_DOWN,
                                        [this](rt::Event& e) { onHostKeyDown(e); });
}

namespace {
// An input field types its keys itself.
bool typesItself(const rt::Event& e) {
    const auto* field = dynamic_cast<const rt::TextField*>(e.target());
    return field && field->isInput();
}
}  // namespace

void VKeyboard::onHostText(rt::Event& e) {
    auto* text = dynamic_cast<rt::TextEvent*>(&e);
    if (!isActive_ || !text || text->isDefaultPrevented() || typesItself(e)) {
        return;
    }
    for (char32_t c : rt::Utf8::decode(text->text)) {
        if (c >= 0x20 && c != 0x7f) {
            onKeyPressed(rt::Utf8::encode(std::u32string(1, c)));
        }
    }
}

void VKeyboard::onStagePress(rt::Event& e) {
    if (!isActive_) {
        return;
    }
    auto target = shared().target.lock();
    for (const rt::DisplayObject* o = dynamic_cast<const rt::DisplayObject*>(e.target()); o;
         o = o->parent()) {
        // The board's own keys, and the field typed into, keep the keyboard open.
        if (o == board_.get() || o == target.get()) {
            return;
        }
    }
    closeOnRelease_ = true;
}

void VKeyboard::onHostKeyDown(rt::Event& e) {
    auto* key = dynamic_cast<rt::KeyboardEvent*>(&e);
    // Enter is the views' own: each already takes the hardware Enter as its send key.
    if (isActive_ && key && !key->isDefaultPrevented() && !typesItself(e) &&
        key->keyCode == rt::Keyboard::BACKSPACE) {
        onKeyPressed("#BACK");
    }
}

void VKeyboard::open(const std::shared_ptr<rt::TextField>& field) {
    shared().target = field;
    auto panel = instance();
    if (!panel->isActive_ && panel->board_) {
        panel->doOpen();
    }
}

void VKeyboard::doOpen() {
    isActive_ = true;
    rt::Tweener::killTweensOf(board_);
    setVisible(true);
    bg_->setVisible(true);
    board_->buildLayout(keyzone);
    rt::Tweener::to(board_, SLIDE_SECONDS, rt::prop::Y, stageHeight_ - height());
    auto& s = shared();
    BackKeyStack::add([](const rt::Value&) { VKeyboard::close(); }, true, BACK_ID);
    s.opened.dispatch();
}

void VKeyboard::close() {
    auto& s = shared();
    if (s.panel && s.panel->isActive_) {
        s.panel->doClose();
    }
}

void VKeyboard::doClose() {
    isActive_ = false;
    rt::Tweener::killTweensOf(board_);
    bg_->setVisible(false);
    std::weak_ptr<VKeyboard> weak = std::static_pointer_cast<VKeyboard>(shared_from_this());
    rt::Tweener::to(board_, SLIDE_SECONDS, rt::prop::Y, stageHeight_).onComplete([weak] {
        if (auto p = weak.lock()) {
            p->setVisible(false);
        }
    });
    auto& s = shared();
    BackKeyStack::removeById(BACK_ID);
    s.closed.dispatch();
}

void VKeyboard::onKeyPressed(const std::string& key) {
    auto& s = shared();
    auto tf = s.target.lock();
    auto board = s.panel ? s.panel->board_ : nullptr;
    if (key == "#CAP") {
        if (board) {
            board->buildLayout(otherCase(board->currentLayout()));
        }
        return;
    }
    if (key == "#123") {
        if (board) {
            board->buildLayout("numbers");
        }
        return;
    }
    if (key == "#ABC") {
        if (board) {
            board->buildLayout(keyzone);
        }
        return;
    }
    if (!tf) {
        return;
    }
    // The field's listeners learn of each change as they do of typing on a hardware keyboard.
    auto changed = [&tf] {
        rt::Event e(rt::Event::CHANGE, true);
        tf->dispatchEvent(e);
    };
    if (key == "#BACK") {
        std::u32string text = rt::Utf8::decode(tf->text());
        if (!text.empty()) {
            text.pop_back();
            tf->setText(rt::Utf8::encode(text));
            changed();
        }
        return;
    }
    if (key == "#ENTER") {
        rt::Event done(rt::Event::COMPLETE);
        tf->dispatchEvent(done);
        return;
    }
    if (tf->maxChars() != 0 && tf->length() >= tf->maxChars()) {
        return;
    }
    tf->appendText(key == "#SPACE" ? std::string(" ") : key);
    changed();
}

bool VKeyboard::isActive() {
    auto& s = shared();
    return s.panel && s.panel->isActive_;
}

double VKeyboard::height() {
    auto& s = shared();
    double w = 0;
    if (s.panel && s.panel->stageWidth_ > 0) {
        w = s.panel->stageWidth_;
    } else if (auto st = s.stage.lock()) {
        w = st->stageWidth();
    }
    return VBoard::HEIGHT * w / VBoard::WIDTH;
}

std::shared_ptr<rt::TextField> VKeyboard::target() {
    return shared().target.lock();
}

rt::Signal<>& VKeyboard::opened() {
    return shared().opened;
}

rt::Signal<>& VKeyboard::closed() {
    return shared().closed;
}

void VKeyboard::setStage(const std::shared_ptr<rt::Stage>& stage) {
    shared().stage = stage;
}

void VKeyboard::reset() {
    auto& s = shared();
    if (s.panel) {
        if (s.panel->board_) {
            rt::Tweener::killTweensOf(s.panel->board_);
        }
        if (auto* p = s.panel->parent()) {
            p->removeChild(s.panel.get());
        }
    }
    s.panel.reset();
    s.stage.reset();
    s.target.reset();
    s.opened.removeAll();
    s.closed.removeAll();
    keyzone = "qwerty";
}

}  // namespace velto
