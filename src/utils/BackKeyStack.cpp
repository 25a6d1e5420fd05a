/*
 * Keeps close actions in a vector whose back is the top of the stack. add() pushes an entry and
 * returns its handle, the remove functions take entries out at any depth, and call() pops the top
 * one and runs it. They share one process-wide state, without locking.
 */
#include "utils/BackKeyStack.h"

#include <exception>

#include "utils/Log.h"
#include "utils/keyboard/KeyboardManager.h"

namespace velto {

namespace {

struct Entry {
    BackHandle handle;
    BackKeyStack::BackHandler handler;
    std::string id;
    const void* tag = nullptr;
};

struct State {
    std::vector<Entry> entries;
    // Starts at 1 because 0 means no handle. clear() does not rewind it, so an old handle cannot
    // match a newer entry.
    std::uint64_t next = 1;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

BackHandle BackKeyStack::add(BackHandler handler, bool unique, const std::string& id,
                             const void* tag) {
    auto& s = state();
    if (unique) {
        std::erase_if(s.entries, [&](const Entry& e) {
            // With a tag the id is ignored; with neither, nothing is removed. Adding tags A, B, A
            // leaves B, A.
            return tag ? e.tag == tag : (!id.empty() && e.id == id);
        });
    }
    BackHandle handle{s.next++};
    s.entries.push_back({handle, std::move(handler), id, tag});
    return handle;
}

void BackKeyStack::remove(BackHandle handle) {
    auto& entries = state().entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->handle == handle) {
            if (!it->id.empty()) {
                Log::info("[Main::removeButtonBackHandler]", it->id);
            }
            entries.erase(it);
            return;
        }
    }
}

void BackKeyStack::remove(const void* tag) {
    // Untagged entries hold a null tag, so a null here would match all of them.
    if (!tag) {
        return;
    }
    std::erase_if(state().entries, [&](const Entry& e) { return e.tag == tag; });
}

void BackKeyStack::removeById(const std::string& id) {
    if (id.empty()) {
        return;
    }
    if (std::erase_if(state().entries, [&](const Entry& e) { return e.id == id; }) > 0) {
        Log::info("[Main::removeButtonBackHandler]", id);
    }
}

bool BackKeyStack::call(const rt::Value& args) {
    if (KeyboardManager::softIsOpened()) {
        KeyboardManager::setSoftIsOpened(false);
        return true;
    }
    auto& s = state();
    if (s.entries.empty()) {
        return false;
    }
    Entry top = std::move(s.entries.back());
    // Popped before it runs, so the handler may itself change the stack.
    s.entries.pop_back();
    Log::info("[Main::callButtonBackHandler]", top.id.empty() ? "null" : top.id);
    try {
        if (top.handler) {
            top.handler(args);
        }
    } catch (const std::exception& e) {
        // The returned entry has a new handle, so the one from add() no longer finds it; its tag
        // still does.
        s.entries.push_back({BackHandle{s.next++}, top.handler, "", top.tag});
        Log::error("[Main::callButtonBackHandler]", e.what());
    }
    return true;
}

std::size_t BackKeyStack::size() {
    return state().entries.size();
}

std::vector<std::string> BackKeyStack::ids() {
    std::vector<std::string> out;
    for (auto& e : state().entries) {
        out.push_back(e.id);
    }
    return out;
}

void BackKeyStack::clear() {
    state().entries.clear();
}

}  // namespace velto
