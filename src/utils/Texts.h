#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/core/Value.h"

namespace velto {

// Every text the application shows, by text id, for the current language.
class Texts {
  public:
    static constexpr const char* LANG_FR = "fr";
    static constexpr const char* LANG_EN = "en";

    // One attribute of an entry: the singular text and, after the plural separator, the plural.
    struct Form {
        std::string s;
        std::optional<std::string> p;
    };
    struct Entry {
        std::string file;                                // short file name, ":" and the line
        std::map<std::string, Form, std::less<>> forms;  // by attribute name (language code)
    };
    using Table = std::map<std::string, Entry, std::less<>>;
    struct GroupMember {
        int n = 0;
        std::string id;
    };

    // The text for the current language with placeholders filled, plural chosen and markup
    // converted. A single array value is the list of values.
    static std::string get(std::string_view id, const rt::Array& values = {});
    template <class A, class... R>
    static std::string get(std::string_view id, const A& first, const R&... rest) {
        return get(id, rt::Array{rt::Value(first), rt::Value(rest)...});
    }
    // A least-used text of the group, as `get` gives it.
    static std::string getRandom(std::string_view groupId, const rt::Array& values = {});
    template <class A, class... R>
    static std::string getRandom(std::string_view groupId, const A& first, const R&... rest) {
        return getRandom(groupId, rt::Array{rt::Value(first), rt::Value(rest)...});
    }
    static bool exists(std::string_view id);
    static std::string getFilename(std::string_view id);

    static std::string replaceParams(const std::string& text, const rt::Array& values);
    static std::string replaceParams(const Form& form, const rt::Array& values);
    static std::string replaceColor(std::string text);
    static std::string replaceSize(std::string text);

    static const std::string& lang();
    // Refuses (false, language unchanged) a code that could not safely name a folder.
    static bool setLang(std::string code);
    // Two ASCII letters, or a member of ALLOWED_LANGUAGES made of letters, digits, "-" and "_".
    static bool isValidLanguage(std::string_view code);
    // `location` with "$LANG" replaced by the language; none for a language that is not valid.
    static std::optional<std::string> languageLocation(std::string_view location,
                                                       std::string_view language);

    static bool isLoaded();
    static void setFilesDirectory(std::string directory);
    static void addFile(const std::string& name);
    // Loads the listed files; `onComplete` runs when the last has arrived, before they are
    // parsed; `onLoaded` follows the parse.
    static void load(std::function<void()> onComplete = {},
                     std::function<void(double)> onProgress = {});
    // Parses one file's text into the table (what `load` does for each file).
    static void processFile(const std::string& shortName, std::string content);
    static void reset();

    static rt::Signal<>& onLoaded();
    static const Table* texts();
    static const std::map<std::string, std::vector<GroupMember>, std::less<>>& groups();
    static const std::map<std::string, std::string, std::less<>>& missingIds();
    static const std::map<std::string, std::string, std::less<>>& untranslatedIds();
    static const std::map<std::string, std::vector<std::string>, std::less<>>& duplicates();
    // The files of the last load that did not arrive or are damaged, one line each
    // ("file: reason"); empty when all read well.
    static const std::vector<std::string>& problems();
    static const std::optional<std::string>& pluralSeparator();

    // The draw among equally used group members: a number in [0, 1). Tests install a seeded one.
    static void setRandom(std::function<double()> random);
    // Back to the state of a fresh run (language, separator and random draw included).
    static void resetForTests();
};

}  // namespace velto
