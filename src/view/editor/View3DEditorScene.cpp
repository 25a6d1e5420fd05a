/*
 * Carries out the editor's scene calls on one View3D and keeps no state of its own. Model and
 * avatar calls go to the View3D itself, while size, rendering and camera calls go one step
 * further, to the view it holds. Moving, turning and reading the rotation first check for a
 * selected model, so they can run before one is there.
 */
#include "view/editor/View3DEditorScene.h"

#include "platform/three/Camera3D.h"
#include "view/threeD/View3D.h"

namespace velto {

rt::DisplayObjectPtr View3DEditorScene::display() {
    return view_.view();
}

double View3DEditorScene::viewWidth() const {
    return view_.view()->viewWidth();
}

double View3DEditorScene::viewHeight() const {
    return view_.view()->viewHeight();
}

KVAvatarPtr View3DEditorScene::avatar() {
    return view_.avatar();
}

KVAvatarPtr View3DEditorScene::model(const std::string& sex) {
    // Only an exact "M" picks avatarM; "F", "m" and an empty string all give avatarF.
    return sex == "M" ? view_.avatarM() : view_.avatarF();
}

void View3DEditorScene::reset() {
    view_.reset();
}

void View3DEditorScene::switchTo(const std::string& sex) {
    view_.switchTo(sex, true);
}

void View3DEditorScene::randomizeAvatar(const std::string& sex, int skin, const std::string& mode) {
    view_.randomizeAvatar(sex, skin, mode);
}

void View3DEditorScene::initAvatarBeforeRender(const std::string& json, double rotationY,
                                               double zOffset) {
    view_.initAvatarBeforeRender(json, rotationY, zOffset);
}

void View3DEditorScene::loadAvatar(const std::string& json) {
    view_.loadAvatar(json);
}

void View3DEditorScene::moveAvatarY(double dy) {
    if (auto a = view_.avatar()) {
        a->node()->setY(float(a->node()->y() + dy));
    }
}

void View3DEditorScene::setRotationY(double degrees) {
    if (auto a = view_.avatar()) {
        a->setRotationY(degrees);
    }
}

double View3DEditorScene::rotationY() const {
    auto a = view_.avatar();
    return a ? a->rotationY() : 0;
}

void View3DEditorScene::singleRender() {
    view_.view()->singleRender();
}

void View3DEditorScene::doubleRender() {
    view_.view()->doubleRender();
}

void View3DEditorScene::setContinuousRendering(bool on) {
    if (on) {
        view_.view()->startRendering();
    } else {
        view_.view()->stopRendering();
    }
}

void View3DEditorScene::zoom(double delta) {
    auto camera = view_.view()->camera();
    // The delta counts in hundredths and adds to the current zoom: from 1.0, a delta of 25 gives
    // 1.25.
    camera->setZoom(float(camera->zoom() + delta / 100.0));
}

}  // namespace velto
