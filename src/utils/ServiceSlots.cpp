#include "utils/ServiceSlots.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/core/StaticResets.h"

namespace velto {

namespace {

std::vector<ServiceSlots::Slot>& slots() {
    static std::vector<ServiceSlots::Slot> all;
    return all;
}

std::string className(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    std::size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Below every layer: a slot goes back to its default once the facades are reset, as the views
// and services that were installed in it may be called by those resets.
constexpr int SLOT_LAYER = -1;

}  // namespace

bool ServiceSlots::add(const std::type_info& interface, const std::type_info& fallback,
                       bool (*holdsDefault)(), void (*reset)()) {
    slots().push_back({className(interface), className(fallback), holdsDefault});
    return rt::StaticResets::add(SLOT_LAYER, className(interface), reset);
}

const std::vector<ServiceSlots::Slot>& ServiceSlots::all() {
    return slots();
}

}  // namespace velto
