// Addresses from outside (a campaign's page, a redirect, a configured service) and the origin
// that decides whether the session key goes with them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net/Url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string url(reinterpret_cast<const char*>(data), size);
    std::string origin = rt::Url::origin(url);
    if (origin.empty()) {
        (void)rt::Url::appendQuery(url, "a=1");
        return 0;
    }
    // "scheme://host:port": http or https, a host, a port in digits.
    std::size_t colon = origin.rfind(':');
    bool scheme = origin.rfind("http://", 0) == 0 || origin.rfind("https://", 0) == 0;
    if (!scheme || colon == std::string::npos || colon + 1 == origin.size() ||
        origin.find_first_not_of("0123456789", colon + 1) != std::string::npos ||
        origin.find("://") + 3 >= colon) {
        __builtin_trap();
    }
    // A query added to an address never moves it elsewhere. (An origin is not always an address
    // of its own: the host is read unescaped, so "%35" gives "5", which reads again as
    // "0.0.0.5", and "%%311.545" gives "%11.545", which does not read; such origins only ever
    // compare unequal, so the key is kept back.)
    std::string keyed = rt::Url::appendQuery(url, rt::Url::formEncode({{"authKey", "k"}}));
    if (rt::Url::origin(keyed) != origin) {
        __builtin_trap();
    }
    return 0;
}
