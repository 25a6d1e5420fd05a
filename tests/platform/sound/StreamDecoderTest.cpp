/*
 * Feeds whole, partial and broken MP3 and M4A data to the stream decoder and looks at the sound it
 * fills. The decoder works on a thread of its own, so the tests call waitIdle before they measure
 * what was decoded; end tells it that no more bytes come, and fail ends the sound with the
 * download's reason. The sound is shared and stays usable after its decoder is gone. Apart from
 * made-up noise, the input is audio files under the source folder, with a manifest of lengths in
 * seconds.
 */
#include "platform/sound/StreamDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/Value.h"

namespace {

// A file that cannot be opened gives an empty string, not an error; the manifest test checks for
// that.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string root() {
    return VELTO_SOURCE_DIR_PATH;
}

rt::StreamDecoder::Format formatOf(const std::string& path) {
    // The length check keeps the subtraction from wrapping below zero on short paths; a name
    // without the ending counts as MP3.
    return path.size() > 4 && path.substr(path.size() - 4) == ".m4a"
               ? rt::StreamDecoder::Format::M4A
               : rt::StreamDecoder::Format::MP3;
}

// Decodes a whole file, handed over in pieces as a download would bring it.
std::shared_ptr<rt::SoundData> decodeAll(const std::string& bytes, rt::StreamDecoder::Format f,
                                         std::size_t piece = 4096) {
    rt::StreamDecoder decoder(f);
    for (std::size_t i = 0; i < bytes.size(); i += piece) {
        decoder.feed(std::string_view(bytes).substr(i, piece));
    }
    // The end has to be told before the wait: a decoder that has merely run out of input leaves
    // the sound incomplete. The returned sound is shared, so it outlives the local decoder.
    decoder.end();
    decoder.waitIdle();
    return decoder.sound();
}

// Root mean square of the values in [from, to), both sides counted together: 0.5 and -0.5 give
// 0.5, silence gives 0. An empty range gives 0 instead of dividing by zero.
double rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        sum += static_cast<double>(s[i]) * s[i];
    }
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

// Every file the asset tool wrote: audible from start to end, and as long as the tool says.
TEST(StreamDecoderTest, EveryGeneratedSoundAndExtractIsAudibleAndAsLongAsItSays) {
    auto manifest = rt::Value::parseJson(readFile(root() + "/tools/audio-manifest.json"));
    ASSERT_TRUE(manifest && manifest->isObject());
    int mp3 = 0, m4a = 0;
    for (const auto& [path, seconds] : manifest->asObject()) {
        std::string bytes = readFile(root() + "/" + path);
        ASSERT_FALSE(bytes.empty()) << path;
        auto format = formatOf(path);
        (format == rt::StreamDecoder::Format::M4A ? m4a : mp3)++;
        auto sound = decodeAll(bytes, format);
        ASSERT_TRUE(sound->complete()) << path;
        EXPECT_EQ(sound->error(), "") << path;
        double duration = sound->durationMs() / 1000;
        // Encoders add a frame or two of delay and padding.
        EXPECT_NEAR(duration, seconds.toNumber(), 0.08) << path;
        std::vector<float> s = sound->samples();
        std::size_t n = s.size();
        EXPECT_GT(rms(s, 0, n), 0.02) << path;
        if (seconds.toNumber() >= 20) {
            // An extract is heard all through, not only at its start: each fifth of it.
            for (int part = 0; part < 5; ++part) {
                // Multiplying before dividing makes the parts meet without gaps and the last one
                // end at n: for n = 12 they start at 0, 2, 4, 7 and 9.
                EXPECT_GT(rms(s, n * part / 5, n * (part + 1) / 5), 0.02) << path << " " << part;
            }
        }
    }
    // Without these minimums a manifest with few or no entries would pass unnoticed.
    EXPECT_GE(mp3, 60);
    EXPECT_GE(m4a, 5);
}

TEST(StreamDecoderTest, AudioIsThereBeforeTheDownloadEnds) {
    for (const char* path : {"/data/extracts/9002.mp3", "/data/extracts/9001.m4a"}) {
        std::string bytes = readFile(root() + path);
        rt::StreamDecoder decoder(formatOf(path));
        decoder.feed(std::string_view(bytes).substr(0, bytes.size() / 4));
        // Without end the decoder goes idle when it has used up its bytes, with the sound still
        // open for more.
        ASSERT_TRUE(decoder.waitIdle()) << path;
        const auto& sound = decoder.sound();
        EXPECT_FALSE(sound->complete()) << path;
        // A quarter of the bytes gives about a quarter of the audio.
        EXPECT_GT(sound->durationMs(), 3000) << path;
        decoder.feed(std::string_view(bytes).substr(bytes.size() / 4));
        decoder.end();
        ASSERT_TRUE(decoder.waitIdle()) << path;
        EXPECT_TRUE(sound->complete()) << path;
        EXPECT_EQ(sound->error(), "") << path;
        EXPECT_GT(sound->durationMs(), 20000) << path;
    }
}

TEST(StreamDecoderTest, DamagedTruncatedAndFailedDownloadsEndWithAClearError) {
    std::string m4a = readFile(root() + "/data/extracts/9001.m4a");
    std::string mp3 = readFile(root() + "/data/extracts/9002.mp3");
    struct Case {
        const char* what;
        rt::StreamDecoder::Format format;
        std::string bytes;
        const char* error;
    };
    const Case cases[] = {
        {"noise as m4a", rt::StreamDecoder::Format::M4A, std::string(30000, '\x5a'),
         "not an M4A file"},
        {"an mp3 as m4a", rt::StreamDecoder::Format::M4A, mp3, "not an M4A file"},
        {"cut m4a", rt::StreamDecoder::Format::M4A, m4a.substr(0, m4a.size() / 2),
         "truncated M4A file"},
        {"empty m4a", rt::StreamDecoder::Format::M4A, "", "not an M4A file"},
        {"noise as mp3", rt::StreamDecoder::Format::MP3, std::string(30000, '\x5a'),
         "no MP3 audio"},
        {"cut mp3", rt::StreamDecoder::Format::MP3, mp3.substr(0, mp3.size() / 2),
         "truncated MP3 file"},
        {"empty mp3", rt::StreamDecoder::Format::MP3, "", "no MP3 audio"},
    };
    for (const Case& c : cases) {
        auto sound = decodeAll(c.bytes, c.format);
        ASSERT_TRUE(sound->complete()) << c.what;
        // The expected text may be part of a longer message.
        EXPECT_NE(sound->error().find(c.error), std::string::npos)
            << c.what << ": " << sound->error();
    }
    // A download that fails halfway: what was decoded stays, the reason is the download's.
    for (auto format : {rt::StreamDecoder::Format::MP3, rt::StreamDecoder::Format::M4A}) {
        const std::string& bytes = format == rt::StreamDecoder::Format::MP3 ? mp3 : m4a;
        rt::StreamDecoder decoder(format);
        decoder.feed(std::string_view(bytes).substr(0, bytes.size() / 2));
        // The wait lets the first half be decoded before the failure arrives, so the length
        // checked below does not depend on thread timing.
        decoder.waitIdle();
        decoder.fail("Error #9006: stream error");
        decoder.waitIdle();
        EXPECT_TRUE(decoder.sound()->complete());
        EXPECT_EQ(decoder.sound()->error(), "Error #9006: stream error");
        EXPECT_GT(decoder.sound()->durationMs(), 5000);
    }
}

TEST(StreamDecoderTest, DroppingADecoderMidwayStopsItsThread) {
    std::string m4a = readFile(root() + "/data/extracts/9001.m4a");
    auto decoder = std::make_unique<rt::StreamDecoder>(rt::StreamDecoder::Format::M4A);
    decoder->feed(std::string_view(m4a).substr(0, 1000));
    // Taken before the decoder goes, this pointer keeps the sound alive to show that dropping the
    // decoder also marks it complete.
    auto sound = decoder->sound();
    decoder.reset();  // must not hang waiting for the rest
    EXPECT_TRUE(sound->complete());
}

}  // namespace
