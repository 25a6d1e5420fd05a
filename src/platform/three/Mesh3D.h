#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/three/Matrix4.h"

namespace rt {

class Node3D;

// Triangles of one material, in the space of the node that holds them; a skinned mesh follows
// the nodes of its bones instead.
struct Mesh3D {
    struct Bone {
        std::string nodeName;
        Matrix4 offset;                    // from the mesh's space to the bone's, in the bind pose
        std::weak_ptr<const Node3D> node;  // found by name when the model is read
    };

    std::string materialName;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;  // v grows upward, as COLLADA writes it
    std::vector<std::uint32_t> indices;
    std::vector<Bone> bones;
    // Per vertex, up to four bones (indices into `bones`) and their weights.
    std::vector<glm::u16vec4> joints;
    std::vector<glm::vec4> weights;

    bool skinned() const { return !bones.empty(); }
    std::size_t triangleCount() const { return indices.size() / 3; }
};

}  // namespace rt
