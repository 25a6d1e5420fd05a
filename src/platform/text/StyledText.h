#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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
};

}  // namespace rt
