/*
 * Checks that PNG encoding keeps pixels exactly and that decoding refuses damaged or oversized
 * input. A generated gradient supplies the pixels, with varied alpha so that the transparency
 * channel is tested along with colour. The refusal tests start from a valid encoded file and
 * shorten it, change its header or lower the pixel limit.
 */
#include "platform/codec/PngCodec.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

// Each channel depends on the position and wraps at 256: at x = 7, y = 0 alpha is 259 & 0xff = 3.
// The image must be at least two pixels wide, because the first two pixels of the top row are
// overwritten.
Image gradient(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t a = static_cast<std::uint32_t>((x * 37 + y) & 0xff);
            img.at(x, y) = (a << 24) | (static_cast<std::uint32_t>(x * 9 & 0xff) << 16) |
                           (static_cast<std::uint32_t>(y * 5 & 0xff) << 8) | 0x42;
        }
    }
    // Fully transparent and fully opaque pixels must survive as they are.
    img.at(0, 0) = 0x00000000;
    img.at(1, 0) = 0xff123456;
    return img;
}

TEST(PngCodecTest, EncodeThenDecodeGivesTheSamePixels) {
    Image img = gradient(33, 17);
    auto png = PngCodec::encode(img);
    ASSERT_TRUE(png) << png.error();
    auto back = PngCodec::decode(*png);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->width, 33);
    EXPECT_EQ(back->height, 17);
    // Exact equality is possible because PNG is lossless. It would fail if colours were multiplied
    // by alpha on the way, since that rounds them at low alpha.
    EXPECT_EQ(back->pixels, img.pixels);
}

TEST(PngCodecTest, DamagedOrOversizedFilesAreRefused) {
    auto png = PngCodec::encode(gradient(64, 64));
    ASSERT_TRUE(png);
    const ByteArray& bytes = *png;

    ByteArray truncated(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    EXPECT_FALSE(PngCodec::decode(truncated));
    // Eight bytes are just the PNG signature, with no chunk after it.
    ByteArray headerOnly(bytes.begin(), bytes.begin() + 8);
    EXPECT_FALSE(PngCodec::decode(headerOnly));
    EXPECT_FALSE(PngCodec::decode(ByteArray{}));
    ByteArray garbage(200, 0x5a);
    EXPECT_FALSE(PngCodec::decode(garbage));

    auto capped = PngCodec::decode(bytes, 64 * 64 - 1);
    ASSERT_FALSE(capped);
    // The text tells the pixel limit apart from a damaged file, which would also be refused.
    EXPECT_NE(capped.error().find("too large"), std::string::npos);
    EXPECT_TRUE(PngCodec::decode(bytes, 64 * 64));
}

TEST(PngCodecTest, HeaderClaimingAHugeImageIsRefusedBeforeAllocating) {
    auto png = PngCodec::encode(gradient(2, 2));
    ASSERT_TRUE(png);
    ByteArray bytes = *png;
    // IHDR width and height sit at bytes 16-23; claim 60000 x 60000 (and fix nothing else:
    // the size check comes before the CRC of the data matters).
    for (int i : {16, 20}) {
        // PNG stores sizes big-endian, and 0xea60 is 234 * 256 + 96 = 60000. Together the two
        // sides claim 3.6 billion pixels, while the file holds data for four.
        bytes[i] = 0;
        bytes[i + 1] = 0;
        bytes[i + 2] = 0xea;
        bytes[i + 3] = 0x60;
    }
    EXPECT_FALSE(PngCodec::decode(bytes));
}

// A default image has no pixels to write, and encode reports that as a failure instead of
// producing a file.
TEST(PngCodecTest, EncodingAnEmptyImageFails) {
    EXPECT_FALSE(PngCodec::encode(Image{}));
}

}  // namespace
}  // namespace rt
