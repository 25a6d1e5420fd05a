/*
 * Shows text in a field with a scroll bar that can be switched on and off. Position flows both
 * ways: onScroll moves the cursor to match the text, while a drag or a click on the background
 * sets the text's scroll line from a place on the track. scrollBarDragging_ decides which side
 * leads, so the two do not fight over the cursor. The bar's listeners exist only while scrolling
 * is on, and the setters place the bar again only then.
 */
#include "utils/components/TextBox.h"

#include <algorithm>
#include <cmath>

#include "platform/display/MouseEvent.h"
#include "platform/display/Stage.h"

namespace velto {

TextBox::TextBox() : SymbolClip("mcTextBox") {
    txtText_ = bind<rt::TextField>("txtText");
    scrollBarBG_ = bind<rt::MovieClip>("scrollBarBG");
    scrollBarCursor_ = bind<rt::MovieClip>("scrollBarCursor");
    // Only the off path may run in a constructor; switching on calls shared_from_this, which needs
    // an owning shared_ptr.
    setScrolling(false);
    scrollBarDragging_ = false;
    scrollBarCursor_->gotoAndStop("OUT");
    txtText_->setText("");
}

TextBox::~TextBox() {
    removeHandlers();
}

std::shared_ptr<TextBox> TextBox::create() {
    return std::shared_ptr<TextBox>(new TextBox());
}

void TextBox::removeHandlers() {
    for (auto& h : handlers_) {
        h.disconnect();
    }
    handlers_.clear();
    // The frame listener of a drag is kept apart from handlers_, so that stopDragging can end it
    // alone.
    dragFrame_.disconnect();
}

void TextBox::setScrolling(bool on) {
    scrolling_ = on;
    if (!on) {
        if (scrollBarBG_->parent() == this) {
            removeChild(scrollBarBG_.get());
        }
        if (scrollBarCursor_->parent() == this) {
            removeChild(scrollBarCursor_.get());
        }
        removeHandlers();
        scrollBarDragging_ = false;
        return;
    }
    if (scrollBarBG_->parent() != this) {
        addChild(scrollBarBG_);
    }
    if (scrollBarCursor_->parent() != this) {
        addChild(scrollBarCursor_);
    }
    // Turning the bar on twice must not leave two sets of handlers.
    removeHandlers();
    placeBar();
    std::weak_ptr<TextBox> weak = std::static_pointer_cast<TextBox>(shared_from_this());
    // Wraps a handler so that it holds the box weakly: the listeners neither keep the box alive
    // nor run once it is gone.
    auto with = [weak](auto fn) {
        return [weak, fn](rt::Event& e) {
            if (auto box = weak.lock()) {
                fn(*box, e);
            }
        };
    };
    handlers_.push_back(txtText_->addEventListener(
        rt::Event::SCROLL, with([](TextBox& b, rt::Event&) { b.onScroll(); })));
    handlers_.push_back(scrollBarCursor_->addEventListener(
        rt::MouseEvent::MOUSE_DOWN, with([](TextBox& b, rt::Event&) { b.onCursorDown(); })));
    handlers_.push_back(scrollBarCursor_->addEventListener(
        rt::MouseEvent::MOUSE_UP, with([](TextBox& b, rt::Event&) { b.stopDragging(); })));
    handlers_.push_back(scrollBarCursor_->addEventListener(
        rt::MouseEvent::MOUSE_OUT, with([](TextBox& b, rt::Event& e) {
            if (auto* m = dynamic_cast<rt::MouseEvent*>(&e)) {
                b.onCursorLeft(*m);
            }
        })));
    handlers_.push_back(
        scrollBarBG_->addEventListener(rt::MouseEvent::CLICK, with([](TextBox& b, rt::Event& e) {
                                           if (auto* m = dynamic_cast<rt::MouseEvent*>(&e)) {
                                               b.onBackgroundClick(*m);
                                           }
                                       })));
    // Puts the cursor where the text already stands, without waiting for the first scroll event.
    onScroll();
}

// Sets the bar against the field's right edge, as tall as the field. The cursor returns to the top
// here; its place along the track comes from onScroll.
void TextBox::placeBar() {
    double w = txtText_->boxWidth(), h = txtText_->boxHeight();
    scrollBarBG_->setPosition(w, 0);
    scrollBarBG_->setHeight(h);
    scrollBarCursor_->setPosition(w, 0);
}

// The distance the cursor's top edge can travel. The floor of 0 also keeps the upper limit of the
// clamp in followPointer from falling below its lower one.
double TextBox::track() const {
    return std::max(txtText_->boxHeight() - CURSOR_HEIGHT, 0.0);
}

void TextBox::onScroll() {
    if (txtText_->numLines() == 0) {
        scrollBarCursor_->setVisible(false);
        stopDragging();
        return;
    }
    // Shown again once there are lines, or a box emptied once would lose its cursor for good.
    scrollBarCursor_->setVisible(true);
    int max = txtText_->maxScrollV();
    double ratio = max > 1 ? double(txtText_->scrollV() - 1) / (max - 1) : 0;
    // During a drag the pointer places the cursor. Moving it here as well would snap it to
    // whole-line positions each time dragScroll changes the line.
    if (!scrollBarDragging_) {
        scrollBarCursor_->setY(track() * ratio);
    }
}

void TextBox::onBackgroundClick(const rt::MouseEvent& e) {
    // The background is stretched to the field's height, so its local y is in unscaled units;
    // multiplying by scaleY brings it back to the units of the track.
    rt::Point local = scrollBarBG_->globalToLocal({e.stageX, e.stageY});
    // A field no taller than the cursor has no track: it scrolls to the top.
    double ratio = track() > 0 ? std::max(local.y * scrollBarBG_->scaleY() - 8, 0.0) / track() : 0;
    txtText_->setScrollV(static_cast<int>(std::ceil(ratio * txtText_->maxScrollV())));
}

void TextBox::onCursorDown() {
    if (!scrolling_ || scrollBarDragging_) {
        return;
    }
    rt::Stage* stage = this->stage();
    if (!stage) {
        return;
    }
    scrollBarDragging_ = true;
    // Where on the cursor it was grabbed, so it does not jump to the pointer. Grabbed at 50 with
    // the cursor at 42, it keeps 8; a pointer at 60 then puts the cursor at 52.
    grabY_ = globalToLocal({stage->mouseX(), stage->mouseY()}).y - scrollBarCursor_->y();
    scrollBarCursor_->gotoAndStop("DRAG");
    std::weak_ptr<TextBox> weak = std::static_pointer_cast<TextBox>(shared_from_this());
    // Following the pointer once per frame keeps the drag going even when the pointer is not over
    // the cursor.
    dragFrame_ = addEventListener(rt::Event::ENTER_FRAME, [weak](rt::Event&) {
        if (auto box = weak.lock()) {
            box->onDragFrame();
        }
    });
}

// The cursor follows the pointer as it moves, so it only counts as left when it cannot
// follow: past either end of the track or sideways off the bar.
void TextBox::onCursorLeft(const rt::MouseEvent& e) {
    if (!scrollBarDragging_) {
        return;
    }
    followPointer();
    dragScroll();
    if (!scrollBarCursor_->hitTestPoint(e.stageX, e.stageY, true)) {
        stopDragging();
    }
}

void TextBox::followPointer() {
    rt::Stage* stage = this->stage();
    if (!stage) {
        return;
    }
    double y = globalToLocal({stage->mouseX(), stage->mouseY()}).y - grabY_;
    // x stays fixed to the bar, so a sideways move cannot pull the cursor along.
    scrollBarCursor_->setPosition(txtText_->boxWidth(), std::clamp(y, 0.0, track()));
}

void TextBox::onDragFrame() {
    rt::Stage* stage = this->stage();
    // A release the cursor never saw (off the window, off the stage) still ends the drag.
    if (!stage || !stage->mouseIsDown()) {
        stopDragging();
        return;
    }
    followPointer();
    dragScroll();
}

void TextBox::dragScroll() {
    double ratio = track() > 0 ? scrollBarCursor_->y() / track() : 0;
    txtText_->setScrollV(static_cast<int>(std::ceil(ratio * txtText_->maxScrollV())));
}

// May be called with no drag under way, as onScroll does for an empty field; the cursor's frame is
// then left alone.
void TextBox::stopDragging() {
    dragFrame_.disconnect();
    if (!scrollBarDragging_) {
        return;
    }
    scrollBarDragging_ = false;
    scrollBarCursor_->gotoAndStop("OUT");
}

void TextBox::setAutoSize(rt::TextFieldAutoSize a) {
    txtText_->setAutoSize(a);
    if (scrolling_) {
        // The new mode can change the size of the field, so the bar is placed first and the cursor
        // then set on the new track.
        placeBar();
        onScroll();
    }
}

void TextBox::setMultiline(bool v) {
    txtText_->setMultiline(v);
    if (scrolling_) {
        onScroll();
    }
}

void TextBox::setText(std::string_view text) {
    txtText_->setText(text);
    if (scrolling_) {
        // New text can change the number of lines, and with it both the cursor's visibility and
        // its position.
        onScroll();
    }
}

void TextBox::setHtmlText(std::string_view html) {
    txtText_->setHtmlText(html);
    if (scrolling_) {
        onScroll();
    }
}

void TextBox::setWidth(double w) {
    txtText_->setWidth(w);
    if (scrolling_) {
        placeBar();
    }
}

void TextBox::setHeight(double h) {
    txtText_->setHeight(h);
    if (scrolling_) {
        placeBar();
        // A new height changes the length of the track, so the same scroll line belongs at another
        // y.
        onScroll();
    }
}

}  // namespace velto
