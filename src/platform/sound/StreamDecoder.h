#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/sound/SoundData.h"

namespace rt {

// Decodes an audio file on a thread of its own while its bytes arrive: the bytes are handed
// over as they download, and the growing sound can be played from its first decoded frames.
// The sound completes when the last byte is decoded, with an error when the file turned out
// damaged or truncated, or when the download failed.
class StreamDecoder {
  public:
    enum class Format { MP3, M4A };
    // A downloaded file is never allowed to make us hold more than this.
    static constexpr std::size_t MAX_BYTES = std::size_t{64} << 20;

    // `into`: a growing sound to decode into (a new one when null).
    explicit StreamDecoder(Format format, std::shared_ptr<SoundData> into = nullptr);
    // Drops what is left to decode and waits for the thread; the sound keeps what it has.
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // The application's side: more bytes, the end of the file, or a failed download.
    void feed(std::string_view bytes);
    void end();
    void fail(const std::string& error);

    Format format() const { return format_; }
    const std::shared_ptr<SoundData>& sound() const { return sound_; }
    std::size_t bytesReceived() const;
    // Waits (up to `timeoutMs` of real time) until every byte fed so far is decoded or the
    // sound is complete: for tests and benchmarks, which must not race the decoding thread.
    bool waitIdle(int timeoutMs = 5000) const;

  private:
    void run();
    std::string runMp3();
    std::string runM4a();
    // For the M4A decoder: blocks until bytes are there; 0 at the end, -1 when dropped.
    int read(std::uint8_t* buffer, int size);
    // Waits, holding `lock`, until `ready`; the thread counts as idle only while everything fed
    // so far has been looked at.
    void awaitBytes(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready);
    std::int64_t seek(std::int64_t offset, bool sizeQuery);
    // `mono`: the file has one side, which the resampler put on both.
    void append(const float* stereo, std::size_t frames, bool mono = false);

    Format format_;
    std::shared_ptr<SoundData> sound_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::string bytes_;
    std::size_t received_ = 0;  // bytes fed in all
    std::size_t dropped_ = 0;   // bytes already decoded and let go (MP3)
    std::size_t pos_ = 0;       // the decoder's position in the file
    bool ended_ = false;
    bool stopping_ = false;
    bool waiting_ = false;  // the thread waits for bytes, having decoded all it had
    // What had been fed when the thread last began to wait: bytes fed since then are not
    // decoded yet, even while the thread has not woken to take them.
    std::size_t seen_ = 0;
    bool finished_ = false;
    mutable std::condition_variable idle_;
    std::string failure_;
    std::thread thread_;
};

}  // namespace rt
