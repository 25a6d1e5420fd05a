/*
 * Collects text files, parses their XML into one table of ids and answers lookups from it. The
 * static methods share a single `state()`, so order matters: `addFile` fills a list, `load` takes
 * it and fetches the files, `fileEnded` counts them in, and once the last has ended `processFile`
 * parses them in list order and the loaded signal fires. Lookups pick the current language's form,
 * convert the markup, then fill the placeholders, and note ids that failed. `reset` drops the
 * table and bumps a generation number, which makes callbacks still under way do nothing.
 */
#include "utils/Texts.h"

#include <algorithm>
#include <cctype>
#include <random>

#include <pugixml.hpp>

#include "platform/core/StaticResets.h"
#include "utils/Asset.h"
#include "utils/AssetManager.h"
#include "utils/Config.h"
#include "utils/Log.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "Texts", [] { Texts::resetForTests(); });
}  // namespace

namespace {

using StringMap = std::map<std::string, std::string, std::less<>>;

// The list being collected and the load under way. `files` is emptied into `slots` when a load
// starts, so names added meanwhile wait for the next one.
struct Load {
    std::vector<std::string> files;  // names of the next load
    std::size_t count = 0;
    // Counts failures as well as arrivals; the load is over when it reaches `count`.
    std::size_t ended = 0;
    std::function<void()> onComplete;
    std::function<void(double)> onProgress;
    struct Slot {
        std::string fullName;
        std::optional<std::string> content;
        std::string shortName;
    };
    std::vector<Slot> slots;
    // Bumped by every reset, so that files of a dropped load cannot land in a later one.
    std::uint64_t generation = 0;
};

struct State {
    std::string lang = Texts::LANG_FR;
    std::string filesDirectory;
    // Read from the configuration by `processFile` and, once found, kept across `reset`; only
    // `resetForTests` makes it be read again.
    std::optional<std::string> pluralSeparator;
    std::optional<Texts::Table> texts;
    std::map<std::string, std::vector<Texts::GroupMember>, std::less<>> groups;
    StringMap missing;
    StringMap untranslated;
    std::map<std::string, std::vector<std::string>, std::less<>> duplicates;
    std::vector<std::string> problems;
    Load load;
    std::function<double()> random;
};

// Built at first use, so it is ready even for a call made by another file's static initializer.
State& state() {
    static State s;
    return s;
}

rt::Signal<>& loadedSignal() {
    static rt::Signal<> s;
    return s;
}

double drawRandom() {
    auto& s = state();
    if (s.random) {
        return s.random();
    }
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

// Returns a reference into its argument, so the caller's array must outlive it. With an array in
// first place the values after it are ignored: {[3, "a"], 9} gives 3 and "a".
const rt::Array& effectiveValues(const rt::Array& values) {
    if (!values.empty() && values[0].isArray()) {
        return values[0].asArray();
    }
    return values;
}

// Written into a new text in one pass: replacing in place moves the rest of the text at every
// match, which a file full of matches turns quadratic.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty `from` would match at every position and never move `start` on.
    if (from.empty() || text.find(from) == std::string::npos) {
        return;
    }
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, start)) {
        out.append(text, start, pos - start).append(to);
        start = pos + from.size();
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The first "[<tag>=" + `n` characters passing `ok` + "]" at or after `from`.
std::size_t findOpening(const std::string& text, std::string_view prefix, std::size_t n,
                        bool (*ok)(char), std::size_t from = 0) {
    std::size_t pos = from;
    while ((pos = text.find(prefix, pos)) != std::string::npos) {
        // `end` is where the "]" must stand: for "[c=ff0000]" at 0 it is 0 + 3 + 6 = 9. The size
        // check comes first, so a tag cut off by the end of the text is passed over.
        std::size_t end = pos + prefix.size() + n;
        if (end < text.size() && text[end] == ']') {
            bool good = true;
            for (std::size_t i = pos + prefix.size(); i < end; ++i) {
                good = good && ok(text[i]);
            }
            if (good) {
                return pos;
            }
        }
        // One step only, so that the complete tag in "[c=[c=ff0000]" is still found, at 3.
        ++pos;
    }
    return std::string::npos;
}

// Each opening tag takes the first closing tag after it that an earlier opening has not taken;
// closings before any opening, and openings left without one, stay as they are. One pass to
// find the tags and one to write, so a text full of tags stays linear.
std::string convertMarkup(std::string text, std::string_view prefix, std::size_t n,
                          bool (*ok)(char), std::string_view closing, std::string_view before,
                          std::string_view after) {
    const std::size_t openLen = prefix.size() + n + 1;
    std::vector<std::size_t> opens;
    for (std::size_t at = findOpening(text, prefix, n, ok); at != std::string::npos;
         at = findOpening(text, prefix, n, ok, at + openLen)) {
        opens.push_back(at);
    }
    if (opens.empty()) {
        return text;
    }
    std::vector<std::size_t> closes;
    for (std::size_t at = text.find(closing); at != std::string::npos;
         at = text.find(closing, at + closing.size())) {
        closes.push_back(at);
    }
    std::vector<bool> openUsed(opens.size()), closeUsed(closes.size());
    std::size_t next = 0, pending = 0;
    for (std::size_t c = 0; c < closes.size(); ++c) {
        // Both lists ascend, so `next` only moves forward and the openings are handed out oldest
        // first. In "[s=12][s=14]x[/s]" the openings are at 0 and 6 and the closing at 13: the one
        // at 0 is taken, and the one at 6 stays as plain text.
        while (next < opens.size() && opens[next] < closes[c]) {
            ++next;
        }
        // The openings before this closing and not yet matched are opens[pending, next).
        if (pending < next) {
            openUsed[pending++] = true;
            closeUsed[c] = true;
        }
    }
    std::string out;
    out.reserve(text.size() + opens.size() * (before.size() + after.size()));
    std::size_t o = 0, c = 0;
    for (std::size_t i = 0; i < text.size();) {
        // The index moves on whether or not the tag was matched; an unmatched one falls through
        // and is copied character by character.
        if (o < opens.size() && opens[o] == i) {
            if (openUsed[o++]) {
                out.append(before).append(text, i + prefix.size(), n).append(after);
                i += openLen;
                continue;
            }
        } else if (c < closes.size() && closes[c] == i) {
            if (closeUsed[c++]) {
                out.append("</font>");
                i += closing.size();
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

std::string upperNoSpace(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            continue;
        }
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// With "|" as separator, "cat|cats|x" gives "cat" and "cats" and drops the rest, while "cat|"
// gives an empty plural, which is not the same as none: it is still chosen for a first value above
// 1.
Texts::Form splitForm(const std::string& text, const std::optional<std::string>& separator) {
    Texts::Form f;
    if (!separator || separator->empty()) {
        f.s = text;
        return f;
    }
    std::size_t first = text.find(*separator);
    if (first == std::string::npos) {
        f.s = text;
        return f;
    }
    f.s = text.substr(0, first);
    std::size_t start = first + separator->size();
    std::size_t second = text.find(*separator, start);
    f.p = text.substr(start, second == std::string::npos ? std::string::npos : second - start);
    return f;
}

std::string shortNameOf(const std::string& name) {
    std::size_t slash = name.find_last_of('/');
    std::string s = slash == std::string::npos ? name : name.substr(slash + 1);
    std::size_t query = s.find('?');
    return query == std::string::npos ? s : s.substr(0, query);
}

// Called for a failed file as well as for one that arrived, so a failure does not keep the load
// from ending. The last one to end runs `onComplete`, the parse and the signal, in that order.
void fileEnded(std::uint64_t generation) {
    auto& st = state();
    if (generation != st.load.generation) {
        return;
    }
    auto& ld = st.load;
    ++ld.ended;
    if (ld.ended < ld.count) {
        if (ld.onProgress) {
            // Stays below 1: with 4 files the calls give 0.25, 0.5 and 0.75, and `onComplete`
            // stands for the last.
            ld.onProgress(static_cast<double>(ld.ended) / static_cast<double>(ld.count));
        }
        return;
    }
    // Copied because the callback may call `reset`, which clears the stored function while it
    // would still be running.
    auto onComplete = ld.onComplete;
    if (onComplete) {
        onComplete();
    }
    if (generation != st.load.generation) {
        return;  // the completion step reset the texts
    }
    auto slots = std::move(st.load.slots);
    st.load.slots.clear();
    for (auto& slot : slots) {
        if (slot.content) {
            Texts::processFile(slot.shortName, std::move(*slot.content));
        }
    }
    loadedSignal().dispatch();
}

}  // namespace

std::string Texts::get(std::string_view id, const rt::Array& rawValues) {
    if (id.empty()) {
        return "";
    }
    auto& st = state();
    const rt::Array& values = effectiveValues(rawValues);
    if (!st.texts) {
        return replaceParams(std::string(id), values);
    }
    auto it = st.texts->find(id);
    if (it != st.texts->end()) {
        auto form = it->second.forms.find(st.lang);
        if (form != it->second.forms.end()) {
            // An empty singular counts as untranslated even if a plural is present. The French
            // form stands in, and an entry without one gives an empty string.
            if (!form->second.s.empty()) {
                return replaceParams(form->second, values);
            }
            st.untranslated[std::string(id)] = it->second.file;
            auto fr = it->second.forms.find(LANG_FR);
            return fr != it->second.forms.end() ? replaceParams(fr->second, values) : "";
        }
    }
    // Reached for an unknown id and for an entry with no attribute for this language. The "1" is
    // only a mark; the keys are what counts.
    st.missing[std::string(id)] = "1";
    return replaceParams(std::string(id), values);
}

// Choosing among the least used means that, from equal counts, each member comes up once before
// any comes a second time, while the order within a round stays random.
std::string Texts::getRandom(std::string_view groupId, const rt::Array& rawValues) {
    auto& st = state();
    const rt::Array& values = effectiveValues(rawValues);
    if (!st.texts) {
        Log::warning("[Texts::getRandom] File is not yet loaded (groupId=" + std::string(groupId) +
                     ")");
        return replaceParams(std::string(groupId), values);
    }
    auto it = st.groups.find(groupId);
    if (it == st.groups.end() || it->second.empty()) {
        Log::warning("[Texts::getRandom] groupId=" + std::string(groupId) + " is not defined");
        return replaceParams(std::string(groupId), values);
    }
    auto& members = it->second;
    int least = members.front().n;
    for (const auto& m : members) {
        least = std::min(least, m.n);
    }
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].n == least) {
            candidates.push_back(i);
        }
    }
    // With use counts 1, 0, 1, 0 the candidates are members 1 and 3; a draw of 0.6 gives 0.6 * 2 =
    // 1.2, so candidate 1, which is member 3.
    double r = drawRandom();
    auto pick = static_cast<std::size_t>(r * static_cast<double>(candidates.size()));
    // A draw of exactly 1 would point one past the end.
    pick = std::min(pick, candidates.size() - 1);
    auto& chosen = members[candidates[pick]];
    ++chosen.n;
    std::string chosenId = chosen.id;
    return get(chosenId, values);
}

bool Texts::exists(std::string_view id) {
    auto& st = state();
    if (!st.texts) {
        return false;
    }
    auto it = st.texts->find(id);
    return it != st.texts->end() && it->second.forms.count(st.lang) != 0;
}

std::string Texts::getFilename(std::string_view id) {
    auto& st = state();
    if (st.texts) {
        auto it = st.texts->find(id);
        if (it != st.texts->end()) {
            return it->second.file;
        }
    }
    return "undefined id : " + std::string(id);
}

std::string Texts::replaceParams(const std::string& text, const rt::Array& values) {
    // Markup goes first, so tags inside an inserted value are left as they are.
    std::string out = replaceSize(replaceColor(text));
    if (values.empty()) {
        return out;
    }
    std::vector<std::string> keys;
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < values.size(); ++i) {
        keys.push_back(std::to_string(i));
        texts.push_back(values[i].toString());
    }
    // One pass over the text, so that an inserted value (a player's name, say) is never read
    // as a placeholder itself; "$10" with eleven values still takes value 1, then "0".
    std::string result;
    result.reserve(out.size());
    std::size_t i = 0;
    while (i < out.size()) {
        if (out[i] == '$') {
            std::size_t digitsEnd = i + 1;
            while (digitsEnd < out.size() && isDigit(out[digitsEnd])) {
                ++digitsEnd;
            }
            std::string_view digits(out.data() + i + 1, digitsEnd - i - 1);
            bool replaced = false;
            // Keys are tried from 0 up and the first that begins the digits wins. With two values,
            // "$15" gives value 1 followed by "5", and "$7" stays as written.
            for (std::size_t k = 0; k < keys.size() && !digits.empty(); ++k) {
                if (digits.substr(0, keys[k].size()) == keys[k]) {
                    result += texts[k];
                    i += 1 + keys[k].size();
                    replaced = true;
                    break;
                }
            }
            if (replaced) {
                continue;
            }
        }
        result.push_back(out[i]);
        ++i;
    }
    return result;
}

// The first value doubles as the count: 2 or 1.5 takes the plural, 0 and 1 the singular. Without
// values or without a plural the singular is used.
std::string Texts::replaceParams(const Form& form, const rt::Array& values) {
    const std::string* text = &form.s;
    if (form.p && !values.empty() && values[0].toNumber() > 1) {
        text = &*form.p;
    }
    return replaceParams(*text, values);
}

std::string Texts::replaceColor(std::string text) {
    return convertMarkup(std::move(text), "[c=", 6, isHex, "[/c]", "<font color='#", "'>");
}

std::string Texts::replaceSize(std::string text) {
    return convertMarkup(std::move(text), "[s=", 2, isDigit, "[/s]", "<font size='", "'>");
}

const std::string& Texts::lang() {
    return state().lang;
}

bool Texts::setLang(std::string code) {
    if (!isValidLanguage(code)) {
        Log::warning("[Texts::setLang] refused language", code);
        return false;
    }
    state().lang = std::move(code);
    return true;
}

bool Texts::isValidLanguage(std::string_view code) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (code.size() == 2 && letter(code[0]) && letter(code[1])) {
        return true;
    }
    if (code.empty() || code.size() > 16) {
        return false;
    }
    // Checked before the list is read, so a listed name holding "/" or "." is refused all the
    // same.
    for (char c : code) {
        if (!letter(c) && !isDigit(c) && c != '-' && c != '_') {
            return false;
        }
    }
    auto allowed = Config::getStr("ALLOWED_LANGUAGES");
    if (!allowed) {
        return false;
    }
    std::string_view list = *allowed;
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        // Without a comma this is the rest of the list. "fr, pt-BR" gives "fr" and, after the
        // spaces are trimmed, "pt-BR"; the comparison heeds case.
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && item.front() == ' ') {
            item.remove_prefix(1);
        }
        while (!item.empty() && item.back() == ' ') {
            item.remove_suffix(1);
        }
        if (item == code) {
            return true;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        list.remove_prefix(comma + 1);
    }
    return false;
}

std::optional<std::string> Texts::languageLocation(std::string_view location,
                                                   std::string_view language) {
    // Checked before the code goes into a path, where something like "../x" would change the
    // folder.
    if (!isValidLanguage(language)) {
        return std::nullopt;
    }
    std::string out(location);
    replaceAll(out, "$LANG", language);
    return out;
}

bool Texts::isLoaded() {
    return state().texts.has_value();
}

void Texts::setFilesDirectory(std::string directory) {
    state().filesDirectory = std::move(directory);
}

// A name listed twice would be parsed twice and each of its ids reported as a duplicate.
void Texts::addFile(const std::string& name) {
    auto& files = state().load.files;
    if (std::find(files.begin(), files.end(), name) == files.end()) {
        files.push_back(name);
    }
}

void Texts::load(std::function<void()> onComplete, std::function<void(double)> onProgress) {
    auto& st = state();
    if (!st.texts) {
        st.texts.emplace();
    }
    auto& ld = st.load;
    ld.onComplete = std::move(onComplete);
    ld.onProgress = std::move(onProgress);
    std::vector<std::string> files = std::move(ld.files);
    ld.files.clear();
    ld.count = files.size();
    ld.ended = 0;
    ld.slots.clear();
    // With nothing to fetch, `onComplete` runs at once and the loaded signal does not fire.
    if (files.empty()) {
        if (ld.onComplete) {
            auto fn = ld.onComplete;
            fn();
        }
        return;
    }
    const std::uint64_t generation = ld.generation;
    const bool prefix = st.filesDirectory.empty();
    const std::string base = prefix ? Config::ROOT_PATH() : st.filesDirectory;
    // All slots are made before the first request, so a callback that runs at once finds its own,
    // and `count` already covers every file.
    for (std::size_t i = 0; i < files.size(); ++i) {
        ld.slots.push_back({base + files[i], std::nullopt, shortNameOf(files[i])});
        Log::info("[Texts::load]", base + files[i]);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Captures the generation and the index by value, as the call may come after `load` has
        // returned.
        auto onFileComplete = [generation, i](const LoadingEvent& e) {
            auto& s = state();
            if (generation != s.load.generation) {
                return;
            }
            if (auto asset = e.contentAs<Asset>(); asset && i < s.load.slots.size()) {
                s.load.slots[i].content = asset->data().toString();
                s.load.slots[i].shortName = asset->shortFileName();
            }
            fileEnded(generation);
        };
        auto onFileProgress = [generation](const LoadingEvent& e) {
            auto& s = state();
            if (generation != s.load.generation || !s.load.onProgress || s.load.count == 0) {
                return;
            }
            // Ended files plus this one's share: with 1 of 4 ended and this one half way, 1.5 / 4
            // = 0.375. Other files still loading do not count.
            double p = (static_cast<double>(s.load.ended) + e.loadingProgress()) /
                       static_cast<double>(s.load.count);
            if (p < 1) {
                s.load.onProgress(p);
            }
        };
        auto onFileError = [generation, name = files[i]](const LoadingEvent& e) {
            Log::error("[Texts::load]", e.toString());
            if (generation == state().load.generation) {
                // Noted before `fileEnded`, which may run `onComplete` and the signal, so that
                // both can already see it.
                state().problems.push_back(name + ": cannot be loaded");
            }
            fileEnded(generation);
        };
        AssetManager::load(st.filesDirectory + files[i], onFileComplete, onFileProgress,
                           onFileError, AssetManager::Reload("VERSION_TEXTS"), false, prefix);
    }
}

void Texts::processFile(const std::string& shortName, std::string content) {
    auto& st = state();
    Log::info("[Texts::processFile] " + shortName);
    // Ellipsis, curly apostrophe and no-break space become plain ASCII before the parse, so in ids
    // and groups as well as in the texts. A plural separator holding one of them would never
    // match.
    replaceAll(content, "\xE2\x80\xA6", "...");
    replaceAll(content, "\xE2\x80\x99", "'");
    replaceAll(content, "\xC2\xA0", " ");
    if (!st.pluralSeparator) {
        st.pluralSeparator = Config::getStr("TEXTS_PLURAL_SEPARATOR");
    }
    if (!st.texts) {
        st.texts.emplace();
    }
    pugi::xml_document doc;
    // A file that is not well-formed keeps the entries read before the fault, as the parser
    // leaves them, and never stops the other files.
    pugi::xml_parse_result parsed =
        doc.load_buffer(content.data(), content.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        Log::error("[Texts::processFile] " + shortName, parsed.description(),
                   static_cast<double>(parsed.offset));
        st.problems.push_back(shortName + ": " + parsed.description() + " at byte " +
                              std::to_string(parsed.offset));
    }
    pugi::xml_node textsNode = doc.child("datas").child("texts");
    // A file with a parse error is already reported, so emptiness is noted only for one that
    // parsed.
    if (parsed && !textsNode.child("text")) {
        st.problems.push_back(shortName + ": holds no text");
    }
    int k = 0;
    for (pugi::xml_node node : textsNode.children("text")) {
        // Ids are stored upper case without white space, and lookups do not convert: id "Menu
        // open" is found as "MENUOPEN". Group names keep their spaces.
        std::string id = upperNoSpace(node.attribute("id").value());
        std::string group = upper(node.attribute("group").value());
        if (!id.empty()) {
            Texts::Entry entry;
            // The number is the node's position plus 2: the third node of menu.xml gives
            // "menu.xml:4".
            entry.file = shortName + ":" + std::to_string(k + 2);
            auto old = st.texts->find(id);
            if (old != st.texts->end()) {
                // The first repeat also records the earlier place, so three definitions leave
                // three places. The later entry then replaces the earlier one whole, forms of
                // other languages included.
                auto& places = st.duplicates[id];
                if (places.empty()) {
                    places.push_back(old->second.file);
                }
                places.push_back(entry.file);
            }
            for (pugi::xml_attribute attr : node.attributes()) {
                std::string name = attr.name();
                if (name == "id") {
                    continue;
                }
                entry.forms[name] = splitForm(attr.value(), st.pluralSeparator);
            }
            (*st.texts)[id] = std::move(entry);
        }
        if (!group.empty()) {
            st.groups[group].push_back({0, id});
        }
        ++k;
    }
}

// Keeps the language, files directory, separator, random draw and signal listeners.
void Texts::reset() {
    auto& st = state();
    st.texts.reset();
    st.groups.clear();
    st.load.files.clear();
    st.load.slots.clear();
    st.load.count = 0;
    st.load.ended = 0;
    st.load.onComplete = nullptr;
    st.load.onProgress = nullptr;
    // Callbacks of the dropped load compare their captured number with this one and return.
    ++st.load.generation;
    st.missing.clear();
    st.untranslated.clear();
    st.duplicates.clear();
    st.problems.clear();
}

const std::vector<std::string>& Texts::problems() {
    return state().problems;
}

rt::Signal<>& Texts::onLoaded() {
    return loadedSignal();
}

// Null until a table exists; the pointer is no longer valid after the next `reset`.
const Texts::Table* Texts::texts() {
    auto& st = state();
    return st.texts ? &*st.texts : nullptr;
}

const std::map<std::string, std::vector<Texts::GroupMember>, std::less<>>& Texts::groups() {
    return state().groups;
}

const std::map<std::string, std::string, std::less<>>& Texts::missingIds() {
    return state().missing;
}

const std::map<std::string, std::string, std::less<>>& Texts::untranslatedIds() {
    return state().untranslated;
}

const std::map<std::string, std::vector<std::string>, std::less<>>& Texts::duplicates() {
    return state().duplicates;
}

const std::optional<std::string>& Texts::pluralSeparator() {
    return state().pluralSeparator;
}

// An empty function brings back the built-in draw.
void Texts::setRandom(std::function<double()> random) {
    state().random = std::move(random);
}

// `reset` leaves the settings alone, so they are put back here; listeners are dropped too, so
// those of one test do not hear the next.
void Texts::resetForTests() {
    reset();
    auto& st = state();
    st.lang = LANG_FR;
    st.filesDirectory.clear();
    st.pluralSeparator.reset();
    st.random = nullptr;
    loadedSignal().removeAll();
}

}  // namespace velto
