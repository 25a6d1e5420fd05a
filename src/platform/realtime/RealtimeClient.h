#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/core/Value.h"
#include "platform/realtime/HttpTunnel.h"
#include "platform/realtime/MessageFramer.h"
#include "platform/realtime/RealtimeModel.h"
#include "platform/realtime/TcpSocket.h"

namespace pugi {
class xml_node;
}

namespace rt {

// The three forms of extension messages.
enum class XtProtocol { Xml, Json, Str };
// "xml", "json" or "str", the names the server's documentation uses.
const char* xtProtocolName(XtProtocol protocol);

// Client of a real-time multiplayer server (1.x protocol): zero-terminated UTF-8 messages over a
// non-blocking TCP socket, with an HTTP tunnel as fallback. Everything happens in `pump`, which
// the frame host runs through FramePumps; every event is a signal dispatched from there, or at
// once from `disconnect`.
class RealtimeClient {
  public:
    RealtimeClient();
    ~RealtimeClient();
    RealtimeClient(const RealtimeClient&) = delete;
    RealtimeClient& operator=(const RealtimeClient&) = delete;

    // Settings.
    void setDebug(bool on) { debug_ = on; }
    bool debug() const { return debug_; }
    // Fall back to the HTTP tunnel when the socket cannot be opened.
    void setSmartConnect(bool on) { smartConnect_ = on; }
    bool smartConnect() const { return smartConnect_; }
    // One character, neither '<' nor '{'; false (and unchanged) otherwise.
    bool setRawProtocolSeparator(std::string_view separator);
    char rawProtocolSeparator() const { return separator_; }
    // The tunnel's host (the socket's host when empty) and port (the HTTP port when 0).
    void setBlueBox(std::string host, int port);
    void setHttpPort(int port) { httpPort_ = port; }
    void setHttpPollSpeed(double ms) { tunnel_.setPollSpeed(ms); }
    // Time allowed from `connect` to the server's version answer; 0 waits forever.
    void setConnectTimeout(double ms) { connectTimeout_ = ms; }
    // A round trip sent this often while logged in keeps the server from dropping an idle
    // user; 0 turns it off.
    void setKeepAliveInterval(double ms) { keepAliveInterval_ = ms; }
    void setMaxMessageSize(std::size_t bytes) { framer_.setMaxMessageSize(bytes); }
    void setMaxNesting(int depth) { maxNesting_ = depth; }
    // A message that would decode into more parts than this (elements, members, fields) is
    // dropped before decoding: a small message can otherwise cost a hundred times its size.
    void setMaxElements(std::size_t count) { maxElements_ = count; }

    // Connection.
    void connect(const std::string& host, int port = 9339);
    // Closes the connection; onConnectionLost is dispatched at once when it was connected.
    void disconnect();
    bool isConnected() const { return connected_; }
    bool isConnecting() const { return connecting_; }
    bool isHttpMode() const { return httpMode_; }
    // Changes with every connect and disconnect, so that work tied to one connection can tell
    // it apart from a newer one.
    std::uint64_t generation() const { return generation_; }
    // The socket's descriptor (-1 without one), for hosts and tests that wait on it.
    int nativeHandle() const { return socket_.fd(); }

    // Requests; each is dropped (false) when there is no connection.
    bool login(const std::string& zone, const std::string& name, const std::string& password);
    bool logout();
    bool getRoomList();
    bool autoJoin();
    bool joinRoom(int roomId, const std::string& password = "", bool spectator = false,
                  bool dontLeave = false, int roomToLeave = -1);
    // By name, through the cached room list.
    bool joinRoom(const std::string& roomName, const std::string& password = "",
                  bool spectator = false, bool dontLeave = false, int roomToLeave = -1);
    bool leaveRoom(int roomId);
    bool sendPublicMessage(const std::string& text, int roomId = -1);
    bool sendPrivateMessage(const std::string& text, int recipientId, int roomId = -1);
    // `variables` an object: booleans, numbers, texts; null deletes.
    bool setUserVariables(const Value& variables, int roomId = -1);
    // An extension message. The string form takes `params` as a list (or an object's values)
    // and refuses any field holding the separator, which would shift the fields after it.
    bool sendXtMessage(const std::string& extension, const std::string& command,
                       const Value& params, XtProtocol protocol = XtProtocol::Xml, int roomId = -1);
    bool roundTripBench();
    bool getRandomKey();

    // Buddy list.
    bool loadBuddyList();
    bool addBuddy(const std::string& name);
    bool removeBuddy(const std::string& name);
    bool setBuddyBlockStatus(const std::string& name, bool blocked);
    bool setBuddyVariables(const Value& variables);
    bool getBuddyRoom(int buddyId);
    bool sendBuddyPermissionResponse(bool allow, const std::string& name);

    // State.
    int myUserId() const { return myUserId_; }
    const std::string& myUserName() const { return myUserName_; }
    bool amIModerator() const { return moderator_; }
    int activeRoomId() const { return activeRoomId_; }
    int playerId() const { return playerId_; }
    const std::map<int, RealtimeRoom>& rooms() const { return rooms_; }
    const RealtimeRoom* getRoom(int id) const;
    const RealtimeRoom* getRoomByName(const std::string& name) const;
    const std::vector<RealtimeBuddy>& buddyList() const { return buddies_; }
    const Value& myBuddyVariables() const { return myBuddyVars_; }

    // Runs the socket or tunnel, the time-outs and the keep-alive; never blocks.
    void pump();
    // The decoder's entry: bytes as they come from the socket.
    void feed(const char* data, std::size_t size);
    // One complete message (without its terminator).
    void handleMessage(std::string_view message);

    // Events.
    Signal<bool, const std::string&> onConnection;  // success, error
    Signal<> onConnectionLost;
    Signal<bool, const std::string&> onLogin;  // success, error
    Signal<> onLogout;
    Signal<> onRoomListUpdate;
    Signal<const RealtimeRoom&> onJoinRoom;
    Signal<const std::string&> onJoinRoomError;
    // Command (`_cmd` of an object, first element of a list), the data, its form.
    Signal<const std::string&, const Value&, XtProtocol> onExtensionResponse;
    Signal<double> onRoundTripResponse;  // elapsed ms
    Signal<> onBuddyList;
    Signal<const RealtimeBuddy&> onBuddyListUpdate;
    Signal<const std::string&> onBuddyListError;
    Signal<const std::vector<int>&> onBuddyRoom;
    Signal<const std::string&, const std::string&> onBuddyPermissionRequest;  // name, message
    Signal<int, const RealtimeUser&> onUserEnterRoom;                         // room, user
    Signal<int, int, const std::string&> onUserLeaveRoom;                     // room, id, name
    Signal<const std::string&, int, int> onPublicMessage;   // text, sender id, room
    Signal<const std::string&, int, int> onPrivateMessage;  // text, sender id, room
    Signal<const std::string&> onDebugMessage;
    // Every event above and the rest of the protocol's (user count, variables, rooms added or
    // removed, objects, random key, administrator and moderator messages ...) by name, with
    // its details as an object: for listeners that only log.
    Signal<const std::string&, const Value&> onEvent;

    static constexpr double DEFAULT_CONNECT_TIMEOUT = 10000;
    static constexpr double DEFAULT_KEEP_ALIVE_INTERVAL = 30000;
    static constexpr int DEFAULT_MAX_NESTING = 32;
    static constexpr std::size_t DEFAULT_MAX_ELEMENTS = 20000;
    static constexpr const char* VERSION = "161";

  private:
    void resetSession();
    void closeTransport();
    bool write(const std::string& message) { return write(message, message); }
    // `shown` is what the debug output may see of the message (secrets blanked).
    bool write(const std::string& message, const std::string& shown);
    bool sendSys(const std::string& action, int room, const std::string& payload = "");
    void connectionFailed(const std::string& error);
    void connectionLost(const std::string& error);
    void startTunnel();
    void debugMessage(const std::string& text);
    void emit(const std::string& type, const Value& params);
    bool withinNesting(std::string_view text) const;
    bool withinElements(std::string_view text) const;

    void handleXml(std::string_view message);
    void handleJson(std::string_view message);
    void handleString(std::string_view message);
    void handleSys(const pugi::xml_node& body);
    void handleXt(const pugi::xml_node& body);
    void handleRoomList(const pugi::xml_node& body);
    void handleJoinOk(const pugi::xml_node& body);
    void handleBuddyList(const pugi::xml_node& body);
    RealtimeUser readUser(const pugi::xml_node& u) const;
    RealtimeBuddy readBuddy(const pugi::xml_node& b) const;
    void readVariables(const pugi::xml_node& vars, Value& into) const;
    void dispatchXt(const std::string& command, const Value& data, XtProtocol protocol);

    // Settings.
    bool debug_ = false;
    bool smartConnect_ = false;
    char separator_ = '%';
    std::string blueBoxHost_;
    int blueBoxPort_ = 0;
    int httpPort_ = 8080;
    double connectTimeout_ = DEFAULT_CONNECT_TIMEOUT;
    double keepAliveInterval_ = DEFAULT_KEEP_ALIVE_INTERVAL;
    int maxNesting_ = DEFAULT_MAX_NESTING;
    std::size_t maxElements_ = DEFAULT_MAX_ELEMENTS;
    bool partsWarned_ = false;

    // Transport.
    TcpSocket socket_;
    HttpTunnel tunnel_;
    MessageFramer framer_;
    std::string host_;
    int port_ = 0;
    bool connecting_ = false;
    bool connected_ = false;
    bool httpMode_ = false;
    bool versionSent_ = false;
    double connectStartedAt_ = 0;
    double lastKeepAlive_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t pumpId_ = 0;
    std::shared_ptr<char> life_ = std::make_shared<char>();

    // Session.
    int myUserId_ = -1;
    std::string myUserName_;
    bool moderator_ = false;
    bool loggedIn_ = false;
    int activeRoomId_ = -1;
    int playerId_ = -1;
    bool changingRoom_ = false;
    std::map<int, RealtimeRoom> rooms_;
    std::vector<RealtimeBuddy> buddies_;
    Value myBuddyVars_ = Value::object();
    struct RoundTrip {
        double sentAt;
        bool keepAlive;
    };
    std::deque<RoundTrip> roundTrips_;
};

}  // namespace rt
