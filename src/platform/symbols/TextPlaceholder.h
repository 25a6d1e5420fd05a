#pragma once

#include "platform/display/DisplayObject.h"
#include "platform/symbols/TextFieldDef.h"

namespace rt {

// Stands for a text field while no text module has registered its factory: it keeps the
// field's box and format and draws nothing.
class TextPlaceholder : public DisplayObject {
  public:
    static std::shared_ptr<TextPlaceholder> create(const TextFieldDef& spec);

    const TextFieldDef& spec() const { return spec_; }
    std::string text() const { return spec_.text; }
    void setText(std::string t) {
        spec_.text = std::move(t);
        invalidate();
    }
    Rect contentBounds() const override { return {0, 0, spec_.width, spec_.height}; }
    bool acceptsFocus() const override { return spec_.input; }

  protected:
    explicit TextPlaceholder(TextFieldDef spec) : spec_(std::move(spec)) {}

  private:
    TextFieldDef spec_;
};

}  // namespace rt
