#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"
#include "platform/core/Value.h"

namespace rt {

// A ZIP archive read from memory. Entry names are the archive's own: a caller that turns them
// into paths must keep them inside its folder.
class ZipReader {
  public:
    struct Entry {
        std::string name;
        std::uint64_t size = 0;  // uncompressed, as the archive declares it
        std::uint64_t compressedSize = 0;
        bool directory = false;
    };

    // Largest entry `read` gives unless told otherwise.
    static constexpr std::size_t DEFAULT_MAX_ENTRY_BYTES = std::size_t{64} << 20;

    static Result<ZipReader> open(ByteArray bytes);

    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;
    ~ZipReader();

    const std::vector<Entry>& entries() const { return entries_; }
    std::optional<std::size_t> find(std::string_view name) const;
    // The bytes of one entry; an entry larger than `maxBytes` (declared or found while
    // inflating) is refused.
    Result<ByteArray> read(std::size_t index, std::size_t maxBytes = DEFAULT_MAX_ENTRY_BYTES) const;
    Result<ByteArray> read(std::string_view name,
                           std::size_t maxBytes = DEFAULT_MAX_ENTRY_BYTES) const;

  private:
    struct Archive;
    ZipReader() = default;

    std::unique_ptr<Archive> archive_;
    std::vector<Entry> entries_;
};

}  // namespace rt
