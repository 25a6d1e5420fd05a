/*
 * Appends numbers to a byte vector, high byte first whatever the host's byte order, because bytes
 * are picked out by shifting.
 */
#include "platform/amf/ByteWriter.h"

#include <bit>
#include <cstring>

namespace rt::amf {

void ByteWriter::u16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
    out_.push_back(static_cast<std::uint8_t>(v));
}

void ByteWriter::u32(std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out_.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void ByteWriter::f64(double v) {
    auto bits = std::bit_cast<std::uint64_t>(v);
    for (int shift = 56; shift >= 0; shift -= 8) {
        out_.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

// Seven bits go in each byte, high bits first, with 0x80 set on all but the last. For example, 300
// is 2 * 128 + 44, written as 82 2C. The mask lets callers pass sign-extended negatives.
void ByteWriter::u29(std::uint32_t v) {
    v &= 0x1FFFFFFF;
    if (v < 0x80) {
        out_.push_back(static_cast<std::uint8_t>(v));
    } else if (v < 0x4000) {
        out_.push_back(static_cast<std::uint8_t>((v >> 7) | 0x80));
        out_.push_back(static_cast<std::uint8_t>(v & 0x7F));
    } else if (v < 0x200000) {
        out_.push_back(static_cast<std::uint8_t>((v >> 14) | 0x80));
        out_.push_back(static_cast<std::uint8_t>(((v >> 7) & 0x7F) | 0x80));
        out_.push_back(static_cast<std::uint8_t>(v & 0x7F));
    } else {
        // The fourth byte carries eight bits, so the first three carry bits 28..8.
        out_.push_back(static_cast<std::uint8_t>((v >> 22) | 0x80));
        out_.push_back(static_cast<std::uint8_t>(((v >> 15) & 0x7F) | 0x80));
        out_.push_back(static_cast<std::uint8_t>(((v >> 8) & 0x7F) | 0x80));
        out_.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
}

void ByteWriter::raw(const std::uint8_t* data, std::size_t size) {
    // An empty view may hold a null pointer, so nothing is done with it.
    if (size != 0) {
        out_.insert(out_.end(), data, data + size);
    }
}

void ByteWriter::raw(std::string_view text) {
    raw(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Overwrites four bytes already written, without growing the buffer; at + 4 must not exceed its
// size.
void ByteWriter::patchU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }
}

// The swap hands over the buffer without copying and leaves this writer empty, ready for use
// again.
std::vector<std::uint8_t> ByteWriter::take() {
    std::vector<std::uint8_t> out;
    out.swap(out_);
    return out;
}

}  // namespace rt::amf
