/*
 * Supplies the default avatar hooks: every item file is registered with ItemsManager before its
 * single load call, and an existing 3D view is reused before a new one is made.
 */
#include "AvatarLoading.h"

#include "avatar3D/ItemsManager.h"
#include "view/threeD/View3D.h"

namespace velto {

AvatarLoading AvatarLoading::standard() {
    AvatarLoading a;
    a.loadItems = [](const std::vector<std::string>& files, std::function<void()> done,
                     std::function<void(double)> progress) {
        for (const auto& f : files) {
            ItemsManager::addFile(f);
        }
        ItemsManager::load(std::move(done), std::move(progress));
    };
    a.makeView3D = []() -> std::shared_ptr<ILoadable> {
        if (auto* view = View3D::instance()) {
            // Works only for a view already owned by a shared pointer.
            return view->shared_from_this();
        }
        return View3D::create();
    };
    a.loadCatalog = [] { ItemsManager::loadCatalog(); };
    return a;
}

}  // namespace velto
