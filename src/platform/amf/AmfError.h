#pragma once

#include <stdexcept>
#include <string>

namespace rt::amf {

// Thrown inside the decoders when the bytes cannot be read; their public entries turn it into
// a failed Result and never let it out.
class AmfError : public std::runtime_error {
  public:
    explicit AmfError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace rt::amf
