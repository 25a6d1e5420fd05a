#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "classes/BuddyContact.h"
#include "classes/BuddyRecord.h"
#include "platform/core/Signal.h"
#include "platform/core/Value.h"
#include "platform/realtime/RealtimeClient.h"

namespace velto {

// The buddy-server connection: keeps the player present, follows the buddies' statuses,
// carries invitations, requests, actions and messages, and measures the round trip for the
// network probe. All static, for the whole run; it reconnects with a growing back-off.
class SFSBuddy {
  public:
    static constexpr const char* ZONE = "qbell_user";
    static constexpr const char* EXTENSION = "qbell";
    static constexpr const char* COMMAND = "user";
    static constexpr double CONNECTION_TIMEOUT = 10000;
    static constexpr double LOGIN_TIMEOUT = 10000;
    static constexpr double RETRY_STEP = 10000;
    static constexpr int MAX_RETRY_STEPS = 6;
    static constexpr double KEEP_ALIVE_INTERVAL = 100000;
    static constexpr const char* ALREADY_TAKEN = "This user name is already taken.";

    static void connect();
    static void disconnect();
    static bool isConnected();
    // One buddy command as a string message; false (nothing sent) unless connected and logged
    // in, or when a field would not survive the string form.
    static bool sendCommand(const std::string& command, const rt::Array& args = {});
    static bool ping();
    static bool getBuddies();
    // The record of that user, created empty when missing, completed from the friends list.
    static BuddyRecord& getBuddy(double userId);
    static bool addBuddy(double userId, bool isRequest = false);
    static bool removeBuddy(double userId, bool isRequest = false);
    static bool acceptRequest(double userId);
    static bool deleteRequest(double userId);
    static bool challengeBuddy(double userId, const std::string& gameCode,
                               const std::string& playlistLbl);
    static bool setStatus(const std::string& status);
    static bool sendMessage(double userId, const std::string& type, const rt::Array& params = {});
    static bool sendAction(const std::string& action, const rt::Value& params = rt::Value::null());
    static void getBuddiesRequests();
    static void getLastOpponents();
    static void refreshBuddyList();

    static bool loggedIn();
    static const std::string& status();
    static std::map<double, BuddyRecord>& buddies();
    static const std::optional<std::vector<BuddyContact>>& requests();
    static const std::optional<std::vector<BuddyContact>>& lastOpponents();
    static int connectionFails();
    // Set when the player agrees to take over a login already active under the same name.
    static bool takeOver;

    static rt::Signal<double>& onPingComplete();
    static rt::Signal<>& onFriendListUpdated();
    // sender id, action, params
    static rt::Signal<double, const std::string&, const rt::Value&>& onFriendActionReceived();
    // sender id, pseudo (text or null), type, params (list or null)
    static rt::Signal<double, const rt::Value&, const std::string&, const rt::Value&>&
    onUserMessageReceived();
    static rt::Signal<>& onConnectionChanged();
    static rt::Signal<>& onStatusChanged();
    static rt::Signal<>& onRequestsUpdated();
    static rt::Signal<>& onLastOpponentsUpdated();
    static rt::Signal<>& onConnectionFailed();

    // The user id and the stored pseudo joined by "#$$#" (a separator inside the pseudo is
    // removed).
    static std::string loginName(double userId, const std::string& storedPseudo);
    // The login's password: {"password": the user name or the take-over word, "authKey": the
    // session key}, so that the server can tell the login is the named user's own.
    static std::string loginPassword(const std::string& word, const std::string& authKey);
    // A field of a string message: the JSON text of a value, with the separator written as a
    // JSON escape inside strings; none when it still holds the separator.
    static std::optional<std::string> jsonField(const rt::Value& value, char separator);

    static rt::RealtimeClient* client();
    // Tests: back to the start of the run.
    static void reset();

  private:
    static void createClient();
    static void onConnection(bool success, const std::string& error);
    static void onLogin(bool success, const std::string& error);
    static void onConnectionLost();
    static void onExtensionResponse(const rt::Value& data, rt::XtProtocol protocol);
    static void handleCommand(const std::string& command, const rt::Value& params);
    static void failed(const std::string& reason);
    static void setBuddyStatus(double userId, std::optional<std::string> status);
    static void onBuddyList(const rt::Value& params);
    static void sendPendingInvitations();
    static void track(const std::string& action, const rt::Value& label = rt::Value::null(),
                      double value = 0);
};

}  // namespace velto
