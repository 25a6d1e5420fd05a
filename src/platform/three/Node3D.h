#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/three/Matrix4.h"
#include "platform/three/Mesh3D.h"

namespace rt {

class Material;
class NodeController;

// A node of a 3D scene: a name, a transform relative to its parent, named children, meshes,
// materials by name and per-render controllers.
class Node3D : public std::enable_shared_from_this<Node3D> {
  public:
    static std::shared_ptr<Node3D> create(std::string name = "");
    virtual ~Node3D();
    Node3D(const Node3D&) = delete;
    Node3D& operator=(const Node3D&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    Node3D* parent() const { return parent_; }

    // Adds the child under `name` (its own name when empty), in place of a child already
    // holding that name; the child leaves its former parent.
    std::shared_ptr<Node3D> addChild(std::shared_ptr<Node3D> child, std::string name = "");
    // Adds without replacing a namesake (a model read from a file keeps every node).
    void appendChild(std::shared_ptr<Node3D> child);
    bool removeChild(const Node3D& child);
    void removeAllChildren();
    const std::vector<std::shared_ptr<Node3D>>& children() const { return children_; }
    // The first child of that name; with `recursive`, the first of the whole subtree, depth
    // first. Null when there is none.
    std::shared_ptr<Node3D> getChildByName(std::string_view name, bool recursive = false) const;

    // The transform object, shared: whoever keeps it sees later changes made in place.
    const std::shared_ptr<Matrix4>& transformRef() const { return transform_; }
    void setTransformRef(std::shared_ptr<Matrix4> t);
    const Matrix4& transform() const { return *transform_; }
    // Copies the values into the current transform object.
    void setTransform(const Matrix4& m) { *transform_ = m; }

    // Placement. Positions write the transform's translation in place; rotations (degrees) and
    // scales rebuild the transform object in place from all six and the position.
    float x() const { return transform_->tx(); }
    float y() const { return transform_->ty(); }
    float z() const { return transform_->tz(); }
    void setX(float v);
    void setY(float v);
    void setZ(float v);
    float rotationX() const { return rotationX_; }
    virtual float rotationY() const { return rotationY_; }
    float rotationZ() const { return rotationZ_; }
    void setRotationX(float degrees);
    virtual void setRotationY(float degrees);
    void setRotationZ(float degrees);
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    float scaleZ() const { return scaleZ_; }
    void setScaleX(float v);
    void setScaleY(float v);
    void setScaleZ(float v);
    void setScale(float v);
    // Builds the transform from the position, rotations and scales.
    void updateTransform();

    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    float alpha() const { return alpha_; }
    void setAlpha(float a) { alpha_ = a; }

    // The transform from this node's space to the root's.
    Matrix4 worldTransform() const;

    std::vector<std::shared_ptr<Mesh3D>>& meshes() { return meshes_; }
    const std::vector<std::shared_ptr<Mesh3D>>& meshes() const { return meshes_; }

    // Materials by name. A mesh takes the material of its name from the nearest of its node and
    // the node's ancestors that holds one.
    const std::map<std::string, std::shared_ptr<Material>, std::less<>>& materials() const {
        return materials_;
    }
    void setMaterial(const std::string& name, std::shared_ptr<Material> material);
    std::shared_ptr<Material> getMaterialByName(std::string_view name) const;
    // Sets the material of that name on this node; false (nothing set) when neither this node
    // nor a descendant uses or holds a material of that name.
    bool replaceMaterialByName(const std::string& name, std::shared_ptr<Material> material);
    void removeMaterials() { materials_.clear(); }
    // The material that a mesh of this node shows: this node's or the nearest ancestor's.
    std::shared_ptr<Material> findMaterial(std::string_view name) const;

    // Called in order on every render, before drawing.
    void addController(std::shared_ptr<NodeController> c);
    bool removeController(const NodeController& c);
    const std::vector<std::shared_ptr<NodeController>>& controllers() const { return controllers_; }

    // Sets a property named by data ("x", "rotationY", "scale", "visible", "alpha", "name"...)
    // from its text; false when there is no such property or the text does not fit it. A flag
    // takes any non-empty text as true.
    virtual bool setProperty(std::string_view name, std::string_view value);

  protected:
    explicit Node3D(std::string name);

  private:
    bool usesMaterial(std::string_view name) const;

    std::string name_;
    Node3D* parent_ = nullptr;
    std::vector<std::shared_ptr<Node3D>> children_;
    std::shared_ptr<Matrix4> transform_;
    float rotationX_ = 0, rotationY_ = 0, rotationZ_ = 0;
    float scaleX_ = 1, scaleY_ = 1, scaleZ_ = 1;
    bool visible_ = true;
    float alpha_ = 1;
    std::vector<std::shared_ptr<Mesh3D>> meshes_;
    std::map<std::string, std::shared_ptr<Material>, std::less<>> materials_;
    std::vector<std::shared_ptr<NodeController>> controllers_;
};

using Node3DPtr = std::shared_ptr<Node3D>;

}  // namespace rt
