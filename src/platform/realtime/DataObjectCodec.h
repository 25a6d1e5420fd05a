#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace pugi {
class xml_node;
}

namespace rt {

// The server's XML form of a dynamic object: <dataObj> with <var n t> and <obj t o> items.
class DataObjectCodec {
  public:
    // `<dataObj>...</dataObj>` of an object's (or an array's) members; values nested deeper
    // than `maxDepth` (also cycles through shared arrays) are left out.
    static std::string serialize(const Value& value, int maxDepth = DEFAULT_MAX_DEPTH);
    // The object of a `<dataObj>` text; nullopt when the text is not one or nests too deep.
    static std::optional<Value> deserialize(std::string_view xml, int maxDepth = DEFAULT_MAX_DEPTH);
    // The object of an already parsed <dataObj> (or <obj>) element.
    static std::optional<Value> fromNode(const pugi::xml_node& node, bool asArray, int maxDepth);

    // A variable's value from its type letter: b, n, s or x (x and unknown letters: null).
    static Value typedValue(std::string_view type, std::string_view text);
    // The type letter and text the server expects for a value; false for types it cannot carry.
    static bool typedText(const Value& value, char& type, std::string& text);

    // Every text and CDATA child of an element, joined (a split CDATA section reads whole).
    static std::string text(const pugi::xml_node& node);

    // & < > ' " written as entities, for attribute values and text.
    static std::string escape(std::string_view text);
    // A CDATA section that stays one section whatever the text holds ("]]>" is split).
    static std::string cdata(std::string_view text);

    static constexpr int DEFAULT_MAX_DEPTH = 32;
};

}  // namespace rt
