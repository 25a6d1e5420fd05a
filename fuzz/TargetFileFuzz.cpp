// The shipped target file, whose first four characters pick the servers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Startup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!velto::Startup::isTargetText(text)) {
        return 0;
    }
    for (char c : text) {
        if (c == '\0' || static_cast<unsigned char>(c) >= 0x7F) {
            __builtin_trap();
        }
    }
    (void)text.substr(0, 4);
    return 0;
}
