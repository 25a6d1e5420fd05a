#pragma once

#include <string>

#include "platform/core/Value.h"

namespace devserver {

class DevServer;
class DevState;

// getConfig: the whole configuration of the development target, every address pointing back
// at this server.
class ConfigArea {
  public:
    static void install(DevServer& server);

    // The reply for a client that reached us at `baseUrl` ("http://127.0.0.1:PORT/") asking in
    // `locale` ("fr_FR"), with the control endpoint's overrides applied.
    static rt::Value configuration(const std::string& baseUrl, const std::string& locale,
                                   const DevState& state);
    // The text files of data/texts/<lang>/, joined by ",".
    static std::string textFiles(const DevState& state);
};

}  // namespace devserver
