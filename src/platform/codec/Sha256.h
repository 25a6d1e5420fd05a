#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

// The SHA-256 digest (FIPS 180-4) of a byte string: a one-way fingerprint, for values that
// may be told apart but never shown (a credential in an analytics record).
class Sha256 {
  public:
    static std::array<std::uint8_t, 32> digest(std::string_view data);
    // The digest as 64 lower-case hexadecimal digits.
    static std::string hex(std::string_view data);
};

}  // namespace rt
