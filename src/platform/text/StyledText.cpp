/*
 * Stores text with one format id per character, where the ids point into a table of distinct
 * formats. Edits and format changes go through interning, which gives equal formats the same id,
 * so comparing ids is enough to compare formats. Text and id list must keep the same length.
 * Unused formats stay in the table until it passes a threshold, when compaction rebuilds it and
 * renumbers the ids.
 */
#include "platform/text/StyledText.h"

#include <algorithm>

#include "platform/text/Utf8.h"

namespace rt {

std::string StyledText::utf8() const {
    return Utf8::encode(text_);
}

std::string StyledText::utf8(std::size_t begin, std::size_t end) const {
    // Clamping the end first makes begin <= end <= size hold, so a reversed range yields an empty
    // string.
    end = std::min(end, text_.size());
    begin = std::min(begin, end);
    return Utf8::encode(std::u32string_view(text_).substr(begin, end - begin));
}

namespace {
std::size_t hashOf(const CharFormat& f) {
    std::size_t h = std::hash<std::string>()(f.font);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<double>()(f.size));
    mix(f.color);
    mix(std::size_t(f.bold) | std::size_t(f.italic) << 1 | std::size_t(f.underline) << 2);
    mix(static_cast<std::size_t>(f.align));
    mix(std::hash<double>()(f.leading));
    mix(std::hash<double>()(f.letterSpacing));
    mix(std::hash<std::string>()(f.url));
    return h;
}
}  // namespace

// Different formats can share a hash, so candidates are compared in full before an id is reused.
std::uint32_t StyledText::intern(const CharFormat& f) {
    std::size_t h = hashOf(f);
    auto [from, to] = index_.equal_range(h);
    for (auto it = from; it != to; ++it) {
        if (table_[it->second] == f) {
            return it->second;
        }
    }
    table_.push_back(f);
    auto id = static_cast<std::uint32_t>(table_.size() - 1);
    index_.emplace(h, id);
    return id;
}

// Rebuilds the table from the ids still in use, numbered by first appearance: ids 5, 2, 5 become
// 0, 1, 0. UINT32_MAX marks an old id not yet mapped.
void StyledText::compact() {
    std::vector<CharFormat> old = std::move(table_);
    table_.clear();
    index_.clear();
    std::vector<std::uint32_t> mapped(old.size(), UINT32_MAX);
    for (auto& id : fmt_) {
        if (mapped[id] == UINT32_MAX) {
            mapped[id] = intern(old[id]);
        }
        id = mapped[id];
    }
    // Doubling spaces out the rebuilds: with 50 formats in use, the next one waits until the table
    // exceeds 100.
    compactAt_ = std::max<std::size_t>(64, 2 * table_.size());
}

void StyledText::replace(std::size_t begin, std::size_t end, std::u32string_view text,
                         const CharFormat& format) {
    end = std::min(end, text_.size());
    begin = std::min(begin, end);
    std::uint32_t id = intern(format);
    text_.replace(begin, end - begin, text);
    // The id list gets the same cut and insertion as the text, which keeps the two aligned.
    fmt_.erase(fmt_.begin() + begin, fmt_.begin() + end);
    fmt_.insert(fmt_.begin() + begin, text.size(), id);
    // Edits can leave formats nobody uses; keep the table as small as the text needs.
    if (table_.size() > compactAt_) {
        compact();
    }
}

void StyledText::clear() {
    text_.clear();
    fmt_.clear();
    table_.clear();
    index_.clear();
    compactAt_ = 64;
}

void StyledText::setFormat(std::size_t begin, std::size_t end, const TextFormat& f) {
    end = std::min(end, text_.size());
    std::size_t known = table_.size();
    // Remembers the new id for each old one, so a long range in few formats does little interning.
    std::vector<std::uint32_t> mapped(known, UINT32_MAX);
    for (std::size_t i = begin; i < end; ++i) {
        std::uint32_t id = fmt_[i];
        if (id < known && mapped[id] == UINT32_MAX) {
            mapped[id] = intern(table_[id].with(f));
        }
        fmt_[i] = id < known ? mapped[id] : id;
    }
    if (table_.size() > compactAt_) {
        compact();
    }
}

TextFormat StyledText::getFormat(std::size_t begin, std::size_t end) const {
    end = std::min(end, text_.size());
    if (begin >= end) {
        return {};
    }
    TextFormat out = formatAt(begin).toTextFormat();
    std::uint32_t firstId = fmt_[begin];
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (fmt_[i] == firstId) {
            continue;
        }
        const CharFormat& c = formatAt(i);
        // Clears a field at the first difference, and it stays cleared. Bold and plain text, both
        // at size 12, give size 12 and no bold value.
        auto keep = [](auto& field, const auto& value) {
            if (field && *field != value) {
                field.reset();
            }
        };
        keep(out.font, c.font);
        keep(out.size, c.size);
        keep(out.color, c.color);
        keep(out.bold, c.bold);
        keep(out.italic, c.italic);
        keep(out.underline, c.underline);
        keep(out.align, c.align);
        keep(out.leading, c.leading);
        keep(out.letterSpacing, c.letterSpacing);
        keep(out.url, c.url);
    }
    return out;
}

// Empty and single-character ranges count as uniform.
bool StyledText::uniform(std::size_t begin, std::size_t end) const {
    end = std::min(end, text_.size());
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (fmt_[i] != fmt_[begin]) {
            return false;
        }
    }
    return true;
}

}  // namespace rt
