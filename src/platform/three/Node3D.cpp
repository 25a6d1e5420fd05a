/*
 * Keeps a tree of nodes in which a parent owns its children through shared pointers and each child
 * holds a bare pointer back, cleared when the child is detached or its parent dies. The position
 * lives in the transform object alone, while rotations and scales are kept as numbers from which
 * that object is rebuilt. Material lookups run in two directions: down the subtree to find or
 * replace one by name, and up through the parents to find what a mesh shows.
 */
#include "platform/three/Node3D.h"

#include <algorithm>

#include "platform/three/Material.h"
#include "platform/three/NodeController.h"
#include "platform/three/PropertyText.h"

namespace rt {

std::shared_ptr<Node3D> Node3D::create(std::string name) {
    return std::shared_ptr<Node3D>(new Node3D(std::move(name)));
}

Node3D::Node3D(std::string name)
    : name_(std::move(name)), transform_(std::make_shared<Matrix4>()) {}

Node3D::~Node3D() {
    // A child may outlive this node when someone else holds it, so its bare parent pointer must
    // not be left behind.
    for (auto& c : children_) {
        c->parent_ = nullptr;
    }
}

std::shared_ptr<Node3D> Node3D::addChild(std::shared_ptr<Node3D> child, std::string name) {
    if (!child || child.get() == this) {
        return child;
    }
    if (!name.empty()) {
        child->name_ = std::move(name);
    }
    // Leaving the former parent comes before the search for a namesake: a child already in this
    // node would otherwise find itself. Added again, it moves to the end of the list. The `child`
    // argument keeps it alive meanwhile.
    if (child->parent_) {
        child->parent_->removeChild(*child);
    }
    // Unnamed children do not replace each other.
    if (!child->name_.empty()) {
        auto old = std::find_if(children_.begin(), children_.end(),
                                [&](const Node3DPtr& c) { return c->name_ == child->name_; });
        if (old != children_.end()) {
            (*old)->parent_ = nullptr;
            children_.erase(old);
        }
    }
    child->parent_ = this;
    children_.push_back(child);
    return child;
}

void Node3D::appendChild(std::shared_ptr<Node3D> child) {
    if (!child || child.get() == this) {
        return;
    }
    if (child->parent_) {
        child->parent_->removeChild(*child);
    }
    child->parent_ = this;
    children_.push_back(std::move(child));
}

bool Node3D::removeChild(const Node3D& child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const Node3DPtr& c) { return c.get() == &child; });
    if (it == children_.end()) {
        return false;
    }
    (*it)->parent_ = nullptr;
    // This may free the child, so its parent is cleared beforehand and `child` must not be read
    // afterwards.
    children_.erase(it);
    return true;
}

void Node3D::removeAllChildren() {
    for (auto& c : children_) {
        c->parent_ = nullptr;
    }
    children_.clear();
}

std::shared_ptr<Node3D> Node3D::getChildByName(std::string_view name, bool recursive) const {
    // The direct children are all compared before any subtree is entered, so a direct child wins
    // over a namesake below an earlier sibling.
    for (const auto& c : children_) {
        if (c->name_ == name) {
            return c;
        }
    }
    if (recursive) {
        for (const auto& c : children_) {
            if (auto found = c->getChildByName(name, true)) {
                return found;
            }
        }
    }
    return nullptr;
}

void Node3D::setTransformRef(std::shared_ptr<Matrix4> t) {
    // Null is ignored, which keeps transform_ valid for the accessors that dereference it. The
    // stored rotations and scales are not derived from the new matrix.
    if (t) {
        transform_ = std::move(t);
    }
}

void Node3D::setX(float v) {
    // Rotation and scale elements stay as they are, even those that came from setTransform.
    transform_->setTranslation(v, y(), z());
}

void Node3D::setY(float v) {
    transform_->setTranslation(x(), v, z());
}

void Node3D::setZ(float v) {
    transform_->setTranslation(x(), y(), v);
}

void Node3D::setRotationX(float degrees) {
    rotationX_ = degrees;
    updateTransform();
}

void Node3D::setRotationY(float degrees) {
    rotationY_ = degrees;
    updateTransform();
}

void Node3D::setRotationZ(float degrees) {
    rotationZ_ = degrees;
    updateTransform();
}

void Node3D::setScaleX(float v) {
    scaleX_ = v;
    updateTransform();
}

void Node3D::setScaleY(float v) {
    scaleY_ = v;
    updateTransform();
}

void Node3D::setScaleZ(float v) {
    scaleZ_ = v;
    updateTransform();
}

void Node3D::setScale(float v) {
    scaleX_ = scaleY_ = scaleZ_ = v;
    updateTransform();
}

void Node3D::updateTransform() {
    // A point is scaled first, then turned about z, x and y, and moved last. The position is read
    // from the old matrix before it is overwritten; rotations or scales put there by setTransform
    // are replaced by the stored numbers.
    Matrix4 m = Matrix4::translation(x(), y(), z()) * Matrix4::rotationY(rotationY_) *
                Matrix4::rotationX(rotationX_) * Matrix4::rotationZ(rotationZ_) *
                Matrix4::scaling(scaleX_, scaleY_, scaleZ_);
    *transform_ = m;
}

Matrix4 Node3D::worldTransform() const {
    Matrix4 m = *transform_;
    for (const Node3D* p = parent_; p; p = p->parent_) {
        // Each ancestor multiplies from the left, so the node's own transform acts first: with
        // plain translations, x = 2 under a parent at x = 5 gives 7.
        m = *p->transform_ * m;
    }
    return m;
}

void Node3D::setMaterial(const std::string& name, std::shared_ptr<Material> material) {
    if (material) {
        materials_[name] = std::move(material);
    } else {
        materials_.erase(name);
    }
}

std::shared_ptr<Material> Node3D::getMaterialByName(std::string_view name) const {
    // This node's own material wins, then the subtrees are searched in child order; ancestors are
    // not consulted.
    auto it = materials_.find(name);
    if (it != materials_.end()) {
        return it->second;
    }
    for (const auto& c : children_) {
        if (auto m = c->getMaterialByName(name)) {
            return m;
        }
    }
    return nullptr;
}

bool Node3D::usesMaterial(std::string_view name) const {
    if (materials_.count(name)) {
        return true;
    }
    for (const auto& mesh : meshes_) {
        if (mesh->materialName == name) {
            return true;
        }
    }
    for (const auto& c : children_) {
        if (c->usesMaterial(name)) {
            return true;
        }
    }
    return false;
}

bool Node3D::replaceMaterialByName(const std::string& name, std::shared_ptr<Material> material) {
    if (!material || !usesMaterial(name)) {
        return false;
    }
    // Stored here even when the user is a descendant, which reaches it through findMaterial unless
    // a nearer node holds the same name.
    materials_[name] = std::move(material);
    return true;
}

std::shared_ptr<Material> Node3D::findMaterial(std::string_view name) const {
    for (const Node3D* n = this; n; n = n->parent_) {
        auto it = n->materials_.find(name);
        if (it != n->materials_.end()) {
            return it->second;
        }
    }
    return nullptr;
}

void Node3D::addController(std::shared_ptr<NodeController> c) {
    if (c) {
        controllers_.push_back(std::move(c));
    }
}

bool Node3D::removeController(const NodeController& c) {
    auto it = std::find_if(controllers_.begin(), controllers_.end(),
                           [&](const auto& p) { return p.get() == &c; });
    if (it == controllers_.end()) {
        return false;
    }
    controllers_.erase(it);
    return true;
}

bool Node3D::setProperty(std::string_view name, std::string_view value) {
    // These two take any text, so they are handled before the number is parsed. Renaming here does
    // not push out a sibling of the same name, as addChild would.
    if (name == "name") {
        name_ = std::string(value);
        return true;
    }
    if (name == "visible") {
        visible_ = PropertyText::flag(value);
        return true;
    }
    double v = 0;
    // Text that is not a finite number is refused before any field is touched.
    if (!PropertyText::number(value, v)) {
        return false;
    }
    float f = float(v);
    if (name == "x") {
        setX(f);
    } else if (name == "y") {
        setY(f);
    } else if (name == "z") {
        setZ(f);
    } else if (name == "rotationX") {
        setRotationX(f);
    } else if (name == "rotationY") {
        setRotationY(f);
    } else if (name == "rotationZ") {
        setRotationZ(f);
    } else if (name == "scale") {
        setScale(f);
    } else if (name == "scaleX") {
        setScaleX(f);
    } else if (name == "scaleY") {
        setScaleY(f);
    } else if (name == "scaleZ") {
        setScaleZ(f);
    } else if (name == "alpha") {
        alpha_ = f;
    } else {
        return false;
    }
    return true;
}

}  // namespace rt
