/*
 * Converts between JPEG bytes and ARGB pixels through libjpeg's scanline interface. The public
 * methods check their input and own the image and buffers; decodeInto() and encodeInto() hold the
 * libjpeg state and report by return code. On an error libjpeg calls onError(), which stores the
 * text in the caller's ErrorManager and jumps back to the setjmp of whichever of the two is
 * running, where the libjpeg state is destroyed and 1 returned.
 */
#include "platform/codec/JpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace rt {

namespace {

// libjpeg reports errors through a callback that must not return; it jumps back to the entry
// point. Nothing with a destructor lives in the frames it jumps over.
struct ErrorManager {
    // Must stay the first member: libjpeg hands back a pointer to this part, and onError() casts
    // it to the whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Other warnings and trace messages are dropped, so decoding goes on after damage libjpeg can
// recover from.
void onMessage(j_common_ptr info, int level) {
    // A file that ends early is a failure: libjpeg would only warn and pad with grey.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        onError(info);
    }
}

// Returns 0 on success, 1 on a libjpeg error, 2 when the image is over the cap.
int decodeInto(const std::uint8_t* data, std::size_t size, std::size_t maxPixels, Image& out,
               ErrorManager& err) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    err.message[0] = 0;
    // setjmp returns 0 when called directly and 1 when onError() jumps here. It has to be armed
    // before the first libjpeg call that can fail, or the jump would have no target.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Only the header has been read so far. With the default cap of 16777216 pixels, 4096x4096
    // passes and 4097x4096 is refused.
    const std::uint64_t pixels = std::uint64_t{info.image_width} * info.image_height;
    if (info.image_width == 0 || info.image_height == 0 || pixels > maxPixels) {
        out.width = static_cast<int>(info.image_width);
        out.height = static_cast<int>(info.image_height);
        jpeg_destroy_decompress(&info);
        return 2;
    }
    // Bytes in the order B, G, R, A make a little-endian 0xAARRGGBB word, so rows are decoded
    // straight into the pixel vector. libjpeg fills A with 255.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(out.pixels.data() + std::size_t{info.output_scanline} *
                                                               static_cast<std::size_t>(out.width));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

int encodeInto(const Image& image, int quality, unsigned char*& buffer, unsigned long& size,
               ErrorManager& err) {
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.message[0] = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        return 1;
    }
    jpeg_create_compress(&info);
    // Given a null buffer, libjpeg allocates the output itself; the final address and length are
    // in the caller's variables once jpeg_finish_compress() has run.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 4;
    // The fourth byte is skipped as padding, which is how alpha is dropped. This must be set
    // before jpeg_set_defaults(), which picks the file's colour space from it.
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes rows as non-const; it only reads them.
        auto* row = const_cast<JSAMPLE*>(reinterpret_cast<const JSAMPLE*>(
            image.pixels.data() +
            std::size_t{info.next_scanline} * static_cast<std::size_t>(image.width)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 0;
}

}  // namespace

Result<Image> JpegCodec::decode(const std::uint8_t* data, std::size_t size, std::size_t maxPixels) {
    if (!data || size == 0) {
        return Result<Image>::fail("jpeg: no data");
    }
    Image image;
    ErrorManager err;
    switch (decodeInto(data, size, maxPixels, image, err)) {
        case 0:
            return Result<Image>::ok(std::move(image));
        case 2:
            return Result<Image>::fail("jpeg: image too large (" + std::to_string(image.width) +
                                       "x" + std::to_string(image.height) + ")");
        default:
            return Result<Image>::fail(std::string("jpeg: ") + err.message);
    }
}

Result<ByteArray> JpegCodec::encode(const Image& image, int quality) {
    // encodeInto() forms row pointers without bounds checks, so the vector has to hold exactly
    // width * height pixels.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
        return Result<ByteArray>::fail("jpeg: bad image");
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ErrorManager err;
    // Quality is clamped, not refused: 0 becomes 1 and 150 becomes 100.
    int rc =
        encodeInto(image, quality < 1 ? 1 : (quality > 100 ? 100 : quality), buffer, size, err);
    if (rc != 0) {
        std::free(buffer);
        return Result<ByteArray>::fail(std::string("jpeg: ") + err.message);
    }
    ByteArray out(buffer, buffer + size);
    std::free(buffer);
    return Result<ByteArray>::ok(std::move(out));
}

}  // namespace rt
