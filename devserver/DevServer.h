#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DevComponent.h"
#include "DevState.h"
#include "GuardedHttpServer.h"
#include "JsonService.h"
#include "RemotingGateway.h"

namespace devserver {

// The development server: one process on 127.0.0.1 serving the HTTP/JSON service, the
// remoting gateway, the data folder and the control endpoint under one base address, plus the
// components that listen on ports of their own. Services are installed from their areas at
// construction; more calls, methods and components may be added until start().
class DevServer {
  public:
    // Request bodies beyond this are refused before they are read.
    static constexpr std::size_t MAX_BODY_BYTES = std::size_t{32} << 20;

    // Keeps its state in `databaseFile` (see store/StateFolder.h); empty, in a private
    // in-memory database.
    explicit DevServer(std::filesystem::path dataDir,
                       const std::filesystem::path& databaseFile = {});
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    DevState& state() { return state_; }
    JsonService& jsonService() { return json_; }
    RemotingGateway& gateway() { return gateway_; }
    // For areas that need plain HTTP routes of their own.
    GuardedHttpServer& http() { return http_; }
    void addComponent(std::unique_ptr<DevComponent> component);

    // Binds 127.0.0.1:port (0 picks a free port) and serves on threads of its own.
    bool start(int port);
    void stop();
    int port() const { return port_; }
    // "http://127.0.0.1:PORT/".
    std::string baseUrl() const;
    // The base address as the request reached us (its Host header), when that names this
    // server on the loopback; our own address otherwise, so a forged Host cannot redirect the
    // client.
    std::string baseUrlFor(const httplib::Request& request) const;

  private:
    DevState state_;
    JsonService json_;
    RemotingGateway gateway_;
    GuardedHttpServer http_;
    std::vector<std::unique_ptr<DevComponent>> components_;
    int port_ = 0;
    bool installed_ = false;
};

}  // namespace devserver
