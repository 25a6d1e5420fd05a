#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "avatar3D/Item.h"
#include "avatar3D/ItemView.h"
#include "platform/core/Signal.h"
#include "platform/core/Value.h"
#include "platform/symbols/SymbolLibrary.h"

namespace velto {

// The item catalogue and the item libraries: libraries of pictures and clips (data, never
// code) whose symbols the avatar arts and the item icons are made from.
class ItemsManager {
  public:
    static constexpr const char* CATALOG_FILE = "data/3d/avatar/catalog.json";
    using Library = std::shared_ptr<rt::SymbolLibrary>;

    // A path already waiting is ignored.
    static void addFile(const std::string& path);
    // Loads the waiting files one at a time; a file that fails is logged and skipped.
    static void load(std::function<void()> onComplete = {},
                     std::function<void(double)> onProgress = {});
    // The loaded libraries in load order; null until the first has loaded.
    static const std::shared_ptr<std::vector<Library>>& libraries();

    static void loadCatalog();
    // The catalogue file's decoded JSON array.
    static void setCatalog(const rt::Value& entries);
    static bool isReady();
    static rt::Signal<>& onReady();

    // By name in upper case; null for an empty name or none.
    static ItemPtr getItemByName(std::string_view name);
    static ItemPtr getItemById(std::string_view itemId);
    static std::vector<ItemPtr> getItems(std::string_view group = {});
    static std::shared_ptr<ItemView> getItemView(const std::string& name);
    // Logs every item without an icon.
    static void ckeckItems();

    static void reset();

  private:
    static void loadNext();
};

}  // namespace velto
