/*
 * Builds a tinted clip and makes it a clickable button in two steps. The constructor only sets the
 * colour and keeps the function; create then calls install, because the click listener and the
 * label need shared_from_this, which works only once a shared_ptr owns the object.
 */
#include "utils/components/ActionButton.h"

#include "platform/display/ColorTransform.h"
#include "platform/display/MouseEvent.h"
#include "utils/Tools.h"

namespace velto {

ActionButton::ActionButton(ClickFunction onClick, std::uint32_t color)
    : SymbolClip("mcActionButton"), onClickFunction_(std::move(onClick)) {
    bind<rt::DisplayObject>("bg")->setColorTransform(rt::ColorTransform::tint(color));
}

ActionButton::~ActionButton() {
    click_.disconnect();
}

std::shared_ptr<ActionButton> ActionButton::create(const std::string& label, ClickFunction onClick,
                                                   std::uint32_t color, double x, double y) {
    auto button = std::shared_ptr<ActionButton>(new ActionButton(std::move(onClick), color));
    button->install(label, x, y);
    return button;
}

void ActionButton::install(const std::string& label, double x, double y) {
    auto self = std::static_pointer_cast<ActionButton>(shared_from_this());
    // The listener belongs to the button itself, so a strong pointer in it would keep the button
    // alive for good.
    std::weak_ptr<ActionButton> weak = self;
    click_ = addEventListener(rt::MouseEvent::CLICK, [weak](rt::Event&) {
        auto b = weak.lock();
        if (b && b->onClickFunction_) {
            // A copy: the function may replace or drop the button's own.
            auto fn = b->onClickFunction_;
            fn(b);
        }
    });
    setPosition(x, y);
    Tools::setAsButton(self, label);
    // Also fills label_, so that label() returns the string as it was given.
    setLabel(label);
}

void ActionButton::setLabel(const std::string& label) {
    label_ = label;
    Tools::setButtonLabel(std::static_pointer_cast<ActionButton>(shared_from_this()), label);
}

}  // namespace velto
