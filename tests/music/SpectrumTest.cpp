#include "music/Spectrum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>

#include "platform/amf/Amf3Writer.h"

namespace velto {
namespace {

rt::ByteArray zlibOf(const rt::ByteArray& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    rt::ByteArray out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

// A spectrum file: header then the frames as signed bytes.
rt::ByteArray file(const rt::Value& header, const std::vector<std::vector<int>>& frames,
                   std::size_t dropBytes = 0) {
    rt::ByteArray raw = rt::amf::Amf3Writer::encode(header);
    for (const auto& f : frames) {
        for (int v : f) {
            raw.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(v)));
        }
    }
    raw.resize(raw.size() - dropBytes);
    return zlibOf(raw);
}

rt::Value header(int fps, int c, int s) {
    return rt::Value::object({{"v", 1}, {"fps", fps}, {"c", c}, {"s", s}, {"boost", 5}});
}

TEST(SpectrumTest, LookupBlendsNeighbouringFramesAndScalesByBoostAndGain) {
    // 30 frames of 2 values at 20 fps; the largest absolute value is 48, so boost is 2.
    std::vector<std::vector<int>> frames(30, {0, 0});
    frames[25] = {48, -12};
    frames[26] = {24, 0};
    frames[29] = {10, -20};
    Spectrum sp;
    ASSERT_TRUE(sp.decode(file(header(20, 30, 2), frames)));
    EXPECT_DOUBLE_EQ(sp.boost(), 2);  // the header's boost is ignored
    EXPECT_EQ(sp.fps(), 20);
    struct Case {
        double t;
        double gain;
        std::optional<std::vector<double>> want;
    };
    const Case cases[] = {
        {1.25, 1, std::vector<double>{96, -24}},
        {1.25, 0.5, std::vector<double>{48, -12}},
        {1.275, 1, std::vector<double>{72, -12}},
        {1.475, 1, std::vector<double>{10, -20}},  // halfway through the last: blended with 0
        {1.5, 1, std::nullopt},
        {9, 1, std::nullopt},
        {-3, 1, std::vector<double>{0, 0}},
    };
    for (const Case& c : cases) {
        auto got = sp.getData(c.t, true, c.gain);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.t;
        if (!got) {
            continue;
        }
        ASSERT_EQ(got->size(), c.want->size());
        for (std::size_t k = 0; k < got->size(); ++k) {
            EXPECT_NEAR((*got)[k], (*c.want)[k], 1e-9) << "t " << c.t << " k " << k;
        }
    }
}

TEST(SpectrumTest, AllZeroFileHasBoostOneAndAnswersZeros) {
    Spectrum sp;
    ASSERT_TRUE(sp.decode(file(header(10, 3, 4), {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}})));
    EXPECT_DOUBLE_EQ(sp.boost(), 1);
    EXPECT_EQ(*sp.getData(0.15), std::vector<double>(4, 0));
}

TEST(SpectrumTest, MalformedFilesNeverFailAndGiveNoOrPartialData) {
    Spectrum sp;
    EXPECT_FALSE(sp.decode(rt::ByteArray{'n', 'o', 't', ' ', 'z'}));
    EXPECT_FALSE(sp.getData(0).has_value());

    // The header is not an object.
    EXPECT_FALSE(sp.decode(zlibOf(rt::amf::Amf3Writer::encode(rt::Value(3)))));
    EXPECT_FALSE(sp.data().has_value());

    // A truncated zlib stream.
    rt::ByteArray cut = file(header(10, 2, 2), {{1, 2}, {3, 4}});
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(sp.decode(cut));

    // Fewer values than announced: only the whole frames are kept.
    ASSERT_TRUE(sp.decode(file(header(10, 3, 2), {{1, 2}, {3, 4}, {5, 6}}, 1)));
    EXPECT_EQ(sp.data()->size(), 2u);
    EXPECT_FALSE(sp.getData(0.25).has_value());

    // Huge counts cannot make us allocate what is not there.
    ASSERT_TRUE(sp.decode(file(header(10, 2'000'000'000, 2'000'000'000), {{1, 2}})));
    EXPECT_TRUE(sp.data()->empty());

    // fps 0: data, but no lookup.
    ASSERT_TRUE(sp.decode(file(header(0, 1, 2), {{1, 2}})));
    EXPECT_FALSE(sp.getData(0).has_value());

    // A zlib bomb is refused.
    rt::ByteArray big(Spectrum::MAX_INFLATED_BYTES + 10, 0);
    EXPECT_FALSE(sp.decode(zlibOf(big)));
}

TEST(SpectrumTest, DisposeDropsData) {
    Spectrum sp;
    ASSERT_TRUE(sp.decode(file(header(10, 1, 1), {{5}})));
    sp.dispose();
    EXPECT_FALSE(sp.getData(0).has_value());
}

}  // namespace
}  // namespace velto
