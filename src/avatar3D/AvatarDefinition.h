#pragma once

#include <map>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace velto {

// An avatar definition file: the model file, the feature groups with their features and arts,
// and the animations.
class AvatarDefinition {
  public:
    using Options = std::map<std::string, std::string, std::less<>>;
    static constexpr std::size_t MAX_BYTES = 4u << 20;

    // Reads the text (with or without a byte-order mark). The error, empty on success, names
    // the file: text that is not well-formed, or lacks Model, Style or Animations.
    std::string parse(std::string_view text, const std::string& fileName);

    pugi::xml_node root() const { return doc_.child("data"); }
    pugi::xml_node model() const { return root().child("Model"); }
    pugi::xml_node style() const { return root().child("Style"); }
    pugi::xml_node animations() const { return root().child("Animations"); }
    // "avatar.DAE" without a fileName.
    std::string modelFileName() const;

    // The element's attributes but the ";"-separated excluded names.
    static Options options(const pugi::xml_node& element, std::string_view excluded);
    // A path a definition may name: relative, inside its folder, no other scheme.
    static bool isSafePath(std::string_view path);

  private:
    pugi::xml_document doc_;
};

}  // namespace velto
