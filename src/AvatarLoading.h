#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "utils/interfaces/ILoadable.h"

namespace velto {

// What the start-up asks of the avatar subsystem. Until it exists, stand-ins complete each
// step on the next frame.
struct AvatarLoading {
    // Loads the item-library files; progress of 0 to 1, then done.
    std::function<void(const std::vector<std::string>& files, std::function<void()> done,
                       std::function<void(double)> progress)>
        loadItems;
    // The 3D view, a loadable that reports progress and completion.
    std::function<std::shared_ptr<ILoadable>()> makeView3D;
    std::function<void()> loadCatalog;

    // The stand-ins: each item file, then the 3D view's half-way and completion, one frame
    // apart; the catalogue does nothing.
    static AvatarLoading standIn();
};

}  // namespace velto
