#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace velto {

// The precomputed spectrum of one audio extract: frames of small signed values at a fixed
// rate, fetched by extract id and looked up by playing time.
class Spectrum {
  public:
    static constexpr int SPECTRUM_VERSION = 1;
    // Bounds on what a downloaded file may make us allocate.
    static constexpr std::size_t MAX_INFLATED_BYTES = std::size_t{4} << 20;
    static constexpr std::size_t MAX_VALUES_PER_FRAME = 4096;

    using Frame = std::vector<double>;

    Spectrum();
    ~Spectrum();
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    // Drops what is held and fetches the file of that extract; replies are decoded in the order
    // they arrive, the last one winning.
    void load(const rt::Value& extractId);
    // A reply body: zlib data holding an AMF 3 header and the frames. False (and no data) when
    // it cannot be read.
    bool decode(const rt::ByteArray& body);
    // The frame at `seconds`, blended with the next one and scaled; null without data or past
    // the end.
    std::optional<Frame> getData(double seconds, bool interpolate = true, double gain = 1) const;
    void dispose();

    const std::optional<std::vector<Frame>>& data() const { return data_; }
    int fps() const { return fps_; }
    bool fft() const { return fft_; }
    double boost() const { return boost_; }

    // Decompresses a zlib stream, refusing output beyond `maxBytes`.
    static std::optional<rt::ByteArray> inflate(const rt::ByteArray& in, std::size_t maxBytes);

  private:
    std::optional<std::vector<Frame>> data_;
    int fps_ = 0;
    bool fft_ = false;
    double boost_ = 1;
    // Lets replies that arrive after the object is gone find it gone.
    std::shared_ptr<Spectrum*> self_;
};

}  // namespace velto
