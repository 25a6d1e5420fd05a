#include "platform/sound/PcmResampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "platform/sound/SoundData.h"

namespace rt {

PcmResampler::~PcmResampler() {
    swr_free(&swr_);
}

int PcmResampler::interleavedFloat() {
    return AV_SAMPLE_FMT_FLT;
}

bool PcmResampler::setInput(int rate, int channels, int sampleFormat) {
    if (swr_ && rate == rate_ && channels == channels_ && sampleFormat == format_) {
        return true;
    }
    swr_free(&swr_);
    if (rate <= 0 || channels <= 0 || channels > 64) {
        return false;
    }
    AVChannelLayout in{};
    av_channel_layout_default(&in, channels);
    AVChannelLayout out{};
    av_channel_layout_default(&out, SoundData::CHANNELS);
    int rc = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_FLT, SoundData::RATE, &in,
                                 static_cast<AVSampleFormat>(sampleFormat), rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (rc < 0 || swr_init(swr_) < 0) {
        swr_free(&swr_);
        return false;
    }
    rate_ = rate;
    channels_ = channels;
    format_ = sampleFormat;
    return true;
}

bool PcmResampler::convert(const std::uint8_t* const* planes, int frames, std::vector<float>& out) {
    if (!swr_ || frames < 0) {
        return false;
    }
    int room = swr_get_out_samples(swr_, frames);
    if (room <= 0) {
        return true;
    }
    std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(room) * SoundData::CHANNELS);
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + at);
    int made = swr_convert(swr_, &dst, room, const_cast<const std::uint8_t**>(planes), frames);
    out.resize(at + static_cast<std::size_t>(std::max(made, 0)) * SoundData::CHANNELS);
    return made >= 0;
}

void PcmResampler::flush(std::vector<float>& out) {
    if (swr_) {
        convert(nullptr, 0, out);
    }
}

}  // namespace rt
