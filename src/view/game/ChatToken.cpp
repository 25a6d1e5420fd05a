/*
 * Finds and strips bracketed tags in chat texts, and masks or counts characters of UTF-8 text
 * without decoding it. The functions keep no state; mask and length both skip continuation bytes,
 * so a multi-byte character counts once.
 */
#include "view/game/ChatToken.h"

#include <cctype>

namespace velto {

namespace {

// Bytes of the form 10xxxxxx continue a character: "é" is C3 A9, and only A9 matches.
bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

std::optional<std::string> ChatToken::findEmotion(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::optional<std::string> found;
    // No break on a match, so a later name in the list wins wherever its tag stands.
    for (const char* emotion : {"clap", "happy", "angry", "shame", "cry", "ko"}) {
        if (lower.find("[" + std::string(emotion) + "]") != std::string::npos) {
            found = emotion;
        }
    }
    return found;
}

std::string ChatToken::withoutTags(std::string_view text) {
    std::size_t first = text.find('[');
    std::size_t last = text.rfind(']');
    if (first == std::string_view::npos || last == std::string_view::npos || last < first) {
        return std::string(text);
    }
    // Plain text between two tags goes as well: "a[ko]b[cry]c" becomes "ac".
    return std::string(text.substr(0, first)) + std::string(text.substr(last + 1));
}

std::string ChatToken::mask(std::string_view text, std::string_view mask) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (isContinuation(c)) {
            continue;
        }
        if (std::isspace(c)) {
            out += static_cast<char>(c);
        } else {
            out += mask;
        }
    }
    return out;
}

std::size_t ChatToken::length(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) {
        n += isContinuation(static_cast<unsigned char>(c)) ? 0 : 1;
    }
    return n;
}

}  // namespace velto
