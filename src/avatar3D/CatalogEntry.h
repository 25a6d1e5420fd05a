#pragma once

#include <optional>
#include <string_view>

#include "avatar3D/Item.h"

namespace velto {

// One string of the item catalogue file: "id,NAME,GROUP,price"; later fields are ignored.
class CatalogEntry {
  public:
    // Null for text without an id.
    static ItemPtr parse(std::string_view entry);
};

}  // namespace velto
