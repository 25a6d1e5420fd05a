// The spectrum files the asset tool computes from its own audio, read by the client's reader.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "music/Spectrum.h"
#include "platform/core/Value.h"

namespace velto {
namespace {

// A file that cannot be opened gives an empty array; the decode() call that follows has to report
// it.
rt::ByteArray readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    return rt::ByteArray(s.begin(), s.end());
}

// The tool's bands: 24, spaced evenly in pitch from 50 Hz to 10 kHz.
int bandOf(double hz) {
    // 440 Hz gives 24 * ln(8.8) / ln(200) = 9.85, so band 9, and 3520 Hz gives 19.27, so band 19.
    // 10 kHz itself would give 24, one past the last band.
    return static_cast<int>(std::floor(24 * std::log(hz / 50) / std::log(10000.0 / 50)));
}

int loudest(const Spectrum::Frame& f) {
    int best = 0;
    for (std::size_t i = 1; i < f.size(); ++i) {
        // The strict comparison keeps the lowest band on a tie, and an all-zero frame gives band
        // 0.
        if (f[i] > f[best]) {
            best = static_cast<int>(i);
        }
    }
    return best;
}

TEST(SpectrumFilesTest, TheLoudestBandOfATestToneIsTheTonesBand) {
    Spectrum s;
    ASSERT_TRUE(s.decode(
        readBytes(std::string(VELTO_SOURCE_DIR_PATH) + "/tests/data/tone-440-3520.spectrum")));
    EXPECT_EQ(s.fps(), 20);
    EXPECT_TRUE(s.fft());
    ASSERT_TRUE(s.data());
    EXPECT_EQ(s.data()->size(), 80u);  // 4 s at 20 frames a second
    struct Case {
        double from, to, hz;
    };
    // The two windows leave out 1.7 to 2.3 s, where one tone gives way to the other and a lookup
    // could blend frames of both.
    for (const Case& c : {Case{0.3, 1.7, 440}, Case{2.3, 3.7, 3520}}) {
        for (double t = c.from; t < c.to; t += 0.1) {
            auto frame = s.getData(t);
            ASSERT_TRUE(frame) << t;
            EXPECT_EQ(loudest(*frame), bandOf(c.hz)) << c.hz << " Hz at " << t << " s";
            // Far above the bands away from the tone.
            EXPECT_GT((*frame)[bandOf(c.hz)], 64) << t;
            // Four bands to either side means bands 13 and 5 for the first tone, 23 and 15 for the
            // second, all within the 24.
            EXPECT_LT((*frame)[bandOf(c.hz) + 4], (*frame)[bandOf(c.hz)] / 2) << t;
            EXPECT_LT((*frame)[bandOf(c.hz) - 4], (*frame)[bandOf(c.hz)] / 2) << t;
        }
    }
}

TEST(SpectrumFilesTest, EveryExtractHasASpectrumAsLongAsItselfThatMoves) {
    std::ifstream in(std::string(VELTO_SOURCE_DIR_PATH) + "/tools/audio-manifest.json");
    std::stringstream ss;
    ss << in.rdbuf();
    auto manifest = rt::Value::parseJson(ss.str());
    ASSERT_TRUE(manifest && manifest->isObject());
    int extracts = 0;
    for (const auto& [path, seconds] : manifest->asObject()) {
        // rfind with position 0 can match only at the start, so this is a prefix test that skips
        // the other audio.
        if (path.rfind("data/extracts/", 0) != 0) {
            continue;
        }
        ++extracts;
        std::string base = path.substr(0, path.rfind('.'));
        Spectrum s;
        ASSERT_TRUE(
            s.decode(readBytes(std::string(VELTO_SOURCE_DIR_PATH) + "/" + base + ".spectrum")))
            << path;
        ASSERT_TRUE(s.data()) << path;
        // At 20 frames a second one frame lasts 0.05 s, so the length may be off by one frame but
        // not by two.
        EXPECT_NEAR(static_cast<double>(s.data()->size()) / s.fps(), seconds.toNumber(), 0.06)
            << path;
        // The visualiser has something to show: frames a beat apart differ.
        int changes = 0;
        // Four comparisons a second, starting at 1 s. An extract of 30 s gives 115 of them, and
        // more than 90 must differ.
        for (double t = 1; t + 0.25 < seconds.toNumber(); t += 0.25) {
            changes += *s.getData(t) != *s.getData(t + 0.25);
        }
        EXPECT_GT(changes, seconds.toNumber() * 3) << path;
    }
    // Without this count a manifest that lists no extracts would pass with nothing checked.
    EXPECT_GE(extracts, 16);
}

}  // namespace
}  // namespace velto
