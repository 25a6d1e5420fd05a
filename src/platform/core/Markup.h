#pragma once

#include <string>
#include <string_view>

namespace rt {

// Outside text made safe for markup (HTML text fields, XML attributes and elements): the five
// special characters become entities, so the text can never open a tag.
std::string escapeMarkup(std::string_view text);

}  // namespace rt
