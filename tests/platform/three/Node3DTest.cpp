/*
 * These tests cover the scene tree: how children are found, replaced and moved, how transforms
 * combine from the root down, and how materials are looked up from a node towards its ancestors. A
 * node's matrix is a shared object that its setters change in place, so a reference taken earlier
 * sees later changes. Properties can also be set by name from text, and controllers are held in
 * the order they were added.
 */
#include "platform/three/Node3D.h"

#include <gtest/gtest.h>

#include "platform/three/ColorMaterial.h"
#include "platform/three/NodeController.h"

namespace rt {
namespace {

TEST(Node3DTest, ChildrenAreFoundByNameDepthFirstAndANamesakeIsReplaced) {
    auto root = Node3D::create("root");
    auto a = root->addChild(Node3D::create("a"));
    auto b = root->addChild(Node3D::create("b"));
    auto deep = a->addChild(Node3D::create("x"));
    auto shallowLater = b->addChild(Node3D::create("x"));
    // Without the second argument only direct children are looked at, and both nodes called "x"
    // are grandchildren.
    EXPECT_EQ(root->getChildByName("x"), nullptr);
    EXPECT_EQ(root->getChildByName("x", true), deep);  // the first subtree is searched first
    EXPECT_EQ(root->getChildByName("b"), b);

    // A child added under a taken name takes the place of the old one.
    auto other = root->addChild(Node3D::create("other"), "a");
    // The name passed to addChild() overrides the one the node was created with.
    EXPECT_EQ(other->name(), "a");
    EXPECT_EQ(root->getChildByName("a"), other);
    // The replaced node is detached but still alive, because the test holds its own reference to
    // it.
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(root->children().size(), 2u);

    // Moving a child takes it from its former parent.
    root->addChild(shallowLater);
    EXPECT_TRUE(b->children().empty());
    EXPECT_EQ(shallowLater->parent(), root.get());
    // appendChild keeps namesakes, as a model read from a file does.
    root->appendChild(Node3D::create("b"));
    // The four are "b", the node renamed to "a", the moved "x" and the second "b".
    EXPECT_EQ(root->children().size(), 4u);
}

TEST(Node3DTest, TheTransformObjectIsSharedAndChangedInPlace) {
    auto n = Node3D::create("n");
    std::shared_ptr<Matrix4> kept = n->transformRef();
    n->setZ(300);
    n->setY(-100);
    n->setRotationY(90);
    // The matrix was fetched before the setters ran, so seeing 300 here proves that they write
    // into that object and do not swap it for a new one.
    EXPECT_FLOAT_EQ(kept->tz(), 300);
    EXPECT_FLOAT_EQ(kept->ty(), -100);
    EXPECT_NEAR(kept->at(0, 0), 0, 1e-6);  // turned, position kept
    // Another object replaces the reference; the kept one stays as it was.
    n->setTransformRef(std::make_shared<Matrix4>(Matrix4::translation(1, 2, 3)));
    EXPECT_FLOAT_EQ(n->x(), 1);
    EXPECT_FLOAT_EQ(kept->tz(), 300);
    n->setTransformRef(kept);
    // Putting the old object back brings its 300 back too, since setting another one in between
    // did not write into it.
    EXPECT_FLOAT_EQ(n->z(), 300);
}

TEST(Node3DTest, WorldTransformComposesTheAncestors) {
    auto root = Node3D::create("root");
    auto arm = root->addChild(Node3D::create("arm"));
    auto hand = arm->addChild(Node3D::create("hand"));
    root->setX(10);
    arm->setRotationZ(90);
    hand->setX(5);
    // The hand's origin is (5, 0, 0) in the arm, the arm's quarter turn makes it (0, 5, 0), and
    // the root's shift gives (10, 5, 0). Combined the other way round, the shift would be turned
    // as well and the point would be (0, 15, 0).
    glm::vec3 p = hand->worldTransform().transformPoint({0, 0, 0});
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 5, 1e-5);
}

TEST(Node3DTest, AMeshTakesTheNearestMaterialOfItsName) {
    auto model = Node3D::create("model");
    auto body = model->addChild(Node3D::create("body"));
    auto mesh = std::make_shared<Mesh3D>();
    // The mesh holds only a name; which material that means is decided by a search that starts at
    // the node carrying the mesh.
    mesh->materialName = "matBody";
    body->meshes().push_back(mesh);
    auto base = ColorMaterial::create(0x112233);
    model->setMaterial("matBody", base);
    // The body has no material of its own yet, so the search goes up and finds the model's.
    EXPECT_EQ(body->findMaterial("matBody"), base);
    EXPECT_EQ(model->getMaterialByName("matBody"), base);

    auto replaced = ColorMaterial::create(0xFF0000);
    EXPECT_TRUE(model->replaceMaterialByName("matBody", replaced));
    EXPECT_EQ(body->findMaterial("matBody"), replaced);
    // A name that nothing below uses is not set.
    EXPECT_FALSE(model->replaceMaterialByName("matNone", replaced));
    EXPECT_EQ(model->getMaterialByName("matNone"), nullptr);
    // The node's own material wins over its ancestor's.
    auto own = ColorMaterial::create(0x00FF00);
    body->setMaterial("matBody", own);
    EXPECT_EQ(body->findMaterial("matBody"), own);
}

TEST(Node3DTest, PropertiesNamedByDataAreSetFromText) {
    struct Case {
        const char* name;
        const char* value;
        bool accepted;
    };
    // The rows run in order on one node, so a rejected value must leave the accepted one in place:
    // x stays 12.5 after "abc" and "", and rotationY stays 45 after "nan". Hexadecimal text is
    // read, so "0x10" gives 16, and empty text makes "visible" false while it is refused for a
    // number.
    const Case cases[] = {
        {"x", "12.5", true},       {"y", "-3", true},           {"z", "0x10", true},
        {"rotationY", "45", true}, {"scale", "2", true},        {"alpha", "0.5", true},
        {"visible", "", true},     {"name", "renamed", true},   {"x", "abc", false},
        {"x", "", false},          {"rotationY", "nan", false}, {"colour", "1", false},
    };
    auto n = Node3D::create("n");
    for (const auto& c : cases) {
        EXPECT_EQ(n->setProperty(c.name, c.value), c.accepted) << c.name << "=" << c.value;
    }
    EXPECT_FLOAT_EQ(n->x(), 12.5f);
    EXPECT_FLOAT_EQ(n->y(), -3);
    EXPECT_FLOAT_EQ(n->z(), 16);
    EXPECT_FLOAT_EQ(n->rotationY(), 45);
    EXPECT_FLOAT_EQ(n->scaleX(), 2);
    EXPECT_FLOAT_EQ(n->alpha(), 0.5f);
    EXPECT_FALSE(n->visible());
    EXPECT_EQ(n->name(), "renamed");
}

TEST(Node3DTest, ControllersAreKeptInOrderAndRemovedByObject) {
    struct Noop : NodeController {
        void update() override {}
    };
    auto n = Node3D::create("n");
    auto a = std::make_shared<Noop>(), b = std::make_shared<Noop>();
    n->addController(a);
    n->addController(b);
    ASSERT_EQ(n->controllers().size(), 2u);
    EXPECT_EQ(n->controllers()[0], a);
    EXPECT_TRUE(n->removeController(*a));
    // The second removal finds nothing and says so. The other controller has the same type and
    // stays, so the match is by object.
    EXPECT_FALSE(n->removeController(*a));
    EXPECT_EQ(n->controllers()[0], b);
}

}  // namespace
}  // namespace rt
