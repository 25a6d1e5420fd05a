/*
 * Opens a ZIP archive held in memory through libzip and inflates its entries on demand. open()
 * moves the bytes into a heap-allocated Archive, has libzip check them and copies the directory
 * into entries_. find() works on that copy alone, while read() goes back to libzip for the data.
 * An entry's position in entries_ is also its libzip index, so the list must keep the archive's
 * order.
 */
#include "platform/codec/ZipReader.h"

#include <zip.h>

namespace rt {

struct ZipReader::Archive {
    // libzip reads from this buffer without copying it.
    ByteArray bytes;
    zip_t* zip = nullptr;
    // Runs before `bytes` is destroyed, so libzip lets go of the buffer while it still exists.
    // Discarding closes the archive without writing.
    ~Archive() {
        if (zip) {
            zip_discard(zip);
        }
    }
};

// Defaulted here and not in the header because unique_ptr needs the complete Archive to delete it.
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

namespace {

std::string errorText(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

}  // namespace

Result<ZipReader> ZipReader::open(ByteArray bytes) {
    auto archive = std::make_unique<Archive>();
    // The bytes have to reach their final place before libzip is given their address. Later moves
    // of the ZipReader move only the pointer to the Archive, so that address holds.
    archive->bytes = std::move(bytes);
    if (archive->bytes.empty()) {
        return Result<ZipReader>::fail("zip: no data");
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(archive->bytes.data(), archive->bytes.size(), 0, &error);
    if (!source) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return Result<ZipReader>::fail("zip: " + text);
    }
    archive->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive->zip) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        // A successful open takes over the source; after a failed one it is still ours to free.
        zip_source_free(source);
        return Result<ZipReader>::fail("zip: " + text);
    }
    zip_error_fini(&error);

    ZipReader reader;
    zip_int64_t count = zip_get_num_entries(archive->zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive->zip, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
            return Result<ZipReader>::fail("zip: unreadable entry " + std::to_string(i));
        }
        Entry e;
        e.name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
        // A size the archive does not give counts as 0 and passes the first check in read(); the
        // cap applied while inflating still covers it.
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        e.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        e.directory = !e.name.empty() && e.name.back() == '/';
        reader.entries_.push_back(std::move(e));
    }
    reader.archive_ = std::move(archive);
    return Result<ZipReader>::ok(std::move(reader));
}

std::optional<std::size_t> ZipReader::find(std::string_view name) const {
    // The match is exact and case-sensitive; with duplicate names the first entry wins.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

Result<ByteArray> ZipReader::read(std::string_view name, std::size_t maxBytes) const {
    auto index = find(name);
    if (!index) {
        return Result<ByteArray>::fail("zip: no entry " + std::string(name));
    }
    return read(*index, maxBytes);
}

Result<ByteArray> ZipReader::read(std::size_t index, std::size_t maxBytes) const {
    if (!archive_ || index >= entries_.size()) {
        return Result<ByteArray>::fail("zip: no entry #" + std::to_string(index));
    }
    const Entry& entry = entries_[index];
    if (entry.size > maxBytes) {
        return Result<ByteArray>::fail("zip: entry " + entry.name + " too large (" +
                                       std::to_string(entry.size) + " bytes)");
    }
    zip_file_t* file = zip_fopen_index(archive_->zip, index, 0);
    if (!file) {
        return Result<ByteArray>::fail("zip: " + std::string(zip_strerror(archive_->zip)));
    }
    ByteArray out;
    // Bounded by the check above, so a false declared size cannot reserve more than maxBytes.
    out.reserve(static_cast<std::size_t>(entry.size));
    std::uint8_t chunk[16384];
    for (;;) {
        zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
        if (n < 0) {
            std::string text = zip_file_strerror(file);
            zip_fclose(file);
            return Result<ByteArray>::fail("zip: " + text);
        }
        if (n == 0) {
            break;
        }
        // The declared size may lie: the cap holds for what actually inflates.
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
            zip_fclose(file);
            return Result<ByteArray>::fail("zip: entry " + entry.name + " too large");
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    // The handle is gone after this call, so a failure comes as a code, which errorText() turns
    // into words.
    int rc = zip_fclose(file);
    if (rc != 0) {
        return Result<ByteArray>::fail("zip: " + errorText(rc));
    }
    return Result<ByteArray>::ok(std::move(out));
}

}  // namespace rt
