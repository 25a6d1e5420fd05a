// Addresses from outside (a campaign's page, a redirect, a configured service) and the origin
// that decides whether the session key goes with them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net/Url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string url(reinterpret_cast<const char*>(data), size);
    std::string origin = rt::Url::origin(url);
    if (rt::Url::isHttp(url) != !origin.empty()) {
        __builtin_trap();
    }
    if (origin.empty()) {
        (void)rt::Url::appendQuery(url, "a=1");
        return 0;
    }
    // An origin is an address itself, and a query added to an address never moves it
    // elsewhere. (An origin need not be its own origin: a host sent escaped, "%35", reads as
    // "5", which reads again as "0.0.0.5"; such an address only ever compares unequal.)
    if (!rt::Url::isHttp(origin)) {
        __builtin_trap();
    }
    std::string keyed = rt::Url::appendQuery(url, rt::Url::formEncode({{"authKey", "k"}}));
    if (rt::Url::origin(keyed) != origin) {
        __builtin_trap();
    }
    return 0;
}
