// A launching address (a link with the application's scheme, a notification, the install
// referrer) read for its private-game code, and an action string of the news and menus.
#include <cstddef>
#include <cstdint>
#include <string>

#include "classes/NavigationAction.h"
#include "platform/net/Url.h"
#include "view/page/HomePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (auto code = velto::HomePage::launchLinkCode(text); code && code->empty()) {
        __builtin_trap();
    }
    (void)rt::Url::variable(text, "code");
    // Whatever decodes must encode back into text that decodes to the same.
    if (auto decoded = rt::Url::decodeComponent(text)) {
        auto again = rt::Url::decodeComponent(rt::Url::encodeComponent(*decoded));
        if (!again || *again != *decoded) {
            __builtin_trap();
        }
    }
    auto parts = velto::NavigationAction::split(text);
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        joined += (i ? ":" : "") + parts[i];
    }
    if (parts.empty() || joined != text) {
        __builtin_trap();
    }
    return 0;
}
