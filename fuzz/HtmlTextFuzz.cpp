#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text/HtmlText.h"

// Markup from outside (server messages, player text): the subset reads it in one pass, and the
// HTML it writes back reads to the same characters.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view html(reinterpret_cast<const char*>(data), size);
    rt::StyledText text;
    rt::HtmlText::parse(html, rt::CharFormat{}, text);
    rt::StyledText again;
    rt::HtmlText::parse(rt::HtmlText::toHtml(text), rt::CharFormat{}, again);
    if (again.chars() != text.chars()) {
        __builtin_trap();
    }
    (void)rt::HtmlText::escape(html);
    return 0;
}
