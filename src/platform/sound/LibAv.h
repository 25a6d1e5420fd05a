#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <string>

namespace rt {

// The audio decoding and conversion libraries, opened on first use rather than linked: with
// their dozens of codec dependencies they would take about 11 MiB of every process, though
// only a game's music needs them. Each member is the function of the same name.
class LibAv {
  public:
    // The sample conversion functions (the `avutil` and `swresample` groups), opened once
    // (thread-safe); null when a library or function is missing, with the reason in `error()`.
    static const LibAv* converter();
    // All of them, the demuxer and decoders included: far heavier, opened only for M4A audio.
    static const LibAv* decoder();
    static std::string error();
    // Whether the decoders have been opened in this process (for the memory benchmark).
    static bool decoderOpened();

#define VELTO_LIBAV_FUNCTIONS(X)              \
    X(avutil, av_log_set_level)               \
    X(avutil, av_strerror)                    \
    X(avutil, av_malloc)                      \
    X(avutil, av_free)                        \
    X(avutil, av_freep)                       \
    X(avutil, av_frame_alloc)                 \
    X(avutil, av_frame_free)                  \
    X(avutil, av_channel_layout_default)      \
    X(avutil, av_channel_layout_uninit)       \
    X(swresample, swr_alloc_set_opts2)        \
    X(swresample, swr_init)                   \
    X(swresample, swr_free)                   \
    X(swresample, swr_get_out_samples)        \
    X(swresample, swr_convert)                \
    X(avcodec, av_packet_alloc)               \
    X(avcodec, av_packet_free)                \
    X(avcodec, av_packet_unref)               \
    X(avcodec, avcodec_find_decoder)          \
    X(avcodec, avcodec_alloc_context3)        \
    X(avcodec, avcodec_free_context)          \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_open2)                 \
    X(avcodec, avcodec_send_packet)           \
    X(avcodec, avcodec_receive_frame)         \
    X(avformat, avio_alloc_context)           \
    X(avformat, avio_context_free)            \
    X(avformat, avformat_alloc_context)       \
    X(avformat, av_find_input_format)         \
    X(avformat, avformat_open_input)          \
    X(avformat, avformat_close_input)         \
    X(avformat, av_find_best_stream)          \
    X(avformat, av_read_frame)
#define VELTO_LIBAV_MEMBER(lib, name) decltype(&::name) name = nullptr;
    VELTO_LIBAV_FUNCTIONS(VELTO_LIBAV_MEMBER)
#undef VELTO_LIBAV_MEMBER
};

}  // namespace rt
