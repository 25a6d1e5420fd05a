#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/Value.h"
#include "platform/realtime/MessageFramer.h"
#include "realtime/RealtimeZone.h"

namespace pugi {
class xml_node;
}

namespace devserver {

// A real-time server of one zone on a loopback port: zero-terminated UTF-8 messages over TCP,
// the XML system messages (version check, login, rooms, user variables, round trip, buddy
// list) and extension messages in XML, JSON and string form, handed to the zone. One thread
// runs every connection and the zone; `withLock` lets another thread look at the zone safely.
class RealtimeServer : public ZoneHost {
  public:
    static constexpr std::size_t MAX_MESSAGE_BYTES = 64 * 1024;
    static constexpr std::size_t MAX_PENDING_OUTPUT = 4 * 1024 * 1024;
    static constexpr std::size_t MAX_CONNECTIONS = 256;
    static constexpr std::size_t MAX_BUDDIES = 100;
    static constexpr int LOBBY_ROOM = 1;
    // A connection that has not logged in this long after it opened is closed.
    static constexpr double LOGIN_DEADLINE_MS = 10000;
    static constexpr const char* FULL = "Server is full";

    explicit RealtimeServer(RealtimeZone& zone);
    ~RealtimeServer() override;
    RealtimeServer(const RealtimeServer&) = delete;
    RealtimeServer& operator=(const RealtimeServer&) = delete;

    // Binds 127.0.0.1:port (0 picks a free one) and serves on a thread of its own.
    bool start(int port);
    // Before start: the clock of the deadlines (ms; tests drive it), and the deadline itself.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    void setLoginDeadline(double ms) { loginDeadline_ = ms; }
    void setMaxConnections(std::size_t count) { maxConnections_ = count; }
    void stop();
    int port() const { return port_; }

    template <class F>
    void withLock(F&& f) {
        std::lock_guard lock(mutex_);
        f();
    }

    // ZoneHost
    void sendJson(int connId, const std::string& command, const rt::Value& params,
                  int room = -1) override;
    void sendStr(int connId, const std::string& extension, const std::string& command,
                 const std::vector<std::string>& args, int room = -1) override;
    int createRoom(const std::string& name, bool game, int maxUsers) override;
    void removeRoom(int roomId) override;
    void joinRoom(int connId, int roomId) override;
    void close(int connId) override;
    bool isOpen(int connId) const override;
    double now() const override;

  private:
    struct Connection {
        int fd = -1;
        double openedAt = 0;
        rt::MessageFramer framer{MAX_MESSAGE_BYTES};
        std::string out;
        std::size_t outPos = 0;
        bool versionOk = false;
        bool loggedIn = false;
        bool closing = false;
        int userId = -1;
        std::string name;
        int room = -1;
        rt::Value variables = rt::Value::object();
        std::vector<std::string> buddies;  // names, for the protocol's own buddy list
        rt::Value buddyVariables = rt::Value::object();
    };
    struct Room {
        int id = 0;
        std::string name;
        bool game = false;
        bool temporary = false;
        int maxUsers = 0;
        std::set<int> members;  // connection ids
    };

    void loop();
    void acceptAll();
    // Makes room for a newcomer: a connection not logged in goes, one without a version check
    // before one with it, the one waiting longest first.
    bool evictOneWaiting();
    void refuse(int fd);
    void closeLateLogins();
    void readFrom(int connId);
    void flush(Connection& c);
    void drop(int connId);
    void leaveRoom(int connId);
    void write(int connId, std::string_view message);
    void handle(int connId, std::string_view message);
    void handleSys(int connId, const pugi::xml_node& body);
    void handleLogin(int connId, const pugi::xml_node& body);
    void handleBuddy(int connId, const std::string& action, const pugi::xml_node& body);
    void handleXtXml(int connId, const pugi::xml_node& body);
    void handleJson(int connId, std::string_view message);
    void handleString(int connId, std::string_view message);
    void extension(int connId, const std::string& ext, const std::string& cmd,
                   const rt::Value& params, rt::XtProtocol form);
    void sendSys(int connId, const std::string& action, int room, const std::string& payload);
    std::string userXml(int connId) const;
    std::string roomListXml() const;
    std::string buddyXml(const std::string& name) const;
    int connectionOfName(const std::string& name) const;

    RealtimeZone& zone_;
    std::function<double()> clock_;
    double loginDeadline_ = LOGIN_DEADLINE_MS;
    std::size_t maxConnections_ = MAX_CONNECTIONS;
    mutable std::mutex mutex_;
    std::thread thread_;
    std::atomic<bool> running_ = false;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;
    int nextConnId_ = 1;
    int nextUserId_ = 1;
    int nextRoomId_ = 100;
    std::map<int, Connection> conns_;
    std::map<int, Room> rooms_;
};

}  // namespace devserver
