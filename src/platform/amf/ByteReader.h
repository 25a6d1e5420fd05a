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
    void need(std::size_t n) const {
        if (n > size_ - pos_) {
            truncated(n);
        }
    }

    std::uint8_t u8() {
        need(1);
        return data_[pos_++];
    }
    std::uint16_t u16();
    std::uint32_t u32();
    std::int16_t s16() { return static_cast<std::int16_t>(u16()); }
    double f64();
    std::uint32_t u29() {
        // Most lengths, references and small integers fit one byte.
        if (pos_ < size_ && (data_[pos_] & 0x80) == 0) {
            return data_[pos_++];
        }
        return u29Long();
    }
    // A view of the next n bytes, valid as long as the input is.
    std::string_view bytes(std::size_t n) {
        need(n);
        std::string_view view(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return view;
    }
    void skip(std::size_t n) { bytes(n); }
    // The unread bytes start here.
    const std::uint8_t* cursor() const { return data_ + pos_; }

  private:
    [[noreturn]] void truncated(std::size_t n) const;
    std::uint32_t u29Long();

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace rt::amf
