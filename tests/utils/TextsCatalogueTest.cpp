// The shipped text files against the text ids that the application asks for: every id that the
// sources and the symbols use has a text in every shipped language.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "utils/Config.h"
#include "utils/Texts.h"

namespace velto {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> LANGUAGES = {"en", "fr"};

// What a call form's argument holds: a text id, a group id for Texts::getRandom, or an error
// code that PopupError shows as "MSG_ERROR_" + code, or as the code's own text.
enum class Kind { Text, Group, ErrorCode };

// A call whose arguments at the given positions (-1: every argument) are text ids. Names are
// matched whatever object or class they are called on, so that `hooks().wait`, `h.wait` and
// `Interface::wait` are one form.
struct CallForm {
    std::string name;
    std::vector<int> args;
    Kind kind = Kind::Text;
};

const std::vector<CallForm> CALL_FORMS = {
    {"Texts::get", {0}},
    {"Texts::exists", {0}},
    {"Texts::getRandom", {0}, Kind::Group},
    {"setText", {1}},
    {"setHtmlText", {1}},
    {"setAsButton", {1}},
    {"setButtonLabel", {1}},
    // The message and title of these popups are texts already looked up; their buttons are ids.
    {"PopupMessage::create", {2}},
    {"PopupBigMessage::create", {2}},
    {"PopupOkClose::create", {2}},
    {"PopupYesNo::create", {2, 3}},
    {"PopupError::create", {0}, Kind::ErrorCode},
    {"PopupError::create", {1, 2}},
    // The dialogs and the spinner that the models open through the shell's services.
    {"Dialogs::get().error", {0}, Kind::ErrorCode},
    {"Dialogs::get().error", {1, 2}},
    {"askYesNo", {0, 1, 2, 3}},
    {"wait", {0}},
    {"banner_.schedule", {1}},
    // Failures of a connection or a login, shown by the error popup of whoever listens.
    {"onJoinFailed", {0}, Kind::ErrorCode},
    {"failure", {0}, Kind::ErrorCode},
};

// Ids that the code builds at run time ("LEVEL" + n ...) and codes that a server sends and the
// code names, with what the players meet of them. Every literal that starts such an id in the
// sources ("LEVEL" +) must be the start of one of these.
std::vector<std::string> dynamicIds() {
    std::vector<std::string> ids = {
        "CANT_SWITCH_TO_EN_DURING_GAME",
        "CANT_SWITCH_TO_FR_DURING_GAME",
        "DURATION_SECONDS",
        "DURATION_MINUTES",
        "DURATION_HOURS",
        "DURATION_DAYS",
        "ROUND1_EQUALITY",
        "ROUND2_EQUALITY",
        // Refusals of the game server that a player meets (the rest fall back on the default).
        "MSG_ERROR_FEATURED_UNAVAILABLE",
        "MSG_ERROR_SFS_MAINTENANCE",
        "MSG_ERROR_JOIN_PRIVATE_FAILED",
        "MSG_ERROR_USER_ALREADY_CONNECTED",
        // The caption of a desk's points clip: only the two bonuses have one.
        "BONUS_FLASH",
        "BONUS_FAST",
        // The code entry's failures: its own, and the development server's refusal.
        "POPUP_JOIN_PRIVATE_GAME_UNKNOWN_NSID",
        "POPUP_JOIN_PRIVATE_GAME_BAD_CHARS",
        "POPUP_JOIN_PRIVATE_GAME_MSG_ERROR_DEFAULT",
        // The development server's pricing labels.
        "UNLOCK_LABEL_COINS",
        "UNLOCK_LABEL_TOKENS",
    };
    // A qualification announces one to six qualified players by name.
    for (int n = 1; n <= 6; ++n) {
        ids.push_back("QUALIFIED_MESSAGE_P" + std::to_string(n));
    }
    // The end-of-game panel titles its four gauges by their type.
    for (const char* type : {"ANSWERS", "VELTO", "VICTORIES", "XP"}) {
        ids.push_back(std::string("STAT_") + type);
    }
    // A question is of type 1 (the artist), 2 or 3 (the title), announced large then small.
    for (int type = 1; type <= 3; ++type) {
        for (const char* size : {"BIG_", "SMALL_", "INPUT_"}) {
            ids.push_back(std::string("QUESTION_TYPE_") + size + std::to_string(type));
        }
    }
    ids.push_back("QUESTION_COUNTER_BIG");
    ids.push_back("QUESTION_COUNTER_SMALL");
    // The host board's four tutorial steps, the abuse list's two row looks and the two kinds
    // of the private-game confirmation.
    for (int n = 1; n <= 4; ++n) {
        ids.push_back("MASTER_BOARD_TUTO_" + std::to_string(n));
    }
    ids.push_back("REPORT_PLAYER_ABUSE_INIT");
    ids.push_back("REPORT_PLAYER_ABUSE_CONNECTED");
    for (const char* kind : {"START", "GOPUBLIC"}) {
        for (const char* part : {"_TITLE", "_MESSAGE"}) {
            ids.push_back(std::string("POPUP_PRIVATE_GAME_") + kind + part);
        }
    }
    // Levels run from 1 to one more than the development server's 14 experience thresholds.
    for (int n = 1; n <= 15; ++n) {
        ids.push_back("LEVEL" + std::to_string(n));
    }
    return ids;
}

// Built from data that this application never receives (the achievement registry stays
// empty): their texts wait for the screens that show them.
const std::vector<std::string> UNREACHED_PREFIXES = {"THEME_", "THEME_LEVEL_"};
// Looked up only when a text with the built id exists: without one the view shows nothing.
const std::vector<std::string> OPTIONAL_PREFIXES = {"PLAYLIST_TOOLTIP_"};

struct Use {
    std::string id;
    Kind kind = Kind::Text;
    std::string where;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The source with its comments blanked (string and character literals kept), line breaks kept
// so that positions still give line numbers.
std::string withoutComments(const std::string& s) {
    std::string out = s;
    std::size_t i = 0;
    while (i < out.size()) {
        char c = out[i];
        if (c == '"' || c == '\'') {
            // A raw string literal is skipped whole.
            if (c == '"' && i > 0 && out[i - 1] == 'R') {
                std::size_t open = out.find('(', i);
                std::string close = ")" + out.substr(i + 1, open - i - 1) + "\"";
                std::size_t end = out.find(close, open);
                i = end == std::string::npos ? out.size() : end + close.size();
                continue;
            }
            ++i;
            while (i < out.size() && out[i] != c) {
                i += out[i] == '\\' ? 2 : 1;
            }
            ++i;
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n') {
                out[i++] = ' ';
            }
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            while (i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/')) {
                if (out[i] != '\n') {
                    out[i] = ' ';
                }
                ++i;
            }
            if (i < out.size()) {
                out[i] = out[i + 1] = ' ';
                i += 2;
            }
        } else {
            ++i;
        }
    }
    return out;
}

bool isIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The end of the literal that starts at `i`.
std::size_t literalEnd(const std::string& s, std::size_t i) {
    char q = s[i++];
    while (i < s.size() && s[i] != q) {
        i += s[i] == '\\' ? 2 : 1;
    }
    return std::min(i + 1, s.size());
}

// The arguments of the call whose "(" stands at `open`, split at the commas of its own level.
std::vector<std::string> callArguments(const std::string& s, std::size_t open) {
    std::vector<std::string> args;
    std::string current;
    int depth = 0;
    for (std::size_t i = open + 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"' || c == '\'') {
            std::size_t end = literalEnd(s, i);
            current += s.substr(i, end - i);
            i = end - 1;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) {
                break;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            args.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    args.push_back(current);
    return args;
}

const std::regex& idForm() {
    static const std::regex form("[A-Z][A-Z0-9_]*[A-Z0-9]");
    return form;
}

// The literals of an argument that are ids as they stand: at the argument's own level or
// inside std::string(...), not joined to other text by "+", not arguments of a nested call.
// `prefixes` receives the literals that start an id built at run time.
std::vector<std::string> argumentIds(const std::string& arg, std::vector<std::string>& prefixes) {
    std::vector<std::string> ids;
    int nested = 0;  // depth of calls other than std::string(...)
    std::vector<bool> plain;
    for (std::size_t i = 0; i < arg.size(); ++i) {
        char c = arg[i];
        if (c == '"') {
            std::size_t end = literalEnd(arg, i);
            std::string text = arg.substr(i + 1, end - i - 2);
            std::size_t before = arg.find_last_not_of(" \t\n", i == 0 ? 0 : i - 1);
            std::size_t after = arg.find_first_not_of(" \t\n", end);
            bool joinedBefore = i > 0 && before != std::string::npos && arg[before] == '+';
            bool joinedAfter = after != std::string::npos && arg[after] == '+';
            if (nested == 0 && std::regex_match(text, std::regex("[A-Z][A-Z0-9_]*"))) {
                if (joinedAfter && !joinedBefore) {
                    prefixes.push_back(text);
                } else if (!joinedBefore && std::regex_match(text, idForm())) {
                    ids.push_back(text);
                }
            }
            i = end - 1;
        } else if (c == '(') {
            std::size_t nameEnd = i;
            std::size_t nameStart = nameEnd;
            while (nameStart > 0 &&
                   (isIdentifierChar(arg[nameStart - 1]) || arg[nameStart - 1] == ':' ||
                    arg[nameStart - 1] == '<' || arg[nameStart - 1] == '>')) {
                --nameStart;
            }
            std::string name = arg.substr(nameStart, nameEnd - nameStart);
            bool isCall = !name.empty() && name.find("std::string") == std::string::npos &&
                          name.find("std::optional") == std::string::npos;
            plain.push_back(!isCall);
            nested += isCall ? 1 : 0;
        } else if (c == ')' && !plain.empty()) {
            nested -= plain.back() ? 0 : 1;
            plain.pop_back();
        }
    }
    return ids;
}

// Where `name(` is called in `s`, with its qualifier if any; `call(x.name, ...)` counts as a
// call of name with the arguments after the first.
struct Call {
    std::size_t pos = 0;
    std::vector<std::string> args;
};

std::vector<Call> callsOf(const std::string& s, const std::string& name) {
    std::vector<Call> calls;
    for (std::size_t pos = s.find(name); pos != std::string::npos; pos = s.find(name, pos + 1)) {
        std::size_t end = pos + name.size();
        if (pos > 0 && isIdentifierChar(s[pos - 1])) {
            continue;
        }
        std::size_t open = s.find_first_not_of(" \t\n", end);
        if (open != std::string::npos && s[open] == '(') {
            calls.push_back({pos, callArguments(s, open)});
            continue;
        }
        // call(hooks().name, a, b): name's arguments are a, b.
        if (open != std::string::npos && s[open] == ',') {
            std::size_t call = s.rfind("call(", pos);
            if (call != std::string::npos && s.find_first_of(";,", call) == open) {
                auto args = callArguments(s, call + 4);
                args.erase(args.begin());
                calls.push_back({pos, args});
            }
        }
    }
    return calls;
}

std::string lineOf(const std::string& s, std::size_t pos) {
    return std::to_string(std::count(s.begin(), s.begin() + static_cast<long>(pos), '\n') + 1);
}

struct Scan {
    std::vector<Use> uses;
    std::vector<Use> prefixes;
};

Scan scanSources(const fs::path& root) {
    Scan scan;
    for (const auto& entry : fs::recursive_directory_iterator(root / "src")) {
        const fs::path& path = entry.path();
        std::string relative = fs::relative(path, root).generic_string();
        if (!entry.is_regular_file() || relative.rfind("src/platform/", 0) == 0 ||
            (path.extension() != ".cpp" && path.extension() != ".h")) {
            continue;
        }
        std::string raw = readFile(path);
        std::string code = withoutComments(raw);
        for (const CallForm& form : CALL_FORMS) {
            for (const auto& [pos, args] : callsOf(code, form.name)) {
                for (int i = 0; i < static_cast<int>(args.size()); ++i) {
                    bool chosen =
                        std::find(form.args.begin(), form.args.end(), -1) != form.args.end() ||
                        std::find(form.args.begin(), form.args.end(), i) != form.args.end();
                    if (!chosen) {
                        continue;
                    }
                    std::vector<std::string> prefixes;
                    for (const std::string& id :
                         argumentIds(args[static_cast<std::size_t>(i)], prefixes)) {
                        scan.uses.push_back({id, form.kind, relative + ":" + lineOf(code, pos)});
                    }
                    for (const std::string& p : prefixes) {
                        scan.prefixes.push_back({p, form.kind, relative + ":" + lineOf(code, pos)});
                    }
                }
            }
        }
        // The default labels and titles of the popups: `const std::string& yesLabel = "YES"`.
        static const std::regex defaults(
            R"((?:&|>)\s*\w*(?:Label|Id|title)\s*=\s*"([A-Z][A-Z0-9_]*[A-Z0-9])\")");
        for (std::sregex_iterator it(code.begin(), code.end(), defaults), e; it != e; ++it) {
            std::string id = (*it)[1];
            scan.uses.push_back(
                {id, Kind::Text,
                 relative + ":" + lineOf(code, static_cast<std::size_t>(it->position()))});
        }
    }
    return scan;
}

// Texts of text fields in the symbols that have the form of an id. Art that draws its letters
// as they stand (the wordmark, the keyboard's mode keys) is named here.
std::vector<Use> scanSymbols(const fs::path& root) {
    static const std::set<std::string> art = {"VELTORA", "ABC"};
    std::vector<Use> uses;
    for (const auto& entry : fs::directory_iterator(root / "data" / "symbols")) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        std::string where = fs::relative(entry.path(), root).generic_string();
        auto doc = nlohmann::json::parse(readFile(entry.path()));
        std::vector<const nlohmann::json*> stack = {&doc};
        while (!stack.empty()) {
            const nlohmann::json* j = stack.back();
            stack.pop_back();
            if (j->is_object()) {
                auto text = j->find("text");
                if (text != j->end() && text->is_object() && text->contains("text") &&
                    (*text)["text"].is_string()) {
                    std::string t = (*text)["text"];
                    if (std::regex_match(t, idForm()) && art.count(t) == 0) {
                        uses.push_back({t, Kind::Text, where});
                    }
                }
            }
            if (j->is_structured()) {
                for (const auto& child : *j) {
                    stack.push_back(&child);
                }
            }
        }
    }
    return uses;
}

class TextsCatalogueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Config::reset();
        Config::setValue("TEXTS_PLURAL_SEPARATOR", "###");
        for (const std::string& lang : LANGUAGES) {
            Texts::resetForTests();
            fs::path file = root_ / "data" / "texts" / lang / "texts.xml";
            ASSERT_TRUE(fs::exists(file)) << file;
            Texts::processFile("texts.xml", readFile(file));
            ASSERT_TRUE(Texts::duplicates().empty()) << lang << ": an id is defined twice";
            for (const auto& [id, entry] : *Texts::texts()) {
                auto form = entry.forms.find(lang);
                if (form != entry.forms.end() && !form->second.s.empty()) {
                    texts_[lang][id] = form->second;
                }
            }
            for (const auto& [group, members] : Texts::groups()) {
                for (const auto& m : members) {
                    if (texts_[lang].count(m.id) != 0) {
                        groups_[lang][group].push_back(m.id);
                    }
                }
            }
        }
        Texts::resetForTests();
    }
    void TearDown() override {
        Texts::resetForTests();
        Config::reset();
    }

    bool has(const std::string& lang, const std::string& id) const {
        auto it = texts_.find(lang);
        return it != texts_.end() && it->second.count(id) != 0;
    }
    bool hasGroup(const std::string& lang, const std::string& group) const {
        auto it = groups_.find(lang);
        return it != groups_.end() && it->second.count(group) != 0;
    }
    // Whether a use is met in one language, and the id that the player would see.
    bool met(const std::string& lang, const Use& use) const {
        switch (use.kind) {
            case Kind::Group:
                return hasGroup(lang, use.id);
            case Kind::ErrorCode:
                return has(lang, "MSG_ERROR_" + use.id) || has(lang, use.id);
            case Kind::Text:
                break;
        }
        return has(lang, use.id);
    }

    fs::path root_ = VELTO_SOURCE_DIR_PATH;
    std::map<std::string, std::map<std::string, Texts::Form>> texts_;
    std::map<std::string, std::map<std::string, std::vector<std::string>>> groups_;
};

TEST_F(TextsCatalogueTest, EveryIdThatTheSourcesAndSymbolsUseHasATextInEveryLanguage) {
    Scan scan = scanSources(root_);
    // The scanner itself must see the call forms it names, or this test would pass on nothing.
    for (const char* known :
         {"LOGIN_PAGE_GUEST_TEXT1", "LIVEGAME_TIP_MESSAGE", "PLAY", "BACK", "CONNECTING", "YES",
          "CLOSE", "POPUP_REFUND_OK_TITLE", "NO_MASTER", "CONNECTION_TIMEOUT"}) {
        EXPECT_TRUE(std::any_of(scan.uses.begin(), scan.uses.end(),
                                [&](const Use& u) { return u.id == known; }))
            << "the scanner no longer finds " << known;
    }
    std::vector<Use> uses = scan.uses;
    for (const Use& u : scanSymbols(root_)) {
        uses.push_back(u);
    }
    EXPECT_TRUE(std::any_of(uses.begin(), uses.end(), [](const Use& u) {
        return u.where.find("data/symbols") == 0;
    })) << "no id found in the symbols";
    for (const std::string& id : dynamicIds()) {
        uses.push_back({id, Kind::Text, "built at run time"});
    }

    for (const std::string& lang : LANGUAGES) {
        std::map<std::string, std::string> missing;
        for (const Use& u : uses) {
            if (!met(lang, u)) {
                missing.emplace(u.kind == Kind::ErrorCode ? "MSG_ERROR_" + u.id : u.id, u.where);
            }
        }
        std::string list;
        for (const auto& [id, where] : missing) {
            list += "\n  " + id + " (" + where + ")";
        }
        EXPECT_TRUE(missing.empty())
            << missing.size() << " ids without a text in " << lang << ":" << list;
    }

    // An id built at run time is covered by the list above, or is one that nothing reaches.
    std::vector<std::string> dynamic = dynamicIds();
    for (const Use& p : scan.prefixes) {
        std::string start = p.kind == Kind::ErrorCode ? "MSG_ERROR_" + p.id : p.id;
        bool covered =
            std::any_of(dynamic.begin(), dynamic.end(),
                        [&](const std::string& id) { return id.rfind(start, 0) == 0; }) ||
            std::any_of(UNREACHED_PREFIXES.begin(), UNREACHED_PREFIXES.end(),
                        [&](const std::string& u) { return u == p.id; }) ||
            std::any_of(OPTIONAL_PREFIXES.begin(), OPTIONAL_PREFIXES.end(),
                        [&](const std::string& u) { return u == p.id; });
        EXPECT_TRUE(covered) << "the id built from \"" << p.id << "\" + ... (" << p.where
                             << ") is in no list of built ids";
    }
}

// Both files hold the same ids, and a text fills the same placeholders in both languages, so
// that no value the code passes is dropped in one of them.
TEST_F(TextsCatalogueTest, LanguagesHoldTheSameIdsAndPlaceholders) {
    const auto& en = texts_["en"];
    const auto& fr = texts_["fr"];
    auto placeholders = [](const Texts::Form& f) {
        std::set<std::string> found;
        static const std::regex ph(R"(\$[0-9]+)");
        for (const std::string* t : {&f.s, f.p ? &*f.p : nullptr}) {
            if (t) {
                for (std::sregex_iterator it(t->begin(), t->end(), ph), e; it != e; ++it) {
                    found.insert(it->str());
                }
            }
        }
        return found;
    };
    ASSERT_FALSE(en.empty()) << "the English file was not read";
    for (const auto& [id, form] : en) {
        auto other = fr.find(id);
        if (other == fr.end()) {
            ADD_FAILURE() << id << " has an English text and no French one";
            continue;
        }
        EXPECT_EQ(placeholders(form), placeholders(other->second)) << id;
    }
    for (const auto& [id, form] : fr) {
        EXPECT_TRUE(en.count(id) != 0) << id << " has a French text and no English one";
    }
    EXPECT_EQ(groups_["en"], groups_["fr"]);
}

}  // namespace
}  // namespace velto
