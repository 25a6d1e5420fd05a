/*
 * Fetches a compressed spectrum file, unpacks it and answers lookups by playing time. A reply
 * passes through inflate, then an AMF 3 header gives the rate and frame size, and the bytes right
 * after that header are the frames, one signed byte per value. decode stores them with a scale
 * factor derived from the largest value, and getData applies that factor at each lookup. Without
 * data, before a reply or after a failed decode, getData returns null.
 */
#include "music/Spectrum.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "platform/amf/Amf3Reader.h"
#include "remoting/CallManager.h"
#include "utils/Log.h"

namespace velto {

namespace {

// The header is a handful of keys: anything larger is not ours.
constexpr rt::amf::DecodeLimits HEADER_LIMITS{4, 64, 4096};

// A value that is not a number reads as 0, which decode treats as unusable.
double headerNumber(const rt::Value& header, const char* key) {
    const rt::Value& v = header[key];
    return v.isNumber() ? v.toNumber() : 0;
}

}  // namespace

Spectrum::Spectrum() : self_(std::make_shared<Spectrum*>(this)) {}

// A callback may hold a lock on `self_` while the object is destroyed; the null pointer tells it
// so even though the lock succeeded.
Spectrum::~Spectrum() {
    *self_ = nullptr;
}

void Spectrum::load(const rt::Value& extractId) {
    data_.reset();
    std::weak_ptr<Spectrum*> weak = self_;
    CallManager::httpGet(
        std::string("getmusic/getSpectrum"), rt::Value::object({{"extractId", extractId}}),
        [weak](const rt::Value& reply) {
            auto self = weak.lock();
            if (!self || !*self) {
                return;
            }
            if (reply.isBytes()) {
                (*self)->decode(reply.asBytes());
            }
        },
        [](const CallError& error) {
            Log::info("[Spectrum.load]", "failed", error.msg.value_or(""), error.code);
        },
        rt::Value::object({{"format", "binary"}}));
}

// Unpacks in steps of 16 KiB: 20000 bytes of output take one full chunk of 16384 and one of 3616.
// Only a stream that reaches its end mark counts; every other outcome gives nullopt, not partial
// output.
std::optional<rt::ByteArray> Spectrum::inflate(const rt::ByteArray& in, std::size_t maxBytes) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return std::nullopt;
    }
    rt::ByteArray out;
    std::uint8_t chunk[16384];
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), 0x7fffffff));
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = ::inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            break;
        }
        std::size_t produced = sizeof chunk - z.avail_out;
        // Checked before the chunk is appended, so `out` never grows past the limit; exactly
        // `maxBytes` is still accepted.
        if (out.size() + produced > maxBytes) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.insert(out.end(), chunk, chunk + produced);
        if (rc == Z_OK && produced == 0 && z.avail_in == 0) {
            rc = Z_BUF_ERROR;  // the stream stops short
        }
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

bool Spectrum::decode(const rt::ByteArray& body) {
    // Cleared first, so that a failed decode leaves no frames of the previous file behind.
    data_.reset();
    fps_ = 0;
    fft_ = false;
    boost_ = 1;
    auto raw = inflate(body, MAX_INFLATED_BYTES);
    if (!raw) {
        Log::info("[Spectrum.decode]", "not a zlib stream");
        return false;
    }
    rt::amf::Amf3Reader reader(raw->data(), raw->size(), HEADER_LIMITS);
    auto header = reader.read();
    if (!header.ok() || !header.value().isObject()) {
        Log::info("[Spectrum.decode]", "bad header");
        return false;
    }
    const rt::Value& h = header.value();
    double fps = headerNumber(h, "fps");
    double count = headerNumber(h, "c");
    double size = headerNumber(h, "s");
    // The fraction is cut off: 29.97 becomes 29, and 0.5 becomes 0, with which getData returns
    // null.
    fps_ = std::isfinite(fps) && fps > 0 && fps < 100000 ? static_cast<int>(fps) : 0;
    fft_ = h["fft"].toBoolean();
    std::size_t s = 0;
    if (std::isfinite(size) && size > 0) {
        s = static_cast<std::size_t>(std::min<double>(size, MAX_VALUES_PER_FRAME));
    }
    std::size_t c = 0;
    const std::size_t start = reader.position();
    // The frames begin where the header reader stopped; the min keeps the unsigned subtraction
    // from wrapping.
    const std::size_t available = raw->size() - std::min(start, raw->size());
    // With 10000 bytes left and 256 values per frame, a claim of 100 frames is cut to 39. A zero
    // size skips the division, leaves no frames, and still counts as a successful decode.
    if (s > 0 && std::isfinite(count) && count > 0) {
        // A short file keeps only the frames it holds whole.
        c = static_cast<std::size_t>(std::min<double>(count, static_cast<double>(available / s)));
    }
    std::vector<Frame> frames(c, Frame(s));
    int largest = 0;
    for (std::size_t i = 0; i < c; ++i) {
        for (std::size_t k = 0; k < s; ++k) {
            int v = static_cast<std::int8_t>((*raw)[start + i * s + k]);
            frames[i][k] = v;
            // The value is widened to int before abs, so -128 counts as 128.
            largest = std::max(largest, std::abs(v));
        }
    }
    // Scales the largest value to 96: a peak of 48 gives a boost of 2, a peak of 128 gives 0.75.
    // Silence keeps 1 to avoid dividing by zero.
    boost_ = largest == 0 ? 1 : 96.0 / largest;
    data_ = std::move(frames);
    return true;
}

std::optional<Spectrum::Frame> Spectrum::getData(double seconds, bool interpolate,
                                                 double gain) const {
    if (!data_ || fps_ <= 0 || !std::isfinite(seconds)) {
        return std::nullopt;
    }
    const std::vector<Frame>& frames = *data_;
    double t = std::max(0.0, seconds);
    double pos = fps_ * t;
    // Tested before the conversion to an index; it also covers an empty set of frames.
    if (pos >= static_cast<double>(frames.size())) {
        return std::nullopt;
    }
    // At 20 frames a second, 1.23 s is position 24.6: frame 24 weighs 0.4 and frame 25 weighs 0.6.
    auto i = static_cast<std::size_t>(pos);
    double f = interpolate ? pos - static_cast<double>(i) : 0;
    const Frame& a = frames[i];
    const Frame* b = i + 1 < frames.size() ? &frames[i + 1] : nullptr;
    Frame out(a.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        // After the last frame the next value counts as 0, so with interpolation the end fades
        // out.
        double next = b && k < b->size() ? (*b)[k] : 0;
        out[k] = (a[k] * (1 - f) + next * f) * boost_ * gain;
    }
    return out;
}

void Spectrum::dispose() {
    data_.reset();
    fps_ = 0;
}

}  // namespace velto
