#pragma once

#include <cstddef>
#include <vector>

#include "DevState.h"

namespace devserver {

class DevServer;

// Error reports ("sendFlashLogs", a ZIP body) and image uploads ("preview/upload"). What each
// upload was is kept in the store, the newest of each kind, never its bytes; only the avatar
// pictures themselves are stored (AvatarArea).
class ReportArea {
  public:
    static constexpr std::size_t MAX_KEPT = 32;
    using Upload = DevState::Upload;

    static void install(DevServer& server);
    // What was kept, oldest first.
    static std::vector<Upload> reports(const DevState& state);
    static std::vector<Upload> images(const DevState& state);
};

}  // namespace devserver
