#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace velto {

// A handle on one entry of the back-key stack; 0 means none.
struct BackHandle {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const BackHandle&) const = default;
};

// The application's back-key stack: what the back action closes, the last entry pushed first.
// Popups, the web view's header, the on-screen keyboard and the game screen push their close
// action here; an entry is found again by its handle, its owner tag or its id.
class BackKeyStack {
  public:
    using BackHandler = std::function<void(const rt::Value& args)>;

    // Pushes the handler on top. With `unique`, entries with the same tag (or, without a tag,
    // the same non-empty id) are removed first, so a handler added again moves to the top.
    static BackHandle add(BackHandler handler, bool unique = true, const std::string& id = "",
                          const void* tag = nullptr);
    static void remove(BackHandle handle);
    // Every entry with this tag.
    static void remove(const void* tag);
    // Every entry with this id.
    static void removeById(const std::string& id);
    // The back action on the stack: an open soft keyboard only loses its mark; else the top
    // entry is popped and run (pushed back, without its id, when it throws). False when the
    // stack was empty and nothing was done, so that the shell decides what back means then.
    static bool call(const rt::Value& args = {});

    static std::size_t size();
    // Ids of the entries, bottom to top ("" for none); for logs and tests.
    static std::vector<std::string> ids();
    // Tests: an empty stack.
    static void clear();
};

}  // namespace velto
