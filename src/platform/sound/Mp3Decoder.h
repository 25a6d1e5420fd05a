#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sound/SoundData.h"

struct mpg123_handle_struct;

namespace rt {

// MP3 to PCM through libmpg123's feed interface: bytes may come in pieces as they download,
// and the samples decoded so far can be taken at any time.
class Mp3Decoder {
  public:
    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // Decodes what the bytes complete; false once the stream is found broken (see error()).
    bool feed(std::string_view bytes);
    // Samples decoded since the last take, interleaved float at the stream's rate and channels.
    std::vector<float> takeSamples();
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    // Frames (samples per channel) decoded in all.
    std::size_t framesDecoded() const { return framesDecoded_; }
    const std::string& error() const { return error_; }
    // The length the file declares in its header (a VBR or encoder tag), 0 when it has none.
    double declaredSeconds() const;

    // A whole file at once, in the mixer's format; null with `error` set when it holds no audio.
    static std::shared_ptr<SoundData> decode(std::string_view bytes, std::string* error = nullptr);

  private:
    void drain();
    void readTag(std::string_view bytes);
    static constexpr std::size_t TAG_BYTES = 4096;

    mpg123_handle_struct* handle_ = nullptr;
    std::vector<float> pending_;
    int rate_ = 0;
    int channels_ = 0;
    std::size_t framesDecoded_ = 0;
    std::string error_;
    std::string head_;
    bool tagRead_ = false;
    double declaredSeconds_ = 0;
};

}  // namespace rt
