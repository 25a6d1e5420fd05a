/*
 * Decodes an MP3 or M4A file on its own thread while the bytes are still arriving, so the sound
 * can play before the download ends. feed(), end() and fail() change the shared state under m_ and
 * wake the worker through cv_. For MP3 the worker takes the bytes away in chunks; for M4A they
 * stay in bytes_, and the decoder pulls them through read() and seek(). Both paths append to
 * sound_, and run() finishes it with the error, if any.
 */
#include "platform/sound/StreamDecoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/sound/AacDecoder.h"
#include "platform/sound/Mp3Decoder.h"
#include "platform/sound/PcmResampler.h"

namespace rt {

StreamDecoder::StreamDecoder(Format format, std::shared_ptr<SoundData> into)
    : format_(format),
      sound_(into ? std::move(into) : SoundData::growing()),
      thread_([this] { run(); }) {}

StreamDecoder::~StreamDecoder() {
    {
        // Set under the lock, so the worker cannot miss the wake-up between checking its condition
        // and going to sleep.
        std::lock_guard lock(m_);
        stopping_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void StreamDecoder::feed(std::string_view bytes) {
    {
        std::lock_guard lock(m_);
        if (ended_ || bytes.empty()) {
            return;
        }
        // A piece that would pass the limit is not stored at all; it ends the input with a
        // failure.
        if (received_ + bytes.size() > MAX_BYTES) {
            failure_ = "audio file too large";
            ended_ = true;
        } else {
            bytes_.append(bytes);
            received_ += bytes.size();
        }
    }
    cv_.notify_all();
}

void StreamDecoder::end() {
    {
        std::lock_guard lock(m_);
        ended_ = true;
    }
    cv_.notify_all();
}

void StreamDecoder::fail(const std::string& error) {
    {
        std::lock_guard lock(m_);
        // The first ending counts: a failure reported after end() changes nothing.
        if (!ended_) {
            failure_ = error;
            ended_ = true;
        }
    }
    cv_.notify_all();
}

std::size_t StreamDecoder::bytesReceived() const {
    std::lock_guard lock(m_);
    return received_;
}

void StreamDecoder::append(const float* stereo, std::size_t frames, bool mono) {
    sound_->append(stereo, frames, mono);
}

bool StreamDecoder::waitIdle(int timeoutMs) const {
    std::unique_lock lock(m_);
    // Idle means the worker has seen the last byte received and sleeps for more. M4A input stays
    // in bytes_ after being read, so only for MP3 must the buffer be empty as well.
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return finished_ || (waiting_ && !ended_ && seen_ == received_ &&
                             (format_ == Format::M4A || bytes_.empty()));
    });
}

// Call with m_ held; the wait releases it. The condition is tested again after each wake-up, as
// notifications also come for bytes that are not enough yet.
void StreamDecoder::awaitBytes(std::unique_lock<std::mutex>& lock,
                               const std::function<bool()>& ready) {
    while (!ready()) {
        waiting_ = true;
        seen_ = received_;
        idle_.notify_all();
        cv_.wait(lock);
    }
    waiting_ = false;
}

void StreamDecoder::run() {
    std::string error = format_ == Format::MP3 ? runMp3() : runM4a();
    std::lock_guard lock(m_);
    // A failed download explains a short file better than the decoder can.
    if (!failure_.empty()) {
        error = failure_;
    } else if (stopping_ && error == "aborted") {
        error = "stopped";
    }
    // The sound is finished first, so that waitIdle() returning for finished_ implies a complete
    // sound.
    sound_->finish(error);
    finished_ = true;
    idle_.notify_all();
}

std::string StreamDecoder::runMp3() {
    Mp3Decoder mp3;
    PcmResampler resampler;
    std::vector<float> out;
    std::size_t made = 0;
    for (;;) {
        std::string chunk;
        bool last = false;
        {
            std::unique_lock lock(m_);
            awaitBytes(lock, [this] { return stopping_ || ended_ || !bytes_.empty(); });
            if (stopping_) {
                return "aborted";
            }
            if (!failure_.empty()) {
                return failure_;
            }
            // Taking the whole buffer leaves it empty for feed() and lets the decoding run without
            // the lock.
            chunk.swap(bytes_);
            dropped_ += chunk.size();
            // Read under the same lock as the chunk: once ended_ is set feed() adds nothing, so
            // this chunk is truly the last.
            last = ended_;
        }
        if (!mp3.feed(chunk)) {
            return "damaged MP3 file: " + mp3.error();
        }
        std::vector<float> pcm = mp3.takeSamples();
        if (!pcm.empty()) {
            if (!resampler.setInput(mp3.rate(), mp3.channels(), PcmResampler::interleavedFloat())) {
                return "unsupported MP3 format";
            }
            const auto* plane = reinterpret_cast<const std::uint8_t*>(pcm.data());
            out.clear();
            // Interleaved samples form one plane, and the frame count is per channel: 2304 stereo
            // samples are 1152 frames.
            resampler.convert(&plane, static_cast<int>(pcm.size() / mp3.channels()), out);
            append(out.data(), out.size() / SoundData::CHANNELS, mp3.channels() == 1);
            made += out.size() / SoundData::CHANNELS;
        }
        if (last) {
            break;
        }
    }
    out.clear();
    // The resampler may still hold a tail, which must be counted before the length is judged.
    resampler.flush(out);
    append(out.data(), out.size() / SoundData::CHANNELS, mp3.channels() == 1);
    made += out.size() / SoundData::CHANNELS;
    if (made == 0) {
        return "no MP3 audio in the file";
    }
    double declared = mp3.declaredSeconds();
    double seconds = static_cast<double>(made) / SoundData::RATE;
    // Half a second of slack: of 180 s declared, 179.6 s pass and 179.4 s are reported as
    // truncated.
    if (declared > 0 && seconds + 0.5 < declared) {
        char text[96];
        std::snprintf(text, sizeof text, "truncated MP3 file: %.1f s of %.1f s", seconds, declared);
        return text;
    }
    return {};
}

int StreamDecoder::read(std::uint8_t* buffer, int size) {
    std::unique_lock lock(m_);
    // One unread byte is enough to go on, so reads may be short; 0 is returned at the end of the
    // input, and -1 when stopped or failed.
    awaitBytes(lock, [this] { return stopping_ || ended_ || pos_ < received_; });
    if (stopping_ || !failure_.empty()) {
        return -1;
    }
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(size, 0)),
                                          received_ - std::min(pos_, received_));
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<int>(n);
}

std::int64_t StreamDecoder::seek(std::int64_t offset, bool sizeQuery) {
    std::unique_lock lock(m_);
    // The size is known only when the input has ended; until then the query answers -1 without
    // waiting.
    if (sizeQuery) {
        return ended_ ? static_cast<std::int64_t>(received_) : -1;
    }
    if (offset < 0) {
        return -1;
    }
    // A position not downloaded yet is waited for: the index may point past what is there.
    auto target = static_cast<std::size_t>(offset);
    awaitBytes(lock, [&] { return stopping_ || ended_ || target <= received_; });
    // Still beyond the received bytes after the wait means the input ended short of the target;
    // pos_ is left as it was.
    if (stopping_ || target > received_) {
        return -1;
    }
    pos_ = target;
    return offset;
}

std::string StreamDecoder::runM4a() {
    return AacDecoder::run([this](std::uint8_t* b, int n) { return read(b, n); },
                           [this](std::int64_t o, bool q) { return seek(o, q); },
                           [this](const float* stereo, std::size_t frames, bool mono) {
                               append(stereo, frames, mono);
                               std::lock_guard lock(m_);
                               // False asks the decoder to give up, so that destruction does not
                               // wait for the rest of the file.
                               return !stopping_;
                           });
}

}  // namespace rt
