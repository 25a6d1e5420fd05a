#pragma once

namespace devserver {

class DevServer;

// A listener of its own started beside the HTTP server (the real-time game and buddy servers),
// sharing the server's state. start() binds its port(s) and announces them in the state (so
// that getConfig names them); stop() closes them and joins its threads.
class DevComponent {
  public:
    virtual ~DevComponent() = default;
    // Adds the component's own remoting methods; called once when it is added, before start.
    virtual void install(DevServer&) {}
    virtual bool start(DevServer& server) = 0;
    virtual void stop() = 0;
};

}  // namespace devserver
