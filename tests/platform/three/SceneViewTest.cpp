/*
 * These tests render a small scene through a view and measure the pixels, mostly through the box
 * around what was covered. The fixture puts a square and the camera's target at the same point,
 * 300 units along z, so the square should appear in the middle of the 200 x 150 picture. From
 * there the tests change the zoom, the facing, the visibility or the layer and render again. Mouse
 * clicks and frame events are sent to the view directly, without a stage.
 */
#include "platform/three/SceneView.h"

#include <gtest/gtest.h>

#include "platform/display/MouseEvent.h"
#include "platform/three/ColorMaterial.h"
#include "platform/three/NodeController.h"

namespace rt {
namespace {

// A square of side 2 x half, facing the camera, painted with `material`.
std::shared_ptr<Node3D> square(const std::string& name, float half, const std::string& material) {
    auto node = Node3D::create(name);
    auto mesh = std::make_shared<Mesh3D>();
    mesh->materialName = material;
    mesh->positions = {{-half, -half, 0}, {-half, half, 0}, {half, half, 0}, {half, -half, 0}};
    // The normals point towards negative z, back to the camera, which sees objects at positive z.
    mesh->normals.assign(4, {0, 0, -1});
    mesh->uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Two triangles share the diagonal from corner 0 to corner 2 and wind the same way, so the
    // whole square faces one side.
    mesh->indices = {0, 1, 2, 0, 2, 3};
    node->meshes().push_back(mesh);
    return node;
}

struct Box {
    // The box starts inside out, so the first covered pixel sets all four sides, and x1 stays -1
    // if there is none. The sides are inclusive, which is why the sizes add 1; they mean something
    // only for a box that is not empty.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

// Pixels at least half covered.
Box covered(const BitmapData& b) {
    Box box;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            if ((b.getPixel32(x, y) >> 24) >= 128) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
            }
        }
    }
    return box;
}

class SceneViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view = SceneView::create(200, 150);
        target = view->scene()->addChild(Node3D::create("cameraTarget"));
        target->setZ(300);
        // The target is a separate node, so a test can move the square and the camera does not
        // turn after it.
        view->camera()->setTarget(target);
        thing = view->scene()->addChild(square("thing", 20, "mat"));
        thing->setZ(300);
        thing->setMaterial("mat", ColorMaterial::create(0x3366CC));
    }
    std::shared_ptr<SceneView> view;
    std::shared_ptr<Node3D> target, thing;
};

TEST_F(SceneViewTest, TheCameraTargetLandsAtTheCentreAndTheZoomScales) {
    view->singleRender();
    Box b = covered(*view->bitmap());
    ASSERT_FALSE(b.empty());
    // With inclusive sides the middle is (x0 + x1 + 1) / 2; pixels 80 to 119, for example, have
    // their middle at 100.
    EXPECT_NEAR((b.x0 + b.x1 + 1) / 2.0, 100, 1);
    EXPECT_NEAR((b.y0 + b.y1 + 1) / 2.0, 75, 1);
    int side = b.width();
    // 40 units at 300 units from the eye, with a 60 degree view 150 pixels high.
    EXPECT_NEAR(side, 40 * view->camera()->focalLength(150) / 300, 1.5);
    view->camera()->setZoom(2);
    view->singleRender();
    EXPECT_NEAR(covered(*view->bitmap()).width(), 2 * side, 2);
    // The colour is lit, not flat: the face turned to the light is brighter than the ambient.
    std::uint32_t c = view->bitmap()->getPixel32(100, 75);
    // Unlit, the blue channel would be 0xCC = 204; the limit is 58 percent of that, about 118. The
    // pixel is in the middle of the square, so partial coverage plays no part.
    EXPECT_GT(c & 0xFF, 0xCCu * 0.58);
}

TEST_F(SceneViewTest, ControllersRunInOrderBeforeEveryDrawing) {
    struct Mover : NodeController {
        // Plain pointers are enough here because the node and the log outlive the renders.
        Node3D* node;
        std::vector<std::string>* log;
        std::string name;
        void update() override {
            log->push_back(name);
            node->setX(node->x() + 40);
        }
    };
    std::vector<std::string> log;
    auto first = std::make_shared<Mover>();
    first->node = thing.get();
    first->log = &log;
    first->name = "first";
    // The copy shares the node and the log with the first one, so both move the same square and
    // write to the same list.
    auto second = std::make_shared<Mover>(*first);
    second->name = "second";
    thing->addController(first);
    thing->addController(second);
    view->singleRender();
    // Moved by 80 units before this very render drew it: right of the centre.
    EXPECT_GT(covered(*view->bitmap()).x0, 100);
    view->doubleRender();
    // doubleRender() runs the controllers before each of its two drawings, not once for both.
    EXPECT_EQ(log,
              (std::vector<std::string>{"first", "second", "first", "second", "first", "second"}));
    EXPECT_EQ(view->renderCount(), 3u);
}

TEST_F(SceneViewTest, AnObjectWithALayerIsDrawnThereAndNotInTheView) {
    auto other = view->scene()->addChild(square("other", 10, "mat"));
    other->setZ(300);
    other->setX(-60);
    other->setMaterial("mat", ColorMaterial::create(0xFF0000));
    auto layer = view->layerOf(thing);
    // With false the call only looks up a layer; without it, a missing layer is made.
    EXPECT_EQ(view->layerOf(thing, false), layer);
    EXPECT_EQ(view->layerOf(other, false), nullptr);
    view->singleRender();
    ASSERT_TRUE(layer->bitmap());
    Box main = covered(*view->bitmap());
    // The other square ends about 22 pixels left of the centre. Had "thing" been drawn here too,
    // the box would reach to about 109.
    EXPECT_LT(main.x1, 100);  // only "other", on the left
    // The layer's picture is placed relative to the view's centre.
    Box inLayer = covered(*layer->bitmap());
    // The offset leads from the view's centre to the layer picture's corner; adding the object's
    // middle inside that picture must bring it back to 0.
    double centreX = layer->offset().x + (inLayer.x0 + inLayer.x1 + 1) / 2.0;
    EXPECT_NEAR(centreX, 0, 1);
    // Drawn into a frame moved by half its size, the object sits at the frame's centre.
    auto frame = BitmapData::create(60, 60, true, 0);
    // The layer draws around the view's centre as its origin, so moving that origin to (30, 30)
    // puts the object in the middle of the 60 x 60 frame.
    layer->drawInto(*frame, Matrix::translation(30, 30));
    Box f = covered(*frame);
    EXPECT_NEAR((f.x0 + f.x1 + 1) / 2.0, 30, 1);
    EXPECT_NEAR((f.y0 + f.y1 + 1) / 2.0, 30, 1);
}

TEST_F(SceneViewTest, BackFacesNeedADoubleSidedMaterialAndMirrorsStayVisible) {
    thing->setRotationY(180);
    view->singleRender();
    EXPECT_TRUE(covered(*view->bitmap()).empty());
    thing->getMaterialByName("mat")->setDoubleSided(true);
    view->singleRender();
    EXPECT_FALSE(covered(*view->bitmap()).empty());
    // The material is made single-sided again before the mirroring, so that alone cannot make the
    // square visible. A scale of -1 reverses the winding on screen, and the renderer has to allow
    // for it.
    thing->getMaterialByName("mat")->setDoubleSided(false);
    thing->setRotationY(0);
    thing->setScaleX(-1);
    view->singleRender();
    EXPECT_FALSE(covered(*view->bitmap()).empty());
}

TEST_F(SceneViewTest, HiddenAndTransparentObjectsAreNotDrawn) {
    thing->setVisible(false);
    view->singleRender();
    EXPECT_TRUE(covered(*view->bitmap()).empty());
    // Visibility is restored first, so the empty picture that follows is due to the alpha alone.
    thing->setVisible(true);
    thing->setAlpha(0);
    view->singleRender();
    EXPECT_TRUE(covered(*view->bitmap()).empty());
}

TEST_F(SceneViewTest, ClicksFindTheNearestObjectUnderThePointer) {
    auto front = view->scene()->addChild(square("front", 5, "mat"));
    front->setZ(250);
    front->setMaterial("mat", ColorMaterial::create(0xFFFFFF));
    std::vector<std::string> clicked;
    // A click that hits nothing still reaches the listener, with a null node.
    view->objectClicked.add(
        [&](const std::shared_ptr<Node3D>& n) { clicked.push_back(n ? n->name() : "none"); });
    auto click = [&](double x, double y) {
        MouseEvent e(MouseEvent::CLICK);
        e.stageX = x;
        e.stageY = y;
        view->dispatchEvent(e);
    };
    // No render comes before the clicks, so hits cannot depend on a finished picture. The front
    // square reaches about 2.6 pixels from the centre and the far one about 8.7, so a click 6
    // pixels to the right meets only the far one.
    click(100, 75);  // both squares: the nearer one
    click(106, 75);  // the far one only
    click(5, 5);
    EXPECT_EQ(clicked, (std::vector<std::string>{"front", "thing", "none"}));
}

TEST_F(SceneViewTest, ContinuousRenderingRendersOncePerFrame) {
    view->startRendering();
    for (int i = 0; i < 3; ++i) {
        Event e(Event::ENTER_FRAME);
        view->dispatchEvent(e);
    }
    view->stopRendering();
    Event e(Event::ENTER_FRAME);
    view->dispatchEvent(e);
    // The count is exactly the three frames in between: neither startRendering() itself nor the
    // frame event after the stop adds a render.
    EXPECT_EQ(view->renderCount(), 3u);
    EXPECT_FALSE(view->isRendering());
}

}  // namespace
}  // namespace rt
