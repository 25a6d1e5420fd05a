#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "realtime/RealtimeZone.h"

namespace devserver {

class DevState;

// The buddy zone "qbell_user": presence, statuses, buddy requests, friend actions and
// messages between players, and the ping of the network probe. A login brings the session key
// of the user it names. One login per user; a second one is refused unless it brings the
// take-over word, which then replaces the first.
class BuddyZone : public RealtimeZone {
  public:
    static constexpr const char* ZONE = "qbell_user";
    static constexpr const char* EXTENSION = "qbell";
    static constexpr const char* COMMAND = "user";
    static constexpr const char* ALREADY_TAKEN = "This user name is already taken.";
    static constexpr std::size_t MAX_FIELD = 2048;

    explicit BuddyZone(DevState& state);

    std::string name() const override { return ZONE; }
    LoginResult login(ZoneHost& host, int connId, const std::string& userName,
                      const std::string& password) override;
    void onExtension(ZoneHost& host, int connId, const std::string& extension,
                     const std::string& command, const rt::Value& params,
                     rt::XtProtocol form) override;
    void onLeave(ZoneHost& host, int connId) override;
    void tick(ZoneHost&) override {}

    // Under the server's lock: makes two users buddies, as an accepted request would.
    void makeBuddies(double a, double b);
    bool areBuddies(double a, double b) const;
    std::vector<double> buddiesOf(double userId) const;

  private:
    struct User {
        double userId = 0;
        std::string pseudo;  // as the others see it, without the user id's digits
        std::string status;
    };

    void handle(ZoneHost& host, int connId, User& me, const std::string& command,
                const std::vector<std::string>& args);
    int connectionOf(double userId) const;
    void toBuddies(ZoneHost& host, double userId, const std::string& command,
                   const rt::Value& params);

    DevState& state_;
    std::map<int, User> users_;
};

}  // namespace devserver
