#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Value.h"
#include "utils/Texts.h"

// A text file as the server sends it, then the texts it defines looked up with values: neither
// the parse nor placeholders, plurals, colours and sizes may fail on any bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velto::Texts::reset();
    velto::Texts::processFile("fuzz.xml", std::string(reinterpret_cast<const char*>(data), size));
    int looked = 0;
    if (const auto* table = velto::Texts::texts()) {
        for (const auto& [id, entry] : *table) {
            if (++looked > 16) {
                break;
            }
            (void)velto::Texts::get(id, rt::Array{rt::Value(2), rt::Value("x"), rt::Value(-1.5)});
            (void)velto::Texts::get(id);
        }
    }
    for (const auto& [group, members] : velto::Texts::groups()) {
        (void)velto::Texts::getRandom(group);
        break;
    }
    return 0;
}
