/*
 * Parses animation XML into named lists of floats, one list for each matching source element. The
 * text is checked for size and well-formedness, then walked in one pass that tests the channel and
 * value limits before storing each track. Element names are compared without their namespace
 * prefix. A breached limit fails the whole read, while an unreadable number only puts a NaN in its
 * track.
 */
#include "platform/three/ColladaAnimationFile.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <limits>

namespace rt {

namespace {

// The element's name without a namespace prefix.
std::string_view localName(const pugi::xml_node& n) {
    std::string_view s = n.name();
    auto colon = s.find(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

// Returns an empty node when nothing matches. pugixml lets such a node be walked or read as empty
// text, so the callers need no test of their own.
pugi::xml_node firstChild(const pugi::xml_node& parent, std::string_view name) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && localName(c) == name) {
            return c;
        }
    }
    return {};
}

// from_chars accepts neither leading white space nor a plus sign, so both are stripped first. The
// whole piece must then be used up: "1.5x" gives NaN, and so does "1e99", which is beyond the
// range of a float.
float toNumber(std::string_view piece) {
    while (!piece.empty() &&
           (piece.front() == '\t' || piece.front() == '\n' || piece.front() == '\r')) {
        piece.remove_prefix(1);
    }
    while (!piece.empty() &&
           (piece.back() == '\t' || piece.back() == '\n' || piece.back() == '\r')) {
        piece.remove_suffix(1);
    }
    if (piece.empty()) {
        return 0;
    }
    if (piece.front() == '+') {
        piece.remove_prefix(1);
    }
    float v = 0;
    auto r = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    if (r.ec != std::errc() || r.ptr != piece.data() + piece.size()) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return v;
}

}  // namespace

Result<ColladaAnimationFile> ColladaAnimationFile::read(std::string_view text,
                                                        const std::string& fileName) {
    using R = Result<ColladaAnimationFile>;
    if (text.size() > MAX_BYTES) {
        return R::fail(fileName + ": larger than " + std::to_string(MAX_BYTES) + " bytes");
    }
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default);
    if (!parsed) {
        return R::fail(fileName + ": not well-formed XML (" + parsed.description() + " at byte " +
                       std::to_string(parsed.offset) + ")");
    }
    pugi::xml_node root = doc.document_element();
    if (!root) {
        return R::fail(fileName + ": not well-formed XML (no root element)");
    }
    // If there is no library, this node is empty, the loop below does not run and the read
    // succeeds without channels.
    pugi::xml_node library =
        localName(root) == "library_animations" ? root : firstChild(root, "library_animations");
    ColladaAnimationFile file;
    std::size_t total = 0;
    for (pugi::xml_node anim = library.first_child(); anim; anim = anim.next_sibling()) {
        if (anim.type() != pugi::node_element) {
            continue;
        }
        for (pugi::xml_node src = anim.first_child(); src; src = src.next_sibling()) {
            if (src.type() != pugi::node_element || localName(src) != "source") {
                continue;
            }
            std::string_view id = src.attribute("id").value();
            constexpr std::string_view suffix = "output";
            if (id.size() < suffix.size() || id.substr(id.size() - suffix.size()) != suffix) {
                continue;
            }
            if (file.channels_.size() >= MAX_CHANNELS) {
                return R::fail(fileName + ": more than " + std::to_string(MAX_CHANNELS) +
                               " channels");
            }
            std::string_view values = firstChild(src, "float_array").child_value();
            // There is one piece more than there are spaces: "1 2  3", with two spaces before the
            // 3, counts 4 and yields 1, 2, 0, 3. Counting first lets the limits be tested before
            // memory is reserved.
            std::size_t pieces = values.empty() ? 0 : 1;
            for (char c : values) {
                pieces += c == ' ';
            }
            if (pieces / 16 > MAX_MATRICES || total + pieces > MAX_TOTAL_VALUES) {
                return R::fail(fileName + ": channel " + std::string(id.substr(0, 64)) +
                               " holds too many matrices");
            }
            total += pieces;
            Channel ch;
            // "arm-anim-output" becomes "arm"; an id without a dash is kept whole, since find then
            // gives npos.
            ch.name = std::string(id.substr(0, id.find('-')));
            ch.values.reserve(pieces);
            std::size_t start = 0;
            // The count only keeps empty text out of the loop; the exit is the break at the last
            // piece. There end is npos, and substr cuts the oversized length down to what remains.
            while (pieces > 0) {
                std::size_t end = values.find(' ', start);
                ch.values.push_back(toNumber(values.substr(start, end - start)));
                if (end == std::string_view::npos) {
                    break;
                }
                start = end + 1;
            }
            file.channels_.push_back(std::move(ch));
        }
    }
    return R::ok(std::move(file));
}

}  // namespace rt
