/*
 * Decodes big-endian numbers and AMF3 variable-length integers from a bounded buffer, checking the
 * bytes left before it moves the cursor.
 */
#include "platform/amf/ByteReader.h"

#include <bit>
#include <string>

#include "platform/amf/AmfError.h"

namespace rt::amf {

void ByteReader::truncated(std::size_t n) const {
    throw AmfError("truncated at byte " + std::to_string(pos_) + " (" + std::to_string(n) +
                   " needed, " + std::to_string(size_ - pos_) + " left)");
}

std::uint16_t ByteReader::u16() {
    need(2);
    auto v = static_cast<std::uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
    pos_ += 2;
    return v;
}

std::uint32_t ByteReader::u32() {
    need(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v = (v << 8) | data_[pos_++];
    }
    return v;
}

double ByteReader::f64() {
    need(8);
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        bits = (bits << 8) | data_[pos_++];
    }
    return std::bit_cast<double>(bits);
}

// Up to three bytes give seven bits each, with the high bit meaning more follow; a fourth gives
// all eight, making 29. For example, 81 00 sets v to 1, then returns 1 << 7 = 128.
std::uint32_t ByteReader::u29Long() {
    std::uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
        std::uint8_t b = u8();
        if ((b & 0x80) == 0) {
            return (v << 7) | b;
        }
        v = (v << 7) | (b & 0x7F);
    }
    return (v << 8) | u8();
}

}  // namespace rt::amf
