#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/amf/Amf3Writer.h"
#include "platform/amf/ByteWriter.h"
#include "platform/core/Value.h"

namespace rt::amf {

// Writes runtime values as AMF0: arrays as strict arrays, anonymous objects as objects, objects
// with a class name as typed objects, long texts as long strings. Byte arrays have no AMF0 form
// and go through the switch to AMF3. Shared arrays and objects are referenced after their first
// appearance; the tables (and those of the switched AMF3 values) last until resetReferences.
class Amf0Writer {
  public:
    Amf0Writer() : out_(&own_), amf3_(own_) {}
    explicit Amf0Writer(ByteWriter& out) : out_(&out), amf3_(out) {}
    Amf0Writer(const Amf0Writer&) = delete;
    Amf0Writer& operator=(const Amf0Writer&) = delete;

    // One value on fresh tables.
    static std::vector<std::uint8_t> encode(const rt::Value& value);

    void write(const rt::Value& value);
    // The switch marker followed by the value in AMF3.
    void writeAmf3(const rt::Value& value);
    // A strict array of `count` items; the caller writes the items next.
    void writeStrictArrayHeader(std::uint32_t count);
    // An associative (ECMA) array of the object's members.
    void writeEcmaArray(const rt::Object& members);
    void resetReferences();

    const std::vector<std::uint8_t>& bytes() const { return out_->bytes(); }
    std::vector<std::uint8_t> take() { return out_->take(); }

  private:
    void value(const rt::Value& v, int depth);
    void text(std::string_view s);
    void key(std::string_view s);
    bool reference(const rt::Value& v, const void* identity);
    void members(const rt::Object& o, int depth);

    ByteWriter own_;
    ByteWriter* out_;
    Amf3Writer amf3_;
    std::unordered_map<const void*, std::uint32_t> objects_;
    std::uint32_t objectCount_ = 0;
    std::vector<rt::Value> keep_;
};

}  // namespace rt::amf
