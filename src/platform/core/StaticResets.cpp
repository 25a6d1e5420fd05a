/*
 * Registrations build up in one list for the life of the program, and both readers take their
 * order from the same sorted view, made afresh at each call. That view points into the list, so it
 * holds only until the next registration.
 */
#include "platform/core/StaticResets.h"

#include <algorithm>

namespace rt {

namespace {

struct Entry {
    int layer;
    std::size_t order;
    std::string name;
    std::function<void()> reset;
};

// Made on first use: registrations run while the program's statics are being initialised.
std::vector<Entry>& entries() {
    static std::vector<Entry> all;
    return all;
}

std::vector<const Entry*> inResetOrder() {
    std::vector<const Entry*> out;
    for (const auto& e : entries()) {
        out.push_back(&e);
    }
    // Each `order` is the list's size at registration and so is unique: within one layer, order 4
    // runs before order 1, with no ties left.
    std::sort(out.begin(), out.end(), [](const Entry* a, const Entry* b) {
        return a->layer != b->layer ? a->layer > b->layer : a->order > b->order;
    });
    return out;
}

}  // namespace

bool StaticResets::add(int layer, std::string name, std::function<void()> reset) {
    auto& all = entries();
    all.push_back({layer, all.size(), std::move(name), std::move(reset)});
    return true;
}

void StaticResets::resetAll() {
    for (const Entry* e : inResetOrder()) {
        e->reset();
    }
}

std::vector<std::string> StaticResets::names() {
    std::vector<std::string> out;
    for (const Entry* e : inResetOrder()) {
        out.push_back(e->name);
    }
    return out;
}

}  // namespace rt
