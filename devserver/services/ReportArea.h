#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace devserver {

class DevServer;

// Error reports ("sendFlashLogs", a ZIP body) and image uploads ("preview/upload"). The latest
// uploads are noted in memory, a bounded list of each kind; only the avatar pictures are stored
// (AvatarArea).
class ReportArea {
  public:
    static constexpr std::size_t MAX_KEPT = 32;

    struct Upload {
        int id = 0;
        std::string summary;  // a report's "ext", an image's type and name
        std::string userId;
        std::string contentType;
        std::size_t bytes = 0;
    };

    static void install(DevServer& server);
    // Copies of what was kept, oldest first.
    static std::vector<Upload> reports();
    static std::vector<Upload> images();
    static void clear();
};

}  // namespace devserver
