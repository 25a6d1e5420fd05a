#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "avatar3D/AvatarRandom.h"
#include "avatar3D/AvatarRenderer.h"
#include "avatar3D/ItemsManager.h"
#include "platform/net/WallTimers.h"
#include "utils/Asset.h"
#include "view/threeD/View3D.h"

namespace velto::test {

// The application's 3D view over the shipped avatar files, installed as the avatar rendering
// for the time it lives: screens then show the players' real avatars.
class RealAvatars {
  public:
    // Random dressing draws from a seeded sequence, so that every run shows the same avatars.
    explicit RealAvatars(unsigned seed = 7) : previousFolder_(Asset::applicationFolder()) {
        AvatarRandom::set([random = std::make_shared<std::mt19937>(seed)] {
            return std::uniform_real_distribution<double>(0, 1)(*random);
        });
        Asset::setApplicationFolder(std::string(VELTO_DATA_DIR) + "/..");
        ItemsManager::addFile("data/3d/avatar/items/avatar_items.json");
        ItemsManager::load();
        ItemsManager::loadCatalog();
        view_ = View3D::create();
        view_->loadContent();
        for (int i = 0; i < 100 && view_->loadingProgress() < 1; ++i) {
            rt::WallTimers::run();
        }
        // Every animation read now, so that no capture waits for a file between frames.
        for (const auto& model : {view_->avatarM(), view_->avatarF()}) {
            for (const auto& a :
                 model ? model->animController()->animations() : std::vector<A3DAnimationPtr>{}) {
                a->loadContent();
            }
        }
        for (int i = 0; i < 100 && rt::WallTimers::pending() > 0; ++i) {
            rt::WallTimers::run();
        }
        AvatarRenderer::install(view_);
    }
    ~RealAvatars() {
        AvatarRenderer::reset();
        AvatarRandom::set(nullptr);
        Asset::setApplicationFolder(previousFolder_);
    }
    bool ready() const { return view_->loadingProgress() >= 1; }
    const std::shared_ptr<View3D>& view() const { return view_; }

  private:
    std::string previousFolder_;
    std::shared_ptr<View3D> view_;
};

}  // namespace velto::test
