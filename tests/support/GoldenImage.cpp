/*
 * Compares a drawn surface with a stored PNG pixel by pixel, building a diff picture as it goes
 * and counting the pixels beyond the tolerance. Environment variables choose the source and output
 * folders and can turn a comparison into a rewrite of the stored picture. The diff and the actual
 * picture are written out only when the count exceeds the allowance.
 */
#include "support/GoldenImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace velto::test {

namespace fs = std::filesystem;

namespace {

fs::path sourceDir() {
    const char* s = std::getenv("VELTO_SOURCE_DIR");
    return s ? fs::path(s) : fs::path(VELTO_DATA_DIR).parent_path();
}

fs::path outputDir() {
    const char* b = std::getenv("VELTO_BINARY_DIR");
    fs::path p = (b ? fs::path(b) : fs::temp_directory_path()) / "golden-diff";
    fs::create_directories(p);
    return p;
}

// The stride is in bytes and may include padding, so the row offset is applied to the byte pointer
// before the cast. This needs a surface with 32-bit pixels and coordinates inside it.
std::uint32_t pixelAt(cairo_surface_t* s, int x, int y) {
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                 y * cairo_image_surface_get_stride(s));
    return row[x];
}

int channel(std::uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

}  // namespace

::testing::AssertionResult matchesGolden(cairo_surface_t* actual, const std::string& name,
                                         int channelTolerance, double allowedFraction) {
    if (!actual) {
        return ::testing::AssertionFailure() << "nothing drawn";
    }
    // Finishes pending drawing so that the pixel memory read below is current.
    cairo_surface_flush(actual);
    fs::path golden = sourceDir() / "tests/golden" / (name + ".png");
    // Being set is enough: even an empty value selects the rewrite, and no comparison is made.
    if (std::getenv("VELTO_UPDATE_GOLDEN")) {
        if (cairo_surface_write_to_png(actual, golden.c_str()) != CAIRO_STATUS_SUCCESS) {
            return ::testing::AssertionFailure() << "cannot write " << golden;
        }
        return ::testing::AssertionSuccess();
    }
    cairo_surface_t* want = cairo_image_surface_create_from_png(golden.c_str());
    // Cairo reports a load failure through the surface's status rather than a null pointer, and
    // that error surface still has to be destroyed.
    if (cairo_surface_status(want) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(want);
        return ::testing::AssertionFailure() << "missing " << golden;
    }
    int w = cairo_image_surface_get_width(want), h = cairo_image_surface_get_height(want);
    if (w != cairo_image_surface_get_width(actual) || h != cairo_image_surface_get_height(actual)) {
        cairo_surface_destroy(want);
        return ::testing::AssertionFailure() << name << ": size differs from " << golden;
    }
    cairo_surface_t* diff = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(diff);
    int bad = 0;
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(diff) +
                                                     y * cairo_image_surface_get_stride(diff));
        for (int x = 0; x < w; ++x) {
            std::uint32_t a = pixelAt(actual, x, y), b = pixelAt(want, x, y);
            int worst = 0;
            // The four shifts cover every byte of the pixel, alpha included, and the largest gap
            // decides. With a tolerance of 12, a gap of 12 passes and 13 differs.
            for (int shift : {0, 8, 16, 24}) {
                worst = std::max(worst, std::abs(channel(a, shift) - channel(b, shift)));
            }
            bool differs = worst > channelTolerance;
            bad += differs ? 1 : 0;
            // Matching pixels show the stored picture at half brightness. The mask clears each
            // channel's lowest bit so the shift cannot carry it into the next channel: 0x804020
            // becomes 0x402010.
            out[x] = differs ? 0xFFFF0000 : 0xFF000000 | ((b & 0xFEFEFE) >> 1);
        }
    }
    cairo_surface_mark_dirty(diff);
    cairo_surface_destroy(want);
    // The fraction is rounded down, so a 10 by 10 picture at 0.005 gives 0.5 and allows no
    // differing pixel.
    auto allowed = static_cast<int>(w * h * allowedFraction);
    if (bad > allowed) {
        fs::path diffPath = outputDir() / (name + "-diff.png");
        fs::path actualPath = outputDir() / (name + "-actual.png");
        cairo_surface_write_to_png(diff, diffPath.c_str());
        cairo_surface_write_to_png(actual, actualPath.c_str());
        cairo_surface_destroy(diff);
        return ::testing::AssertionFailure()
               << name << ": " << bad << " pixels differ (allowed " << allowed << "); see "
               << diffPath << " and " << actualPath;
    }
    cairo_surface_destroy(diff);
    return ::testing::AssertionSuccess();
}

}  // namespace velto::test
