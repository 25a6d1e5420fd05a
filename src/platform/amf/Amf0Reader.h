#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/amf/Amf3Reader.h"
#include "platform/amf/ByteReader.h"
#include "platform/amf/DecodeLimits.h"
#include "platform/core/Result.h"
#include "platform/core/Value.h"

namespace rt::amf {

// Reads AMF0 values into runtime values: objects and ECMA arrays become objects (typed objects
// keep their class name), strict arrays arrays, long strings strings, XML documents XML values,
// the unsupported marker undefined, and the switch marker hands the next value to an AMF3
// reader whose tables live as long as this reader's. References to an enclosing object (cycles)
// are refused, as are movie clips and record sets.
class Amf0Reader {
  public:
    Amf0Reader(const std::uint8_t* data, std::size_t size, DecodeLimits limits = {});
    explicit Amf0Reader(const std::vector<std::uint8_t>& data, DecodeLimits limits = {})
        : Amf0Reader(data.data(), data.size(), limits) {}
    // The reader keeps a view of the bytes: a temporary would be gone before the first read.
    Amf0Reader(std::vector<std::uint8_t>&&, DecodeLimits = {}) = delete;
    Amf0Reader(const Amf0Reader&) = delete;
    Amf0Reader& operator=(const Amf0Reader&) = delete;

    // Exactly one value: bytes after it are an error.
    static Result<rt::Value> decode(const std::uint8_t* data, std::size_t size,
                                    DecodeLimits limits = {});
    static Result<rt::Value> decode(const std::vector<std::uint8_t>& data,
                                    DecodeLimits limits = {}) {
        return decode(data.data(), data.size(), limits);
    }

    // The next value. After a failure every later read fails with the same message.
    Result<rt::Value> read();
    std::size_t position() const { return in_.position(); }
    bool atEnd() const { return in_.atEnd(); }
    void resetReferences();
    const DecodeLimits& remaining() const { return left_; }

  private:
    struct Entry {
        rt::Value value;
        bool open = true;
        std::size_t elements = 0;
        std::size_t bytes = 0;
    };

    rt::Value value(int depth);
    std::string utf8(std::size_t length);
    std::size_t reserve(const rt::Value& placeholder);
    const rt::Value& close(std::size_t slot);
    void members(rt::Object& o, int depth);

    ByteReader in_;
    DecodeLimits left_;
    Amf3Reader amf3_;
    std::vector<Entry> objects_;
    std::string error_;
};

}  // namespace rt::amf
