#pragma once

namespace devserver {

class DevServer;

// The look-up of a private game by its code ("getPrivateGame"), over the codes that the
// control endpoint registers.
class PrivateCodeArea {
  public:
    static constexpr int UNKNOWN_CODE = 404;
    static constexpr int MAX_CODE = 64;

    static void install(DevServer& server);
};

}  // namespace devserver
