#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Diagnostics.h"
#include "platform/store/PersistentStore.h"

// The local store file as a crash, a full disk or another program left it: opening never
// fails, a file that is not a whole JSON object is set aside whole, and what opens writes back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each refused input is reported; the run's output keeps to the fuzzer's own lines.
    static bool quiet =
        (rt::Diagnostics::setSink([](rt::Diagnostics::Level, const std::string&) {}), true);
    (void)quiet;
    namespace fs = std::filesystem;
    static const fs::path root =
        fs::temp_directory_path() / ("velto-store-fuzz-" + std::to_string(getpid()));
    static bool ready = [] {
        fs::remove_all(root);
        rt::PersistentStore::setDataFolder(root.string());
        return true;
    }();
    (void)ready;
    fs::create_directories(root / "app");
    std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(root / "app" / "S.json", std::ios::binary | std::ios::trunc) << text;
    {
        rt::PersistentStore store("app", "S");
        if (!store.data().isObject()) {
            __builtin_trap();
        }
        if (!store.setAsidePath().empty()) {
            std::ifstream in(store.setAsidePath(), std::ios::binary);
            std::string kept((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            if (kept != text) {
                __builtin_trap();
            }
        }
        store.data().set("fuzz", 1);
        (void)store.flush();
    }
    fs::remove_all(root / "app");
    return 0;
}
