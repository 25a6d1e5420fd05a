#include "platform/core/FramePumps.h"

#include <algorithm>

namespace rt {

std::vector<FramePumps::Entry>& FramePumps::entries() {
    // Never destroyed: transports and connections of other static lifetimes remove their
    // pumps from their destructors at exit, which may run after this one's would have.
    static auto* e = new std::vector<Entry>;
    return *e;
}

std::uint64_t FramePumps::add(std::string name, Pump pump) {
    static std::uint64_t next = 1;
    entries().push_back({next, std::move(name), std::move(pump)});
    return next++;
}

void FramePumps::remove(std::uint64_t id) {
    auto& e = entries();
    e.erase(std::remove_if(e.begin(), e.end(), [id](const Entry& x) { return x.id == id; }),
            e.end());
}

bool FramePumps::has(std::uint64_t id) {
    const auto& e = entries();
    return std::any_of(e.begin(), e.end(), [id](const Entry& x) { return x.id == id; });
}

void FramePumps::runAll() {
    // A pump may add or remove pumps: walk the ids present at the start and skip removed ones.
    std::vector<std::uint64_t> ids;
    for (const auto& e : entries()) {
        ids.push_back(e.id);
    }
    for (auto id : ids) {
        auto& e = entries();
        auto it = std::find_if(e.begin(), e.end(), [id](const Entry& x) { return x.id == id; });
        if (it != e.end()) {
            Pump p = it->pump;
            p();
        }
    }
}

void FramePumps::clear() {
    entries().clear();
}

}  // namespace rt
