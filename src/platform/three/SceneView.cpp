/*
 * Renders a tree of 3D nodes into bitmaps in software and finds the node under a point. A render
 * flattens the visible tree into a list of meshes, each with its world matrix, alpha and target.
 * Then, target by target, it projects the vertices, bounds them, rasterises the triangles and
 * writes the pixels. Picking builds the same list and uses the same projection, but compares
 * depths at one point instead of drawing. Both share `items_`, which holds nothing between calls.
 */
#include "platform/three/SceneView.h"

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cmath>

#include "platform/display/MouseEvent.h"
#include "platform/three/BitmapMaterial.h"
#include "platform/three/ColorMaterial.h"
#include "platform/three/CompositeMaterial.h"
#include "platform/three/NodeController.h"

namespace rt {

namespace {

std::uint32_t premultiplied(std::uint32_t rgb, double alpha) {
    // Adding 0.5 rounds alpha to the nearest byte, and 127 does the same for each channel. Channel
    // 200 at alpha 0.5 gives a = 128 and (200 * 128 + 127) / 255 = 100.
    auto a = std::uint32_t(std::clamp(alpha, 0.0, 1.0) * 255 + 0.5);
    auto ch = [&](int shift) { return ((rgb >> shift & 0xFF) * a + 127) / 255; };
    return a << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
}

const std::shared_ptr<ColorMaterial>& defaultMaterial() {
    static auto m = ColorMaterial::create(0xC8C8C8);
    return m;
}

}  // namespace

std::shared_ptr<SceneView> SceneView::create(int width, int height) {
    // The constructor is protected, so make_shared can't reach it. Set-up waits in init() until a
    // shared_ptr owns the view.
    auto v = std::shared_ptr<SceneView>(new SceneView(width, height));
    v->init();
    return v;
}

SceneView::SceneView(int width, int height)
    : width_(std::clamp(width, 1, Rasterizer::MAX_SIZE)),
      height_(std::clamp(height, 1, Rasterizer::MAX_SIZE)),
      scene_(Node3D::create("scene")),
      camera_(Camera3D::create()) {}

SceneView::~SceneView() {
    // The frame listener captures a bare `this`, so it must not outlive the view.
    frameListener_.disconnect();
}

void SceneView::init() {
    bitmap_ = BitmapData::create(width_, height_, true, 0);
    display_ = Bitmap::create(bitmap_, true);
    addChild(display_);
    // The whole view takes the pointer, drawn or not.
    graphics().beginFill(0, 0);
    graphics().drawRect(0, 0, width_, height_);
    graphics().endFill();
    on<MouseEvent>(MouseEvent::CLICK, [this](MouseEvent& e) {
        Point local = globalToLocal({e.stageX, e.stageY});
        auto node = hitTest(local.x, local.y);
        // A click that hits nothing is still dispatched, with a null node.
        objectClicked.dispatch(node);
    });
}

void SceneView::doubleRender() {
    singleRender();
    singleRender();
}

void SceneView::startRendering() {
    // A second listener would render twice in each frame.
    if (rendering_) {
        return;
    }
    rendering_ = true;
    frameListener_ = addEventListener(Event::ENTER_FRAME, [this](Event&) { singleRender(); });
}

void SceneView::stopRendering() {
    rendering_ = false;
    frameListener_.disconnect();
}

std::shared_ptr<RenderLayer> SceneView::layerOf(const std::shared_ptr<Node3D>& node, bool create) {
    if (!node) {
        return nullptr;
    }
    for (auto& e : layers_) {
        // Nodes are held weakly, so having a layer doesn't keep an object alive. An expired entry
        // can't match here, because `node` isn't null.
        if (e.node.lock() == node) {
            return e.layer;
        }
    }
    if (!create) {
        return nullptr;
    }
    auto layer = std::make_shared<RenderLayer>();
    layers_.push_back({node, layer});
    addChild(layer->display());
    return layer;
}

void SceneView::setSupersample(int n) {
    supersample_ = std::clamp(n, 1, Rasterizer::MAX_SUPERSAMPLE);
}

void SceneView::setLight(const glm::vec3& towardsLight, float ambient) {
    // A direction of almost no length can't be normalised, so the previous light stays; the
    // ambient share is still updated.
    if (glm::length(towardsLight) > 1e-6f) {
        light_ = glm::normalize(towardsLight);
    }
    ambient_ = std::clamp(ambient, 0.0f, 1.0f);
}

void SceneView::runControllers(Node3D& node) {
    // The lists are copied so that an update may add or remove entries without upsetting the loop.
    // Children are read after the node's own controllers have run, so a child added by one of them
    // is visited in the same pass. Visibility plays no part here.
    auto controllers = node.controllers();
    for (auto& c : controllers) {
        c->update();
    }
    auto children = node.children();
    for (auto& c : children) {
        runControllers(*c);
    }
}

void SceneView::collect(const std::shared_ptr<Node3D>& node, const Matrix4& parentWorld,
                        float alpha, RenderLayer* layer) {
    if (!node->visible()) {
        return;
    }
    float a = alpha * node->alpha();
    // Written this way round, the test also rejects NaN. The whole subtree is skipped, as alpha
    // multiplies down the tree.
    if (!(a > 0)) {
        return;
    }
    Matrix4 world = parentWorld * node->transform();
    // A node's own layer replaces the one inherited from its parent, so a mesh lands in the layer
    // of its nearest ancestor that has one, itself included.
    for (auto& e : layers_) {
        if (e.node.lock() == node) {
            layer = e.layer.get();
        }
    }
    for (const auto& mesh : node->meshes()) {
        // Only the item's alpha is capped, while children inherit the raw product: 2 draws as 1,
        // and a child of 0.5 below it also comes out at 1.
        items_.push_back({node, mesh.get(), world, std::min(a, 1.0f), layer});
    }
    for (const auto& c : node->children()) {
        collect(c, world, a, layer);
    }
}

void SceneView::project(const Item& item, const Matrix4& view, float focal,
                        std::vector<Projected>& projected) {
    const Mesh3D& mesh = *item.mesh;
    std::size_t n = mesh.positions.size();
    projected.resize(n);
    const float cx = float(width_) * 0.5f, cy = float(height_) * 0.5f;
    const float nearZ = camera_->nearPlane();
    std::vector<glm::mat4> bones;
    // Takes vertices from the mesh's own space straight to camera space; used for unskinned meshes
    // and as the fallback for skinned ones.
    glm::mat4 rigid = (view * item.world).glm();
    if (mesh.skinned()) {
        bones.reserve(mesh.bones.size());
        for (const auto& b : mesh.bones) {
            auto node = b.node.lock();
            // A bone whose node is gone moves with the mesh as a whole. The slot must still be
            // filled, since joints refer to bones by position.
            bones.push_back(node ? (view * node->worldTransform() * b.offset).glm() : rigid);
        }
    }
    const bool hasNormals = mesh.normals.size() == n;
    const bool hasUv = mesh.uvs.size() == n;
    const bool hasSkin = mesh.skinned() && mesh.joints.size() == n && mesh.weights.size() == n;
    for (std::size_t i = 0; i < n; ++i) {
        glm::mat4 m;
        if (hasSkin) {
            const glm::vec4& w = mesh.weights[i];
            const glm::u16vec4& j = mesh.joints[i];
            m = glm::mat4(0.0f);
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                if (w[k] > 0 && j[k] < bones.size()) {
                    m += bones[j[k]] * w[k];
                    sum += w[k];
                }
            }
            // Without a usable bone the blended matrix would be all zeros and collapse the vertex
            // onto the eye.
            if (!(sum > 0)) {
                m = rigid;
            }
        } else {
            m = rigid;
        }
        glm::vec4 p = m * glm::vec4(mesh.positions[i], 1.0f);
        Projected& out = projected[i];
        // A z of -1 marks a vertex nearer than the near plane or not finite. Its sx and sy are
        // then not written, so callers must check z before reading them; they drop any triangle
        // with such a corner.
        out.z = p.z >= nearZ && std::isfinite(p.z) ? p.z : -1.0f;
        if (out.z > 0) {
            out.sx = cx + focal * p.x / p.z;
            // Camera y grows upward and screen y downward, hence the minus. With a focal length of
            // 500 in a view 400 high, y = 1 at z = 10 lands at 200 - 50 = 150.
            out.sy = cy - focal * p.y / p.z;
        }
        if (hasUv) {
            out.u = mesh.uvs[i].x;
            out.v = mesh.uvs[i].y;
        } else {
            out.u = out.v = 0;
        }
        out.shade = 1;
        if (hasNormals) {
            // The zero fourth component keeps translation out of the normal, which ends up in
            // camera space like `light_`.
            glm::vec3 nv = glm::vec3(m * glm::vec4(mesh.normals[i], 0.0f));
            float len = glm::length(nv);
            if (len > 1e-8f) {
                float d = glm::dot(nv / len, light_);
                // Light wraps a little past the terminator, for soft cartoon shading.
                float lit = std::clamp((d + 0.3f) / 1.3f, 0.0f, 1.0f);
                // With the default ambient of 0.58, a surface side-on to the light (d = 0) has lit
                // = 0.23 and shade 0.68; from d = -0.3 down it stays at 0.58.
                out.shade = ambient_ + (1.0f - ambient_) * lit;
            }
        }
    }
}

// The returned paint may point at `texture`, so the caller's struct must stay alive and unchanged
// until drawing with that paint is done.
Rasterizer::Paint SceneView::paintFor(Material* m, Rasterizer::Texture& texture) const {
    Rasterizer::Paint paint;
    auto useBitmap = [&](const BitmapDataPtr& b) {
        if (!b || b->width() == 0 || b->height() == 0) {
            // Zero alpha tells drawTarget to skip the mesh, rather than draw it in the default
            // white.
            paint.alpha = 0;
            return;
        }
        texture.texels = b->pixels();
        texture.width = b->width();
        texture.height = b->height();
        // The bitmap counts its stride in bytes, the rasteriser in pixels of four bytes.
        texture.stride = b->stride() / 4;
        paint.texture = &texture;
    };
    texture.smooth = m->smooth();
    texture.tiled = false;
    switch (m->kind()) {
        case Material::Kind::COLOR: {
            auto& c = static_cast<ColorMaterial&>(*m);
            paint.color = premultiplied(c.fillColor(), c.fillAlpha());
            break;
        }
        case Material::Kind::BITMAP:
        case Material::Kind::CLIP:
            texture.tiled = static_cast<BitmapMaterial&>(*m).tiled();
            useBitmap(m->bitmap());
            break;
        case Material::Kind::COMPOSITE: {
            auto& f = static_cast<CompositeMaterial&>(*m).flat();
            // Without pixels the flattened material is a single colour and needs no texture.
            if (f.pixels.empty()) {
                paint.color = f.color;
            } else {
                texture.texels = f.pixels.data();
                texture.width = f.width;
                texture.height = f.height;
                texture.stride = f.width;
                paint.texture = &texture;
            }
            break;
        }
    }
    return paint;
}

void SceneView::drawTarget(RenderLayer* layer, const Matrix4& view, float focal) {
    // The region the target's vertices cover, in view pixels.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    // The outer list only grows, so the vertex buffers keep their memory from one render to the
    // next.
    if (projected_.size() < items_.size()) {
        projected_.resize(items_.size());
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].layer != layer) {
            continue;
        }
        project(items_[i], view, focal, projected_[i]);
        for (const auto& p : projected_[i]) {
            if (p.z > 0) {
                minX = std::min(minX, p.sx);
                maxX = std::max(maxX, p.sx);
                minY = std::min(minY, p.sy);
                maxY = std::max(maxY, p.sy);
            }
        }
    }
    // One spare pixel on each side leaves room for edges, then the region is cut to the view. For
    // x from 10.4 to 20.2 it runs from 9 up to, but not including, 22.
    int rx = std::max(0, int(std::floor(minX)) - 1);
    int ry = std::max(0, int(std::floor(minY)) - 1);
    int rx1 = std::min(width_, int(std::ceil(maxX)) + 1);
    int ry1 = std::min(height_, int(std::ceil(maxY)) + 1);
    const Point centre{width_ * 0.5, height_ * 0.5};
    // With no vertex in front of the camera the bounds keep their starting values, so minX exceeds
    // maxX.
    if (!(minX <= maxX) || rx >= rx1 || ry >= ry1) {
        if (layer) {
            layer->setPicture(nullptr, {0, 0}, centre);
        } else if (!viewEmpty_) {
            bitmap_->fillRect(bitmap_->rect(), 0);
            viewEmpty_ = true;
        }
        return;
    }
    const int rw = rx1 - rx, rh = ry1 - ry;
    const int ss = supersample_;
    rasterizer_.begin(rw, rh, ss);
    Rasterizer::Texture texture;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (item.layer != layer) {
            continue;
        }
        const std::vector<Projected>& pr = projected_[i];
        Material* mat = item.node->findMaterial(item.mesh->materialName).get();
        if (!mat) {
            mat = defaultMaterial().get();
        }
        // `prepared_` lasts for the whole render, so a material shared by several meshes or layers
        // is prepared once.
        if (prepared_.insert(mat).second) {
            mat->prepare();
        }
        Rasterizer::Paint paint = paintFor(mat, texture);
        paint.alpha *= item.alpha;
        if (!(paint.alpha > 0)) {
            continue;
        }
        // A mirrored object turns its triangles the other way on screen.
        bool flip = item.world.determinant() < 0;
        const auto& idx = item.mesh->indices;
        for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
            const Projected* p[3] = {&pr[idx[t]], &pr[idx[t + 1]], &pr[idx[t + 2]]};
            if (p[0]->z <= 0 || p[1]->z <= 0 || p[2]->z <= 0) {
                continue;
            }
            Rasterizer::Vertex v[3];
            for (int k = 0; k < 3; ++k) {
                // u / z and 1 / z change evenly across the screen where u itself doesn't, so the
                // coordinates are passed multiplied by w.
                float w = 1.0f / p[k]->z;
                // Positions become relative to the region, then scale to samples: sx = 30 with rx
                // = 9 and ss = 2 gives 42.
                v[k].x = (p[k]->sx - float(rx)) * float(ss);
                v[k].y = (p[k]->sy - float(ry)) * float(ss);
                v[k].w = w;
                v[k].u = p[k]->u * w;
                v[k].v = p[k]->v * w;
                v[k].shade = p[k]->shade;
            }
            if (flip) {
                rasterizer_.drawTriangle(v[0], v[2], v[1], paint, mat->doubleSided());
            } else {
                rasterizer_.drawTriangle(v[0], v[1], v[2], paint, mat->doubleSided());
            }
        }
    }
    if (layer) {
        BitmapDataPtr bd = layer->bitmap();
        // A bitmap of the right size is reused, so its holders see the new picture in place; a
        // change of size brings a new bitmap.
        if (!bd || bd->width() != rw || bd->height() != rh) {
            bd = BitmapData::create(rw, rh, true, 0);
        }
        rasterizer_.resolve(bd->pixels(), bd->stride() / 4);
        bd->markChanged();
        layer->setPicture(bd, {rx - centre.x, ry - centre.y}, centre);
    } else {
        // The region may be smaller than last time, so the whole picture is cleared before the new
        // pixels go in at column rx, row ry.
        bitmap_->fillRect(bitmap_->rect(), 0);
        viewEmpty_ = false;
        std::uint32_t* px = bitmap_->pixels();
        int stride = bitmap_->stride() / 4;
        rasterizer_.resolve(px + std::size_t(ry) * stride + rx, stride);
        bitmap_->markChanged();
    }
}

void SceneView::singleRender() {
    ++renders_;
    std::erase_if(layers_, [this](const LayerEntry& e) {
        if (e.node.expired()) {
            removeChild(e.layer->display());
            return true;
        }
        return false;
    });
    // Controllers may move nodes, so they run before world matrices and the camera are read.
    runControllers(*scene_);
    items_.clear();
    prepared_.clear();
    collect(scene_, Matrix4(), 1.0f, nullptr);
    Matrix4 view = camera_->viewMatrix();
    float focal = camera_->focalLength(height_);
    drawTarget(nullptr, view, focal);
    // Layers without items are visited too, which clears their old picture.
    for (auto& e : layers_) {
        drawTarget(e.layer.get(), view, focal);
    }
    // Releases the nodes held by the list until the next render.
    items_.clear();
}

// Uses the nodes' current transforms without running controllers, so changes made since the last
// render already count.
std::shared_ptr<Node3D> SceneView::hitTest(double x, double y) {
    items_.clear();
    collect(scene_, Matrix4(), 1.0f, nullptr);
    Matrix4 view = camera_->viewMatrix();
    float focal = camera_->focalLength(height_);
    std::shared_ptr<Node3D> best;
    float bestW = 0;
    const float px = float(x), py = float(y);
    std::vector<Projected> pr;
    for (const auto& item : items_) {
        project(item, view, focal, pr);
        const auto& idx = item.mesh->indices;
        for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
            const Projected& a = pr[idx[t]];
            const Projected& b = pr[idx[t + 1]];
            const Projected& c = pr[idx[t + 2]];
            if (a.z <= 0 || b.z <= 0 || c.z <= 0) {
                continue;
            }
            float area = (b.sx - a.sx) * (c.sy - a.sy) - (b.sy - a.sy) * (c.sx - a.sx);
            // A triangle seen edge-on has no area to divide by.
            if (std::fabs(area) < 1e-9f) {
                continue;
            }
            // Dividing by the signed area makes all three weights positive inside the triangle
            // whichever way it turns.
            float l0 = ((b.sx - px) * (c.sy - py) - (b.sy - py) * (c.sx - px)) / area;
            float l1 = ((c.sx - px) * (a.sy - py) - (c.sy - py) * (a.sx - px)) / area;
            float l2 = 1 - l0 - l1;
            if (l0 < 0 || l1 < 0 || l2 < 0) {
                continue;
            }
            // Interpolates 1 / z, where larger is nearer: halfway on screen between z = 2 and z =
            // 4 it is 0.375, a depth of about 2.67. On a tie the item collected first wins.
            float w = l0 / a.z + l1 / b.z + l2 / c.z;
            if (w > bestW) {
                bestW = w;
                best = item.node;
            }
        }
    }
    items_.clear();
    return best;
}

}  // namespace rt
