#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/core/Diagnostics.h"
#include "platform/display/BitmapData.h"
#include "platform/symbols/SymbolLibrary.h"

// SVG art of a symbol, drawn at its own size and at a given one: any file must give a picture
// of bounded size or none, never a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each refused input is reported; the run's output keeps to the fuzzer's own lines.
    static bool quiet =
        (rt::Diagnostics::setSink([](rt::Diagnostics::Level, const std::string&) {}), true);
    (void)quiet;
    static const std::string path = "/tmp/velto-svg-fuzz-" + std::to_string(getpid()) + ".svg";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    rt::SymbolLibrary library;
    for (auto [w, h] : {std::pair{0, 0}, std::pair{64, 32}}) {
        auto art = library.art(path, w, h);
        if (art && (art->width() > 4096 || art->height() > 4096)) {
            __builtin_trap();
        }
    }
    return 0;
}
