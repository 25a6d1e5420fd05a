#pragma once

#include <memory>

namespace velto {

// The one installed implementation of a service interface that a lower layer calls upward.
// Until the application installs its own, and again after `reset`, the do-nothing `Default`
// answers, so a module works alone in a test.
template <class Interface, class Default>
class ServiceSlot {
  public:
    static Interface& get() { return *slot(); }
    // Null puts the default back.
    static void install(std::shared_ptr<Interface> implementation) {
        slot() = implementation ? std::move(implementation) : std::make_shared<Default>();
    }
    static void reset() { install(nullptr); }

  private:
    static std::shared_ptr<Interface>& slot() {
        static std::shared_ptr<Interface> current = std::make_shared<Default>();
        return current;
    }
};

}  // namespace velto
