#include "view/Tooltip.h"

#include <map>

namespace velto {

namespace {

struct Registration {
    std::weak_ptr<rt::DisplayObject> target;
    std::string textId;
    rt::Array params;
    std::string type = Tooltip::TYPE_NORMAL;
};

struct State {
    std::shared_ptr<rt::Sprite> clip;
    double delay = 1000;
    rt::Point offset{10, 10};
    std::map<const rt::DisplayObject*, Registration> registry;
};

State& state() {
    static State s;
    return s;
}

// Entries whose object has gone are dropped before each use of the registry.
void prune() {
    auto& r = state().registry;
    for (auto it = r.begin(); it != r.end();) {
        it = it->second.target.expired() ? r.erase(it) : std::next(it);
    }
}

}  // namespace

void Tooltip::init(const std::shared_ptr<rt::DisplayObjectContainer>& layer, double delayMs,
                   rt::Point offset) {
    auto& s = state();
    s.delay = delayMs;
    s.offset = offset;
    if (!s.clip) {
        s.clip = rt::Sprite::create();
        s.clip->setVisible(false);
        s.clip->setMouseEnabled(false);
        s.clip->setMouseChildren(false);
    }
    if (layer) {
        layer->addChild(s.clip);
    }
}

std::shared_ptr<rt::Sprite> Tooltip::instance() {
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
    prune();
    state().registry[target.get()] = Registration{target, textId, params, TYPE_NORMAL};
}

void Tooltip::changeTooltipText(const rt::DisplayObjectPtr& target, const std::string& textId,
                                const rt::Array& params) {
    prune();
    auto it = state().registry.find(target.get());
    if (it != state().registry.end()) {
        it->second.textId = textId;
        if (!params.empty()) {
            it->second.params = params;
        }
    }
}

void Tooltip::changeTooltipType(const rt::DisplayObjectPtr& target, const std::string& type) {
    prune();
    auto it = state().registry.find(target.get());
    if (it != state().registry.end()) {
        it->second.type = type;
    }
}

void Tooltip::removeTooltip(const rt::DisplayObjectPtr& target) {
    prune();
    state().registry.erase(target.get());
}

void Tooltip::hideCurrentTooltip() {
    if (state().clip) {
        state().clip->setVisible(false);
    }
}

std::string Tooltip::textIdOf(const rt::DisplayObjectPtr& target) {
    prune();
    auto it = state().registry.find(target.get());
    return it == state().registry.end() ? "" : it->second.textId;
}

void Tooltip::reset() {
    auto& s = state();
    if (s.clip && s.clip->parent()) {
        s.clip->parent()->removeChild(s.clip.get());
    }
    s = State{};
}

}  // namespace velto
