#pragma once

#include <memory>
#include <string>
#include <vector>

#include "avatar3D/A3DAnimation.h"
#include "avatar3D/Avatar2D.h"

namespace velto::test {

// An avatar of single transparent frames under the given 2D names, as a render service would
// hand it out without any 3D model; `captureAll` stores every frame at once.
inline std::shared_ptr<Avatar2D> readyAvatar(const std::string& preset,
                                             const std::vector<std::string>& names, int width = 190,
                                             int height = 570, double cut = 0.65) {
    auto avatar = Avatar2D::create(nullptr, preset);
    for (const auto& name : names) {
        auto animation = A3DAnimation::create(name, "", nullptr);
        animation->setLoadingProgress(1);
        avatar->addAnimation(animation->createAnimation2D(width, height, 1, cut, 0, name));
    }
    return avatar;
}

inline void captureAll(const std::shared_ptr<Avatar2D>& avatar) {
    avatar->loadContent();
    for (const auto& a : avatar->animations()) {
        a->loadContent();
    }
}

}  // namespace velto::test
