#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rt::amf {

// A bounded big-endian cursor over bytes it does not own. Every read checks the bytes left and
// throws AmfError when they run out.
class ByteReader {
  public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ == size_; }
    // Throws unless n more bytes are there.
    void need(std::size_t n) const;

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int16_t s16() { return static_cast<std::int16_t>(u16()); }
    double f64();
    std::uint32_t u29();
    // A view of the next n bytes, valid as long as the input is.
    std::string_view bytes(std::size_t n);
    void skip(std::size_t n) { bytes(n); }
    // The unread bytes start here.
    const std::uint8_t* cursor() const { return data_ + pos_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace rt::amf
