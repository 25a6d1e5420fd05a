#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace velto {

// Named values hung on any object without owning it: a bag goes with its object.
class DynProps {
  public:
    // Undefined without object or key in the bag, null when the object has no bag.
    static rt::Value get(const std::shared_ptr<void>& object, std::string_view key);
    static void set(const std::shared_ptr<void>& object, const std::string& key, rt::Value value);
    // Without key, the whole bag.
    static void clear(const std::shared_ptr<void>& object,
                      std::optional<std::string_view> key = std::nullopt);
    static bool hasBag(const std::shared_ptr<void>& object);
    // Tests: drops every bag.
    static void reset();
};

}  // namespace velto
