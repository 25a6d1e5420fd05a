/*
 * Runs a loopback TCP server on one thread that carries messages between clients and a single
 * zone. Each turn of the loop polls the sockets, accepts newcomers, feeds received bytes through a
 * connection's framer to the handlers, ticks the zone and finally drops the connections marked as
 * closing. A message's first character selects XML, JSON or separator-delimited text, and the
 * extension requests of all three forms meet in one call to the zone. A client must pass the
 * version check, then log in, before other requests count. Connections and rooms are shared state,
 * handled under the mutex during a turn.
 */
#include "realtime/RealtimeServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iostream>

#include <pugixml.hpp>

#include "platform/realtime/DataObjectCodec.h"

namespace devserver {

namespace {

using rt::DataObjectCodec;

// The current flags are read first so that setting O_NONBLOCK keeps the others. The listening
// socket needs it because acceptAll keeps accepting until a call fails; a blocking socket would
// stall the whole loop there.
bool setNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

std::string num(int n) {
    return std::to_string(n);
}

// The separator of string messages; a field must never hold it.
constexpr char SEPARATOR = '%';

// A separator inside a field would shift every field after it for the receiver, so it is removed:
// "50% off" is sent as "50 off".
std::string withoutSeparator(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), SEPARATOR), text.end());
    return text;
}

}  // namespace

// The lobby exists from the start and is not temporary; removeRoom refuses to delete it.
RealtimeServer::RealtimeServer(RealtimeZone& zone) : zone_(zone) {
    rooms_[LOBBY_ROOM] = Room{LOBBY_ROOM, "Lobby", false, false, 1000, {}};
}

RealtimeServer::~RealtimeServer() {
    stop();
}

// Returns false when already running or when a socket call fails. On failure the listening socket
// is closed again, so a later start can try afresh.
bool RealtimeServer::start(int port) {
    if (running_) {
        return false;
    }
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        return false;
    }
    // Lets a restarted server bind its port while old connections on it are still in TIME_WAIT.
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    // Bound to the loopback address, so other machines cannot connect.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // A backlog as deep as the system allows: a flood of connections fills a short one, and a
    // player's connection over it waits a second or more for a retry.
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd_, SOMAXCONN) != 0 || !setNonBlocking(listenFd_) ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // The port is read back from the socket because a request for port 0 lets the system choose
    // one.
    port_ = ntohs(addr.sin_port);
    // Must be set before the thread starts, since loop ends as soon as it sees false.
    running_ = true;
    thread_ = std::thread([this] { loop(); });
    return true;
}

// Does nothing when not running, so the destructor may call it after an explicit stop. It must be
// called from another thread than the loop's, which it joins. Connections are closed directly
// here, without drop and its onLeave.
void RealtimeServer::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    char c = 0;
    // One byte in the pipe wakes poll, so the thread notices the cleared flag without waiting for
    // the timeout.
    [[maybe_unused]] auto n = ::write(wakeFds_[1], &c, 1);
    if (thread_.joinable()) {
        thread_.join();
    }
    // The lock is taken after the join: the loop needs the mutex to finish its turn, so joining
    // while holding it would deadlock.
    std::lock_guard lock(mutex_);
    for (auto& [id, c] : conns_) {
        ::close(c.fd);
    }
    conns_.clear();
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
    listenFd_ = wakeFds_[0] = wakeFds_[1] = -1;
}

// Milliseconds from clock_ when one is set, otherwise from the steady clock, which does not jump
// when the system time is changed. Only differences between two readings have a meaning.
double RealtimeServer::now() const {
    if (clock_) {
        return clock_();
    }
    using namespace std::chrono;
    return static_cast<double>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The mutex is held while the poll list is built and while events are handled, but not during poll
// itself, so other threads can get in while the server waits. The first two entries are the
// listening socket and the wake pipe, so ids[i] belongs to fds[i + 2].
void RealtimeServer::loop() {
    std::vector<pollfd> fds;
    std::vector<int> ids;
    while (running_) {
        fds.clear();
        ids.clear();
        fds.push_back({listenFd_, POLLIN, 0});
        fds.push_back({wakeFds_[0], POLLIN, 0});
        {
            std::lock_guard lock(mutex_);
            for (auto& [id, c] : conns_) {
                short events = POLLIN;
                // Write events are requested only while output is pending. An idle socket is
                // nearly always writable, and poll would return at once on every turn.
                if (c.outPos < c.out.size()) {
                    events |= POLLOUT;
                }
                fds.push_back({c.fd, events, 0});
                ids.push_back(id);
            }
        }
        // The zones' delays are counted in tens of ms; nothing waits on a shorter turn.
        poll(fds.data(), fds.size(), 10);
        std::lock_guard lock(mutex_);
        if (fds[1].revents & POLLIN) {
            char buf[16];
            // Empties the pipe, or poll would keep reporting it. Its read end is non-blocking, so
            // the loop ends when nothing is left.
            while (::read(wakeFds_[0], buf, sizeof buf) > 0) {
            }
        }
        if (fds[0].revents & POLLIN) {
            acceptAll();
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // Looked up by id, as acceptAll may just have evicted this connection and a new socket
            // may have received the same descriptor number.
            auto it = conns_.find(ids[i]);
            if (it == conns_.end()) {
                continue;
            }
            short ev = fds[i + 2].revents;
            if (ev & (POLLIN | POLLHUP | POLLERR)) {
                readFrom(ids[i]);
            }
            it = conns_.find(ids[i]);
            if (it != conns_.end() && (ev & POLLOUT)) {
                flush(it->second);
            }
        }
        zone_.tick(*this);
        closeLateLogins();
        // The ids are gathered first because drop erases from conns_, which would invalidate the
        // loop's iterator.
        std::vector<int> closing;
        for (auto& [id, c] : conns_) {
            if (c.closing) {
                closing.push_back(id);
            }
        }
        for (int id : closing) {
            drop(id);
        }
    }
}

// Takes every waiting connection in one turn, until accept4 fails, normally because the queue is
// empty. At the limit, a newcomer gets in only if a connection that has not logged in can be
// evicted for it.
void RealtimeServer::acceptAll() {
    while (true) {
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return;
        }
        // Players who have logged in keep their places; only a server full of them refuses.
        if (conns_.size() >= maxConnections_ && !evictOneWaiting()) {
            refuse(fd);
            continue;
        }
        int one = 1;
        // Game messages are small; without this, Nagle's algorithm could hold one back until the
        // previous one is acknowledged.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Connection c;
        c.fd = fd;
        c.openedAt = now();
        conns_.emplace(nextConnId_++, std::move(c));
    }
}

// Returns true when a place was freed and false when everyone is logged in. Among the rest, an
// unchecked version outweighs age: a peer without it opened at 500 goes before one with it opened
// at 100. With equal version state the oldest goes.
bool RealtimeServer::evictOneWaiting() {
    // A peer that has not even checked its version goes first: a client checks it at once, so a
    // player who has just connected is never the one closed for a crowd of silent sockets.
    int oldest = -1;
    auto before = [](const Connection& a, const Connection& b) {
        return a.versionOk != b.versionOk ? !a.versionOk : a.openedAt < b.openedAt;
    };
    for (const auto& [id, c] : conns_) {
        if (!c.loggedIn && (oldest < 0 || before(c, conns_.at(oldest)))) {
            oldest = id;
        }
    }
    if (oldest < 0) {
        return false;
    }
    drop(oldest);
    return true;
}

// The socket never enters conns_, so the message is built and sent directly, with the closing NUL
// that write would add. It is tried once without blocking, and the descriptor is closed whether or
// not it went out.
void RealtimeServer::refuse(int fd) {
    std::string refusal = "<msg t='sys'><body action='logKO' r='0'><login e='" + std::string(FULL) +
                          "' /></body></msg>";
    refusal.push_back('\0');
    [[maybe_unused]] auto n = send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

// A peer that never logs in would otherwise hold its place for good, and enough of them shut
// every player out.
void RealtimeServer::closeLateLogins() {
    double t = now();
    for (auto& [id, c] : conns_) {
        if (!c.loggedIn && t - c.openedAt >= loginDeadline_) {
            // Only marked here; loop drops the marked connections right after this call, once no
            // iteration over conns_ is under way.
            c.closing = true;
        }
    }
}

// Reads until the socket has no more data. The connection is looked up again on each pass because
// handling a message may have closed it.
void RealtimeServer::readFrom(int connId) {
    char buf[16384];
    while (true) {
        auto it = conns_.find(connId);
        if (it == conns_.end() || it->second.closing) {
            return;
        }
        ssize_t n = recv(it->second.fd, buf, sizeof buf, 0);
        // Zero bytes means the peer has shut its side. EAGAIN and EINTR are not errors: the
        // function returns below, and poll reports the socket again if data remains.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            it->second.closing = true;
            return;
        }
        if (n < 0) {
            return;
        }
        bool ok = it->second.framer.feed(buf, static_cast<std::size_t>(n), [&](std::string_view m) {
            // The callback's result tells the framer whether this connection is still open, so
            // messages behind one that closed it need not be handled.
            handle(connId, m);
            auto again = conns_.find(connId);
            return again != conns_.end() && !again->second.closing;
        });
        if (!ok) {
            // A message over the cap: the peer is not speaking the protocol.
            close(connId);
            return;
        }
    }
}

// Sends as much pending output as the socket takes; outPos marks how far it got. The rest goes out
// on a later turn, when poll reports the socket writable. A real send error marks the connection
// as closing.
void RealtimeServer::flush(Connection& c) {
    while (c.outPos < c.out.size()) {
        ssize_t n = send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos,
                         MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                c.closing = true;
            }
            break;
        }
        c.outPos += static_cast<std::size_t>(n);
    }
    if (c.outPos == c.out.size()) {
        c.out.clear();
        c.outPos = 0;
    } else if (c.outPos > 65536) {
        // The sent part is cut off only once it exceeds 65536 bytes, so that small partial sends
        // do not move the buffer each time. With 150000 bytes queued and 100000 sent, 50000 remain
        // and outPos returns to 0.
        c.out.erase(0, c.outPos);
        c.outPos = 0;
    }
}

// Queues the message with its closing NUL and tries to send at once. An unknown connection is
// ignored, so callers need not check first. Nothing is erased here, which lets callers send while
// iterating over conns_ or a room's members.
void RealtimeServer::write(int connId, std::string_view message) {
    auto it = conns_.find(connId);
    if (it == conns_.end() || it->second.fd < 0) {
        return;
    }
    Connection& c = it->second;
    // Counts the bytes not yet sent, the new message and its NUL; what was sent but not yet cut
    // from the buffer does not count.
    if (c.out.size() - c.outPos + message.size() + 1 > MAX_PENDING_OUTPUT) {
        // A peer that reads nothing is not allowed to grow our memory.
        c.closing = true;
        return;
    }
    c.out.append(message);
    c.out.push_back('\0');
    flush(c);
}

// The only way a connection leaves conns_ while the loop runs. The zone hears of it first, then
// the room, and the last pending output gets one more try before the socket closes, so that a
// final refusal can still arrive.
void RealtimeServer::drop(int connId) {
    auto it = conns_.find(connId);
    if (it == conns_.end()) {
        return;
    }
    if (it->second.loggedIn) {
        // Cleared before the call so that one login gives one onLeave; logout clears the same
        // flag, and a later drop then skips the zone.
        it->second.loggedIn = false;
        zone_.onLeave(*this, connId);
    }
    leaveRoom(connId);
    it = conns_.find(connId);
    if (it != conns_.end()) {
        flush(it->second);
        ::close(it->second.fd);
        conns_.erase(it);
    }
}

// Only marks the connection; loop drops it at the end of the turn. References to it that handlers
// hold therefore stay valid for the rest of their work.
void RealtimeServer::close(int connId) {
    auto it = conns_.find(connId);
    if (it != conns_.end()) {
        it->second.closing = true;
    }
}

bool RealtimeServer::isOpen(int connId) const {
    auto it = conns_.find(connId);
    return it != conns_.end() && !it->second.closing;
}

// The payload is inserted as it stands, so the caller must already have escaped or CDATA-wrapped
// text that came from users.
void RealtimeServer::sendSys(int connId, const std::string& action, int room,
                             const std::string& payload) {
    write(connId, "<msg t='sys'><body action='" + action + "' r='" + num(room) + "'>" + payload +
                      "</body></msg>");
}

// The command travels as {"t":"xt","b":{"r":room,"o":{"_cmd":command,"params":params}}}.
void RealtimeServer::sendJson(int connId, const std::string& command, const rt::Value& params,
                              int room) {
    rt::Value o = rt::Value::object({{"_cmd", command}, {"params", params}});
    rt::Value msg =
        rt::Value::object({{"t", "xt"}, {"b", rt::Value::object({{"r", room}, {"o", o}})}});
    write(connId, msg.toJson());
}

// Extension "veltora", command "join", room 3 and the argument "5" give %xt%veltora%join%3%5%. The
// leading separator is what marks the message as this form.
void RealtimeServer::sendStr(int connId, const std::string& extension, const std::string& command,
                             const std::vector<std::string>& args, int room) {
    std::string s(1, SEPARATOR);
    for (const std::string& field : {std::string("xt"), extension, command, std::to_string(room)}) {
        s += withoutSeparator(field) + SEPARATOR;
    }
    for (const std::string& a : args) {
        s += withoutSeparator(a) + SEPARATOR;
    }
    write(connId, s);
}

// ---- rooms

int RealtimeServer::createRoom(const std::string& name, bool game, int maxUsers) {
    int id = nextRoomId_++;
    rooms_[id] = Room{id, name, game, true, maxUsers, {}};
    return id;
}

// Members are put outside any room without being sent a message. The lobby and unknown ids are
// ignored.
void RealtimeServer::removeRoom(int roomId) {
    if (roomId == LOBBY_ROOM) {
        return;
    }
    auto it = rooms_.find(roomId);
    if (it == rooms_.end()) {
        return;
    }
    for (int member : it->second.members) {
        auto c = conns_.find(member);
        if (c != conns_.end()) {
            // Otherwise the member's connection would go on naming a room that no longer exists.
            c->second.room = -1;
        }
    }
    rooms_.erase(it);
}

// The connection must exist, since at() throws otherwise. Variables that have no typed text are
// left out. Clients see the user id given at login, not the connection id.
std::string RealtimeServer::userXml(int connId) const {
    const Connection& c = conns_.at(connId);
    std::string vars;
    for (const auto& [k, v] : c.variables.asObject()) {
        char type;
        std::string text;
        if (DataObjectCodec::typedText(v, type, text)) {
            vars += "<var n='" + DataObjectCodec::escape(k) + "' t='" + std::string(1, type) +
                    "'>" + DataObjectCodec::cdata(text) + "</var>";
        }
    }
    return "<u i='" + num(c.userId) + "' m='0' s='0' p='" + num(c.userId) + "'><n>" +
           DataObjectCodec::cdata(c.name) + "</n><vars>" + vars + "</vars></u>";
}

// Does nothing for a connection that is in no room. The leaver is taken out of the member list
// before the loop, so only those who stay are sent userGone.
void RealtimeServer::leaveRoom(int connId) {
    auto it = conns_.find(connId);
    if (it == conns_.end() || it->second.room < 0) {
        return;
    }
    int roomId = it->second.room;
    it->second.room = -1;
    auto r = rooms_.find(roomId);
    if (r == rooms_.end()) {
        return;
    }
    r->second.members.erase(connId);
    for (int member : r->second.members) {
        sendSys(member, "userGone", roomId, "<user id='" + num(it->second.userId) + "' />");
    }
}

// Moves a connection into a room, leaving its previous one first. The others get the newcomer's
// record, and the newcomer gets the complete list, itself included.
void RealtimeServer::joinRoom(int connId, int roomId) {
    auto it = conns_.find(connId);
    auto r = rooms_.find(roomId);
    if (it == conns_.end() || r == rooms_.end()) {
        sendSys(connId, "joinKO", -1, "<error msg='No such room' />");
        return;
    }
    if (it->second.room == roomId) {
        // Joining the current room again: the own entry is removed so that it neither counts
        // against the limit nor appears twice in the list, and no userGone is sent.
        r->second.members.erase(connId);
    } else {
        leaveRoom(connId);
    }
    if (static_cast<int>(r->second.members.size()) >= r->second.maxUsers) {
        sendSys(connId, "joinKO", -1, "<error msg='Room is full' />");
        return;
    }
    std::string users;
    for (int member : r->second.members) {
        users += userXml(member);
    }
    std::string me = userXml(connId);
    users += me;
    for (int member : r->second.members) {
        sendSys(member, "uER", roomId, me);
    }
    // Added after the loop above, so the newcomer does not receive its own uER.
    r->second.members.insert(connId);
    it->second.room = roomId;
    // The pid is the user's id in a game room and 0 elsewhere.
    sendSys(connId, "joinOK", roomId,
            "<pid id='" + num(r->second.game ? it->second.userId : 0) + "'/><vars></vars><uLs r='" +
                num(roomId) + "'>" + users + "</uLs>");
}

std::string RealtimeServer::roomListXml() const {
    std::string out = "<rmList>";
    for (const auto& [id, r] : rooms_) {
        out += "<rm id='" + num(id) + "' priv='0' temp='" + (r.temporary ? "1" : "0") + "' game='" +
               (r.game ? "1" : "0") + "' ucnt='" + num(r.members.size()) + "' scnt='0' maxu='" +
               num(r.maxUsers) + "' maxs='0' lmb='0'><n>" + DataObjectCodec::cdata(r.name) +
               "</n></rm>";
    }
    return out + "</rmList>";
}

// ---- incoming

void RealtimeServer::handle(int connId, std::string_view message) {
    // An empty message must be skipped, because front() below is undefined on an empty view.
    if (message.empty()) {
        return;
    }
    if (message.front() == '<') {
        // Flash clients ask for this policy before they open their real connection, so it is
        // answered with no version check or login. Comparing the first 20 characters accepts the
        // tag however it is closed.
        if (message.substr(0, 20) == "<policy-file-request") {
            write(connId, "<cross-domain-policy><allow-access-from domain='*' to-ports='" +
                              num(port_) + "' /></cross-domain-policy>");
            return;
        }
        pugi::xml_document doc;
        // Unparsable XML is ignored and the connection stays open.
        if (!doc.load_buffer(message.data(), message.size(), pugi::parse_default)) {
            return;
        }
        pugi::xml_node msg = doc.child("msg");
        std::string t = msg.attribute("t").value();
        if (t == "sys") {
            handleSys(connId, msg.child("body"));
        } else if (t == "xt") {
            handleXtXml(connId, msg.child("body"));
        }
    } else if (message.front() == '{') {
        handleJson(connId, message);
    } else if (message.front() == SEPARATOR) {
        handleString(connId, message);
    }
}

// The order of the checks is the protocol's gate: verChk is always answered, login needs a checked
// version, and everything after that needs a login. An action not known here goes on to
// handleBuddy.
void RealtimeServer::handleSys(int connId, const pugi::xml_node& body) {
    Connection& c = conns_.at(connId);
    std::string action = body.attribute("action").value();
    int room = c.room;
    if (action == "verChk") {
        // A missing or non-numeric version reads as 0 and is answered with apiKO.
        c.versionOk = body.child("ver").attribute("v").as_int(0) > 0;
        sendSys(connId, c.versionOk ? "apiOK" : "apiKO", 0, "");
        return;
    }
    if (!c.versionOk) {
        return;
    }
    if (action == "login") {
        handleLogin(connId, body);
        return;
    }
    if (!c.loggedIn) {
        return;
    }
    if (action == "getRmList") {
        sendSys(connId, "rmList", room, roomListXml());
    } else if (action == "joinRoom") {
        int target = body.child("room").attribute("id").as_int(-1);
        auto r = rooms_.find(target);
        // Game rooms are entered through the zone's own join commands.
        if (r == rooms_.end() || r->second.game) {
            sendSys(connId, "joinKO", -1, "<error msg='Room not available' />");
        } else {
            joinRoom(connId, target);
        }
    } else if (action == "leaveRoom") {
        // Kept for the reply, since leaveRoom resets the connection's room to -1.
        int id = c.room;
        leaveRoom(connId);
        sendSys(connId, "leaveRoom", id, "<rm id='" + num(id) + "' />");
    } else if (action == "setUvars") {
        std::string changed;
        for (auto v = body.child("vars").child("var"); v; v = v.next_sibling("var")) {
            std::string n = v.attribute("n").value();
            if (n.empty() || c.variables.size() >= 64) {
                continue;
            }
            rt::Value value =
                DataObjectCodec::typedValue(v.attribute("t").value(), DataObjectCodec::text(v));
            // A null value deletes the variable. The others learn of it as type 'x' with empty
            // text, the values that type and text start with below.
            if (value.isNull()) {
                c.variables.asObject().erase(n);
            } else {
                c.variables.set(n, value);
            }
            // What the others get is rebuilt from the value kept, never the sender's markup.
            char type = 'x';
            std::string text;
            if (!value.isNull() && !DataObjectCodec::typedText(value, type, text)) {
                continue;
            }
            changed += "<var n='" + DataObjectCodec::escape(n) + "' t='" + std::string(1, type) +
                       "'>" + DataObjectCodec::cdata(text) + "</var>";
        }
        auto r = rooms_.find(c.room);
        if (r != rooms_.end()) {
            for (int member : r->second.members) {
                if (member != connId) {
                    sendSys(member, "uVarsUpdate", c.room,
                            "<user id='" + num(c.userId) + "' /><vars>" + changed + "</vars>");
                }
            }
        }
    } else if (action == "pubMsg") {
        auto r = rooms_.find(c.room);
        std::string text = DataObjectCodec::text(body.child("txt"));
        // Longer texts, counted in bytes, are dropped without a reply. The sender gets its own
        // message back too, unlike a variable update.
        if (r != rooms_.end() && text.size() <= 4096) {
            for (int member : r->second.members) {
                sendSys(member, "pubMsg", c.room,
                        "<user id='" + num(c.userId) + "' /><txt>" + DataObjectCodec::cdata(text) +
                            "</txt>");
            }
        }
    } else if (action == "roundTrip") {
        sendSys(connId, "roundTripRes", room, "");
    } else if (action == "logout") {
        // The same order as in drop: flag, zone, room. The connection itself stays open.
        c.loggedIn = false;
        zone_.onLeave(*this, connId);
        leaveRoom(connId);
        sendSys(connId, "logout", -1, "");
    } else {
        handleBuddy(connId, action, body);
    }
}

// Refuses a second login and a foreign zone name itself and leaves the rest to the zone. A refused
// second login does not disturb the first one.
void RealtimeServer::handleLogin(int connId, const pugi::xml_node& body) {
    Connection& c = conns_.at(connId);
    pugi::xml_node login = body.child("login");
    std::string zone = login.attribute("z").value();
    std::string name = DataObjectCodec::text(login.child("nick"));
    std::string password = DataObjectCodec::text(login.child("pword"));
    RealtimeZone::LoginResult result;
    if (c.loggedIn) {
        result.error = "Already logged in";
    } else if (zone != zone_.name()) {
        result.error = "Unknown zone";
    } else {
        result = zone_.login(*this, connId, name, password);
    }
    if (!result.ok) {
        sendSys(connId, "logKO", 0, "<login e='" + DataObjectCodec::escape(result.error) + "' />");
        // Some refusals go out a second time as an extension message, when the zone's result asks
        // for it.
        if (result.alsoAsExtension) {
            sendJson(connId, "logKO", rt::Value::object({{"err", result.error}}));
        }
        return;
    }
    auto it = conns_.find(connId);
    if (it == conns_.end()) {
        return;
    }
    // Set after the zone has accepted, so during zone_.login the connection still counts as not
    // logged in. Each login gets a new user id, even on the same connection.
    it->second.loggedIn = true;
    it->second.userId = nextUserId_++;
    it->second.name = name;
    sendSys(connId, "logOK", 0,
            "<login id='" + num(it->second.userId) + "' mod='0' n='" +
                DataObjectCodec::escape(name) + "' />");
}

// Returns -1 when nobody logged in has that name; connections still waiting to log in are passed
// over.
int RealtimeServer::connectionOfName(const std::string& name) const {
    for (const auto& [id, c] : conns_) {
        if (c.loggedIn && c.name == name) {
            return id;
        }
    }
    return -1;
}

// A buddy who is not logged in is still listed, with s='0', i='-1' and no variables.
std::string RealtimeServer::buddyXml(const std::string& name) const {
    int other = connectionOfName(name);
    std::string vars;
    if (other >= 0) {
        for (const auto& [k, v] : conns_.at(other).buddyVariables.asObject()) {
            vars += "<v n='" + DataObjectCodec::escape(k) + "'>" +
                    DataObjectCodec::cdata(v.toString()) + "</v>";
        }
    }
    return "<b s='" + std::string(other >= 0 ? "1" : "0") + "' i='" +
           num(other >= 0 ? conns_.at(other).userId : -1) + "' x='0'><n>" +
           DataObjectCodec::cdata(name) + "</n><vs>" + vars + "</vs></b>";
}

// Buddies are kept by name in the connection, so a list may hold users who are offline, and it
// goes when the connection is dropped. Unknown actions fall through without an answer.
void RealtimeServer::handleBuddy(int connId, const std::string& action,
                                 const pugi::xml_node& body) {
    Connection& c = conns_.at(connId);
    std::string name = DataObjectCodec::text(body.child("n"));
    if (action == "loadB") {
        std::string list;
        for (const std::string& b : c.buddies) {
            list += buddyXml(b);
        }
        std::string mine;
        for (const auto& [k, v] : c.buddyVariables.asObject()) {
            mine += "<v n='" + DataObjectCodec::escape(k) + "'>" +
                    DataObjectCodec::cdata(v.toString()) + "</v>";
        }
        sendSys(connId, "bList", -1, "<mv>" + mine + "</mv><bList>" + list + "</bList>");
    } else if (action == "addB") {
        // An empty name, the user's own name and a duplicate are ignored without a reply.
        if (name.empty() || name == c.name ||
            std::find(c.buddies.begin(), c.buddies.end(), name) != c.buddies.end()) {
            return;
        }
        if (c.buddies.size() >= MAX_BUDDIES) {
            sendSys(connId, "bList", -1, "<err>Buddy list is full</err>");
            return;
        }
        c.buddies.push_back(name);
        sendSys(connId, "bUpd", -1, buddyXml(name));
    } else if (action == "remB") {
        auto it = std::find(c.buddies.begin(), c.buddies.end(), name);
        if (it != c.buddies.end()) {
            c.buddies.erase(it);
            sendSys(connId, "remB", -1, "<n>" + DataObjectCodec::cdata(name) + "</n>");
        }
    } else if (action == "setBvars") {
        for (auto v = body.child("vars").child("var"); v; v = v.next_sibling("var")) {
            std::string n = v.attribute("n").value();
            if (!n.empty() && c.buddyVariables.size() < 32) {
                c.buddyVariables.set(n, DataObjectCodec::text(v));
            }
        }
        // Everyone who keeps us in their list sees the change.
        for (auto& [id, other] : conns_) {
            if (id != connId && other.loggedIn &&
                std::find(other.buddies.begin(), other.buddies.end(), c.name) !=
                    other.buddies.end()) {
                // Sending while iterating over conns_ works because write marks a failing
                // connection instead of erasing it.
                sendSys(id, "bUpd", -1, buddyXml(c.name));
            }
        }
    }
}

// The body's text is itself a serialized object, decoded in a second step, that holds the
// extension name, command and parameters. If it cannot be decoded, the request is dropped.
void RealtimeServer::handleXtXml(int connId, const pugi::xml_node& body) {
    if (std::string(body.attribute("action").value()) != "xtReq") {
        return;
    }
    auto data = DataObjectCodec::deserialize(DataObjectCodec::text(body));
    if (!data) {
        return;
    }
    extension(connId, (*data)["name"].toString(), (*data)["cmd"].toString(), (*data)["param"],
              rt::XtProtocol::Xml);
}

// Expects {"t":"xt","b":{"x":extension,"c":command,"p":params}}; other JSON is ignored.
void RealtimeServer::handleJson(int connId, std::string_view message) {
    auto v = rt::Value::parseJson(message);
    if (!v || !v->isObject() || (*v)["t"].toString() != "xt") {
        return;
    }
    const rt::Value& b = (*v)["b"];
    extension(connId, b["x"].toString(), b["c"].toString(), b["p"], rt::XtProtocol::Json);
}

// The message must start and end with the separator. %xt%veltora%join%3%5% splits into xt,
// veltora, join, 3 and 5, and the zone gets the arguments ["5"]; the room field is required but
// not passed on.
void RealtimeServer::handleString(int connId, std::string_view message) {
    if (message.size() < 2 || message.back() != SEPARATOR) {
        return;
    }
    std::vector<std::string> fields;
    std::string_view inner = message.substr(1, message.size() - 2);
    std::size_t pos = 0;
    while (true) {
        auto at = inner.find(SEPARATOR, pos);
        // Empty fields are kept, so "a%%b" gives three fields and later arguments hold their
        // positions.
        fields.emplace_back(inner.substr(pos, at == std::string_view::npos ? at : at - pos));
        if (at == std::string_view::npos) {
            break;
        }
        pos = at + 1;
    }
    // xt, extension, command, room, arguments...
    if (fields.size() < 4 || fields[0] != "xt") {
        return;
    }
    rt::Value args = rt::Value::array();
    for (std::size_t i = 4; i < fields.size(); ++i) {
        args.push(fields[i]);
    }
    extension(connId, fields[1], fields[2], args, rt::XtProtocol::Str);
}

// The common end of the three request forms: without a login or with an empty command nothing
// reaches the zone. The form is passed along so that the zone knows how the request came.
void RealtimeServer::extension(int connId, const std::string& ext, const std::string& cmd,
                               const rt::Value& params, rt::XtProtocol form) {
    auto it = conns_.find(connId);
    if (it == conns_.end() || !it->second.loggedIn || cmd.empty()) {
        return;
    }
    zone_.onExtension(*this, connId, ext, cmd, params, form);
}

}  // namespace devserver
