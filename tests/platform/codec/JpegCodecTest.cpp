/*
 * Checks JPEG encoding and decoding on images made in memory. JPEG is lossy and has no alpha, so
 * the round trip allows a small colour difference and expects opaque pixels back. The refusal test
 * takes one valid file and varies its length, its content or the pixel limit.
 */
#include "platform/codec/JpegCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace rt {
namespace {

Image flat(int w, int h, std::uint32_t colour) {
    return Image(w, h, colour);
}

// Returns the largest difference among the three low bytes and leaves out alpha at shift 24. For
// 0x336699 and 0x35669a the differences are 2, 0 and 1, so the result is 2.
int channelDistance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16}) {
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xff) -
                                 static_cast<int>((b >> shift) & 0xff)));
    }
    return d;
}

TEST(JpegCodecTest, EncodeThenDecodeIsCloseAndOpaque) {
    // The alpha of 0x80 is deliberate: it is dropped in encoding, and each decoded pixel must have
    // 0xff.
    Image img = flat(40, 24, 0x80336699);
    auto jpg = JpegCodec::encode(img, 95);
    ASSERT_TRUE(jpg) << jpg.error();
    auto back = JpegCodec::decode(*jpg);
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back->width, 40);
    ASSERT_EQ(back->height, 24);
    for (std::uint32_t p : back->pixels) {
        EXPECT_EQ(p >> 24, 0xffu);
        EXPECT_LE(channelDistance(p, img.pixels[0]), 4);
    }
}

TEST(JpegCodecTest, TruncatedDamagedOrOversizedFilesAreRefused) {
    Image img(64, 64);
    for (std::size_t i = 0; i < img.pixels.size(); ++i) {
        // The multiplication scatters the bits into noise, which compresses poorly and leaves
        // plenty of image data to cut into. The OR keeps alpha at 0xff.
        img.pixels[i] = 0xff000000 | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    }
    auto jpg = JpegCodec::encode(img, 90);
    ASSERT_TRUE(jpg);
    const ByteArray& bytes = *jpg;

    ByteArray truncated(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() * 2 / 3));
    auto cut = JpegCodec::decode(truncated);
    EXPECT_FALSE(cut);
    EXPECT_FALSE(cut.error().empty());
    EXPECT_FALSE(JpegCodec::decode(ByteArray(bytes.begin(), bytes.begin() + 20)));
    EXPECT_FALSE(JpegCodec::decode(ByteArray(300, 0x11)));
    EXPECT_FALSE(JpegCodec::decode(ByteArray{}));

    // The limit counts pixels and is inclusive: 4095 refuses a 64 x 64 image and 4096 accepts it.
    EXPECT_FALSE(JpegCodec::decode(bytes, 64 * 64 - 1));
    EXPECT_TRUE(JpegCodec::decode(bytes, 64 * 64));
}

}  // namespace
}  // namespace rt
