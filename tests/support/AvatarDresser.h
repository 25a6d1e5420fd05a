#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/symbols/SymbolLibrary.h"
#include "platform/three/ColladaModel.h"

namespace velto::test {

// Dresses an avatar model the way its definition file describes, with the 3D engine alone: per
// group, the chosen arts' materials stacked in layer order on the group's material, 3D arts hung
// under the group's node, the face clips sent to an emotion. Errors come back as text.
class AvatarDresser {
  public:
    static const std::string& directory();  // data/3d/avatar/

    // Reads avatar<sex>.xml and its model; `library` holds the item library's clips.
    AvatarDresser(const std::string& sex, rt::SymbolLibrary& library);
    const std::string& error() const { return error_; }
    const std::shared_ptr<rt::ColladaModel>& model() const { return model_; }

    // `choice`: feature name to art name; other features wear the art of the species' name
    // when their name holds "type", else their default art.
    std::string dress(const std::map<std::string, std::string>& choice, const std::string& species,
                      std::uint32_t skin, const std::string& emotion);
    // Sets every joint to a frame of an animation file of anims/ (read once, then kept).
    std::string pose(const std::string& animation, std::size_t frame);
    // Places the model as the avatar scene does for a desk's frame and hides its shadow.
    void place(double zOffset = -120, double angle = 0);

  private:
    rt::SymbolLibrary& library_;
    pugi::xml_document def_;
    std::shared_ptr<rt::ColladaModel> model_;
    // Files read once, as the avatars keep what they loaded.
    std::map<std::string, std::shared_ptr<rt::ColladaModel>> objects_;
    std::map<std::string, std::shared_ptr<rt::BitmapData>> pictures_;
    std::map<std::string, std::vector<std::pair<std::shared_ptr<rt::Node3D>,
                                                std::vector<std::shared_ptr<rt::Matrix4>>>>>
        animations_;
    std::string error_;
};

}  // namespace velto::test
