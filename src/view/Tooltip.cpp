/*
 * Shows one shared tooltip clip for many registered objects, all through a single static State.
 * addTooltip files a Registration under the object's address and puts listeners on the object. A
 * start event looks the entry up, applies its skin and text, starts the fade and then places the
 * clip; moves place it again and a stop event fades it out. The change methods redraw at once when
 * their object is the current one. Until init has made the clip, events only record the pointer
 * position.
 */
#include "view/Tooltip.h"

#include <cmath>
#include <map>

#include "platform/core/Lifetime.h"
#include "platform/core/StaticResets.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"
#include "platform/display/TweenProps.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/tween/Tweener.h"
#include "utils/AppInfo.h"
#include "utils/Device.h"
#include "utils/Texts.h"
#include "utils/Tools.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "Tooltip", [] { Tooltip::reset(); });
}  // namespace

namespace {

// The owner tag of the listeners the service puts on registered objects.
const char LISTENERS = 0;

// What one object shows. The type may be rewritten by applySkin.
struct Registration {
    std::weak_ptr<rt::DisplayObject> target;
    std::string textId;
    rt::Array params;
    std::string type = Tooltip::TYPE_NORMAL;
    bool mobile = false;
};

// The delay is in milliseconds and is replaced by init. The stage position is the last one
// recorded from a registered object's events. current is used for comparison and must be cleared
// whenever its entry leaves the registry.
struct State {
    std::shared_ptr<rt::MovieClip> clip;
    std::shared_ptr<rt::MovieClip> bg;
    std::shared_ptr<rt::MovieClip> clipText;
    std::shared_ptr<rt::TextField> tf;
    double delay = 1000;
    rt::Point offset{10, 10};
    std::map<const rt::DisplayObject*, Registration> registry;
    const rt::DisplayObject* current = nullptr;
    double stageX = 0, stageY = 0;
};

State& state() {
    static State s;
    return s;
}

// The clip's fades: a new fade ends the one in flight.
rt::Lifetime& fades() {
    static rt::Lifetime l;
    return l;
}

// Entries whose object has gone are dropped before each use of the registry.
void prune() {
    auto& s = state();
    for (auto it = s.registry.begin(); it != s.registry.end();) {
        if (it->second.target.expired()) {
            // Without this, current would keep the address of a destroyed object.
            if (s.current == it->first) {
                s.current = nullptr;
            }
            it = s.registry.erase(it);
        } else {
            ++it;
        }
    }
}

// Pruning first matters because the keys are addresses: a new object may be created where a dead
// one was and must not inherit its entry. The returned pointer is good until that entry is erased.
Registration* find(const rt::DisplayObject* target) {
    prune();
    auto it = state().registry.find(target);
    return it == state().registry.end() ? nullptr : &it->second;
}

bool lowQuality() {
    return Device::quality <= Device::QUALITY_LOW;
}

void killClipTweens() {
    fades().end();
}

// Ends a waiting fade-in first, so that it cannot bring the clip back. The clip turns invisible
// when the fade-out completes, or at once on low quality.
void hide() {
    auto& clip = state().clip;
    if (!clip) {
        return;
    }
    killClipTweens();
    if (lowQuality()) {
        clip->setVisible(false);
        return;
    }
    std::weak_ptr<rt::MovieClip> weak = clip;
    rt::Tweener::to(fades(), clip, Tooltip::FADE_OUT_S, rt::prop::ALPHA, 0).onComplete([weak] {
        if (auto c = weak.lock()) {
            c->setVisible(false);
        }
    });
}

void applySkin(Registration& r) {
    auto& bg = state().bg;
    // The fallback is written back to the registration, so typeOf then reports NORMAL.
    if (!Tools::hasLabel(bg, r.type)) {
        r.type = Tooltip::TYPE_NORMAL;
    }
    bg->gotoAndStop(r.type);
}

void applyText(const Registration& r) {
    auto& s = state();
    // The field goes back to its full box first, so the previous text's size does not affect the
    // measuring of this one.
    s.tf->setWidth(Tooltip::WIDTH);
    s.tf->setHeight(Tooltip::HEIGHT);
    s.tf->setX(-Tooltip::WIDTH / 2);
    s.tf->setY(-Tooltip::HEIGHT / 2);
    // Registered texts come from the text files or from the application itself: a text id
    // shows its text, any other text shows as given, never read as markup.
    s.tf->setText(Texts::get(r.textId, r.params));
    Tools::autoSizeText(s.tf, false, true, false);
    double textW = s.tf->textWidth();
    double textH = s.tf->textHeight();
    s.tf->setHeight(textH + 5);
    s.tf->setY(-(textH + 5) / 2);
    double size = s.tf->getTextFormat().size.value_or(0);
    double target = Device::isMobile() ? 18 : 14;
    // Brings the font to 18 on mobile and 14 elsewhere, enlarging at most three times: on desktop
    // a size of 7 gives 2, a size of 28 gives 0.5. An unknown size leaves the scale at 1.
    double scale = size > 0 ? std::min(target / size, 3.0) : 1;
    s.clipText->setScaleX(scale);
    s.clipText->setScaleY(scale);
    // The background grows with the text plus a margin, relative to the full box: a text 116 wide
    // and 50 high gives (116 + 14) / 130 = 1 and (50 + 20) / 70 = 1, each times the text scale.
    s.bg->setScaleX((textW + 14) / Tooltip::WIDTH * scale);
    s.bg->setScaleY((textH + 20) / Tooltip::HEIGHT * scale);
}

void show() {
    auto& clip = state().clip;
    // The clip is visible but fully transparent through the delay, which the tweener takes in
    // seconds: 500 ms becomes 0.5. Low quality skips both delay and fade.
    clip->setVisible(true);
    if (lowQuality()) {
        clip->setAlpha(1);
        return;
    }
    killClipTweens();
    clip->setAlpha(0);
    rt::Tweener::to(fades(), clip, Tooltip::FADE_IN_S, rt::prop::ALPHA, 1)
        .delay(state().delay / 1000);
}

void record(const rt::MouseEvent& e) {
    state().stageX = e.stageX;
    state().stageY = e.stageY;
    if (state().clip) {
        Tooltip::updatePosition();
    }
}

const rt::DisplayObject* targetOf(rt::Event& e) {
    return e.targetAs<rt::DisplayObject>();
}

void onStart(rt::Event& e) {
    auto& s = state();
    const rt::DisplayObject* target = targetOf(e);
    Registration* r = find(target);
    if (!r) {
        return;
    }
    auto object = r->target.lock();
    // An entry with an empty text shows nothing. If its text is set while the pointer is already
    // over the object, it shows from the next start event.
    if (s.clip && object && object->stage() && s.clip->stage() && !r->textId.empty()) {
        s.current = target;
        applySkin(*r);
        applyText(*r);
        show();
    }
    // Comes after applyText, because the placing measures the background just resized for the new
    // text.
    record(static_cast<rt::MouseEvent&>(e));
}

void onMove(rt::Event& e) {
    if (find(targetOf(e))) {
        record(static_cast<rt::MouseEvent&>(e));
    }
}

void onStop(rt::Event& e) {
    if (!find(targetOf(e))) {
        return;
    }
    killClipTweens();
    state().current = nullptr;
    hide();
}

// The shared owner tag lets removeTooltip and reset take off exactly these listeners. Mobile has
// no move listener, so the clip stays where the press began.
void listen(rt::DisplayObject& target, bool mobile) {
    auto* dispatcher = static_cast<rt::EventDispatcher*>(&target);
    if (mobile) {
        dispatcher->addEventListener(rt::MouseEvent::MOUSE_DOWN, onStart, false, 0, &LISTENERS);
        dispatcher->addEventListener(rt::MouseEvent::MOUSE_UP, onStop, false, 0, &LISTENERS);
        dispatcher->addEventListener(rt::MouseEvent::MOUSE_OUT, onStop, false, 0, &LISTENERS);
    } else {
        dispatcher->addEventListener(rt::MouseEvent::MOUSE_OVER, onStart, false, 0, &LISTENERS);
        dispatcher->addEventListener(rt::MouseEvent::MOUSE_OUT, onStop, false, 0, &LISTENERS);
        dispatcher->addEventListener(rt::MouseEvent::MOUSE_MOVE, onMove, false, 0, &LISTENERS);
    }
}

}  // namespace

void Tooltip::init(const std::shared_ptr<rt::DisplayObjectContainer>& layer, double delayMs,
                   rt::Point offset) {
    auto& s = state();
    s.delay = delayMs;
    s.offset = offset;
    // A repeated call keeps the clip, takes the new delay and offset, hides the clip and moves it
    // to the given layer. A null layer leaves its parent as it is.
    if (!s.clip) {
        s.clip = rt::SymbolLibrary::shared().createClip("mcTooltip");
        s.bg = s.clip->findChild<rt::MovieClip>("bg");
        s.clipText = s.clip->findChild<rt::MovieClip>("clipText");
        s.tf = s.clip->findChild<rt::TextField>("clipText.tf");
        // The clip sits near the pointer and must not take mouse events from the object beneath
        // it.
        s.clip->setMouseEnabled(false);
        s.clip->setMouseChildren(false);
        s.tf->setMouseEnabled(false);
    }
    s.clip->setVisible(false);
    if (layer) {
        layer->addChild(s.clip);
    }
}

std::shared_ptr<rt::MovieClip> Tooltip::instance() {
    return state().clip;
}
double Tooltip::delay() {
    return state().delay;
}
rt::Point Tooltip::offset() {
    return state().offset;
}

void Tooltip::addTooltip(const rt::DisplayObjectPtr& target, const std::string& textId,
                         const rt::Array& params) {
    if (!target) {
        return;
    }
    // Replacing goes through removeTooltip, which takes off the old listeners and hides the clip
    // if it was showing for this object.
    if (find(target.get())) {
        removeTooltip(target);
    }
    bool mobile = Device::isMobile();
    state().registry[target.get()] = Registration{target, textId, params, TYPE_NORMAL, mobile};
    listen(*target, mobile);
}

void Tooltip::changeTooltipText(const rt::DisplayObjectPtr& target, const std::string& textId,
                                const rt::Array& params) {
    Registration* r = target ? find(target.get()) : nullptr;
    if (!r) {
        return;
    }
    r->textId = textId;
    if (!params.empty()) {
        r->params = params;
    }
    if (state().current == target.get() && state().clip) {
        applyText(*r);
        // A new text changes the background's size, which can change the side of the pointer it
        // fits on.
        updatePosition();
    }
}

void Tooltip::changeTooltipType(const rt::DisplayObjectPtr& target, const std::string& type) {
    Registration* r = target ? find(target.get()) : nullptr;
    if (!r) {
        return;
    }
    // Stored unchecked; a type without a matching skin is corrected when the skin is next applied.
    r->type = type;
    if (state().current == target.get() && state().clip) {
        applySkin(*r);
        applyText(*r);
        updatePosition();
    }
}

void Tooltip::removeTooltip(const rt::DisplayObjectPtr& target) {
    if (!target || !find(target.get())) {
        return;
    }
    auto& s = state();
    // Must run before the erase, so that current does not outlive its entry.
    if (s.current == target.get()) {
        s.current = nullptr;
        hide();
    }
    s.registry.erase(target.get());
    target->removeEventListenersOf(&LISTENERS);
}

void Tooltip::hideCurrentTooltip() {
    hide();
}

void Tooltip::updatePosition() {
    auto& s = state();
    if (!s.clip || !s.clip->parent()) {
        return;
    }
    auto* layer = s.clip->parent();
    // All values here are in the layer's coordinates, and the clip's origin is its centre.
    rt::Point p = layer->globalToLocal({s.stageX, s.stageY});
    rt::Point screen{AppInfo::appWidth(), AppInfo::appHeight()};
    if (auto* stage = layer->stage()) {
        screen = layer->globalToLocal(
            {static_cast<double>(stage->stageWidth()), static_cast<double>(stage->stageHeight())});
    }
    rt::Rect bounds = s.bg->getBounds(s.clip.get());
    double w = bounds.width, h = bounds.height;
    double ox = s.offset.x, oy = s.offset.y;
    // Right of the pointer unless it would cross the edge. With a width of 130, an offset of 10
    // and a screen of 800, a pointer at 100 puts the centre at 175; at 700 the sum is 840, so it
    // goes left to 625.
    bool left = p.x + w + ox > screen.x;
    // Mobile prefers above, desktop below. On mobile, with a height of 70 and an offset of 10, a
    // pointer at y 60 would need -20, so the clip goes below, centred at 105.
    bool above = Device::isMobile() ? !(p.y - h - oy < 0) : p.y + h + oy > screen.y;
    s.clip->setX(left ? p.x - w / 2 - ox : p.x + w / 2 + ox);
    s.clip->setY(above ? p.y - h / 2 - oy : p.y + h / 2 + oy);
}

std::string Tooltip::textIdOf(const rt::DisplayObjectPtr& target) {
    Registration* r = target ? find(target.get()) : nullptr;
    return r ? r->textId : "";
}

std::string Tooltip::typeOf(const rt::DisplayObjectPtr& target) {
    Registration* r = target ? find(target.get()) : nullptr;
    return r ? r->type : "";
}

rt::DisplayObject* Tooltip::current() {
    // An object destroyed while its tooltip was showing gives null here.
    prune();
    return const_cast<rt::DisplayObject*>(state().current);
}

std::string Tooltip::shownText() {
    return state().tf ? state().tf->text() : "";
}

void Tooltip::reset() {
    auto& s = state();
    killClipTweens();
    for (auto& [_, r] : s.registry) {
        // Objects that are still alive lose their listeners before the registry is dropped.
        // Afterwards init is needed again for a clip, and the delay is back at its default.
        if (auto target = r.target.lock()) {
            target->removeEventListenersOf(&LISTENERS);
        }
    }
    if (s.clip && s.clip->parent()) {
        s.clip->parent()->removeChild(s.clip.get());
    }
    s = State{};
}

}  // namespace velto
