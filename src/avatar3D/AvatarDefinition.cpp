/*
 * Checks an avatar definition's text, holds it as an XML tree and answers questions about it. A
 * successful parse() comes first: the node getters and modelFileName() read the tree it leaves,
 * and after a failed one that tree is empty. The static options() and isSafePath() need no tree.
 */
#include "avatar3D/AvatarDefinition.h"

namespace velto {

std::string AvatarDefinition::parse(std::string_view text, const std::string& fileName) {
    doc_.reset();
    if (text.size() > MAX_BYTES) {
        return fileName + ": too large";
    }
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    auto result =
        doc_.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        doc_.reset();
        return fileName + ": not well-formed XML (" + result.description() + " at " +
               std::to_string(result.offset) + ")";
    }
    // Each element may be empty but must be there; at the first one missing the tree is dropped,
    // so no partial definition can be read.
    for (const char* name : {"Model", "Style", "Animations"}) {
        if (!root().child(name)) {
            doc_.reset();
            return fileName + ": no " + name;
        }
    }
    return {};
}

std::string AvatarDefinition::modelFileName() const {
    auto a = model().attribute("fileName");
    return a ? a.value() : "avatar.DAE";
}

AvatarDefinition::Options AvatarDefinition::options(const pugi::xml_node& element,
                                                    std::string_view excluded) {
    Options out;
    for (auto a : element.attributes()) {
        std::string_view name = a.name();
        bool skip = false;
        // Whole names are compared: with "id;name" the attribute "name" is left out and "names" is
        // kept.
        std::size_t start = 0;
        while (start <= excluded.size()) {
            auto end = excluded.find(';', start);
            if (excluded.substr(start, end == excluded.npos ? excluded.npos : end - start) ==
                name) {
                skip = true;
                break;
            }
            if (end == excluded.npos) {
                break;
            }
            start = end + 1;
        }
        if (!skip) {
            out[std::string(name)] = a.value();
        }
    }
    return out;
}

bool AvatarDefinition::isSafePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != path.npos ||
        path.find(':') != path.npos || path.find('\0') != path.npos) {
        return false;
    }
    // The parts between slashes are tested one by one: "arts/hat.png" passes, while "arts/../x"
    // fails on its ".." and "arts//x" and "arts/" on an empty part.
    std::size_t start = 0;
    while (true) {
        auto end = path.find('/', start);
        auto part = path.substr(start, end == path.npos ? path.npos : end - start);
        if (part == ".." || part == "." || part.empty()) {
            return false;
        }
        if (end == path.npos) {
            return true;
        }
        start = end + 1;
    }
}

}  // namespace velto
