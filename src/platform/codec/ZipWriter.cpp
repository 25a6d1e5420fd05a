/*
 * Packs the collected entries into an in-memory ZIP through libzip. finish() opens an archive on a
 * growable buffer source, adds the entries in order, lets zip_close() compress and write them, and
 * reads the buffer back. It leaves entries_ unchanged.
 */
#include "platform/codec/ZipWriter.h"

#include <zip.h>

namespace rt {

namespace {

// Consumes `error`: callers return the result at once and must not use the error again.
Result<ByteArray> failWith(const std::string& what, zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return Result<ByteArray>::fail("zip: " + what + ": " + text);
}

}  // namespace

Result<ByteArray> ZipWriter::finish() const {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!out) {
        return failWith("buffer", &error);
    }
    // Keep the buffer alive past zip_close, which would otherwise free it.
    zip_source_keep(out);
    zip_t* zip = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    if (!zip) {
        // Both references are still ours after a failed open: the one from creation and the one
        // from zip_source_keep().
        zip_source_free(out);
        zip_source_free(out);
        return failWith("open", &error);
    }
    for (const auto& [name, data] : entries_) {
        // libzip does not copy the data here; it reads it from entries_ during zip_close().
        zip_source_t* src = zip_source_buffer(zip, data.data(), data.size(), 0);
        zip_int64_t index = -1;
        if (src && !name.empty()) {
            // A successful add hands `src` to the archive. Without an overwrite flag a name
            // already present is an error, which is how duplicates are refused.
            index = zip_file_add(zip, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        }
        if (index < 0) {
            if (src) {
                zip_source_free(src);
            }
            std::string text = name.empty() ? "empty name" : zip_strerror(zip);
            zip_discard(zip);
            zip_source_free(out);
            zip_error_fini(&error);
            return Result<ByteArray>::fail("zip: add " + name + ": " + text);
        }
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(zip) != 0) {
        std::string text = zip_strerror(zip);
        zip_discard(zip);
        zip_source_free(out);
        zip_error_fini(&error);
        return Result<ByteArray>::fail("zip: close: " + text);
    }
    ByteArray bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(out, &st) != 0 || zip_source_open(out) != 0) {
        zip_source_free(out);
        return failWith("read back", &error);
    }
    bytes.resize(static_cast<std::size_t>(st.size));
    zip_int64_t n = zip_source_read(out, bytes.data(), bytes.size());
    zip_source_close(out);
    zip_source_free(out);
    zip_error_fini(&error);
    if (n < 0 || static_cast<std::size_t>(n) != bytes.size()) {
        return Result<ByteArray>::fail("zip: short read back");
    }
    return Result<ByteArray>::ok(std::move(bytes));
}

}  // namespace rt
