/*
 * Runs a client session with a message server over a TCP socket, with an HTTP tunnel as the
 * fallback. The frame pump drives it: pump() moves the transport on, feed() cuts the bytes into
 * messages, and handleMessage() picks the XML, string or JSON reader by the first character. The
 * readers update the rooms, users and buddies held here and then tell listeners. Requests go out
 * through write() and need connected_, which is set only when the server answers the version check
 * with apiOK. Handlers may end the session or destroy the client, so code that goes on after them
 * compares generation_ and watches life_.
 */
#include "platform/realtime/RealtimeClient.h"

#include <pugixml.hpp>

#include <algorithm>

#include "platform/core/Clock.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/FramePumps.h"
#include "platform/realtime/DataObjectCodec.h"

namespace rt {

namespace {

double now() {
    return Clock::current().now();
}

// Tested before each read of up to 65536 bytes, so a pump can pass it by less than one buffer. It
// keeps a fast sender from holding up the frame; the rest waits for the next pump.
constexpr std::size_t MAX_READ_PER_PUMP = 4 * 1024 * 1024;
constexpr std::size_t MAX_PENDING_ROUND_TRIPS = 64;

// Decodes in a single pass, so replaced text is not looked at again: "&amp;lt;" becomes "&lt;" and
// not "<". An ampersand that starts no known entity is copied as it is, and reading goes on with
// the character after it.
std::string decodeEntities(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        auto semi = s.find(';', i);
        // Allows nine characters between the ampersand and the semicolon, enough for the longest
        // code point, "#x10FFFF". A semicolon further away is taken as ordinary text.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += s[i];
            continue;
        }
        std::string_view ent = s.substr(i + 1, semi - i - 1);
        std::string rep;
        if (ent == "amp") {
            rep = "&";
        } else if (ent == "lt") {
            rep = "<";
        } else if (ent == "gt") {
            rep = ">";
        } else if (ent == "apos") {
            rep = "'";
        } else if (ent == "quot") {
            rep = "\"";
        } else if (ent.size() > 1 && ent[0] == '#') {
            unsigned long code = 0;
            bool hex = ent[1] == 'x' || ent[1] == 'X';
            std::string digits(ent.substr(hex ? 2 : 1));
            char* end = nullptr;
            code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            // The digits must be used up to the end, and the code must be a real Unicode
            // character: zero, surrogates (D800 to DFFF) and values above 10FFFF leave rep empty,
            // so the entity stays as written.
            if (!digits.empty() && end && *end == 0 && code > 0 && code < 0x110000 &&
                !(code >= 0xD800 && code < 0xE000)) {
                if (code < 0x80) {
                    rep += static_cast<char>(code);
                } else if (code < 0x800) {
                    rep += static_cast<char>(0xC0 | (code >> 6));
                    rep += static_cast<char>(0x80 | (code & 0x3F));
                } else if (code < 0x10000) {
                    // "&#8364;" is 0x20AC: the top four bits give E2, the next six 82 and the last
                    // six AC, the three UTF-8 bytes of the euro sign.
                    rep += static_cast<char>(0xE0 | (code >> 12));
                    rep += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    rep += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    rep += static_cast<char>(0xF0 | (code >> 18));
                    rep += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                    rep += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    rep += static_cast<char>(0x80 | (code & 0x3F));
                }
            }
        }
        if (rep.empty()) {
            out += s[i];
            continue;
        }
        out += rep;
        // The loop's own increment then steps over the semicolon.
        i = semi;
    }
    return out;
}

std::string textOf(const pugi::xml_node& node) {
    return DataObjectCodec::text(node);
}

// A missing attribute reads as an empty string in pugixml and so counts as false.
bool flag(const pugi::xml_attribute& a) {
    std::string_view v = a.value();
    return v == "1" || v == "true";
}

}  // namespace

const char* xtProtocolName(XtProtocol protocol) {
    switch (protocol) {
        case XtProtocol::Xml:
            return "xml";
        case XtProtocol::Json:
            return "json";
        case XtProtocol::Str:
            return "str";
    }
    return "";
}

RealtimeClient::RealtimeClient()
    : tunnel_(HttpTunnel::Listener{
          [this] {
              // The tunnel's counterpart of the first step pump() takes on an open socket: the
              // version check goes out, and connected_ still waits for apiOK.
              versionSent_ = true;
              sendSys("verChk", 0, std::string("<ver v='") + VERSION + "' />");
          },
          [this](const std::string& error) { connectionFailed("tunnel: " + error); },
          [this](std::string_view message) { handleMessage(message); },
          [this](const std::string& error) {
              // The tunnel can open and be lost again before apiOK arrives. That counts as a
              // failed attempt, because connectionLost() does nothing while connected_ is false.
              if (connected_) {
                  connectionLost("tunnel: " + error);
              } else {
                  connectionFailed("tunnel: " + error);
              }
          }}) {
    pumpId_ = FramePumps::add("realtime", [this] { pump(); });
}

RealtimeClient::~RealtimeClient() {
    FramePumps::remove(pumpId_);
    // A handler may destroy the client while pump() or feed() is still on the stack. Their weak
    // pointers expire here, which tells them to return without touching a member.
    life_.reset();
}

// The separator is also the first character of a string message, by which handleMessage() tells
// the forms apart, so it cannot be the opening character of XML or JSON. Zero is excluded because
// it ends a message on the socket.
bool RealtimeClient::setRawProtocolSeparator(std::string_view separator) {
    if (separator.size() != 1 || separator[0] == '<' || separator[0] == '{' || separator[0] == 0) {
        return false;
    }
    separator_ = separator[0];
    return true;
}

void RealtimeClient::setBlueBox(std::string host, int port) {
    blueBoxHost_ = std::move(host);
    blueBoxPort_ = port;
}

// ---- connection -------------------------------------------------------------------------

void RealtimeClient::connect(const std::string& host, int port) {
    // Only an established connection blocks a new one. A call during an attempt drops that attempt
    // without an event and starts over with the new address.
    if (connected_) {
        debugMessage("already connected");
        return;
    }
    closeTransport();
    resetSession();
    // If connect() was called from a handler, the pump() or feed() below it on the stack sees the
    // changed number and leaves the new session alone.
    ++generation_;
    host_ = host;
    port_ = port;
    connecting_ = true;
    connectStartedAt_ = now();
    socket_.connect(host, port);
}

// Events go out only if the connection was established; an attempt given up this way ends
// silently. They come after the reset, so a handler finds the client already disconnected with its
// session data cleared.
void RealtimeClient::disconnect() {
    bool was = connected_;
    closeTransport();
    resetSession();
    connecting_ = false;
    connected_ = false;
    ++generation_;
    if (was) {
        onConnectionLost.dispatch();
        emit("onConnectionLost", Value::object());
    }
}

// Leaves both transports closed and the flags ready for the next one: versionSent_ must be false
// for pump() to send a new version check, and the framer must drop half a message that would
// otherwise be joined to the next stream.
void RealtimeClient::closeTransport() {
    socket_.close();
    if (httpMode_ || tunnel_.isActive()) {
        tunnel_.close();
    }
    httpMode_ = false;
    versionSent_ = false;
    framer_.reset();
}

// Clears what the server told us about the user, the rooms and the buddies. connected_,
// connecting_ and generation_ are left to the callers, which also have to decide about events.
void RealtimeClient::resetSession() {
    partsWarned_ = false;
    myUserId_ = -1;
    myUserName_.clear();
    moderator_ = false;
    loggedIn_ = false;
    activeRoomId_ = -1;
    playerId_ = -1;
    changingRoom_ = false;
    rooms_.clear();
    buddies_.clear();
    myBuddyVars_ = Value::object();
    roundTrips_.clear();
}

void RealtimeClient::connectionFailed(const std::string& error) {
    // Makes the report a single one for each attempt: the first failure clears connecting_, and
    // later calls end here.
    if (!connecting_) {
        return;
    }
    closeTransport();
    connecting_ = false;
    ++generation_;
    debugMessage("connection failed: " + error);
    onConnection.dispatch(false, error);
    emit("onConnection", Value::object({{"success", false}, {"error", error}}));
}

void RealtimeClient::connectionLost(const std::string& error) {
    // The mirror of the test in connectionFailed(): between them, the two flags decide whether the
    // listener hears of a failed attempt or of a lost connection.
    if (!connected_) {
        return;
    }
    closeTransport();
    resetSession();
    connected_ = false;
    connecting_ = false;
    ++generation_;
    debugMessage("connection lost: " + error);
    onConnectionLost.dispatch();
    emit("onConnectionLost", Value::object({{"error", error}}));
}

void RealtimeClient::startTunnel() {
    socket_.close();
    framer_.reset();
    httpMode_ = true;
    // The tunnel gets the full connect timeout of its own, whatever time the socket has used.
    // connecting_ stays true, so this remains the same attempt for the listener.
    connectStartedAt_ = now();
    // An address given to setBlueBox() goes first. Without a host there the tunnel uses the one
    // passed to connect(), and without a positive port it uses httpPort_.
    std::string host = blueBoxHost_.empty() ? host_ : blueBoxHost_;
    int port = blueBoxPort_ > 0 ? blueBoxPort_ : httpPort_;
    debugMessage("socket failed, trying the HTTP tunnel at " + host + ":" + std::to_string(port));
    tunnel_.open(host, port);
}

// Does the work of one frame: advance the transport, deliver what arrived, then look at the
// connect timeout and the keep-alive. Both markers are taken before any handler can run, as they
// are what later tells this call that its session is gone.
void RealtimeClient::pump() {
    std::weak_ptr<char> alive = life_;
    std::uint64_t gen = generation_;
    if (httpMode_) {
        tunnel_.update();
        // The order matters: when the client has been destroyed, generation_ may not be read any
        // more, and the first test keeps the second from running.
        if (alive.expired() || gen != generation_) {
            return;
        }
    } else if (connecting_ || connected_) {
        socket_.update();
        // The first pump that finds the socket open starts the handshake. versionSent_ keeps the
        // check from going out again in each frame until apiOK arrives.
        if (socket_.isOpen() && !versionSent_) {
            versionSent_ = true;
            sendSys("verChk", 0, std::string("<ver v='") + VERSION + "' />");
        }
        char buf[65536];
        std::size_t total = 0;
        while (socket_.isOpen() && total < MAX_READ_PER_PUMP) {
            std::size_t n = socket_.receive(buf, sizeof buf);
            if (n == 0) {
                break;
            }
            total += n;
            feed(buf, n);
            if (alive.expired() || gen != generation_) {
                return;
            }
        }
        // Looked at after the reading loop, so messages received in this pump reach their handlers
        // before the end of the connection is reported.
        if (socket_.state() == TcpSocket::State::Closed) {
            std::string error = socket_.error().empty() ? "closed" : socket_.error();
            if (connected_) {
                connectionLost(error);
            } else if (!socket_.wasOpened() && smartConnect_) {
                startTunnel();
            } else {
                connectionFailed(error);
            }
            return;
        }
    }
    double t = now();
    // The time runs until apiOK, so a server that accepts the socket but does not answer also runs
    // into it. A timeout of zero or less turns the test off.
    if (connecting_ && !connected_ && connectTimeout_ > 0 &&
        t - connectStartedAt_ >= connectTimeout_) {
        // httpMode_ keeps the fallback to one try: when the tunnel runs out of time as well, the
        // attempt fails.
        if (!httpMode_ && !socket_.wasOpened() && smartConnect_) {
            startTunnel();
        } else {
            connectionFailed("connection timed out");
        }
        return;
    }
    // write() moves lastKeepAlive_ with each message it sends, so this request goes out only after
    // a quiet interval. With the last message at 1000 ms and an interval of 30000 it is due at
    // 31000.
    if (connected_ && loggedIn_ && keepAliveInterval_ > 0 &&
        t - lastKeepAlive_ >= keepAliveInterval_) {
        if (roundTrips_.size() >= MAX_PENDING_ROUND_TRIPS) {
            roundTrips_.pop_front();
        }
        // Marked as a keep-alive so that its answer is taken off the queue without an event;
        // otherwise it would be reported as the result of a roundTripBench() call.
        roundTrips_.push_back({t, true});
        sendSys("roundTrip", activeRoomId_);
    }
}

void RealtimeClient::feed(const char* data, std::size_t size) {
    std::weak_ptr<char> alive = life_;
    std::uint64_t gen = generation_;
    // The false returned after a session change makes the framer stop at once, so messages of the
    // old connection left in the same read do not reach the new state.
    bool ok = framer_.feed(data, size, [&](std::string_view message) {
        handleMessage(message);
        return !alive.expired() && gen == generation_;
    });
    // The result in ok belongs to the session that was read from. If a handler has replaced that
    // session, it must not be used to close the new one.
    if (alive.expired() || gen != generation_) {
        return;
    }
    // After an oversized message the framer has dropped its data and no longer knows where the
    // next message starts, so the connection is ended rather than continued.
    if (!ok) {
        framer_.reset();
        Diagnostics::warning("[RealtimeClient] message over the size cap, connection closed");
        if (connected_) {
            connectionLost("message too large");
        } else {
            connectionFailed("message too large");
        }
    }
}

// ---- sending ----------------------------------------------------------------------------

bool RealtimeClient::write(const std::string& message, const std::string& shown) {
    // A zero byte would end the message early at the server and make the rest a second one.
    if (message.find('\0') != std::string::npos) {
        Diagnostics::warning("[RealtimeClient] message with a zero byte refused");
        return false;
    }
    if (httpMode_) {
        // The tunnel takes the message without a terminator, while the socket branch below adds
        // the zero byte that marks the end of a message in the stream.
        if (!tunnel_.isOpen()) {
            return false;
        }
        tunnel_.send(message);
    } else {
        if (socket_.state() == TcpSocket::State::Closed ||
            socket_.state() == TcpSocket::State::Idle) {
            return false;
        }
        std::string framed;
        framed.reserve(message.size() + 1);
        framed += message;
        framed += '\0';
        if (!socket_.send(framed)) {
            return false;
        }
    }
    // Any message counts as a sign of life and puts off the next keep-alive. A refused or failed
    // one returns earlier and leaves the time as it was.
    lastKeepAlive_ = now();
    if (debug_) {
        debugMessage("[Sending]: " + shown);
    }
    return true;
}

// The payload goes in as it is, so callers have to escape or wrap any text in it first; an
// unescaped "<" or quote would break the XML around it.
bool RealtimeClient::sendSys(const std::string& action, int room, const std::string& payload) {
    return write("<msg t='sys'><body action='" + action + "' r='" + std::to_string(room) + "'>" +
                 payload + "</body></msg>");
}

// True only means that the request was sent. The outcome comes later as logOK or logKO, and
// loggedIn_ and the user's id are set from the former.
bool RealtimeClient::login(const std::string& zone, const std::string& name,
                           const std::string& password) {
    if (!connected_) {
        return false;
    }
    auto message = [&](const std::string& pword) {
        return "<msg t='sys'><body action='login' r='0'><login z='" +
               DataObjectCodec::escape(zone) + "'><nick>" + DataObjectCodec::cdata(name) +
               "</nick><pword>" + DataObjectCodec::cdata(pword) + "</pword></login></body></msg>";
    };
    // The password carries the session key: the debug output never sees it.
    return write(message(password), message("***"));
}

// Only asks: the user and room data stay in place until the server answers with its own logout
// action.
bool RealtimeClient::logout() {
    return connected_ && sendSys("logout", -1);
}

bool RealtimeClient::getRoomList() {
    return connected_ && sendSys("getRmList", activeRoomId_);
}

bool RealtimeClient::autoJoin() {
    if (!connected_ || changingRoom_) {
        return false;
    }
    return sendSys("autoJoin", activeRoomId_);
}

bool RealtimeClient::joinRoom(int roomId, const std::string& password, bool spectator,
                              bool dontLeave, int roomToLeave) {
    // changingRoom_ is set once a join has been sent and cleared by joinOK, joinKO, a logout or a
    // session reset, so a second join cannot overtake the one still waiting.
    if (!connected_ || changingRoom_) {
        return false;
    }
    if (roomId == activeRoomId_ && !dontLeave) {
        debugMessage("already in room " + std::to_string(roomId));
        return false;
    }
    // From room 5, joining room 8 sends leave='1' old='5'; with dontLeave it sends leave='0'
    // old='5'. When no room is active, the values are leave='0' old='-1' whatever the caller
    // passed.
    int leave = dontLeave ? 0 : 1;
    int old = roomToLeave != -1 ? roomToLeave : activeRoomId_;
    if (activeRoomId_ == -1) {
        leave = 0;
        old = -1;
    }
    bool sent =
        sendSys("joinRoom", activeRoomId_,
                "<room id='" + std::to_string(roomId) + "' pwd='" +
                    DataObjectCodec::escape(password) + "' spec='" + (spectator ? "1" : "0") +
                    "' leave='" + std::to_string(leave) + "' old='" + std::to_string(old) + "' />");
    if (sent) {
        changingRoom_ = true;
    }
    return sent;
}

// Searches the rooms known here, so a name can be found only after the server has announced its
// room, for example in the list requested after login.
bool RealtimeClient::joinRoom(const std::string& roomName, const std::string& password,
                              bool spectator, bool dontLeave, int roomToLeave) {
    const RealtimeRoom* room = getRoomByName(roomName);
    if (!room) {
        debugMessage("room not found: " + roomName);
        return false;
    }
    return joinRoom(room->id, password, spectator, dontLeave, roomToLeave);
}

bool RealtimeClient::leaveRoom(int roomId) {
    return connected_ && sendSys("leaveRoom", roomId, "<rm id='" + std::to_string(roomId) + "' />");
}

bool RealtimeClient::sendPublicMessage(const std::string& text, int roomId) {
    // -1 stands for the active room. The text is escaped and then put in CDATA, where an XML
    // parser leaves entities alone; that is why handleSys() runs decodeEntities() over incoming
    // chat text.
    int r = roomId == -1 ? activeRoomId_ : roomId;
    return connected_ &&
           sendSys("pubMsg", r,
                   "<txt>" + DataObjectCodec::cdata(DataObjectCodec::escape(text)) + "</txt>");
}

bool RealtimeClient::sendPrivateMessage(const std::string& text, int recipientId, int roomId) {
    int r = roomId == -1 ? activeRoomId_ : roomId;
    return connected_ &&
           sendSys("prvMsg", r,
                   "<txt rcp='" + std::to_string(recipientId) + "'>" +
                       DataObjectCodec::cdata(DataObjectCodec::escape(text)) + "</txt>");
}

bool RealtimeClient::setUserVariables(const Value& variables, int roomId) {
    if (!connected_ || !variables.isObject()) {
        return false;
    }
    std::string xml = "<vars>";
    for (const auto& [k, v] : variables.asObject()) {
        char type;
        std::string text;
        // An undefined value is sent as type 'x', the same mark by which readVariables() deletes a
        // variable. A value that typedText() cannot express is left out, and the others are still
        // sent.
        if (v.isUndefined()) {
            type = 'x';
        } else if (!DataObjectCodec::typedText(v, type, text)) {
            continue;
        }
        xml += "<var n='" + DataObjectCodec::escape(k) + "' t='" + type + "'>" +
               DataObjectCodec::cdata(text) + "</var>";
    }
    xml += "</vars>";
    // The copy in rooms_ is not touched here; it changes when a uVarsUpdate arrives from the
    // server.
    return sendSys("setUvars", roomId == -1 ? activeRoomId_ : roomId, xml);
}

// Sends one extension request in the form the caller chooses. True means that it was sent;
// whatever the extension answers comes back separately through dispatchXt(), in any of the three
// forms.
bool RealtimeClient::sendXtMessage(const std::string& extension, const std::string& command,
                                   const Value& params, XtProtocol protocol, int roomId) {
    if (!connected_) {
        return false;
    }
    int room = roomId == -1 ? activeRoomId_ : roomId;
    switch (protocol) {
        case XtProtocol::Xml: {
            Value obj = Value::object({{"name", extension}, {"cmd", command}, {"param", params}});
            return write("<msg t='xt'><body action='xtReq' r='" + std::to_string(room) + "'>" +
                         DataObjectCodec::cdata(DataObjectCodec::serialize(obj, maxNesting_)) +
                         "</body></msg>");
        }
        case XtProtocol::Json: {
            Value b = Value::object({{"x", extension}, {"c", command}, {"r", room}, {"p", params}});
            return write(Value::object({{"t", "xt"}, {"b", b}}).toJson());
        }
        case XtProtocol::Str: {
            // With the separator '%', extension "chat", command "go", room 3 and the parameters
            // "a" and "b", the message is "%xt%chat%go%3%a%b%". Null or undefined parameters add
            // no field.
            std::vector<std::string> fields{"xt", extension, command, std::to_string(room)};
            if (params.isArray()) {
                for (const auto& v : params.asArray()) {
                    fields.push_back(v.toString());
                }
            } else if (params.isObject()) {
                // Only the values are sent, in the order the object yields them. The keys are
                // lost, so the receiver has to know the fields by their position.
                for (const auto& [k, v] : params.asObject()) {
                    fields.push_back(v.toString());
                }
            } else if (!params.isNullish()) {
                fields.push_back(params.toString());
            }
            std::string msg(1, separator_);
            for (const auto& f : fields) {
                // The format has no escape: a separator inside a field would shift every
                // field after it, so such a message is refused.
                if (f.find(separator_) != std::string::npos) {
                    Diagnostics::warning("[RealtimeClient] field holding the separator refused: " +
                                         command);
                    return false;
                }
                msg += f;
                msg += separator_;
            }
            return write(msg);
        }
    }
    return false;
}

bool RealtimeClient::roundTripBench() {
    if (!connected_) {
        return false;
    }
    if (!sendSys("roundTrip", activeRoomId_)) {
        return false;
    }
    if (roundTrips_.size() >= MAX_PENDING_ROUND_TRIPS) {
        roundTrips_.pop_front();
    }
    // Recorded only after a successful send. Answers are matched to entries by order alone, so an
    // entry without a request would take the answer meant for the next one.
    roundTrips_.push_back({now(), false});
    return true;
}

bool RealtimeClient::getRandomKey() {
    return connected_ && sendSys("rndK", -1);
}

bool RealtimeClient::loadBuddyList() {
    return connected_ && sendSys("loadB", -1);
}

bool RealtimeClient::addBuddy(const std::string& name) {
    if (!connected_ || name.empty() || name == myUserName_) {
        return false;
    }
    auto it = std::find_if(buddies_.begin(), buddies_.end(),
                           [&](const RealtimeBuddy& b) { return b.name == name; });
    if (it != buddies_.end()) {
        return false;
    }
    if (!sendSys("addB", -1, "<n>" + DataObjectCodec::escape(name) + "</n>")) {
        return false;
    }
    // Only the name is known at this point. The id and the online state are filled in when a bUpd
    // or bAdd with the same name arrives.
    RealtimeBuddy b;
    b.name = name;
    buddies_.push_back(b);
    return true;
}

// Takes the buddy out as soon as the request is sent. A remB from the server that follows runs the
// same erase and simply finds nothing left to remove.
bool RealtimeClient::removeBuddy(const std::string& name) {
    if (!connected_ || !sendSys("remB", -1, "<n>" + DataObjectCodec::escape(name) + "</n>")) {
        return false;
    }
    buddies_.erase(std::remove_if(buddies_.begin(), buddies_.end(),
                                  [&](const RealtimeBuddy& b) { return b.name == name; }),
                   buddies_.end());
    return true;
}

bool RealtimeClient::setBuddyBlockStatus(const std::string& name, bool blocked) {
    if (!connected_ || !sendSys("setB", -1,
                                std::string("<n x='") + (blocked ? "1" : "0") + "'>" +
                                    DataObjectCodec::escape(name) + "</n>")) {
        return false;
    }
    // The flag has to be set here, because updates from the server leave the blocked flag of a
    // known buddy as it is.
    for (auto& b : buddies_) {
        if (b.name == name) {
            b.blocked = blocked;
        }
    }
    return true;
}

bool RealtimeClient::setBuddyVariables(const Value& variables) {
    if (!connected_ || !variables.isObject()) {
        return false;
    }
    std::string xml = "<vars>";
    for (const auto& [k, v] : variables.asObject()) {
        xml += "<var n='" + DataObjectCodec::escape(k) + "'>" +
               DataObjectCodec::cdata(v.toString()) + "</var>";
        // Merged into our own variables, so names not given keep their values. Values are kept as
        // text, the way they are sent and the way a bList brings them back.
        myBuddyVars_.set(k, Value(v.toString()));
    }
    xml += "</vars>";
    return sendSys("setBvars", -1, xml);
}

bool RealtimeClient::getBuddyRoom(int buddyId) {
    return connected_ && sendSys("roomB", -1, "<b id='" + std::to_string(buddyId) + "' />");
}

bool RealtimeClient::sendBuddyPermissionResponse(bool allow, const std::string& name) {
    return connected_ && sendSys("bPrm", -1,
                                 std::string("<n res='") + (allow ? "g" : "r") + "'>" +
                                     DataObjectCodec::escape(name) + "</n>");
}

// The pointer leads into rooms_, so it must not be kept beyond a roomDel, a logout or the end of
// the session, which remove the entries.
const RealtimeRoom* RealtimeClient::getRoom(int id) const {
    auto it = rooms_.find(id);
    return it == rooms_.end() ? nullptr : &it->second;
}

const RealtimeRoom* RealtimeClient::getRoomByName(const std::string& name) const {
    for (const auto& [id, room] : rooms_) {
        if (room.name == name) {
            return &room;
        }
    }
    return nullptr;
}

void RealtimeClient::debugMessage(const std::string& text) {
    if (!debug_) {
        return;
    }
    onDebugMessage.dispatch(text);
}

// The general channel beside the typed signals. Where an event has both, the typed signal is
// dispatched first; some, such as onRoomAdded and onRandomKey, are sent only here.
void RealtimeClient::emit(const std::string& type, const Value& params) {
    if (onEvent.numListeners() > 0) {
        onEvent.dispatch(type, params);
    }
}

// ---- receiving --------------------------------------------------------------------------

void RealtimeClient::handleMessage(std::string_view message) {
    if (message.empty()) {
        return;
    }
    if (debug_) {
        debugMessage("[ RECEIVED ]: " + std::string(message));
    }
    // Must come before the readers below: the point is to refuse the message before a document or
    // value tree is built from it.
    if (!withinElements(message)) {
        // Once a connection: a peer sending nothing else must not flood the log.
        if (!partsWarned_) {
            partsWarned_ = true;
            Diagnostics::warning("[RealtimeClient] message with too many parts dropped");
        }
        return;
    }
    // A message that starts with none of the three characters is dropped without a word.
    char c = message[0];
    if (c == '<') {
        handleXml(message);
    } else if (c == separator_) {
        handleString(message);
    } else if (c == '{') {
        handleJson(message);
    }
}

// Counts every character that can open a part in one of the forms (an XML node or entity, a
// JSON value or member, a string field): an upper bound of what decoding would build.
bool RealtimeClient::withinElements(std::string_view text) const {
    std::size_t parts = 0;
    for (char c : text) {
        if (c == '<' || c == '&' || c == '{' || c == '[' || c == ',' || c == ':' ||
            c == separator_) {
            // A count equal to maxElements_ still passes; the next one is refused.
            if (++parts > maxElements_) {
                return false;
            }
        }
    }
    return true;
}

// Measures the depth of JSON text without parsing it, so that handleJson() can refuse deep input
// before the parser sees it. Brackets inside strings are skipped, and a backslash skips the
// character after it, so an escaped quote does not end the string. XML objects get the same limit
// through the codec.
bool RealtimeClient::withinNesting(std::string_view text) const {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // Two levels for the envelope ({"t","b":{"o":...}}) come on top of the data's own.
            if (++depth > maxNesting_ + 2) {
                return false;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

void RealtimeClient::handleXml(std::string_view message) {
    pugi::xml_document doc;
    // pugixml parses its own copy of the buffer, so the message itself stays unchanged. The nodes
    // belong to doc, which lives on this stack frame: they remain usable in handleSys() even after
    // a handler has closed the connection.
    if (!doc.load_buffer(message.data(), message.size(), pugi::parse_default,
                         pugi::encoding_utf8)) {
        return;
    }
    pugi::xml_node msg = doc.child("msg");
    if (!msg) {
        return;
    }
    // pugixml answers for missing nodes and attributes with empty values, so a message without a
    // type or body needs no tests here; it matches no action and is ignored.
    std::string_view t = msg.attribute("t").value();
    pugi::xml_node body = msg.child("body");
    if (t == "sys") {
        handleSys(body);
    } else if (t == "xt") {
        handleXt(body);
    }
}

void RealtimeClient::handleJson(std::string_view message) {
    if (!withinNesting(message)) {
        return;
    }
    auto v = Value::parseJson(message);
    if (!v || !v->isObject() || (*v)["t"].toString() != "xt") {
        return;
    }
    // Incoming data sits under "o" with its command in "_cmd", while sendXtMessage() puts outgoing
    // parameters under "p" and the command under "c".
    const Value& o = (*v)["b"]["o"];
    if (o.isUndefined()) {
        return;
    }
    const Value& cmd = o["_cmd"];
    dispatchXt(std::string(cmd.asString()), o, XtProtocol::Json);
}

void RealtimeClient::handleString(std::string_view message) {
    if (message.size() < 2) {
        return;
    }
    // Cuts off the first and the last separator. "%xt%go%3%a%" leaves "xt%go%3%a", which gives the
    // items "go", "3" and "a"; the leading "xt" is only checked, so the command is item 0.
    std::string_view inner = message.substr(1, message.size() - 2);
    Value items = Value::array();
    std::size_t pos = 0;
    bool first = true;
    bool isXt = false;
    while (true) {
        auto at = inner.find(separator_, pos);
        std::string_view field =
            inner.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos);
        if (first) {
            isXt = field == "xt";
            first = false;
            if (!isXt) {
                return;
            }
        } else {
            items.push(Value(std::string(field)));
        }
        // The test stands after the push, so the last field is kept too. Empty fields are stored
        // as well: "%xt%go%%a%" gives "go", "" and "a", and later fields keep their positions.
        if (at == std::string_view::npos) {
            break;
        }
        pos = at + 1;
    }
    const Value& cmd = items[0];
    dispatchXt(std::string(cmd.asString()), items, XtProtocol::Str);
}

void RealtimeClient::handleXt(const pugi::xml_node& body) {
    if (std::string_view(body.attribute("action").value()) != "xtRes") {
        return;
    }
    std::optional<Value> obj;
    std::string text = textOf(body);
    if (!text.empty()) {
        obj = DataObjectCodec::deserialize(text, maxNesting_);
    } else if (auto inline_ = body.child("dataObj")) {
        // Lenient: a server that put the object inline rather than in CDATA.
        obj = DataObjectCodec::fromNode(inline_, false, maxNesting_);
    }
    if (!obj) {
        return;
    }
    const Value& cmd = (*obj)["_cmd"];
    // A command that is not a string, such as a number, is passed on as its text; a missing one
    // becomes an empty command and the data is still delivered.
    dispatchXt(cmd.isString()    ? std::string(cmd.asString())
               : cmd.isNullish() ? std::string()
                                 : cmd.toString(),
               *obj, XtProtocol::Xml);
}

void RealtimeClient::dispatchXt(const std::string& command, const Value& data,
                                XtProtocol protocol) {
    onExtensionResponse.dispatch(command, data, protocol);
    emit("onExtensionResponse",
         Value::object({{"dataObj", data}, {"type", xtProtocolName(protocol)}}));
}

// Merges rather than replaces: variables not named keep their values, and type "x" removes one.
// Even without a vars node the target ends up as an object, which readUser() counts on for users
// that have no variables.
void RealtimeClient::readVariables(const pugi::xml_node& vars, Value& into) const {
    if (!into.isObject()) {
        into = Value::object();
    }
    for (auto var = vars.child("var"); var; var = var.next_sibling("var")) {
        std::string name = var.attribute("n").value();
        std::string_view type = var.attribute("t").value();
        if (type == "x") {
            into.asObject().erase(name);
        } else {
            into.asObject().set(name, DataObjectCodec::typedValue(type, textOf(var)));
        }
    }
}

RealtimeUser RealtimeClient::readUser(const pugi::xml_node& u) const {
    RealtimeUser user;
    // A missing id or player number becomes -1, the value this class also uses for "none" in its
    // own fields.
    user.id = u.attribute("i").as_int(-1);
    user.name = textOf(u.child("n"));
    user.moderator = flag(u.attribute("m"));
    user.spectator = flag(u.attribute("s"));
    user.playerId = u.attribute("p").as_int(-1);
    readVariables(u.child("vars"), user.variables);
    return user;
}

RealtimeBuddy RealtimeClient::readBuddy(const pugi::xml_node& b) const {
    RealtimeBuddy buddy;
    buddy.online = flag(b.attribute("s"));
    buddy.id = b.attribute("i").as_int(-1);
    buddy.blocked = flag(b.attribute("x"));
    buddy.name = textOf(b.child("n"));
    for (auto v = b.child("vs").child("v"); v; v = v.next_sibling("v")) {
        // Buddy variables carry no type, unlike those of users and rooms, so they are stored as
        // text.
        buddy.variables.asObject().set(v.attribute("n").value(), Value(textOf(v)));
    }
    return buddy;
}

// Branches that change the state do so before they dispatch, so handlers see the new state when
// they query the client. An action without a branch is ignored.
void RealtimeClient::handleSys(const pugi::xml_node& body) {
    std::string action = body.attribute("action").value();
    int room = body.attribute("r").as_int(-1);

    if (action == "apiOK") {
        // Accepts apiOK only while an attempt is running, so a repeated one cannot report the
        // connection twice.
        if (!connecting_) {
            return;
        }
        connecting_ = false;
        connected_ = true;
        lastKeepAlive_ = now();
        onConnection.dispatch(true, "");
        emit("onConnection", Value::object({{"success", true}}));
    } else if (action == "apiKO") {
        connectionFailed("API are obsolete, please upgrade");
    } else if (action == "logOK") {
        pugi::xml_node l = body.child("login");
        myUserId_ = l.attribute("id").as_int(-1);
        moderator_ = flag(l.attribute("mod"));
        myUserName_ = l.attribute("n").value();
        loggedIn_ = true;
        lastKeepAlive_ = now();
        // An onLogin handler may disconnect or connect elsewhere. The room list is requested only
        // if the session is still the one that logged in.
        std::uint64_t gen = generation_;
        onLogin.dispatch(true, "");
        emit("onLogin", Value::object({{"success", true}, {"name", myUserName_}}));
        if (gen == generation_) {
            getRoomList();
        }
    } else if (action == "logKO") {
        std::string error = body.child("login").attribute("e").value();
        onLogin.dispatch(false, error);
        emit("onLogin", Value::object({{"success", false}, {"error", error}}));
    } else if (action == "logout") {
        // The connection stays open, so roundTrips_ is kept: answers to requests already sent can
        // still arrive and must find their entries.
        myUserId_ = -1;
        myUserName_.clear();
        loggedIn_ = false;
        activeRoomId_ = -1;
        playerId_ = -1;
        changingRoom_ = false;
        rooms_.clear();
        buddies_.clear();
        onLogout.dispatch();
        emit("onLogout", Value::object());
    } else if (action == "rmList") {
        handleRoomList(body);
    } else if (action == "joinOK") {
        handleJoinOk(body);
    } else if (action == "joinKO") {
        // Frees the way for another join. activeRoomId_ is left alone, since the failed join did
        // not move the user.
        changingRoom_ = false;
        std::string error = body.child("error").attribute("msg").value();
        onJoinRoomError.dispatch(error);
        emit("onJoinRoomError", Value::object({{"error", error}}));
    } else if (action == "uER") {
        RealtimeUser user = readUser(body.child("u"));
        // Creates the room if it is not known yet, hence the id set on the next line. A user
        // already listed under the same id is replaced.
        auto& r = rooms_[room];
        r.id = room;
        r.users[user.id] = user;
        onUserEnterRoom.dispatch(room, user);
        emit("onUserEnterRoom",
             Value::object({{"roomId", room}, {"userId", user.id}, {"name", user.name}}));
    } else if (action == "userGone") {
        int id = body.child("user").attribute("id").as_int(-1);
        std::string name;
        auto it = rooms_.find(room);
        if (it != rooms_.end()) {
            auto u = it->second.users.find(id);
            if (u != it->second.users.end()) {
                // The name is copied before the entry goes, so the event can still carry it. For a
                // user or room not known here it stays empty and the event is sent anyway.
                name = u->second.name;
                it->second.users.erase(u);
            }
        }
        onUserLeaveRoom.dispatch(room, id, name);
        emit("onUserLeaveRoom", Value::object({{"roomId", room}, {"userId", id}, {"name", name}}));
    } else if (action == "uCount") {
        auto it = rooms_.find(room);
        // Counts for an unknown room do not create it, unlike uER and rVarsUpdate, but the event
        // below reports them all the same.
        if (it != rooms_.end()) {
            it->second.userCount = body.attribute("u").as_int(0);
            it->second.spectatorCount = body.attribute("s").as_int(0);
        }
        emit("onUserCountChange", Value::object({{"roomId", room},
                                                 {"users", body.attribute("u").as_int(0)},
                                                 {"spectators", body.attribute("s").as_int(0)}}));
    } else if (action == "pubMsg" || action == "prvMsg" || action == "dmnMsg" ||
               action == "modMsg") {
        std::string text = decodeEntities(textOf(body.child("txt")));
        int sender = body.child("user").attribute("id").as_int(-1);
        if (action == "pubMsg") {
            onPublicMessage.dispatch(text, sender, room);
            emit("onPublicMessage",
                 Value::object({{"message", text}, {"userId", sender}, {"roomId", room}}));
        } else if (action == "prvMsg") {
            onPrivateMessage.dispatch(text, sender, room);
            emit("onPrivateMessage",
                 Value::object({{"message", text}, {"userId", sender}, {"roomId", room}}));
        } else if (action == "dmnMsg") {
            emit("onAdminMessage", Value::object({{"message", text}}));
        } else {
            emit("onModeratorMessage", Value::object({{"message", text}, {"userId", sender}}));
        }
    } else if (action == "dataObj") {
        pugi::xml_node d = body.child("dataObj");
        std::optional<Value> obj;
        // The object may come as child elements or as serialized text; the type of the first child
        // decides. If neither reading works, no event is sent.
        if (d.first_child().type() == pugi::node_element) {
            obj = DataObjectCodec::fromNode(d, false, maxNesting_);
        } else {
            obj = DataObjectCodec::deserialize(textOf(d), maxNesting_);
        }
        if (obj) {
            emit("onObjectReceived",
                 Value::object(
                     {{"obj", *obj}, {"userId", body.child("user").attribute("id").as_int(-1)}}));
        }
    } else if (action == "rVarsUpdate") {
        auto& r = rooms_[room];
        r.id = room;
        readVariables(body.child("vars"), r.variables);
        emit("onRoomVariablesUpdate", Value::object({{"roomId", room}}));
    } else if (action == "uVarsUpdate") {
        int id = body.child("user").attribute("id").as_int(-1);
        // Each room holds its own copy of a user, so someone present in several rooms has to be
        // updated in all of them.
        for (auto& [rid, r] : rooms_) {
            auto u = r.users.find(id);
            if (u != r.users.end()) {
                readVariables(body.child("vars"), u->second.variables);
            }
        }
        emit("onUserVariablesUpdate", Value::object({{"userId", id}}));
    } else if (action == "roomAdd") {
        pugi::xml_node rm = body.child("rm");
        RealtimeRoom r;
        r.id = rm.attribute("id").as_int(-1);
        r.maxUsers = rm.attribute("max").as_int(0);
        r.maxSpectators = rm.attribute("spec").as_int(0);
        r.temporary = flag(rm.attribute("temp"));
        r.game = flag(rm.attribute("game"));
        r.priv = flag(rm.attribute("priv"));
        r.limbo = flag(rm.attribute("limbo"));
        r.name = textOf(rm.child("name"));
        // Replaces an entry with the same id as a whole, including its users. The attribute names
        // differ from those of the room list: "max" and "limbo" here, "maxu" and "lmb" there.
        rooms_[r.id] = r;
        emit("onRoomAdded", Value::object({{"roomId", r.id}, {"name", r.name}}));
    } else if (action == "roomDel") {
        int id = body.child("rm").attribute("id").as_int(-1);
        rooms_.erase(id);
        emit("onRoomDeleted", Value::object({{"roomId", id}}));
    } else if (action == "rndK") {
        emit("onRandomKey", Value::object({{"key", textOf(body.child("k"))}}));
    } else if (action == "roundTripRes") {
        if (roundTrips_.empty()) {
            return;
        }
        // Answers carry no id, so each belongs to the oldest request still waiting. A keep-alive
        // leaves the queue silently; one asked for by the caller reports the milliseconds since it
        // was sent.
        RoundTrip rtrip = roundTrips_.front();
        roundTrips_.pop_front();
        if (!rtrip.keepAlive) {
            double elapsed = now() - rtrip.sentAt;
            onRoundTripResponse.dispatch(elapsed);
            emit("onRoundTripResponse", Value::object({{"elapsed", elapsed}}));
        }
    } else if (action == "createRmKO") {
        emit("onCreateRoomError",
             Value::object({{"error", body.child("room").attribute("e").value()}}));
    } else if (action == "leaveRoom") {
        emit("onRoomLeft",
             Value::object({{"roomId", body.child("rm").attribute("id").as_int(-1)}}));
    } else if (action == "swSpec" || action == "swPl") {
        int pid = body.child("pid").attribute("id").as_int(-1);
        // Our own player number changes only if the answer names no "u" and concerns the active
        // room; the event goes out in either case.
        if (!body.child("pid").attribute("u") && room == activeRoomId_) {
            playerId_ = pid;
        }
        emit(action == "swSpec" ? "onSpectatorSwitched" : "onPlayerSwitched",
             Value::object({{"roomId", room}, {"playerId", pid}}));
    } else if (action == "bList" || action == "bUpd" || action == "bAdd" || action == "remB" ||
               action == "roomB" || action == "bPrm") {
        handleBuddyList(body);
    }
}

void RealtimeClient::handleRoomList(const pugi::xml_node& body) {
    for (auto rm = body.child("rmList").child("rm"); rm; rm = rm.next_sibling("rm")) {
        int id = rm.attribute("id").as_int(-1);
        // Updates a known room in place, so its users stay. Rooms that the list does not mention
        // are kept as well; it takes a roomDel to remove one.
        auto& r = rooms_[id];
        r.id = id;
        r.maxUsers = rm.attribute("maxu").as_int(0);
        r.maxSpectators = rm.attribute("maxs").as_int(0);
        r.temporary = flag(rm.attribute("temp"));
        r.game = flag(rm.attribute("game"));
        r.priv = flag(rm.attribute("priv"));
        r.limbo = flag(rm.attribute("lmb"));
        r.userCount = rm.attribute("ucnt").as_int(0);
        r.spectatorCount = rm.attribute("scnt").as_int(0);
        r.name = textOf(rm.child("n"));
        if (auto vars = rm.child("vars")) {
            readVariables(vars, r.variables);
        }
    }
    onRoomListUpdate.dispatch();
    emit("onRoomListUpdate", Value::object({{"rooms", static_cast<double>(rooms_.size())}}));
}

void RealtimeClient::handleJoinOk(const pugi::xml_node& body) {
    int id = body.attribute("r").as_int(-1);
    auto& r = rooms_[id];
    r.id = id;
    // A join brings the full state of the room, so old users and variables are dropped first;
    // merging would keep people who left while we were elsewhere.
    r.users.clear();
    r.variables = Value::object();
    readVariables(body.child("vars"), r.variables);
    for (auto u = body.child("uLs").child("u"); u; u = u.next_sibling("u")) {
        RealtimeUser user = readUser(u);
        r.users[user.id] = user;
    }
    activeRoomId_ = id;
    playerId_ = body.child("pid").attribute("id").as_int(-1);
    changingRoom_ = false;
    // A handler may disconnect, which clears rooms_ and leaves r dangling. The copy keeps the name
    // usable for the second event.
    RealtimeRoom copy = r;
    onJoinRoom.dispatch(copy);
    emit("onJoinRoom", Value::object({{"roomId", id}, {"name", copy.name}}));
}

void RealtimeClient::handleBuddyList(const pugi::xml_node& body) {
    std::string action = body.attribute("action").value();
    // An error can come with any of the buddy actions. It is reported alone, and the list stays as
    // it was.
    if (auto err = body.child("err")) {
        std::string error = textOf(err);
        onBuddyListError.dispatch(error);
        emit("onBuddyListError", Value::object({{"error", error}}));
        return;
    }
    if (action == "bList") {
        // This action carries the complete list, so buddies and our own variables are replaced,
        // not merged.
        buddies_.clear();
        myBuddyVars_ = Value::object();
        for (auto v = body.child("mv").child("v"); v; v = v.next_sibling("v")) {
            myBuddyVars_.set(v.attribute("n").value(), Value(textOf(v)));
        }
        for (auto b = body.child("bList").child("b"); b; b = b.next_sibling("b")) {
            buddies_.push_back(readBuddy(b));
        }
        onBuddyList.dispatch();
        emit("onBuddyList", Value::object({{"buddies", static_cast<double>(buddies_.size())}}));
    } else if (action == "bUpd" || action == "bAdd") {
        RealtimeBuddy b = readBuddy(body.child("b"));
        // Matched by name because an entry made by addBuddy() has no id from the server yet.
        auto it = std::find_if(buddies_.begin(), buddies_.end(),
                               [&](const RealtimeBuddy& x) { return x.name == b.name; });
        if (it == buddies_.end()) {
            buddies_.push_back(b);
            // push_back may move the vector's storage and invalidate the iterator, so it is taken
            // again.
            it = buddies_.end() - 1;
        } else {
            // An update keeps the blocked flag we hold and changes only the variables it names.
            it->online = b.online;
            it->id = b.id;
            for (const auto& [k, v] : b.variables.asObject()) {
                it->variables.set(k, v);
            }
        }
        // Copied because a handler may change buddies_, for example through removeBuddy(), and the
        // code below still needs the name.
        RealtimeBuddy copy = *it;
        if (action == "bAdd") {
            onBuddyList.dispatch();
            emit("onBuddyList", Value::object({{"added", copy.name}}));
        } else {
            onBuddyListUpdate.dispatch(copy);
            emit("onBuddyListUpdate",
                 Value::object({{"name", copy.name}, {"online", copy.online}, {"id", copy.id}}));
        }
    } else if (action == "remB") {
        std::string name = textOf(body.child("n"));
        buddies_.erase(std::remove_if(buddies_.begin(), buddies_.end(),
                                      [&](const RealtimeBuddy& b) { return b.name == name; }),
                       buddies_.end());
        onBuddyList.dispatch();
        emit("onBuddyList", Value::object({{"removed", name}}));
    } else if (action == "roomB") {
        std::vector<int> ids;
        std::string list = body.child("br").attribute("r").value();
        std::size_t pos = 0;
        // "3,7,,9" gives 3, 7 and 9. With "3," the position equals the length, which yields an
        // empty item and ends the loop; an empty list gives no ids. The cap bounds the work for
        // one message.
        while (pos <= list.size() && ids.size() < 1024) {
            auto comma = list.find(',', pos);
            std::string item =
                list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            if (!item.empty()) {
                ids.push_back(std::atoi(item.c_str()));
            }
            if (comma == std::string::npos) {
                break;
            }
            pos = comma + 1;
        }
        onBuddyRoom.dispatch(ids);
        Value idList = Value::array();
        for (int id : ids) {
            idList.push(id);
        }
        emit("onBuddyRoom", Value::object({{"idList", idList}}));
    } else if (action == "bPrm") {
        std::string name = textOf(body.child("n"));
        std::string message = textOf(body.child("txt"));
        // Nothing is stored here: the application decides and answers through
        // sendBuddyPermissionResponse().
        onBuddyPermissionRequest.dispatch(name, message);
        emit("onBuddyPermissionRequest", Value::object({{"sender", name}, {"message", message}}));
    }
}

}  // namespace rt
