/*
 * Converts PCM of a given rate, channel count and sample format to the mixer's stereo float,
 * appending to the caller's vector. setInput must succeed first: it chooses either a plain copy
 * (direct_) or a libswresample context (swr_), and convert follows that choice. flush then
 * collects what the context still holds.
 */
#include "platform/sound/PcmResampler.h"

#include <algorithm>
#include <cmath>

#include "platform/sound/LibAv.h"
#include "platform/sound/SoundData.h"

namespace rt {

namespace {

// What the conversion library's default mix gives each side from a mono channel.
constexpr float MONO_TO_SIDE = static_cast<float>(M_SQRT1_2);

}  // namespace

PcmResampler::~PcmResampler() {
    if (swr_) {
        // A context exists only if converter() succeeded earlier, and its result never changes, so
        // it is not null here.
        LibAv::converter()->swr_free(&swr_);
    }
}

int PcmResampler::interleavedFloat() {
    return AV_SAMPLE_FMT_FLT;
}

bool PcmResampler::setInput(int rate, int channels, int sampleFormat) {
    // An unchanged format keeps the context along with the samples buffered in it; after a failure
    // neither mode is set, so the same values are tried again.
    if ((swr_ || direct_) && rate == rate_ && channels == channels_ && sampleFormat == format_) {
        return true;
    }
    // Samples still held by the old context are lost here unless flush was called before.
    if (swr_) {
        LibAv::converter()->swr_free(&swr_);
    }
    direct_ = false;
    if (rate <= 0 || channels <= 0 || channels > 64) {
        return false;
    }
    rate_ = rate;
    channels_ = channels;
    format_ = sampleFormat;
    // Interleaved float at the mixer's rate (the sound effects) needs no conversion library:
    // copied, or spread to both sides, exactly as the library would.
    if (rate == SoundData::RATE && sampleFormat == AV_SAMPLE_FMT_FLT && channels <= 2) {
        direct_ = true;
        return true;
    }
    const LibAv* av = LibAv::converter();
    if (!av) {
        return false;
    }
    AVChannelLayout in{};
    av->av_channel_layout_default(&in, channels);
    AVChannelLayout out{};
    av->av_channel_layout_default(&out, SoundData::CHANNELS);
    int rc = av->swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_FLT, SoundData::RATE, &in,
                                     static_cast<AVSampleFormat>(sampleFormat), rate, 0, nullptr);
    av->av_channel_layout_uninit(&in);
    av->av_channel_layout_uninit(&out);
    if (rc < 0 || av->swr_init(swr_) < 0) {
        // swr_free also nulls swr_, so convert refuses until a later setInput succeeds.
        av->swr_free(&swr_);
        return false;
    }
    return true;
}

bool PcmResampler::convert(const std::uint8_t* const* planes, int frames, std::vector<float>& out) {
    if (frames < 0 || (!swr_ && !direct_)) {
        return false;
    }
    if (direct_) {
        // Direct mode holds nothing back, so there is no tail to deliver.
        if (!planes || frames == 0) {
            return true;
        }
        const auto* in = reinterpret_cast<const float*>(planes[0]);
        std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(frames) * SoundData::CHANNELS);
        float* dst = out.data() + at;
        if (channels_ == 1) {
            for (int i = 0; i < frames; ++i) {
                // A mono sample of 0.5 becomes about 0.354 on each side.
                dst[2 * i] = dst[2 * i + 1] = in[i] * MONO_TO_SIDE;
            }
        } else {
            std::copy(in, in + static_cast<std::size_t>(frames) * SoundData::CHANNELS, dst);
        }
        return true;
    }
    const LibAv* av = LibAv::converter();
    // An upper bound that includes buffered samples; the vector is grown to it, then cut to what
    // was made. With room for 1000 frames and 960 made, 2000 new floats shrink to 1920.
    int room = av->swr_get_out_samples(swr_, frames);
    if (room <= 0) {
        return true;
    }
    std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(room) * SoundData::CHANNELS);
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + at);
    int made = av->swr_convert(swr_, &dst, room, const_cast<const std::uint8_t**>(planes), frames);
    // A negative result counts as zero, restoring the vector's earlier length.
    out.resize(at + static_cast<std::size_t>(std::max(made, 0)) * SoundData::CHANNELS);
    return made >= 0;
}

void PcmResampler::flush(std::vector<float>& out) {
    if (swr_) {
        // Null input makes the library release its delayed samples.
        convert(nullptr, 0, out);
    }
}

}  // namespace rt
