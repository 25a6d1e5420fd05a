#pragma once

#include <glm/vec3.hpp>

#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Sprite.h"
#include "platform/three/Camera3D.h"
#include "platform/three/Rasterizer.h"
#include "platform/three/RenderLayer.h"

namespace rt {

class Material;

// A 3D view on the display: a scene, a camera and the pictures of the last render, drawn by
// our own rasteriser. A render first runs every node's controllers, then draws; an object that
// has a layer is drawn into that layer, the rest into the view's own picture.
class SceneView : public Sprite {
  public:
    static std::shared_ptr<SceneView> create(int width, int height);
    ~SceneView() override;

    int viewWidth() const { return width_; }
    int viewHeight() const { return height_; }
    const std::shared_ptr<Node3D>& scene() const { return scene_; }
    const std::shared_ptr<Camera3D>& camera() const { return camera_; }

    void singleRender();
    // Two renders in a row, for controllers that settle on the second.
    void doubleRender();
    // One render per display frame, while the view is on the stage.
    void startRendering();
    void stopRendering();
    bool isRendering() const { return rendering_; }
    std::uint64_t renderCount() const { return renders_; }

    // The layer of an object (made when `create` and there is none yet; null otherwise).
    std::shared_ptr<RenderLayer> layerOf(const std::shared_ptr<Node3D>& node, bool create = true);
    // The view's own picture: everything drawn outside the layers.
    const BitmapDataPtr& bitmap() const { return bitmap_; }

    // Samples per pixel on each side (1 to 4; 2 by default).
    void setSupersample(int n);
    // The light: a direction towards it, in the camera's space (x right, y up, z ahead), and
    // the share of light every surface gets.
    void setLight(const glm::vec3& towardsLight, float ambient);

    // The object drawn at a point of the view (view coordinates), or null.
    std::shared_ptr<Node3D> hitTest(double x, double y);
    // A click on the view: the object under the pointer, or null.
    Signal<const std::shared_ptr<Node3D>&> objectClicked;

    std::uint64_t trianglesDrawn() const { return rasterizer_.trianglesDrawn(); }

  protected:
    SceneView(int width, int height);
    void init();

  private:
    struct Item {
        std::shared_ptr<Node3D> node;
        const Mesh3D* mesh;
        Matrix4 world;
        float alpha;
        RenderLayer* layer;
    };
    struct Projected {
        float sx, sy, z;
        float u, v;
        float shade;
    };
    void runControllers(Node3D& node);
    void collect(const std::shared_ptr<Node3D>& node, const Matrix4& parentWorld, float alpha,
                 RenderLayer* layer);
    // Screen positions, texture coordinates and light of a mesh's vertices.
    void project(const Item& item, const Matrix4& view, float focal,
                 std::vector<Projected>& projected);
    void drawTarget(RenderLayer* layer, const Matrix4& view, float focal);
    Rasterizer::Paint paintFor(Material* m, Rasterizer::Texture& texture) const;

    int width_, height_;
    std::shared_ptr<Node3D> scene_;
    std::shared_ptr<Camera3D> camera_;
    BitmapDataPtr bitmap_;
    bool viewEmpty_ = true;  // the view's own picture is all transparent
    std::shared_ptr<Bitmap> display_;
    struct LayerEntry {
        std::weak_ptr<Node3D> node;
        std::shared_ptr<RenderLayer> layer;
    };
    std::vector<LayerEntry> layers_;
    bool rendering_ = false;
    Connection frameListener_;
    std::uint64_t renders_ = 0;
    int supersample_ = 2;
    glm::vec3 light_{-0.35f, 0.55f, -0.76f};
    float ambient_ = 0.58f;

    Rasterizer rasterizer_;
    std::vector<Item> items_;
    std::vector<std::vector<Projected>> projected_;  // per item
    std::unordered_set<Material*> prepared_;
};

}  // namespace rt
