/*
 * Decodes the audio of an M4A stream in one blocking call. Bytes pulled through the read callback
 * pass through libav's demuxer and decoder, then PcmResampler, and reach the sink as interleaved
 * floats. The result is an empty string on success and otherwise a message, "aborted" when the
 * source fails or the sink stops a running decode. The sink may already have had audio by the time
 * an error comes back.
 */
#include "platform/sound/AacDecoder.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/sound/LibAv.h"
#include "platform/sound/PcmResampler.h"
#include "platform/sound/SoundData.h"

namespace rt {

namespace {

// What the two callbacks below reach through libav's opaque pointer. `dropped` remembers a failed
// read, so that run can tell it from bad data whatever code libav passes on.
struct Io {
    const AacDecoder::Read* read;
    const AacDecoder::Seek* seek;
    bool dropped = false;
};

// The source's 0 means the end, which libav wants as AVERROR_EOF; a negative count means the
// source failed.
int readPacket(void* opaque, std::uint8_t* buf, int size) {
    auto* io = static_cast<Io*>(opaque);
    int n = (*io->read)(buf, size);
    if (n < 0) {
        io->dropped = true;
        return AVERROR_EXIT;
    }
    return n == 0 ? AVERROR_EOF : n;
}

std::int64_t seekTo(void* opaque, std::int64_t offset, int whence) {
    auto* io = static_cast<Io*>(opaque);
    // Not a move but a question for the total size, passed on as the seek callback's second
    // argument.
    if (whence & AVSEEK_SIZE) {
        return (*io->seek)(0, true);
    }
    if ((whence & ~AVSEEK_FORCE) != SEEK_SET) {
        return -1;
    }
    return (*io->seek)(offset, false);
}

std::string describe(const LibAv& av, const char* what, int rc) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av.av_strerror(rc, text, sizeof text);
    return std::string(what) + ": " + text;
}

// Owns the libav objects, so every return from run frees them. `av` must stay the first member:
// the packet and frame initialisers use it.
struct Demuxer {
    const LibAv& av;
    AVFormatContext* fmt = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av.av_packet_alloc();
    AVFrame* frame = av.av_frame_alloc();
    ~Demuxer() {
        av.avcodec_free_context(&codec);
        av.avformat_close_input(&fmt);
        // Closing the input leaves custom I/O to its owner. The buffer is freed through the
        // context because libav may have replaced the one first given to it, and freeing the
        // context does not free it.
        if (io) {
            av.av_freep(&io->buffer);
            av.avio_context_free(&io);
        }
        av.av_packet_free(&packet);
        av.av_frame_free(&frame);
    }
};

}  // namespace

std::string AacDecoder::run(const Read& read, const Seek& seek, const Sink& sink) {
    const LibAv* lib = LibAv::decoder();
    if (!lib) {
        return "no M4A decoder: " + LibAv::error();
    }
    const LibAv& av = *lib;
    Io io{&read, &seek};
    Demuxer d{av};
    constexpr int IO_BUFFER = 16384;
    auto* buffer = static_cast<std::uint8_t*>(av.av_malloc(IO_BUFFER));
    d.io = av.avio_alloc_context(buffer, IO_BUFFER, 0, &io, &readPacket, nullptr, &seekTo);
    d.fmt = av.avformat_alloc_context();
    if (!buffer || !d.io || !d.fmt || !d.packet || !d.frame) {
        // Without an I/O context nothing else owns the buffer; with one, Demuxer frees it.
        if (!d.io) {
            av.av_free(buffer);
        }
        return "out of memory";
    }
    // Read as a stream: a seekable input makes the demuxer look past the audio data for more
    // index before it plays, which would wait for the whole download.
    d.io->seekable = 0;
    d.fmt->pb = d.io;
    d.fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Only the MP4 family: other bytes are not what an M4A address promises.
    const AVInputFormat* mp4 = av.av_find_input_format("mp4");
    // On failure libav frees the format context and nulls the pointer, so Demuxer does not free it
    // twice.
    if (int rc = av.avformat_open_input(&d.fmt, nullptr, mp4, nullptr); rc < 0) {
        return io.dropped ? "aborted" : describe(av, "not an M4A file", rc);
    }
    int index = av.av_find_best_stream(d.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        return "no audio stream in the M4A file";
    }
    AVStream* stream = d.fmt->streams[index];
    const AVCodec* decoder = av.avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) {
        return "no decoder for the M4A audio";
    }
    d.codec = av.avcodec_alloc_context3(decoder);
    if (!d.codec || av.avcodec_parameters_to_context(d.codec, stream->codecpar) < 0 ||
        av.avcodec_open2(d.codec, decoder, nullptr) < 0) {
        return "the M4A audio decoder could not start";
    }
    // Length in seconds, from the stream or else the container: 441000 units of 1/44100 s are 10
    // s. It stays 0 when neither knows, which turns off the truncation check below.
    double declared = 0;
    if (stream->duration > 0) {
        declared = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    } else if (d.fmt->duration > 0) {
        declared = static_cast<double>(d.fmt->duration) / AV_TIME_BASE;
    }

    PcmResampler resampler;
    std::vector<float> out;
    std::size_t made = 0;
    bool stopped = false;
    bool mono = true;
    // Once the sink has returned false it is not called again, though frames still count in
    // `made`.
    auto emit = [&] {
        if (!out.empty()) {
            std::size_t frames = out.size() / SoundData::CHANNELS;
            made += frames;
            stopped = stopped || !sink(out.data(), frames, mono);
            out.clear();
        }
    };
    // Takes frames until the decoder wants another packet or has ended. An empty result also
    // covers a stopped sink, so the packet loop tests `stopped` separately.
    auto drainFrames = [&]() -> std::string {
        for (;;) {
            int rc = av.avcodec_receive_frame(d.codec, d.frame);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
                return {};
            }
            if (rc < 0) {
                return describe(av, "damaged AAC audio", rc);
            }
            // One frame with more channels clears this for the rest of the file.
            mono = mono && d.frame->ch_layout.nb_channels == 1;
            if (!resampler.setInput(d.frame->sample_rate, d.frame->ch_layout.nb_channels,
                                    d.frame->format) ||
                !resampler.convert(d.frame->extended_data, d.frame->nb_samples, out)) {
                return "unsupported AAC sample layout";
            }
            emit();
            if (stopped) {
                return {};
            }
        }
    };
    // A damaged packet ends decoding; whether the file was cut short says which failure it is.
    std::string damage;
    for (;;) {
        int rc = av.av_read_frame(d.fmt, d.packet);
        if (rc == AVERROR_EOF) {
            break;
        }
        if (rc < 0) {
            if (io.dropped) {
                return "aborted";
            }
            damage = describe(av, "damaged M4A file", rc);
            break;
        }
        if (d.packet->stream_index == index) {
            rc = av.avcodec_send_packet(d.codec, d.packet);
            av.av_packet_unref(d.packet);
            if (rc < 0 && rc != AVERROR(EAGAIN)) {
                damage = describe(av, "damaged AAC audio", rc);
                break;
            }
            damage = drainFrames();
            if (!damage.empty()) {
                break;
            }
            if (stopped) {
                return "aborted";
            }
        } else {
            av.av_packet_unref(d.packet);
        }
    }
    // A failed read can also surface as an ordinary end of file, so the flag is checked again
    // here.
    if (io.dropped) {
        return "aborted";
    }
    if (damage.empty()) {
        // A null packet makes the decoder give up the frames it still holds.
        av.avcodec_send_packet(d.codec, nullptr);
        damage = drainFrames();
    }
    // Runs after damage too, so what was decoded before it is delivered and counted.
    resampler.flush(out);
    emit();
    double seconds = static_cast<double>(made) / SoundData::RATE;
    if (made == 0 && damage.empty()) {
        return "no AAC audio in the M4A file";
    }
    // Half a second short is tolerated: of 30 s declared, 29.6 passes and 29.4 is truncated. This
    // message takes the place of any damage found.
    if (declared > 0 && seconds + 0.5 < declared) {
        char text[96];
        std::snprintf(text, sizeof text, "truncated M4A file: %.1f s of %.1f s", seconds, declared);
        return text;
    }
    return damage;
}

}  // namespace rt
