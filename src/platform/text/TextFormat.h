#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

enum class TextAlign { LEFT, CENTER, RIGHT, JUSTIFY };

// "left", "center", "right", "justify" (any case); anything else is left.
TextAlign textAlignFromName(std::string_view name);
const char* textAlignName(TextAlign a);

// A text format: each property is either set or left alone (unset). Applied to text, only the
// set properties change; read from a range of text, a property differing within the range is
// unset.
struct TextFormat {
    std::optional<std::string> font = std::nullopt;
    std::optional<double> size = std::nullopt;
    std::optional<std::uint32_t> color = std::nullopt;
    std::optional<bool> bold = std::nullopt;
    std::optional<bool> italic = std::nullopt;
    std::optional<bool> underline = std::nullopt;
    std::optional<TextAlign> align = std::nullopt;
    // Extra pixels between lines, and between letters.
    std::optional<double> leading = std::nullopt;
    std::optional<double> letterSpacing = std::nullopt;
    // The target of a link (http or https only).
    std::optional<std::string> url = std::nullopt;

    // The set properties of `other` replace these.
    void merge(const TextFormat& other);
    bool operator==(const TextFormat&) const = default;
};

// The complete format of one character.
struct CharFormat {
    std::string font = "DejaVu Sans";
    double size = 12;
    std::uint32_t color = 0x000000;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    TextAlign align = TextAlign::LEFT;
    double leading = 0;
    double letterSpacing = 0;
    std::string url;

    // This format with the set properties of `f`.
    CharFormat with(const TextFormat& f) const;
    // Every property set.
    TextFormat toTextFormat() const;
    bool operator==(const CharFormat&) const = default;
};

}  // namespace rt
