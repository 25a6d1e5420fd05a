#pragma once

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DevServer.h"
#include "devserver/DevServerTestSupport.h"
#include "platform/realtime/RealtimeClient.h"
#include "realtime/RealtimeZones.h"

namespace devtest {

// The development server with its real-time zones, in-process on free loopback ports.
struct RealtimeWorld {
    TempDataDir dir;
    std::unique_ptr<devserver::DevServer> server;
    devserver::RealtimeZones* zones = nullptr;

    explicit RealtimeWorld(bool scripted = true) : scripted_(scripted) { build(); }
    bool start() { return server->start(0); }
    // The server stops and another starts on the same folders, as after a restart.
    bool restart() {
        zones = nullptr;
        server.reset();
        build();
        return start();
    }
    devserver::DevState& state() { return server->state(); }

  private:
    void build() {
        server = std::make_unique<devserver::DevServer>(dir.data(), dir.databaseFile());
        server->state().setGameScripted(scripted_);
        auto z = std::make_unique<devserver::RealtimeZones>();
        zones = z.get();
        server->addComponent(std::move(z));
    }
    bool scripted_;
};

// The project's own real-time client against one zone, recording what the server sends.
class ZoneClient {
  public:
    struct Xt {
        std::string command;
        rt::Value data;
        rt::XtProtocol form;
    };

    ZoneClient() {
        client.onConnection.add([this](bool ok, const std::string&) { connected = ok; });
        client.onLogin.add([this](bool ok, const std::string& error) {
            loggedIn = ok;
            loginError = error;
            ++loginAnswers;
        });
        client.onJoinRoom.add([this](const rt::RealtimeRoom& room) { rooms.push_back(room); });
        client.onConnectionLost.add([this] { lost = true; });
        client.onExtensionResponse.add(
            [this](const std::string& command, const rt::Value& data, rt::XtProtocol form) {
                // A string response reads [extension, command, room, args...].
                std::string name = form == rt::XtProtocol::Str ? data[1].toString() : command;
                xts.push_back({name, data.clone(), form});
            });
    }

    // Waits on the socket (never a sleep: it wakes as soon as bytes come) and pumps, until
    // `done` or a bound of real time.
    bool pumpUntil(const std::function<bool()>& done, int boundMs = 5000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            int fd = client.nativeHandle();
            if (fd >= 0) {
                pollfd p{fd, POLLIN, 0};
                poll(&p, 1, 5);
            }
            client.pump();
        }
        return true;
    }

    bool connect(int port) {
        client.connect("127.0.0.1", port);
        return pumpUntil([this] { return connected; });
    }
    bool login(const std::string& zone, const std::string& name, const std::string& password) {
        int before = loginAnswers;
        client.login(zone, name, password);
        return pumpUntil([&] { return loginAnswers > before; }) && loggedIn;
    }

    // The extension responses named `command`, in order.
    std::vector<Xt> named(const std::string& command) const {
        std::vector<Xt> out;
        for (const auto& x : xts) {
            if (x.command == command) {
                out.push_back(x);
            }
        }
        return out;
    }
    // Waits for the n-th (1-based) response named `command` and returns its params (JSON form)
    // or its data.
    rt::Value waitFor(const std::string& command, std::size_t n = 1) {
        bool ok = pumpUntil([&] { return named(command).size() >= n; });
        EXPECT_TRUE(ok) << "no " << command;
        if (!ok) {
            return rt::Value();
        }
        Xt x = named(command)[n - 1];  // a copy: named() returns a temporary
        return x.form == rt::XtProtocol::Json ? x.data["params"] : x.data;
    }
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (const auto& x : xts) {
            out.push_back(x.command);
        }
        return out;
    }

    rt::RealtimeClient client;
    bool connected = false;
    bool loggedIn = false;
    bool lost = false;
    int loginAnswers = 0;
    std::string loginError;
    std::vector<rt::RealtimeRoom> rooms;
    std::vector<Xt> xts;
};

}  // namespace devtest
