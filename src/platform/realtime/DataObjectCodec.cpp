/*
 * Turns dynamic values into the server's XML and back. Writing recurses between writeItem and
 * writeItems, with typedText choosing the letter for plain values; reading parses the text and
 * recurses through fromNode, with typedValue as the reverse. Both sides count nesting the same
 * way, so text written with one depth limit stays within that limit when read. Too much depth is
 * dropped when writing but fails the whole read.
 */
#include "platform/realtime/DataObjectCodec.h"

#include "platform/core/Markup.h"

#include <pugixml.hpp>

#include <charconv>

namespace rt {

namespace {

void writeItems(std::string& out, const Value& value, int depthLeft);

void writeItem(std::string& out, const std::string& name, const Value& v, int depthLeft) {
    if (v.isArray() || v.isObject()) {
        if (depthLeft <= 0) {
            // With a limit of 1, an object inside the root is written but an object inside that
            // one is not.
            return;
        }
        out += "<obj t='";
        out += v.isArray() ? 'a' : 'o';
        out += "' o='";
        out += DataObjectCodec::escape(name);
        out += "'>";
        writeItems(out, v, depthLeft - 1);
        out += "</obj>";
        return;
    }
    char type;
    std::string text;
    if (!DataObjectCodec::typedText(v, type, text)) {
        // typedText has set neither type nor text here, so the item must be skipped.
        return;
    }
    out += "<var n='";
    out += DataObjectCodec::escape(name);
    out += "' t='";
    out += type;
    out += "'>";
    out += DataObjectCodec::escape(text);
    out += "</var>";
}

void writeItems(std::string& out, const Value& value, int depthLeft) {
    if (value.isArray()) {
        const auto& a = value.asArray();
        for (std::size_t i = 0; i < a.size(); ++i) {
            // An array item's name is its index, which fromNode reads back to place it.
            writeItem(out, std::to_string(i), a[i], depthLeft);
        }
    } else if (value.isObject()) {
        for (const auto& [k, v] : value.asObject()) {
            writeItem(out, k, v, depthLeft);
        }
    }
}

bool parseIndex(std::string_view s, std::size_t& out) {
    if (s.empty()) {
        return false;
    }
    auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be a number: "2x" stops early, "-1" does not start with a digit and an
    // oversized number gives an error code, so each is refused.
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

}  // namespace

std::string DataObjectCodec::serialize(const Value& value, int maxDepth) {
    std::string out = "<dataObj>";
    writeItems(out, value, maxDepth);
    out += "</dataObj>";
    return out;
}

std::optional<Value> DataObjectCodec::deserialize(std::string_view xml, int maxDepth) {
    pugi::xml_document doc;
    auto res = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!res) {
        return std::nullopt;
    }
    pugi::xml_node root = doc.child("dataObj");
    if (!root) {
        return std::nullopt;
    }
    // The root is read as an object, so a serialized array comes back as an object with the keys
    // "0", "1" and so on.
    return fromNode(root, false, maxDepth);
}

std::optional<Value> DataObjectCodec::fromNode(const pugi::xml_node& node, bool asArray,
                                               int maxDepth) {
    if (maxDepth < 0) {
        return std::nullopt;
    }
    Value result = asArray ? Value::array() : Value::object();
    // Counts the elements first, because the count bounds the array indices accepted below.
    std::size_t count = 0;
    for (auto child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            ++count;
        }
    }
    for (auto child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        std::string_view tag = child.name();
        std::string name;
        Value v;
        if (tag == "var") {
            name = child.attribute("n").value();
            v = typedValue(child.attribute("t").value(), text(child));
        } else if (tag == "obj") {
            name = child.attribute("o").value();
            std::string_view t = child.attribute("t").value();
            auto inner = fromNode(child, t == "a", maxDepth - 1);
            if (!inner) {
                // One branch nested too deep fails the whole result, so no caller gets a partly
                // read object.
                return std::nullopt;
            }
            // An empty object stands for null in some encoders; keep it an object, as the
            // reference client does.
            v = *inner;
        } else {
            continue;
        }
        if (asArray) {
            auto& a = result.asArray();
            std::size_t index;
            // Indices place items, but only within the number of items sent, so a hostile
            // index cannot make us allocate.
            if (parseIndex(name, index) && index < count) {
                // Items may come in any order: with three items, index 2 first grows the array to
                // 3, and 0 and 1 then fill the gaps; a repeated index overwrites.
                if (a.size() <= index) {
                    a.resize(index + 1);
                }
                a[index] = v;
            } else {
                // A missing, malformed or too large index does not lose the item; it goes at the
                // end.
                a.push_back(v);
            }
        } else {
            result.asObject().set(name, v);
        }
    }
    return result;
}

Value DataObjectCodec::typedValue(std::string_view type, std::string_view text) {
    if (type == "b") {
        // Only "0" is false, so an empty text counts as true.
        return Value(text != "0");
    }
    if (type == "n") {
        return Value(Value::stringToNumber(text));
    }
    if (type == "s") {
        return Value(std::string(text));
    }
    return Value::null();
}

bool DataObjectCodec::typedText(const Value& v, char& type, std::string& text) {
    switch (v.type()) {
        case Value::Type::Boolean:
            type = 'b';
            text.assign(1, v.toBoolean() ? '1' : '0');
            return true;
        case Value::Type::Number:
            type = 'n';
            text = Value::numberToString(v.asNumber());
            return true;
        case Value::Type::String:
            type = 's';
            text = v.asString();
            return true;
        case Value::Type::Null:
            type = 'x';
            text.clear();
            return true;
        default:
            return false;
    }
}

std::string DataObjectCodec::text(const pugi::xml_node& node) {
    std::string out;
    for (auto c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            out += c.value();
        }
    }
    return out;
}

std::string DataObjectCodec::escape(std::string_view text) {
    return escapeMarkup(text);
}

std::string DataObjectCodec::cdata(std::string_view text) {
    std::string out = "<![CDATA[";
    std::size_t pos = 0;
    while (true) {
        auto at = text.find("]]>", pos);
        if (at == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, at - pos));
        // The mark is cut after its two brackets: a]]>b becomes one section ending in a]] and
        // another starting with >b, which text joins again.
        out += "]]]]><![CDATA[>";
        pos = at + 3;
    }
    out += "]]>";
    return out;
}

}  // namespace rt
