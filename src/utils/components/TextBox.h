#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

// A text field of the developer screens with its own vertical scroll bar: a background that
// jumps to where it is clicked and a 16-unit cursor that follows the scroll position and can
// be dragged.
class TextBox : public rt::SymbolClip {
  public:
    static constexpr double CURSOR_HEIGHT = 16;

    static std::shared_ptr<TextBox> create();
    ~TextBox() override;

    // The bar is shown beside the field and follows it.
    bool scrolling() const { return scrolling_; }
    void setScrolling(bool on);
    bool scrollBarDragging() const { return scrollBarDragging_; }

    // Forwarded to the field. Scroll positions run from 1 to maxScrollV.
    rt::TextFieldAutoSize autoSize() const { return txtText_->autoSize(); }
    void setAutoSize(rt::TextFieldAutoSize a);
    rt::TextFieldType type() const { return txtText_->type(); }
    void setType(rt::TextFieldType t) { txtText_->setType(t); }
    rt::TextFormat defaultTextFormat() const { return txtText_->defaultTextFormat(); }
    void setDefaultTextFormat(const rt::TextFormat& f) { txtText_->setDefaultTextFormat(f); }
    int maxScrollV() const { return txtText_->maxScrollV(); }
    int scrollV() const { return txtText_->scrollV(); }
    void setScrollV(int line) { txtText_->setScrollV(line); }
    bool border() const { return txtText_->border(); }
    void setBorder(bool v) { txtText_->setBorder(v); }
    bool multiline() const { return txtText_->multiline(); }
    void setMultiline(bool v);
    bool background() const { return txtText_->background(); }
    void setBackground(bool v) { txtText_->setBackground(v); }
    std::uint32_t borderColor() const { return txtText_->borderColor(); }
    void setBorderColor(std::uint32_t rgb) { txtText_->setBorderColor(rgb); }
    std::uint32_t backgroundColor() const { return txtText_->backgroundColor(); }
    void setBackgroundColor(std::uint32_t rgb) { txtText_->setBackgroundColor(rgb); }
    bool selectable() const { return txtText_->selectable(); }
    void setSelectable(bool v) { txtText_->setSelectable(v); }
    std::uint32_t textColor() const { return txtText_->textColor(); }
    void setTextColor(std::uint32_t rgb) { txtText_->setTextColor(rgb); }
    std::string text() const { return txtText_->text(); }
    void setText(std::string_view text);
    std::string htmlText() const { return txtText_->htmlText(); }
    void setHtmlText(std::string_view html);
    std::string getLineText(int line) const { return txtText_->getLineText(line); }
    // The box's size is its field's (the bar stands outside it).
    double width() const { return txtText_->boxWidth(); }
    double height() const { return txtText_->boxHeight(); }
    void setWidth(double w) override;
    void setHeight(double h) override;

    const std::shared_ptr<rt::TextField>& field() const { return txtText_; }
    const std::shared_ptr<rt::MovieClip>& scrollBarBG() const { return scrollBarBG_; }
    const std::shared_ptr<rt::MovieClip>& scrollBarCursor() const { return scrollBarCursor_; }

  private:
    TextBox();
    void removeHandlers();
    void placeBar();
    // Room the cursor travels in: the field's height less the cursor's.
    double track() const;
    void onScroll();
    void onBackgroundClick(const rt::MouseEvent& e);
    void onCursorDown();
    void onCursorLeft(const rt::MouseEvent& e);
    void onDragFrame();
    // The cursor under the pointer, on the track.
    void followPointer();
    // The scroll position the cursor's place on the track stands for.
    void dragScroll();
    void stopDragging();

    std::shared_ptr<rt::TextField> txtText_;
    std::shared_ptr<rt::MovieClip> scrollBarBG_;
    std::shared_ptr<rt::MovieClip> scrollBarCursor_;
    bool scrolling_ = true;
    bool scrollBarDragging_ = false;
    double grabY_ = 0;
    std::vector<rt::Connection> handlers_;
    rt::Connection dragFrame_;
};

}  // namespace velto
