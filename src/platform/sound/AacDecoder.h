#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace rt {

// AAC in an MP4/M4A container to PCM, through libavformat and libavcodec. It pulls its bytes
// through `read`, which may block until they arrive, so it runs on a decoding thread; a file
// whose index comes first decodes while the rest is still downloading.
class AacDecoder {
  public:
    // Fills `buffer` with up to `size` bytes; 0 at the end, negative when the input is dropped.
    using Read = std::function<int(std::uint8_t* buffer, int size)>;
    // Moves to `offset` (from the start); -1 when it cannot. With `sizeQuery` true it answers
    // the total size instead, or -1 when not known yet.
    using Seek = std::function<std::int64_t(std::int64_t offset, bool sizeQuery)>;
    // Takes decoded stereo frames at SoundData::RATE, both sides alike when the stream is
    // `mono`; false stops decoding.
    using Sink = std::function<bool(const float* stereo, std::size_t frames, bool mono)>;

    // Decodes the whole stream; "" on success, else what went wrong. A stream that ends well
    // before the duration its container declares is reported as truncated.
    static std::string run(const Read& read, const Seek& seek, const Sink& sink);
};

}  // namespace rt
