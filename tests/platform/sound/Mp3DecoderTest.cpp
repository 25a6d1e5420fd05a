/*
 * Runs generated silent MP3 frames through the decoder, once whole and once in pieces, and expects
 * the same amount of audio from both. Input that holds no MP3 must be refused with an error text,
 * and the sound manager must register nothing for it.
 */
#include "platform/sound/Mp3Decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sound/SilentMp3.h"
#include "platform/sound/SoundManager.h"

namespace {

TEST(Mp3DecoderTest, GeneratedSilenceDecodesToPcm) {
    std::string mp3 = rt::test::silentMp3(20);
    std::string error;
    auto data = rt::Mp3Decoder::decode(mp3, &error);
    ASSERT_TRUE(data) << error;
    // 20 frames of 1152 samples are at most 23040; the lower bound of 11520 leaves room for a
    // decoder that gives out fewer.
    EXPECT_GT(data->frames(), 10u * 1152);
    EXPECT_LE(data->frames(), 20u * 1152);
    for (float v : data->samples()) {
        ASSERT_EQ(v, 0.0f);
    }

    // Fed in small pieces, as a download would come.
    rt::Mp3Decoder progressive;
    for (std::size_t i = 0; i < mp3.size(); i += 100) {
        ASSERT_TRUE(progressive.feed(std::string_view(mp3).substr(i, 100)));
    }
    EXPECT_EQ(progressive.rate(), 44100);
    EXPECT_EQ(progressive.channels(), 1);
    // With one channel a sample counts as a frame, so the sizes compare directly.
    EXPECT_EQ(progressive.takeSamples().size(), data->frames());
}

TEST(Mp3DecoderTest, BytesThatAreNoMp3AreRefused) {
    const std::string inputs[] = {"", "hello, not an mp3 at all", std::string(5000, '\x7F')};
    rt::SoundManager sounds;
    for (const std::string& bytes : inputs) {
        std::string error;
        EXPECT_FALSE(rt::Mp3Decoder::decode(bytes, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(sounds.addMp3("bad", bytes, &error));
        EXPECT_FALSE(sounds.has("bad"));
    }
    std::string error;
    EXPECT_FALSE(sounds.loadMp3File("none", "/nonexistent/dir/x.mp3", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
