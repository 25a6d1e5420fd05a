/*
 * Turns JSON text into entries, skipping an unusable item without giving up the rest; only sources
 * taken as files go through the path check, since a built-in name is not a path.
 */
#include "utils/SoundList.h"

#include "platform/core/Value.h"

namespace velto {

std::optional<std::vector<SoundList::Entry>> SoundList::parse(std::string_view text) {
    auto list = rt::Value::parseJson(text);
    if (!list || !list->isArray()) {
        return std::nullopt;
    }
    std::vector<Entry> entries;
    for (auto& item : list->asArray()) {
        if (!item["name"].isString() || !item["source"].isString()) {
            continue;
        }
        Entry e{std::string(item["name"].asString()), std::string(item["source"].asString()),
                false};
        // Searching from index 1 makes a source that is just ".mp3" count as built-in.
        e.file = e.source.find(".mp3", 1) != std::string::npos;
        if (e.file && !safeRelative(e.source)) {
            continue;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

bool SoundList::safeRelative(std::string_view path) {
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    // The `<=` lets the loop meet the empty segment after a trailing slash, so "a/" is refused.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string_view seg = path.substr(start, slash - start);
        if (seg.empty() || seg == "." || seg == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

}  // namespace velto
