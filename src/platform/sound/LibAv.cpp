#include "platform/sound/LibAv.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace rt {

namespace {

#define VELTO_STR2(x) #x
#define VELTO_STR(x) VELTO_STR2(x)

// The versions the headers describe, so that the layouts this code was built against match.
struct Library {
    const char* file;
    void* handle = nullptr;
};
Library avutil{"libavutil.so." VELTO_STR(LIBAVUTIL_VERSION_MAJOR)};
Library swresample{"libswresample.so." VELTO_STR(LIBSWRESAMPLE_VERSION_MAJOR)};
Library avcodec{"libavcodec.so." VELTO_STR(LIBAVCODEC_VERSION_MAJOR)};
Library avformat{"libavformat.so." VELTO_STR(LIBAVFORMAT_VERSION_MAJOR)};

LibAv loaded;
std::mutex failureLock;
std::string failure;
std::atomic<bool> decoding{false};

bool fail(std::string why) {
    std::lock_guard lock(failureLock);
    failure = std::move(why);
    return false;
}

bool open(Library& lib) {
    // Kept open for the life of the process: decoders may run until exit.
    lib.handle = dlopen(lib.file, RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) {
        const char* why = dlerror();
        return fail(std::string("cannot open ") + lib.file + (why ? std::string(": ") + why : ""));
    }
    return true;
}

// Resolves the functions of the libraries opened so far; those of the others stay null.
bool resolve() {
#define VELTO_LIBAV_LOAD(lib, name)                                                      \
    if (lib.handle && !loaded.name) {                                                    \
        loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(lib.handle, #name)); \
        if (!loaded.name) {                                                              \
            return fail(std::string("no ") + #name + " in " + lib.file);                 \
        }                                                                                \
    }
    VELTO_LIBAV_FUNCTIONS(VELTO_LIBAV_LOAD)
#undef VELTO_LIBAV_LOAD
    return true;
}

}  // namespace

const LibAv* LibAv::converter() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        ok = open(avutil) && open(swresample) && resolve();
        if (ok) {
            // Failures come back to us as values; the libraries' log lines would be noise.
            loaded.av_log_set_level(AV_LOG_QUIET);
        }
    });
    return ok ? &loaded : nullptr;
}

const LibAv* LibAv::decoder() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        decoding = true;
        ok = converter() && open(avcodec) && open(avformat) && resolve();
    });
    return ok ? &loaded : nullptr;
}

std::string LibAv::error() {
    std::lock_guard lock(failureLock);
    return failure;
}

bool LibAv::decoderOpened() {
    return decoding;
}

}  // namespace rt
