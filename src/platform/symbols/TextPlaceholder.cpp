#include "platform/symbols/TextPlaceholder.h"

namespace rt {

std::shared_ptr<TextPlaceholder> TextPlaceholder::create(const TextFieldSpec& spec) {
    return std::shared_ptr<TextPlaceholder>(new TextPlaceholder(spec));
}

}  // namespace rt
