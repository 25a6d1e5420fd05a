#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/Value.h"

// A JSON reply or file from outside: whatever reads must write back into JSON that reads again
// to the same text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto v = rt::Value::parseJson(text);
    if (!v) {
        return 0;
    }
    std::string once = v->toJson();
    auto again = rt::Value::parseJson(once);
    if (!again || again->toJson() != once) {
        __builtin_trap();
    }
    (void)v->toString();
    return 0;
}
