#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/three/Node3D.h"

namespace rt {

// A model read from a COLLADA 1.4.1 document: its nodes go below a child named
// "COLLADA_Scene", with their names and transforms, their meshes (skinned meshes bound to the
// nodes of their bones) and the document's materials, held by this node under their names.
class ColladaModel : public Node3D {
  public:
    // What a document may hold; larger counts are refused before anything is allocated.
    static constexpr std::size_t MAX_BYTES = 32u << 20;
    static constexpr std::size_t MAX_ARRAY_COUNT = 2'000'000;
    static constexpr std::size_t MAX_VERTICES = 500'000;
    static constexpr std::size_t MAX_TRIANGLES = 1'000'000;
    static constexpr std::size_t MAX_NODES = 10'000;
    static constexpr std::size_t MAX_BONES = 256;
    static constexpr int MAX_PICTURE_SIZE = 4096;

    static std::shared_ptr<ColladaModel> create(std::string name = "");

    // Reads the document in place of what the model held. `fileName` names the file in errors;
    // pictures the materials name are read from `pictureDir` (and never from outside it).
    // Returns the error, empty on success; on error the model holds nothing.
    std::string load(std::string_view document, const std::string& fileName,
                     const std::string& pictureDir = "");
    std::string loadFile(const std::string& path);

    // The node that holds the document's scene, or null before a load.
    std::shared_ptr<Node3D> sceneNode() const;
    // What the reader warned of during the last load, one line each.
    const std::vector<std::string>& warnings() const { return warnings_; }
    std::size_t vertexCount() const { return vertices_; }
    std::size_t triangleCount() const { return triangles_; }

  protected:
    explicit ColladaModel(std::string name) : Node3D(std::move(name)) {}

  private:
    std::vector<std::string> warnings_;
    std::size_t vertices_ = 0, triangles_ = 0;
};

}  // namespace rt
