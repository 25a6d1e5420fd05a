#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "utils/interfaces/ILoadable.h"

namespace velto {

// What the start-up asks of the avatar subsystem: the item libraries and the catalogue through
// the item manager; the 3D view is still a stand-in that completes over two frames.
struct AvatarLoading {
    // Loads the item-library files; progress of 0 to 1, then done.
    std::function<void(const std::vector<std::string>& files, std::function<void()> done,
                       std::function<void(double)> progress)>
        loadItems;
    // The 3D view, a loadable that reports progress and completion.
    std::function<std::shared_ptr<ILoadable>()> makeView3D;
    std::function<void()> loadCatalog;

    // The item libraries and the catalogue of ItemsManager; the 3D view's stand-in reports
    // half-way and completion, one frame apart.
    static AvatarLoading standIn();
};

}  // namespace velto
