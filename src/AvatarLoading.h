#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "utils/interfaces/ILoadable.h"

namespace velto {

// What the start-up asks of the avatar subsystem: the item libraries and the catalogue through
// the item manager, then the 3D view with both avatar models.
struct AvatarLoading {
    // Loads the item-library files; progress of 0 to 1, then done.
    std::function<void(const std::vector<std::string>& files, std::function<void()> done,
                       std::function<void(double)> progress)>
        loadItems;
    // The 3D view, a loadable that reports progress, completion, or an error naming the file.
    std::function<std::shared_ptr<ILoadable>()> makeView3D;
    std::function<void()> loadCatalog;

    // The item libraries and the catalogue of ItemsManager, and the application's 3D view (one
    // is made when none was installed).
    static AvatarLoading standard();
};

}  // namespace velto
