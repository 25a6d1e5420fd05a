/*
 * Turns MP3 bytes, fed in pieces of whatever size, into interleaved float samples through an
 * mpg123 handle. Each feed first lets readTag copy bytes from the head of the file, then gives the
 * whole piece to the library and drains what it can decode into pending_, where it stays until
 * takeSamples. An error is final: once error_ is set, feed refuses further bytes. decode runs the
 * same path over one complete buffer.
 */
#include "platform/sound/Mp3Decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace rt {

namespace {

// Decoded files are capped: ten minutes of stereo at the highest MP3 rate.
constexpr std::size_t MAX_FRAMES = 48000u * 600u;

// The outcome of the first call is kept, so a failed initialisation is not tried again.
bool initLibrary() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = mpg123_init() == MPG123_OK; });
    return ok;
}

}  // namespace

Mp3Decoder::Mp3Decoder() {
    if (!initLibrary()) {
        error_ = "mp3 decoder unavailable";
        return;
    }
    int err = MPG123_OK;
    handle_ = mpg123_new(nullptr, &err);
    if (!handle_) {
        error_ = mpg123_plain_strerror(err);
        return;
    }
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clearing the format list first leaves float as the only encoding the library may deliver,
    // which drain relies on when it reads the buffer as floats.
    mpg123_format_none(handle_);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L}) {
        mpg123_format(handle_, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    if (mpg123_open_feed(handle_) != MPG123_OK) {
        error_ = mpg123_strerror(handle_);
        // The message is copied out before the handle goes; the null handle then makes feed refuse
        // and the destructor skip it.
        mpg123_delete(handle_);
        handle_ = nullptr;
    }
}

Mp3Decoder::~Mp3Decoder() {
    if (handle_) {
        mpg123_close(handle_);
        mpg123_delete(handle_);
    }
}

bool Mp3Decoder::feed(std::string_view bytes) {
    if (!handle_ || !error_.empty()) {
        return false;
    }
    if (!tagRead_) {
        readTag(bytes);
    }
    if (!bytes.empty() && mpg123_feed(handle_, reinterpret_cast<const unsigned char*>(bytes.data()),
                                      bytes.size()) != MPG123_OK) {
        error_ = mpg123_strerror(handle_);
        return false;
    }
    drain();
    return error_.empty();
}

void Mp3Decoder::drain() {
    unsigned char buf[16384];
    for (;;) {
        std::size_t done = 0;
        int r = mpg123_read(handle_, buf, sizeof buf, &done);
        // A new format may be reported with no samples, so the loop reads on after noting it. The
        // channel count must be known before samples can be counted as frames.
        if (r == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(handle_, &rate, &channels, &encoding);
            rate_ = static_cast<int>(rate);
            channels_ = channels;
        }
        if (done > 0 && channels_ > 0) {
            const float* f = reinterpret_cast<const float*>(buf);
            std::size_t n = done / sizeof(float);
            pending_.insert(pending_.end(), f, f + n);
            // A full buffer holds 16384 / 4 = 4096 floats, which is 2048 stereo frames.
            framesDecoded_ += n / channels_;
            // The cap counts frames, not time: 28,800,000 frames last ten minutes at 48000 Hz but
            // an hour at 8000 Hz.
            if (framesDecoded_ > MAX_FRAMES) {
                error_ = "mp3 too long";
                return;
            }
        }
        if (r == MPG123_NEED_MORE || r == MPG123_DONE) {
            return;
        }
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
            error_ = mpg123_strerror(handle_);
            return;
        }
    }
}

double Mp3Decoder::declaredSeconds() const {
    return declaredSeconds_;
}

void Mp3Decoder::readTag(std::string_view bytes) {
    // The first frame of an encoded file may be a VBR/encoder tag ("Xing" or "Info") that
    // counts the frames of the whole file.
    head_.append(bytes.substr(0, std::min(bytes.size(), TAG_BYTES - head_.size())));
    // Waits for a full head; an empty piece means no more is coming, so a shorter head is parsed
    // as it is.
    if (head_.size() < TAG_BYTES && !bytes.empty()) {
        return;
    }
    tagRead_ = true;
    auto b = [this](std::size_t i) { return static_cast<unsigned char>(head_[i]); };
    std::size_t at = 0;
    if (head_.size() >= 10 && head_.compare(0, 3, "ID3") == 0) {
        // The ID3 size has seven bits per byte and leaves out its own 10-byte header: size bytes
        // 0, 0, 2, 1 give 257, so audio starts at 267. A tag reaching past the head leaves the
        // length undeclared.
        at = 10 + ((b(6) & 0x7f) << 21 | (b(7) & 0x7f) << 14 | (b(8) & 0x7f) << 7 | (b(9) & 0x7f));
    }
    if (at + 4 > head_.size() || b(at) != 0xff || (b(at + 1) & 0xe0) != 0xe0) {
        return;
    }
    int version = (b(at + 1) >> 3) & 3;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
    int rateIndex = (b(at + 2) >> 2) & 3;
    bool mono = ((b(at + 3) >> 6) & 3) == 3;
    // Both values are reserved, and rate index 3 would read past RATES.
    if (version == 1 || rateIndex == 3) {
        return;
    }
    static const int RATES[3] = {44100, 48000, 32000};
    int rate = RATES[rateIndex] / (version == 3 ? 1 : version == 2 ? 2 : 4);
    // The tag sits after the 4-byte frame header and the side information, whose size depends on
    // version and channels.
    std::size_t side = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    std::size_t tag = at + 4 + side;
    if (tag + 12 > head_.size() ||
        (head_.compare(tag, 4, "Xing") != 0 && head_.compare(tag, 4, "Info") != 0)) {
        return;
    }
    unsigned flags = b(tag + 7);
    if (flags & 1) {
        unsigned long frames = static_cast<unsigned long>(b(tag + 8)) << 24 | b(tag + 9) << 16 |
                               b(tag + 10) << 8 | b(tag + 11);
        // 10000 MPEG 1 frames at 44100 Hz give 11,520,000 / 44100, about 261 seconds.
        declaredSeconds_ = static_cast<double>(frames) * (version == 3 ? 1152 : 576) / rate;
    }
}

std::vector<float> Mp3Decoder::takeSamples() {
    return std::exchange(pending_, {});
}

std::shared_ptr<SoundData> Mp3Decoder::decode(std::string_view bytes, std::string* error) {
    Mp3Decoder d;
    d.feed(bytes);
    std::vector<float> pcm = d.takeSamples();
    std::string why = d.error();
    // Checked before the division by channels below. An error found late also discards the samples
    // decoded before it.
    if (why.empty() && (pcm.empty() || d.channels() <= 0)) {
        why = "no mp3 audio found";
    }
    if (!why.empty()) {
        if (error) {
            *error = why;
        }
        return nullptr;
    }
    return SoundData::fromPcm(pcm.data(), pcm.size() / d.channels(), d.rate(), d.channels());
}

}  // namespace rt
