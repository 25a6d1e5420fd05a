#pragma once

#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/realtime/RealtimeClient.h"

namespace devserver {

// What a zone may do with the connections of its real-time server. Every call happens on the
// server's own thread, inside the zone's handlers.
class ZoneHost {
  public:
    virtual ~ZoneHost() = default;
    // An extension response in JSON form: {"t":"xt","b":{"r":room,"o":{"_cmd":..,"params":..}}}.
    virtual void sendJson(int connId, const std::string& command, const rt::Value& params,
                          int room = -1) = 0;
    // An extension response in string form: %xt%<extension>%<command>%<room>%args...%. Fields
    // holding the separator are cleaned of it, so that they cannot shift the fields after them.
    virtual void sendStr(int connId, const std::string& extension, const std::string& command,
                         const std::vector<std::string>& args, int room = -1) = 0;
    // A room of the zone; game rooms are temporary and go with their game.
    virtual int createRoom(const std::string& name, bool game, int maxUsers) = 0;
    virtual void removeRoom(int roomId) = 0;
    // Puts the connection into the room (leaving its current one) and sends it joinOK.
    virtual void joinRoom(int connId, int roomId) = 0;
    // Closes the connection once the current message is handled.
    virtual void close(int connId) = 0;
    virtual bool isOpen(int connId) const = 0;
    // The server's clock, ms; steady, for the zones' own delays.
    virtual double now() const = 0;
};

// The rules of one zone of the real-time server: who may log in, and what its extension
// does. The server speaks the protocol; the zone decides.
class RealtimeZone {
  public:
    struct LoginResult {
        bool ok = false;
        std::string error;
        // The refusal is also sent as an extension response "logKO" {err}, for clients that
        // read a custom login's answer there.
        bool alsoAsExtension = false;
    };

    virtual ~RealtimeZone() = default;
    virtual std::string name() const = 0;
    virtual LoginResult login(ZoneHost& host, int connId, const std::string& userName,
                              const std::string& password) = 0;
    // An extension message of a logged-in connection, in any of the three forms (the string
    // form gives its arguments as a list of texts).
    virtual void onExtension(ZoneHost& host, int connId, const std::string& extension,
                             const std::string& command, const rt::Value& params,
                             rt::XtProtocol form) = 0;
    // The connection closed, or logged out.
    virtual void onLeave(ZoneHost& host, int connId) = 0;
    // Runs on every turn of the server's loop.
    virtual void tick(ZoneHost& host) = 0;
};

}  // namespace devserver
