#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

// The list of the sounds that ship with the application (data/sounds/sounds.json): which name
// plays which file of the sounds folder, or which sound built into the application.
class SoundList {
  public:
    struct Entry {
        std::string name;
        std::string source;
        // A file of the sounds folder (its source holds ".mp3" after the first character);
        // otherwise the name of a built-in sound.
        bool file = false;
    };

    // The entries of a list; nothing when the text is not a JSON list. Entries without both a
    // name and a source are left out, and so are files whose path would leave the folder.
    static std::optional<std::vector<Entry>> parse(std::string_view text);

    // A path of plain segments only, none of which climbs out.
    static bool safeRelative(std::string_view path);
};

}  // namespace velto
