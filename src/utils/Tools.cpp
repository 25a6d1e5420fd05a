#include "utils/Tools.h"

#include <array>
#include <utility>

#include "platform/device/DeviceFacts.h"

namespace velto {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 25> CAPABILITY_NAMES{{
    {"AVD", "avHardwareDisable"},
    {"ACC", "hasAccessibility"},
    {"A", "hasAudio"},
    {"AE", "hasAudioEncoder"},
    {"EV", "hasEmbeddedVideo"},
    {"IME", "hasIME"},
    {"MP3", "hasMP3"},
    {"PR", "hasPrinting"},
    {"SB", "hasScreenBroadcast"},
    {"SP", "hasScreenPlayback"},
    {"SA", "hasStreamingAudio"},
    {"SV", "hasStreamingVideo"},
    {"TLS", "hasTLS"},
    {"VE", "hasVideoEncoder"},
    {"DEB", "isDebugger"},
    {"L", "language"},
    {"LFD", "localFileReadDisable"},
    {"M", "manufacturer"},
    {"OS", "os"},
    {"AR", "pixelAspectRatio"},
    {"PT", "playerType"},
    {"COL", "screenColor"},
    {"DP", "screenDPI"},
    {"R", "screenResolution"},
    {"V", "version"},
}};

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A "%" that starts no escape stays as it is.
std::string percentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hexValue(s[i + 1]);
            int lo = hexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

}  // namespace

std::string Tools::decodeCapabilities(std::string_view capabilities) {
    std::string own;
    if (capabilities.empty()) {
        own = rt::DeviceFacts::current().capabilities();
        capabilities = own;
    }
    std::string out = std::string(38, '-') + " Capabilities\n";
    while (!capabilities.empty()) {
        std::size_t amp = capabilities.find('&');
        std::string_view item = capabilities.substr(0, amp);
        std::size_t eq = item.find('=');
        std::string_view code = item.substr(0, eq);
        std::string value =
            eq == std::string_view::npos ? std::string() : percentDecode(item.substr(eq + 1));
        if (value == "t") {
            value = "Y";
        } else if (value == "f") {
            value = "N";
        }
        std::string_view name = code;
        for (const auto& [c, n] : CAPABILITY_NAMES) {
            if (c == code) {
                name = n;
                break;
            }
        }
        out += std::string(name) + ":" + value + "\n";
        if (amp == std::string_view::npos) {
            break;
        }
        capabilities.remove_prefix(amp + 1);
    }
    out += std::string(51, '-');
    return out;
}

}  // namespace velto
