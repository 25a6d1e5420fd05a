#pragma once

#include <cstddef>
#include <cstdint>

namespace rt::amf {

// Bounds a decoder keeps to on outside bytes. Readers count down a copy of these as they go, so
// a limit holds for everything one reader (or one remoting packet) decodes.
struct DecodeLimits {
    // Nested arrays and objects below the top value.
    int maxDepth = 256;
    // Values and members created in all.
    std::size_t maxElements = std::size_t{1} << 20;
    // Bytes of text and byte arrays created in all, counting copies made from reference tables.
    std::size_t maxBytes = std::size_t{64} << 20;
    // Memory the values created may hold in all: their text and data, and ELEMENT_BYTES for
    // each value or member. None by default.
    std::size_t maxMemory = SIZE_MAX;
    static constexpr std::size_t ELEMENT_BYTES = 64;

    // Counts down what a read creates; throws AmfError when a limit would be passed.
    void charge(std::size_t elements, std::size_t bytes) {
        std::size_t memory = bytes + elements * ELEMENT_BYTES;
        if (elements > maxElements || bytes > maxBytes || memory > maxMemory) {
            refuse(elements, bytes);
        }
        maxElements -= elements;
        maxBytes -= bytes;
        maxMemory -= memory;
    }

  private:
    [[noreturn]] void refuse(std::size_t elements, std::size_t bytes) const;
};

}  // namespace rt::amf
