#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/TextFormat.h"

namespace rt {

// Text with a format per character, indexed by code point; "\n" separates paragraphs.
class StyledText {
  public:
    std::size_t length() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    const std::u32string& chars() const { return text_; }
    std::string utf8() const;
    std::string utf8(std::size_t begin, std::size_t end) const;
    const CharFormat& formatAt(std::size_t i) const { return table_[fmt_[i]]; }

    // Replaces [begin, end) by `text` in one format; indexes are clamped to the text.
    void replace(std::size_t begin, std::size_t end, std::u32string_view text,
                 const CharFormat& format);
    void append(std::u32string_view text, const CharFormat& format) {
        replace(length(), length(), text, format);
    }
    void clear();
    // Applies the set properties of `f` to [begin, end).
    void setFormat(std::size_t begin, std::size_t end, const TextFormat& f);
    // The format [begin, end) shares; properties that differ are unset. Empty range: nothing set.
    TextFormat getFormat(std::size_t begin, std::size_t end) const;
    // Whether every character of [begin, end) has the same format (true for an empty range).
    bool uniform(std::size_t begin, std::size_t end) const;

  private:
    std::uint32_t intern(const CharFormat& f);
    void compact();

    std::u32string text_;
    std::vector<std::uint32_t> fmt_;
    std::vector<CharFormat> table_;
    // The formats by hash, so that text made of many formats is not searched format by format.
    std::unordered_multimap<std::size_t, std::uint32_t> index_;
    // The table is compacted when it outgrows this: twice what the last compaction kept.
    std::size_t compactAt_ = 64;
};

}  // namespace rt
