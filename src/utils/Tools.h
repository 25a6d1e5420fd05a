#pragma once

#include <string>
#include <string_view>

namespace velto {

// Small utilities that views and services share.
class Tools {
  public:
    // The capabilities as one readable line each ("hasAudio:Y"), between two dashed lines.
    // Without text, the platform's own capability summary.
    static std::string decodeCapabilities(std::string_view capabilities = {});
};

}  // namespace velto
