#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/Diagnostics.h"
#include "platform/display/MovieClip.h"
#include "platform/symbols/SymbolLibrary.h"

// A symbol file, then a clip of each symbol it defines played through its frames: shapes,
// paths, keyframes and labels from any bytes must never fail.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each refused input is reported; the run's output keeps to the fuzzer's own lines.
    static bool quiet =
        (rt::Diagnostics::setSink([](rt::Diagnostics::Level, const std::string&) {}), true);
    (void)quiet;
    std::string_view json(reinterpret_cast<const char*>(data), size);
    rt::SymbolLibrary library;
    (void)library.loadString(json, "fuzz.json", "/nonexistent");
    int built = 0;
    for (auto& name : library.symbolNames()) {
        if (++built > 8) {
            break;
        }
        auto clip = library.createClip(name);
        if (!clip) {
            continue;
        }
        for (int f = 1; f <= clip->totalFrames() && f <= 8; ++f) {
            clip->gotoAndStop(f);
        }
        (void)clip->getBounds(clip.get());
    }
    return 0;
}
