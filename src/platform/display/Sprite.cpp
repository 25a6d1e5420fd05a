/*
 * Draws the sprite's own graphics and chooses its cursor and its description.
 */
#include "platform/display/Sprite.h"

namespace rt {

std::shared_ptr<Sprite> Sprite::create() {
    return std::shared_ptr<Sprite>(new Sprite());
}

// useHandCursor_ starts true, so setButtonMode(true) alone brings the hand.
Cursor Sprite::cursor() const {
    return buttonMode_ && useHandCursor_ ? Cursor::HAND : Cursor::AUTO;
}

void Sprite::drawContent(Canvas& canvas, const RenderContext& ctx) const {
    canvas.drawGraphics(graphics_, ctx.alpha);
}

std::string Sprite::describe() const {
    return name().empty() ? std::string("sprite") : name();
}

}  // namespace rt
