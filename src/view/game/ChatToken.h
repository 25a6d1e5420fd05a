#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto {

// The in-band tokens of chat texts and answer labels, and the message types a bubble shows.
class ChatToken {
  public:
    static constexpr const char* WRITING = "[WRITING]";
    static constexpr const char* CORRECT = "[CORRECT]";
    static constexpr const char* TYPE_NORMAL = "NORMAL";
    static constexpr const char* TYPE_WRITING = "WRITING";
    static constexpr const char* TYPE_CORRECT = "CORRECT";
    static constexpr const char* TYPE_WRONG = "WRONG";

    // The emotion of the tags in a text, in any letter case: of "clap", "happy", "angry",
    // "shame", "cry" and "ko", the last of that order present; none without a tag.
    static std::optional<std::string> findEmotion(std::string_view text);
    // The text without the span from its first "[" to its last "]".
    static std::string withoutTags(std::string_view text);
    // Every character that is not white space replaced by `mask`.
    static std::string mask(std::string_view text, std::string_view mask);
    // Characters (not bytes) of a UTF-8 text.
    static std::size_t length(std::string_view text);
};

}  // namespace velto
