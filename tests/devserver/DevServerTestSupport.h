#pragma once

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "DevServer.h"
#include "RemotingGateway.h"
#include "platform/amf/RemotingEnvelope.h"

namespace devtest {

// A data folder of its own in the temporary directory, removed afterwards.
class TempDataDir {
  public:
    TempDataDir() {
        static std::atomic<int> counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("velto-devserver-test-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++));
        std::filesystem::create_directories(path_ / "data");
    }
    ~TempDataDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // The served folder; its parent holds files that must stay out of reach.
    std::filesystem::path data() const { return path_ / "data"; }
    // The server's store, beside the served folder.
    std::filesystem::path databaseFile() const { return path_ / "devserver.sqlite3"; }
    std::filesystem::path outside() const { return path_; }
    void write(const std::filesystem::path& file, const std::string& content) const {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

  private:
    std::filesystem::path path_;
};

// One remoting call to the server on `port` with the session key `key`: the result, or the
// fault record with "fault" set.
inline rt::Value remotingCall(int port, const std::string& method, rt::Array args,
                              const std::string& key) {
    using rt::amf::RemotingEnvelope;
    auto bytes = RemotingEnvelope::request("QBELL_SVC." + method, "/1", std::move(args),
                                           {{"authKey", false, rt::Value(key)}})
                     .encode();
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10, 0);
    auto r = client.Post(std::string(devserver::RemotingGateway::PATH),
                         std::string(bytes.begin(), bytes.end()),
                         std::string(RemotingEnvelope::CONTENT_TYPE));
    EXPECT_TRUE(r);
    if (!r) {
        return {};
    }
    auto env = RemotingEnvelope::decode(reinterpret_cast<const std::uint8_t*>(r->body.data()),
                                        r->body.size());
    EXPECT_TRUE(env.ok());
    const auto* reply = env.ok() ? env.value().replyTo("/1") : nullptr;
    EXPECT_NE(reply, nullptr);
    if (!reply) {
        return {};
    }
    rt::Value out = reply->body;
    if (reply->isStatus()) {
        out.set("fault", true);
    }
    return out;
}

// A server on a free loopback port over a fresh data folder and store, and a client for it.
struct RunningServer {
    TempDataDir dir;
    std::unique_ptr<devserver::DevServer> server;

    RunningServer()
        : server(std::make_unique<devserver::DevServer>(dir.data(), dir.databaseFile())) {}
    // The server stops and another starts on the same folders, as after a restart.
    bool restart() {
        server.reset();
        server = std::make_unique<devserver::DevServer>(dir.data(), dir.databaseFile());
        return start();
    }
    bool start() { return server->start(0); }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", server->port());
        c.set_read_timeout(10, 0);
        return c;
    }
    // One remoting call with the session key `key`: the result, or the fault record with
    // "fault" set.
    rt::Value remoting(const std::string& method, rt::Array args, const std::string& key) const {
        return remotingCall(server->port(), method, std::move(args), key);
    }
};

}  // namespace devtest
