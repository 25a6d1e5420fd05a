#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "utils/SoundList.h"

// The shipped sound list as a damaged copy holds it: reading never fails, and no file it names
// may lead out of the sounds folder.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto list =
        velto::SoundList::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!list) {
        return 0;
    }
    for (const auto& e : *list) {
        if (!e.file) {
            continue;
        }
        if (e.source.empty() || e.source.front() == '/' || e.source.back() == '/') {
            __builtin_trap();
        }
        std::istringstream parts(e.source);
        for (std::string seg; std::getline(parts, seg, '/');) {
            if (seg.empty() || seg == "." || seg == "..") {
                __builtin_trap();
            }
        }
    }
    return 0;
}
