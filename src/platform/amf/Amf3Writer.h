#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/amf/ByteWriter.h"
#include "platform/core/Value.h"

namespace rt::amf {

// Writes runtime values as AMF3. Strings, traits and shared arrays, objects and byte arrays are
// written once and referenced afterwards; the tables last until resetReferences, so several
// values written in a row (the arguments of one remoting call) share them.
class Amf3Writer {
  public:
    Amf3Writer() : out_(&own_) {}
    // Appends to another writer's buffer (the AMF0 writer's, for switched values).
    explicit Amf3Writer(ByteWriter& out) : out_(&out) {}
    Amf3Writer(const Amf3Writer&) = delete;
    Amf3Writer& operator=(const Amf3Writer&) = delete;

    // One value on fresh tables.
    static std::vector<std::uint8_t> encode(const rt::Value& value);

    void write(const rt::Value& value);
    void resetReferences();

    const std::vector<std::uint8_t>& bytes() const { return out_->bytes(); }
    std::vector<std::uint8_t> take() { return out_->take(); }

    // Values nested deeper than this are written as null, so that any reader keeping the
    // default limits can read what we write.
    static constexpr int MAX_DEPTH = 256;

  private:
    void value(const rt::Value& v, int depth);
    void number(double n);
    void utf8vr(std::string_view s);
    void inlineText(std::string_view s);
    // True when a reference was written; otherwise the value takes the next object index.
    bool objectReference(const rt::Value& v, const void* identity);
    void array(const rt::Value& v, int depth);
    void object(const rt::Value& v, int depth);

    // Looked up by view, so that only a string seen for the first time is copied.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    using TextTable = std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>>;

    ByteWriter own_;
    ByteWriter* out_;
    TextTable strings_;
    std::unordered_map<const void*, std::uint32_t> objects_;
    // Traits written so far, by class name; a class sent with other members gets traits of its own.
    struct Traits {
        std::vector<std::string> members;
        std::uint32_t index;
    };
    std::unordered_map<std::string, std::vector<Traits>, TextHash, std::equal_to<>> traits_;
    std::uint32_t traitCount_ = 0;
    std::uint32_t objectCount_ = 0;
    // Referenced values stay alive so that their addresses cannot be reused by new ones.
    std::vector<rt::Value> keep_;
};

}  // namespace rt::amf
