/*
 * Draws a modal notice from plain shapes and text fields, laid out around its own origin. The
 * texts are stored first, then measured to size the panel, and title, message and button row are
 * stacked from the top down. A button's listener carries just its index, so a click and a direct
 * call of press() take the same path: look the action up, take the notice off, run it.
 */
#include "view/FallbackNotice.h"

#include <algorithm>

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Shape.h"
#include "platform/text/TextField.h"

namespace velto {

namespace {

constexpr double PANEL_W = 520;
constexpr double PADDING = 28;
constexpr double BUTTON_W = 150;
constexpr double BUTTON_H = 40;
constexpr double BUTTON_GAP = 24;

// Makes a centred, wrapping field of fixed width whose height follows its text. Format, wrapping
// and width are set before the text is measured, because each of them changes how many lines it
// takes.
std::shared_ptr<rt::TextField> label(const std::string& text, double size, bool bold,
                                     std::uint32_t color, double width) {
    auto tf = rt::TextField::create();
    rt::TextFormat f;
    f.font = "DejaVu Sans";
    f.size = size;
    f.bold = bold;
    f.color = color;
    f.align = rt::TextAlign::CENTER;
    tf->setDefaultTextFormat(f);
    tf->setMultiline(true);
    tf->setWordWrap(true);
    tf->setSelectable(false);
    tf->setWidth(width);
    tf->setText(text);
    tf->setHeight(tf->textHeight() + 6);
    tf->setMouseEnabled(false);
    return tf;
}

}  // namespace

std::shared_ptr<FallbackNotice> FallbackNotice::create(const std::string& title,
                                                       const std::string& message,
                                                       std::vector<Button> buttons) {
    // The constructor is private, which std::make_shared could not reach, so the object is made
    // with new here.
    std::shared_ptr<FallbackNotice> notice(new FallbackNotice());
    notice->title_ = title;
    notice->message_ = message;
    notice->setName("fallback_notice");
    notice->build(std::move(buttons));
    return notice;
}

// Children are added in drawing order: the panel first, then the texts and buttons that lie on it.
// The notice's own graphics lie behind them all.
void FallbackNotice::build(std::vector<Button> buttons) {
    buttons_ = std::move(buttons);
    // The backdrop takes every click, so nothing under the notice can be used meanwhile.
    graphics().beginFill(0x10141C, 0.88);
    graphics().drawRect(-WIDTH / 2, -HEIGHT / 2, WIDTH, HEIGHT);
    graphics().endFill();

    double inner = PANEL_W - 2 * PADDING;
    auto titleField = label(title_, 22, true, 0x1B2A41, inner);
    auto messageField = label(message_, 15, false, 0x33404F, inner);
    // The button row and the gap above it count only when there are buttons. With a title 30 high,
    // a message 40 high and one button this is 28 + 30 + 14 + 40 + 24 + 40 + 28 = 204, so top is
    // -102; without buttons it is 140.
    double height = PADDING + titleField->height() + 14 + messageField->height() +
                    (buttons_.empty() ? 0 : 24 + BUTTON_H) + PADDING;
    double top = -height / 2;

    auto panel = rt::Shape::create();
    panel->graphics().beginFill(0xF4F6F9);
    panel->graphics().drawRoundRect(-PANEL_W / 2, top, PANEL_W, height, 18, 18);
    panel->graphics().endFill();
    panel->graphics().beginFill(0xD8433B);
    panel->graphics().drawRect(-PANEL_W / 2 + 18, top, PANEL_W - 36, 5);
    panel->graphics().endFill();
    addChild(panel);

    titleField->setX(-inner / 2);
    titleField->setY(top + PADDING);
    addChild(titleField);
    messageField->setX(-inner / 2);
    messageField->setY(titleField->y() + titleField->height() + 14);
    addChild(messageField);

    // size() is unsigned, so size() - 1 would wrap round to a huge number on an empty list; the
    // check prevents that. Two buttons give 2 * 150 + 24 = 324 and start at x = -162 and x = 12.
    double rowW =
        buttons_.size() * BUTTON_W + (buttons_.empty() ? 0 : (buttons_.size() - 1) * BUTTON_GAP);
    double y = messageField->y() + messageField->height() + 24;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        auto button = rt::Sprite::create();
        button->setName("btn" + std::to_string(i));
        bool first = i == 0;
        button->graphics().beginFill(first ? 0x2F6FDE : 0x5B6675);
        button->graphics().drawRoundRect(0, 0, BUTTON_W, BUTTON_H, 12, 12);
        button->graphics().endFill();
        auto text = label(buttons_[i].label, 16, true, 0xFFFFFF, BUTTON_W);
        text->setY((BUTTON_H - text->height()) / 2);
        button->addChild(text);
        button->setButtonMode(true);
        // With its children out of the way, the whole button is one click target, label included.
        button->setMouseChildren(false);
        button->setX(-rowW / 2 + i * (BUTTON_W + BUTTON_GAP));
        button->setY(y);
        button->addEventListener(
            rt::MouseEvent::CLICK, [this, i](rt::Event&) { press(i); }, false, 0, this);
        addChild(button);
    }
}

// An index past the end is ignored, which also covers a notice made without buttons.
void FallbackNotice::press(std::size_t button) {
    if (button >= buttons_.size()) {
        return;
    }
    // The action may show another notice or drop the last owner of this one.
    auto keep = std::static_pointer_cast<FallbackNotice>(shared_from_this());
    // The action is copied, so running it does not depend on the button list staying as it is.
    auto action = buttons_[button].action;
    // Removal comes before the action, so a notice put up by the action does not share the parent
    // with this one. A notice without a parent still runs its action.
    if (auto* p = parent()) {
        p->removeChild(this);
    }
    // A button with an empty action just closes the notice.
    if (action) {
        action();
    }
}

std::vector<std::string> FallbackNotice::buttonLabels() const {
    std::vector<std::string> labels;
    for (auto& b : buttons_) {
        labels.push_back(b.label);
    }
    return labels;
}

}  // namespace velto
