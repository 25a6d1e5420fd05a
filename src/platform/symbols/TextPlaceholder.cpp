/*
 * Creates placeholders through a factory, since the constructor is protected from outside callers.
 */
#include "platform/symbols/TextPlaceholder.h"

namespace rt {

std::shared_ptr<TextPlaceholder> TextPlaceholder::create(const TextFieldDef& spec) {
    return std::shared_ptr<TextPlaceholder>(new TextPlaceholder(spec));
}

}  // namespace rt
