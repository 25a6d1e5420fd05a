#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rt::amf {

// A growing big-endian byte buffer, the output of the AMF writers.
class ByteWriter {
  public:
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void s16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void f64(double v);
    // AMF3 variable-length integer; only the low 29 bits are written.
    void u29(std::uint32_t v);
    void raw(const std::uint8_t* data, std::size_t size);
    void raw(std::string_view text);
    void patchU32(std::size_t at, std::uint32_t v);

    std::size_t size() const { return out_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return out_; }
    std::vector<std::uint8_t> take();
    void clear() { out_.clear(); }

  private:
    std::vector<std::uint8_t> out_;
};

}  // namespace rt::amf
