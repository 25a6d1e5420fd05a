#pragma once

#include <string>
#include <typeinfo>
#include <vector>

namespace velto {

// The list of every `ServiceSlot` the program uses, each listed when the program starts: what a
// test reads to find a slot the application left on its default.
class ServiceSlots {
  public:
    struct Slot {
        // Class names without the namespace ("IReports", "NullReports").
        std::string interfaceName;
        std::string defaultName;
        bool (*holdsDefault)();
    };

    // Also registers the slot's reset with rt::StaticResets, after every facade's.
    static bool add(const std::type_info& interface, const std::type_info& fallback,
                    bool (*holdsDefault)(), void (*reset)());
    static const std::vector<Slot>& all();
};

}  // namespace velto
