/*
 * Runs server and peers in one process over loopback: each test starts a RealtimeServer, connects
 * peers to it and checks what comes back. The project's own client, wrapped in ZoneClient, covers
 * the normal exchange of logins, rooms, variables and buddies, while raw sockets send bytes the
 * test chooses. A message ends in a zero byte, and the version check has to come before a login,
 * so raw peers that log in do both in that order. EchoZone records what reaches it, and tests read
 * that record under the server's lock.
 */
#include "realtime/RealtimeServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "devserver/realtime/ZoneClient.h"

namespace devtest {
namespace {

// A zone that takes the name "ok" and answers every extension message in the three forms.
class EchoZone : public devserver::RealtimeZone {
  public:
    struct Seen {
        std::string extension, command;
        rt::Value params;
        rt::XtProtocol form;
    };
    std::string name() const override { return "echo"; }
    LoginResult login(devserver::ZoneHost&, int, const std::string& user,
                      const std::string& password) override {
        // A refusal carries the password back, so "pw" gives "Who? pw": the test sees both that
        // the password arrived and that the zone's own text reaches the client.
        LoginResult r;
        r.ok = user == "ok" || user == "ok2";
        r.error = r.ok ? "" : "Who? " + password;
        return r;
    }
    void onExtension(devserver::ZoneHost& host, int connId, const std::string& ext,
                     const std::string& cmd, const rt::Value& params,
                     rt::XtProtocol form) override {
        // Cloned because the record is read long after this call, when the caller's value may be
        // gone.
        seen.push_back({ext, cmd, params.clone(), form});
        // Two replies go out per message, whatever form it came in: "move" gives "moveOK" once as
        // JSON and once as a string. The JSON one goes first, and a test that waits for the first
        // "moveOK" counts on that to find named parameters.
        host.sendJson(connId, cmd + "OK", params);
        host.sendStr(connId, ext, cmd + "OK", {"a%b", "c"}, 7);
    }
    void onLeave(devserver::ZoneHost&, int) override { ++left; }
    void tick(devserver::ZoneHost&) override {}

    std::vector<Seen> seen;
    int left = 0;
};

class RealtimeServerTest : public ::testing::Test {
  protected:
    // Port 0 lets the system pick a free port, so runs side by side do not collide; the tests take
    // the real number from server.port().
    void SetUp() override { ASSERT_TRUE(server.start(0)); }
    void TearDown() override { server.stop(); }

    // Declared before the server that is built on it: members are destroyed in reverse order, so
    // the zone outlives the server.
    EchoZone zone;
    devserver::RealtimeServer server{zone};
};

// One connection goes through two refused logins before the accepted one, so a refusal must leave
// it open and usable.
TEST_F(RealtimeServerTest, HandshakeLoginRoomListRoomAndRoundTrip) {
    ZoneClient c;
    ASSERT_TRUE(c.connect(server.port()));
    EXPECT_FALSE(c.login("other", "ok", "")) << "an unknown zone";
    EXPECT_EQ(c.loginError, "Unknown zone");
    EXPECT_FALSE(c.login("echo", "<bob's & co>", "pw"));
    EXPECT_EQ(c.loginError, "Who? pw") << "the refusal's text comes through escaped";
    ASSERT_TRUE(c.login("echo", "ok", ""));
    EXPECT_GT(c.client.myUserId(), 0);
    EXPECT_EQ(c.client.myUserName(), "ok");
    // The client asks for the room list by itself after the login.
    ASSERT_TRUE(c.pumpUntil([&] { return c.client.getRoomByName("Lobby") != nullptr; }));
    ASSERT_TRUE(c.client.joinRoom("Lobby"));
    ASSERT_TRUE(c.pumpUntil([&] { return !c.rooms.empty(); }));
    EXPECT_EQ(c.client.activeRoomId(), devserver::RealtimeServer::LOBBY_ROOM);
    ASSERT_EQ(c.rooms[0].users.size(), 1u);
    EXPECT_EQ(c.rooms[0].users.begin()->second.name, "ok");

    // A negative start means "no answer yet"; 0 would not do, as it would satisfy the wait below
    // before any answer came.
    double elapsed = -1;
    c.client.onRoundTripResponse.add([&](double ms) { elapsed = ms; });
    ASSERT_TRUE(c.client.roundTripBench());
    ASSERT_TRUE(c.pumpUntil([&] { return elapsed >= 0; }));
}

TEST_F(RealtimeServerTest, ExtensionMessagesInEveryFormReachTheZoneAndComeBack) {
    ZoneClient c;
    ASSERT_TRUE(c.connect(server.port()));
    ASSERT_TRUE(c.login("echo", "ok", ""));
    rt::Value params = rt::Value::object({{"x", 3}, {"who", "<a & b>"}});
    // The order matters: the checks below take seen[0] as the XML message, seen[1] as the JSON one
    // and seen[2] as the string one.
    const rt::XtProtocol forms[] = {rt::XtProtocol::Xml, rt::XtProtocol::Json, rt::XtProtocol::Str};
    for (auto form : forms) {
        ASSERT_TRUE(c.client.sendXtMessage("game", "move", params, form, 1));
    }
    // Three messages with two replies each make six.
    ASSERT_TRUE(c.pumpUntil([&] { return c.xts.size() >= 6; }));
    EXPECT_EQ(c.named("moveOK").size(), 6u);
    // The server writes to the zone's record while it runs, so it is read under the lock. The
    // ASSERT inside leaves just the lambda, not the test.
    server.withLock([&] {
        ASSERT_EQ(zone.seen.size(), 3u);
        for (const auto& s : zone.seen) {
            EXPECT_EQ(s.extension, "game");
            EXPECT_EQ(s.command, "move");
        }
        EXPECT_EQ(zone.seen[0].params["who"].toString(), "<a & b>");
        EXPECT_EQ(zone.seen[0].params["x"].toNumber(), 3);
        EXPECT_EQ(zone.seen[1].params.toJson(), params.toJson());
        // The string form carries the values as a list of texts.
        EXPECT_EQ(zone.seen[2].params.toJson(), R"(["3","<a & b>"])");
    });
    // Takes the first "moveOK", the JSON reply to the first message, so its parameters can be
    // looked up by name.
    rt::Value json = c.waitFor("moveOK");
    EXPECT_EQ(json["who"].toString(), "<a & b>");
    // The zone's string reply: a separator inside a field is taken out, so the fields stay.
    bool sawString = false;
    for (const auto& x : c.xts) {
        if (x.form == rt::XtProtocol::Str) {
            EXPECT_EQ(x.data.toJson(), R"(["game","moveOK","7","ab","c"])");
            sawString = true;
        }
    }
    EXPECT_TRUE(sawString);
}

TEST_F(RealtimeServerTest, RoomMatesSeeEachOtherAndTheirVariables) {
    ZoneClient a, b;
    ASSERT_TRUE(a.connect(server.port()));
    ASSERT_TRUE(a.login("echo", "ok", ""));
    ASSERT_TRUE(b.connect(server.port()));
    ASSERT_TRUE(b.login("echo", "ok2", ""));
    // The first client is fully in the room before the second joins, so the second one's view on
    // entry must already hold both users.
    for (ZoneClient* c : {&a, &b}) {
        ASSERT_TRUE(c->pumpUntil([&] { return c->client.getRoomByName("Lobby") != nullptr; }));
        c->client.joinRoom("Lobby");
        ASSERT_TRUE(c->pumpUntil([&] { return !c->rooms.empty(); }));
    }
    EXPECT_EQ(b.rooms[0].users.size(), 2u);
    std::vector<std::string> events;
    a.client.onEvent.add(
        [&](const std::string& type, const rt::Value&) { events.push_back(type); });
    ASSERT_TRUE(b.client.setUserVariables(rt::Value::object({{"mood", "happy"}, {"n", 4}})));
    // The first client's copy of the room changes as it pumps, so the event has to be seen before
    // the variables are looked up.
    ASSERT_TRUE(a.pumpUntil([&] {
        return std::find(events.begin(), events.end(), "onUserVariablesUpdate") != events.end();
    }));
    const rt::RealtimeRoom* lobby = a.client.getRoom(devserver::RealtimeServer::LOBBY_ROOM);
    ASSERT_NE(lobby, nullptr);
    auto bob = lobby->users.find(b.client.myUserId());
    ASSERT_NE(bob, lobby->users.end());
    EXPECT_EQ(bob->second.variables["mood"].toString(), "happy");
    EXPECT_EQ(bob->second.variables["n"].toNumber(), 4);

    int gone = -1;
    a.client.onUserLeaveRoom.add([&](int, int id, const std::string&) { gone = id; });
    // Read before the disconnect, so the comparison does not depend on what the client keeps of
    // its identity afterwards.
    int bobId = b.client.myUserId();
    b.client.disconnect();
    ASSERT_TRUE(a.pumpUntil([&] { return gone == bobId; }));
    server.withLock([&] { EXPECT_EQ(zone.left, 1); });
}

TEST_F(RealtimeServerTest, TheProtocolsOwnBuddyListFollowsPresence) {
    ZoneClient a, b;
    ASSERT_TRUE(a.connect(server.port()));
    ASSERT_TRUE(a.login("echo", "ok", ""));
    // The name is added before its owner has logged in. The list loaded after that login must then
    // show the buddy online, with the id of the live session.
    ASSERT_TRUE(a.client.addBuddy("ok2"));
    int updates = 0;
    a.client.onBuddyListUpdate.add([&](const rt::RealtimeBuddy&) { ++updates; });
    ASSERT_TRUE(a.pumpUntil([&] { return updates == 1; }));
    ASSERT_TRUE(b.connect(server.port()));
    ASSERT_TRUE(b.login("echo", "ok2", ""));
    bool listed = false;
    a.client.onBuddyList.add([&] { listed = true; });
    ASSERT_TRUE(a.client.loadBuddyList());
    ASSERT_TRUE(a.pumpUntil([&] { return listed; }));
    ASSERT_EQ(a.client.buddyList().size(), 1u);
    EXPECT_TRUE(a.client.buddyList()[0].online);
    EXPECT_EQ(a.client.buddyList()[0].id, b.client.myUserId());
}

// A raw socket, for bytes the client would never send.
class RawPeer {
  public:
    explicit RawPeer(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawPeer() { ::close(fd_); }
    bool connected() const { return connected_; }
    // MSG_NOSIGNAL turns a write to a socket the server has closed into a plain error; otherwise
    // SIGPIPE would end the whole test process. The result is ignored, as several tests write to
    // peers that may be closed already.
    void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Everything until the zero byte, "" once the server has closed.
    std::string readMessage() {
        std::string out;
        char c;
        while (true) {
            pollfd p{fd_, POLLIN, 0};
            // The 5000 ms bound applies to each byte, not to the whole message. A timeout, an
            // orderly close (recv gives 0) and a reset (recv gives -1) all end here, returning
            // whatever part has arrived.
            if (poll(&p, 1, 5000) <= 0 || ::recv(fd_, &c, 1, 0) != 1) {
                return out.empty() ? "" : out;
            }
            if (c == '\0') {
                return out;
            }
            out += c;
        }
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

TEST_F(RealtimeServerTest, GarbageIsIgnoredAndAnEndlessMessageClosesTheConnection) {
    RawPeer peer(server.port());
    ASSERT_TRUE(peer.connected());
    // The length is given because the text holds zero bytes: without it the string would stop
    // after "hello". It counts 5 + 1 + 18 + 1 + 7 + 1 + 4 + 1 = 38, four broken messages each with
    // its terminator.
    peer.send(std::string("hello\0<msg t='sys'><body\0{\"t\":5}\0%xt%\0", 38));
    // Nothing is answered before the version check, not even a login.
    peer.send(std::string("<msg t='sys'><body action='login' r='0'><login z='echo'><nick>ok</nick>"
                          "<pword></pword></login></body></msg>") +
              '\0');
    peer.send(std::string("<msg t='sys'><body action='verChk' r='0'><ver v='161' /></body></msg>") +
              '\0');
    // The first message read must be the answer to the version check, which proves that the
    // garbage and the early login before it drew no reply.
    EXPECT_EQ(peer.readMessage(), "<msg t='sys'><body action='apiOK' r='0'></body></msg>");
    peer.send(std::string("<policy-file-request/>") + '\0');
    EXPECT_NE(peer.readMessage().find("cross-domain-policy"), std::string::npos);

    // No zero byte follows, so the server sees one message that grows past its limit without
    // ending.
    std::string endless(devserver::RealtimeServer::MAX_MESSAGE_BYTES + 10, 'x');
    peer.send("<" + endless);
    EXPECT_EQ(peer.readMessage(), "") << "closed";
}

// Builds one complete system message, terminator included. The zero byte is made with
// std::string(1, '\0') because appending the literal "\0" would add nothing.
std::string sys(const std::string& action, const std::string& payload, int room = 0) {
    return "<msg t='sys'><body action='" + action + "' r='" + std::to_string(room) + "'>" +
           payload + "</body></msg>" + std::string(1, '\0');
}

// Reads messages until one holds `part`; "" once the server closed or nothing more came.
std::string readUntil(RawPeer& peer, const std::string& part) {
    // Messages that do not match are dropped, so whatever the server sends in between does not
    // disturb a test; a caller cannot go back to them later.
    while (true) {
        std::string m = peer.readMessage();
        if (m.empty() || m.find(part) != std::string::npos) {
            return m;
        }
    }
}

// The name travels in CDATA, so it may hold markup characters, though not the sequence that ends
// CDATA. A failed ASSERT returns from this helper alone, and the calling test carries on.
void handshakeAndLogin(RawPeer& peer, const std::string& name) {
    peer.send(sys("verChk", "<ver v='161' />"));
    ASSERT_NE(readUntil(peer, "apiOK"), "");
    peer.send(sys("login",
                  "<login z='echo'><nick><![CDATA[" + name + "]]></nick><pword></pword></login>"));
    ASSERT_NE(readUntil(peer, "logOK"), "");
}

// The hostile peer: sockets that open and then say nothing, before the version check or after
// it. On the server's clock they lose their place at the deadline, a player's stays.
TEST(RealtimeServerDeadlines, PeersThatNeverLogInAreClosedAtTheDeadline) {
    // Atomic because the server reads the clock while the test changes it, and declared first so
    // that it outlives the server holding the lambda.
    std::atomic<double> clock{0};
    EchoZone zone;
    devserver::RealtimeServer server{zone};
    server.setClock([&clock] { return clock.load(); });
    server.setLoginDeadline(1000);
    ASSERT_TRUE(server.start(0));
    RawPeer silent(server.port());
    RawPeer checkedOnly(server.port());
    RawPeer player(server.port());
    // This exchange also fixes the silent peer's start: connections are taken in order, so an
    // answer here means the earlier peer was accepted while the clock stood at 0. Were it accepted
    // at 999, its deadline would move to 1999.
    checkedOnly.send(sys("verChk", "<ver v='161' />"));
    ASSERT_NE(readUntil(checkedOnly, "apiOK"), "");
    handshakeAndLogin(player, "ok");
    // One short of the deadline. The player's round trip shows the server at work at this time.
    clock = 999;
    player.send(sys("roundTrip", "", 1));
    ASSERT_NE(readUntil(player, "roundTripRes"), "");
    // Peers accepted at 0 have now waited exactly 1000, so reaching the deadline is enough; it
    // need not be passed.
    clock = 1000;
    EXPECT_EQ(silent.readMessage(), "") << "closed";
    EXPECT_EQ(checkedOnly.readMessage(), "") << "closed";
    player.send(sys("roundTrip", "", 1));
    EXPECT_NE(readUntil(player, "roundTripRes"), "") << "a player is never timed out";
    server.stop();
}

// Full of peers that have not logged in, the server makes room for a newcomer by closing one
// of them: a silent one before one that has checked its version (as a client does at once),
// the one waiting longest first. Full of players, it says so before closing.
TEST(RealtimeServerDeadlines, AFullServerRefusesOnlyWhenFullOfPlayers) {
    EchoZone zone;
    devserver::RealtimeServer server{zone};
    // With two places the steps are: checked and silent fill them, first pushes out silent, second
    // pushes out checked, and late then finds two players and is refused.
    server.setMaxConnections(2);
    ASSERT_TRUE(server.start(0));
    RawPeer checked(server.port());
    checked.send(sys("verChk", "<ver v='161' />"));
    ASSERT_NE(readUntil(checked, "apiOK"), "");
    // Accepted before the next one: the server takes connections in the order they came.
    RawPeer silent(server.port());
    RawPeer first(server.port());
    handshakeAndLogin(first, "ok");
    EXPECT_EQ(silent.readMessage(), "") << "the silent one made room, though it came later";
    RawPeer second(server.port());
    handshakeAndLogin(second, "ok2");
    EXPECT_EQ(checked.readMessage(), "");

    RawPeer late(server.port());
    // The newcomer has sent nothing: the refusal comes on connecting, not in reply to a login.
    std::string refusal = late.readMessage();
    EXPECT_NE(refusal.find("logKO"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(devserver::RealtimeServer::FULL), std::string::npos) << refusal;
    EXPECT_EQ(late.readMessage(), "") << "closed after the refusal";
    first.send(sys("roundTrip", "", 1));
    EXPECT_NE(readUntil(first, "roundTripRes"), "");
    server.stop();
}

// Thousands of sockets that say nothing and hundreds that drip a message a byte at a time take
// no player's place: the server makes room among them, and a player who comes meanwhile logs in
// and is answered between their drips (the clock stands still: no deadline helps).
TEST(RealtimeServerDeadlines, ThousandsOfIdleAndDrippingPeersLeaveAPlayerPlaying) {
    constexpr int IDLE = 2000;
    constexpr int DRIPPING = 300;
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    // Raises the soft limit to the hard one, which needs no privilege. The result is read back
    // instead of trusting the call, and the test needs at least 2000 + 300 + 1024 = 3324: the
    // server's ends of the connections count against the same limit as the peers'.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    ASSERT_GE(files.rlim_cur, rlim_t{IDLE + DRIPPING + 1024}) << "too few descriptors";

    std::atomic<double> clock{0};
    EchoZone zone;
    devserver::RealtimeServer server{zone};
    server.setClock([&clock] { return clock.load(); });
    ASSERT_TRUE(server.start(0));
    // Held by pointer because RawPeer closes its descriptor when destroyed: a copy made as the
    // vector grows would close a socket still in use.
    std::vector<std::unique_ptr<RawPeer>> idle, dripping;
    for (int i = 0; i < IDLE; ++i) {
        idle.push_back(std::make_unique<RawPeer>(server.port()));
        ASSERT_TRUE(idle.back()->connected());
    }
    for (int i = 0; i < DRIPPING; ++i) {
        dripping.push_back(std::make_unique<RawPeer>(server.port()));
        ASSERT_TRUE(dripping.back()->connected());
    }
    const std::string check = sys("verChk", "<ver v='161' />");
    // Sends the same single byte to every dripping peer, including those the server has closed by
    // then, for which the write just fails.
    auto drip = [&](std::size_t at) {
        for (auto& p : dripping) {
            p->send(check.substr(at, 1));
        }
    };
    drip(0);
    RawPeer player(server.port());
    handshakeAndLogin(player, "ok");
    // Up to the message's last byte, its end never sent.
    for (std::size_t at = 1; at + 1 < check.size(); ++at) {
        drip(at);
        if (at % 8 == 0) {
            player.send(sys("roundTrip", "", 1));
            ASSERT_NE(readUntil(player, "roundTripRes"), "") << "byte " << at;
        }
    }
    server.stop();
}

// A crafted type attribute must not reach the room mates as markup of the server's own.
TEST_F(RealtimeServerTest, UserVariablesReachRoomMatesRebuiltNotRelayed) {
    RawPeer sender(server.port());
    RawPeer mate(server.port());
    handshakeAndLogin(sender, "ok");
    handshakeAndLogin(mate, "ok2");
    for (RawPeer* p : {&sender, &mate}) {
        p->send(sys("joinRoom", "<room id='1' pwd='' spec='0' leave='0' old='-1' />", -1));
        ASSERT_NE(readUntil(*p, "joinOK"), "");
    }
    // The first variable's type sits in double quotes and holds single quotes and markup. Copied
    // as it stands into a single-quoted attribute, it would close that attribute and hand the room
    // mate a second variable named "admin".
    sender.send(sys("setUvars",
                    "<vars><var n='mood' t=\"s' /><var n='admin' t='b'>1</var><x y='\">"
                    "<![CDATA[happy]]></var><var n='n' t='n'><![CDATA[4]]></var></vars>",
                    1));
    std::string update = readUntil(mate, "uVarsUpdate");
    ASSERT_NE(update, "");
    EXPECT_EQ(update.find("admin"), std::string::npos) << update;
    // The unknown type comes out as 'x' and the variable is kept, while the well-formed one beside
    // it passes with its type and value unchanged.
    EXPECT_NE(update.find("<var n='mood' t='x'>"), std::string::npos) << update;
    EXPECT_NE(update.find("<var n='n' t='n'><![CDATA[4]]></var>"), std::string::npos) << update;
}

}  // namespace
}  // namespace devtest
