#pragma once

namespace devserver {

class DevServer;

// Liveness and network probes: the HTTP "ping" and the remoting QBELL_SVC.ping and
// QBELL_SVC.getServerTime.
class SystemArea {
  public:
    static void install(DevServer& server);
};

}  // namespace devserver
