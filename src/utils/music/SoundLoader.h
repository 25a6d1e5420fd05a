#pragma once

#include <map>
#include <string>

#include "platform/core/Signal.h"

namespace velto {

// Loads MP3 files by address into the sound-effects library under a name. The HTTP layer
// hands over whole replies, so a load "starts" when its reply has arrived and decodes; the
// bytes are then decoded and registered at once.
class SoundLoader {
  public:
    // Starts a load; a load already running under that name is forgotten, its reply ignored.
    static void load(const std::string& url, const std::string& name, int bufferMs = 0);
    // Whether a load under that name is still waiting for its reply.
    static bool isLoading(const std::string& name);
    // Moves a loaded sound to another name (replacing what that name held); false when the old
    // name holds nothing.
    static bool rename(const std::string& from, const std::string& to);

    static rt::Signal<const std::string&>& onLoadStarted();
    static rt::Signal<const std::string&>& onLoadCompleted();
    // The name and the reason.
    static rt::Signal<const std::string&, const std::string&>& onLoadFailed();

    // Tests: forgets the loads and drops every listener.
    static void reset();
};

}  // namespace velto
