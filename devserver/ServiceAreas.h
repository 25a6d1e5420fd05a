#pragma once

namespace devserver {

class DevServer;

// The one list of service areas: each area is a class in services/ with a static
// install(DevServer&) that adds its JSON calls, remoting methods and routes. A new area adds
// itself to installAll().
class ServiceAreas {
  public:
    static void installAll(DevServer& server);
};

}  // namespace devserver
