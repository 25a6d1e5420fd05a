/*
 * Drives a real client over loopback sockets against a scripted peer, and checks both the exact
 * text the client sends and the events it raises. Nothing moves by itself: each test pumps client
 * and peer in turn until a condition holds, and timeouts run on a manual clock the test advances.
 * A connection goes through the version check, then an optional login, and only then the rooms,
 * buddies and extension messages build on it. The fixture records the events in plain members for
 * the tests to compare. The last test repeats the path over the HTTP tunnel.
 */
#include "platform/realtime/DataObjectCodec.h"
#include "platform/realtime/RealtimeClient.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "support/BlueBoxPeer.h"
#include "support/RealtimePeer.h"

namespace {

using rt::RealtimeClient;
using rt::Value;
using rt::XtProtocol;
using testsupport::RealtimePeer;

// One extension response as it was delivered. The data is kept as JSON text, so that responses
// from all three wire forms can be compared as strings.
struct Xt {
    std::string cmd;
    std::string data;
    XtProtocol protocol;
};

class RealtimeClientTest : public ::testing::Test {
  protected:
    // The handlers are added before any test connects, so no event is missed. Connection and login
    // results share lastError, which holds the text of whichever came last.
    RealtimeClientTest() {
        client.onConnection.add([this](bool ok, const std::string& e) {
            connections.push_back(ok);
            lastError = e;
        });
        client.onConnectionLost.add([this] { ++lost; });
        client.onLogin.add([this](bool ok, const std::string& e) {
            logins.push_back(ok);
            lastError = e;
        });
        client.onExtensionResponse.add([this](const std::string& c, const Value& d, XtProtocol p) {
            xts.push_back({c, d.toJson(), p});
        });
    }

    // Pumps the client before the peer in each round. The client's handle is asked for anew each
    // time the descriptors are listed, because reconnecting may change it.
    bool pumpUntil(const std::function<bool()>& done) {
        return testsupport::pumpUntil(
            done,
            [this] {
                client.pump();
                peer.pump();
            },
            [this] {
                auto fds = peer.fds();
                fds.push_back(client.nativeHandle());
                return fds;
            });
    }

    // The asserts leave only this helper when they fail, not the test that called it. On success
    // the version check is the first message the peer has received, which is why later tests count
    // from index 1.
    void connect() {
        client.connect("127.0.0.1", peer.port());
        ASSERT_TRUE(pumpUntil([this] { return !connections.empty(); }));
        ASSERT_TRUE(connections.back());
    }

    void login() {
        connect();
        client.login("veltora", "jack", "secret");
        // Two messages are awaited, the version check and the login, so the answer below is not
        // sent before the peer has the request.
        ASSERT_TRUE(pumpUntil([this] { return peer.received().size() >= 2; }));
        peer.sendMessage(
            "<msg t='sys'><body action='logOK' r='0'><login id='12' mod='0' n='jack' "
            "/></body></msg>");
        ASSERT_TRUE(pumpUntil([this] { return !logins.empty(); }));
    }

    // Waits until the client's socket has bytes, then pumps it once.
    void pumpClientWhenReadable() {
        // Waiting for the socket first makes the single pump meaningful: without it the pump could
        // run before the bytes arrive and prove nothing. The wait is at most 2 seconds.
        pollfd p{client.nativeHandle(), POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 2000), 1);
        client.pump();
    }

    // Declared first so that the manual clock is in place before the peer and the client are
    // built, and is destroyed after them.
    rt::ScopedManualClock clock;
    RealtimePeer peer;
    RealtimeClient client;
    std::vector<bool> connections;
    std::vector<bool> logins;
    std::vector<Xt> xts;
    std::string lastError;
    // Counts losses instead of noting one, so that a loss reported twice is caught.
    int lost = 0;
};

TEST_F(RealtimeClientTest, ConnectsOnceTheServerAcceptsTheVersion) {
    connect();
    ASSERT_EQ(peer.received().size(), 1u);
    EXPECT_EQ(peer.received()[0],
              "<msg t='sys'><body action='verChk' r='0'><ver v='161' /></body></msg>");
    EXPECT_TRUE(client.isConnected());
}

TEST_F(RealtimeClientTest, OldApiAnswerFailsTheConnection) {
    // The peer's own answer to the version check is switched off before connecting, so the refusal
    // below is the only one the client gets.
    peer.autoHandshake = false;
    peer.onMessage = [this](std::size_t c, const std::string&) {
        peer.sendMessage(c, "<msg t='sys'><body action='apiKO' r='0'></body></msg>");
    };
    client.connect("127.0.0.1", peer.port());
    ASSERT_TRUE(pumpUntil([this] { return !connections.empty(); }));
    EXPECT_FALSE(connections[0]);
    EXPECT_FALSE(client.isConnected());
    // A connection that was never established is reported as failed, not as lost.
    EXPECT_EQ(lost, 0);
}

TEST_F(RealtimeClientTest, LoginSendsTheZoneAndReadsTheAnswer) {
    login();
    EXPECT_EQ(peer.received()[1],
              "<msg t='sys'><body action='login' r='0'><login z='veltora'><nick><![CDATA[jack]]>"
              "</nick><pword><![CDATA[secret]]></pword></login></body></msg>");
    EXPECT_EQ(logins, std::vector<bool>{true});
    // The id comes from the server's answer, not from the request: the peer sent id='12' in logOK.
    EXPECT_EQ(client.myUserId(), 12);
    EXPECT_EQ(client.myUserName(), "jack");
    // The room list is asked for by itself after a login.
    ASSERT_TRUE(pumpUntil([this] { return peer.received().size() >= 3; }));
    EXPECT_EQ(peer.received()[2], "<msg t='sys'><body action='getRmList' r='-1'></body></msg>");
}

// The login's password carries the session key; the debug output (on when the configuration
// says so) shows the login line without it, while the server still gets it whole.
TEST_F(RealtimeClientTest, DebugOutputNeverShowsTheLoginPassword) {
    std::vector<std::string> debugLines;
    client.setDebug(true);
    client.onDebugMessage.add([&](const std::string& line) { debugLines.push_back(line); });
    connect();
    const std::string profile = R"({"level":3,"authKey":"0123456789abcdef0123456789abcdef"})";
    client.login("veltora", "jack", profile);
    ASSERT_TRUE(pumpUntil([this] { return peer.received().size() >= 2; }));
    // The peer's copy is checked as well, so that hiding the key cannot be done by altering what
    // is sent.
    EXPECT_NE(peer.received()[1].find(profile), std::string::npos);
    bool loginShown = false;
    for (const std::string& line : debugLines) {
        EXPECT_EQ(line.find("0123456789abcdef"), std::string::npos) << line;
        // Requires the login line itself to appear among the debug lines; otherwise an empty debug
        // output would pass the check above.
        loginShown = loginShown || line.find("<nick><![CDATA[jack]]></nick>") != std::string::npos;
    }
    EXPECT_TRUE(loginShown);
}

TEST_F(RealtimeClientTest, RefusedLoginCarriesTheServersReason) {
    connect();
    client.login("veltora", "jack", "bad");
    // Installed after login() is called but before the pumping that lets the peer handle the
    // request. The search for the action keeps other messages from being answered.
    peer.onMessage = [this](std::size_t c, const std::string& m) {
        if (m.find("action='login'") != std::string::npos) {
            peer.sendMessage(
                c,
                "<msg t='sys'><body action='logKO' r='0'><login e='Bad password' /></body></msg>");
        }
    };
    ASSERT_TRUE(pumpUntil([this] { return !logins.empty(); }));
    EXPECT_FALSE(logins[0]);
    EXPECT_EQ(lastError, "Bad password");
    // A refused login leaves the id at -1, its value for nobody logged in.
    EXPECT_EQ(client.myUserId(), -1);
}

TEST_F(RealtimeClientTest, LoginFieldsCannotBreakOutOfTheirPlace) {
    connect();
    // Both values contain the sequence that ends a CDATA section, followed by markup that would
    // become real elements if it were written as it stands.
    std::string name = "a]]></nick><nick>b";
    std::string password = R"({"x":"]]><pword>p</pword>"})";
    client.login("zo'ne", name, password);
    ASSERT_TRUE(pumpUntil([this] { return peer.received().size() >= 2; }));
    // Parsed back with an XML reader instead of compared as text, because what counts is the value
    // the server would read, not how it was escaped.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(peer.received()[1].c_str()));
    auto l = doc.child("msg").child("body").child("login");
    // The zone stands in an attribute quoted with apostrophes, so its own apostrophe has to be
    // escaped there.
    EXPECT_STREQ(l.attribute("z").value(), "zo'ne");
    // The text may be spread over several CDATA nodes when its end marker is split, so the values
    // of all the children are joined.
    std::string nick, pword;
    for (auto c : l.child("nick").children())
        nick += c.value();
    for (auto c : l.child("pword").children())
        pword += c.value();
    EXPECT_EQ(nick, name);
    EXPECT_EQ(pword, password);
    EXPECT_FALSE(l.child("nick").next_sibling("nick"));
}

TEST_F(RealtimeClientTest, MessageSplitAcrossReadsAtEveryByte) {
    connect();
    std::string msg = R"({"t":"xt","b":{"r":-1,"o":{"_cmd":"status","n":1}}})";
    // The last cut is the full length of the message: everything has arrived but the terminator,
    // and still nothing may be delivered.
    for (std::size_t cut = 1; cut < msg.size() + 1; ++cut) {
        peer.sendRaw(0, msg.substr(0, cut));
        // Makes the client read the first part on its own. If both parts were sent before this
        // pump, they could arrive in one read and the split would not be tested.
        pumpClientWhenReadable();
        ASSERT_TRUE(xts.empty()) << cut;
        std::string rest = msg.substr(cut) + std::string(1, '\0');
        peer.sendRaw(0, rest);
        ASSERT_TRUE(pumpUntil([this] { return !xts.empty(); })) << cut;
        ASSERT_EQ(xts.size(), 1u);
        EXPECT_EQ(xts[0].cmd, "status");
        // Emptied for the next cut, since each round starts by requiring that nothing has been
        // delivered.
        xts.clear();
    }
}

TEST_F(RealtimeClientTest, SeveralMessagesInOneReadArriveInOrder) {
    connect();
    // Each message is 9 characters and a NUL, so three make 30 bytes. The explicit length keeps
    // the string from ending at the first NUL.
    peer.sendRaw(0, std::string("%xt%a%-1%\0%xt%b%-1%\0%xt%c%-1%\0", 30));
    ASSERT_TRUE(pumpUntil([this] { return xts.size() == 3; }));
    EXPECT_EQ(xts[0].cmd, "a");
    EXPECT_EQ(xts[1].cmd, "b");
    EXPECT_EQ(xts[2].cmd, "c");
}

TEST_F(RealtimeClientTest, RefusedPortFailsTheConnection) {
    client.connect("127.0.0.1", testsupport::refusedPort());
    ASSERT_TRUE(pumpUntil([this] { return !connections.empty(); }));
    EXPECT_FALSE(connections[0]);
    EXPECT_FALSE(client.isConnecting());
    EXPECT_EQ(lost, 0);
}

TEST_F(RealtimeClientTest, SilentPortTimesOutOnTheClock) {
    testsupport::SilentPort silent;
    client.setConnectTimeout(10000);
    client.connect("127.0.0.1", silent.port());
    // A few rounds with the clock standing still, to show that pumping alone does not bring the
    // timeout nearer.
    for (int i = 0; i < 20; ++i) {
        client.pump();
    }
    // One millisecond short of the 10000 nothing is reported; the next millisecond reaches the
    // limit exactly and fails the connection.
    clock.advance(9999);
    client.pump();
    EXPECT_TRUE(connections.empty());
    clock.advance(1);
    client.pump();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_FALSE(connections[0]);
    EXPECT_EQ(lastError, "connection timed out");
    // Long after the failure the count is still one, so the timer does not fire again for the same
    // attempt.
    clock.advance(100000);
    client.pump();
    EXPECT_EQ(connections.size(), 1u);
}

TEST_F(RealtimeClientTest, ClosingOurselvesReportsTheLossAtOnce) {
    login();
    client.disconnect();
    // Checked without a pump in between: the loss is raised inside disconnect() itself.
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(client.myUserId(), -1);
    // Lets the closing reach the peer, then checks that seeing it through does not count a second
    // loss.
    ASSERT_TRUE(pumpUntil([this] { return peer.clientClosed(0); }));
    EXPECT_EQ(lost, 1);
    // Closing what is not open reports nothing.
    client.disconnect();
    EXPECT_EQ(lost, 1);
}

TEST_F(RealtimeClientTest, PeerClosingReportsTheLoss) {
    connect();
    peer.closeClient(0);
    ASSERT_TRUE(pumpUntil([this] { return lost == 1; }));
    EXPECT_FALSE(client.isConnected());
}

TEST_F(RealtimeClientTest, LateMessagesOfAnOldConnectionNeverReachTheNewOne) {
    connect();
    // Runs inside the delivery of "first", after the fixture's own handler has recorded it. It
    // replaces the connection while the client is still going through the bytes of the old one.
    client.onExtensionResponse.add([this](const std::string& c, const Value&, XtProtocol) {
        if (c == "first") {
            client.disconnect();
            client.connect("127.0.0.1", peer.port());
        }
    });
    // Sent as one block of 14 + 15 = 29 bytes, so "second" is normally already read when the
    // handler disconnects and has to be discarded with the old link.
    peer.sendRaw(0, std::string("%xt%first%-1%\0%xt%second%-1%\0", 29));
    ASSERT_TRUE(pumpUntil([this] { return connections.size() == 2; }));
    ASSERT_EQ(xts.size(), 1u);
    EXPECT_EQ(xts[0].cmd, "first");
    // This one loss comes from the handler's own disconnect().
    EXPECT_EQ(lost, 1);
    // The old link's end, seen later, is not the new link's loss.
    peer.closeClient(0);
    // A fixed number of rounds, because the expected result is that nothing happens and there is
    // no condition to wait for.
    for (int i = 0; i < 50; ++i) {
        client.pump();
        peer.pump();
    }
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(client.isConnected());
}

TEST_F(RealtimeClientTest, ExtensionResponsesInEveryForm) {
    connect();
    // The first three entries must be delivered with the command, data and form given; the others
    // leave no trace. In the string form the command stays the first element of the data, values
    // stay strings, and the empty field between two separators is kept as "".
    struct Case {
        std::string wire;
        std::string cmd;
        std::string data;
        XtProtocol protocol;
    } cases[] = {
        {"<msg t='xt'><body action='xtRes' r='-1'><![CDATA[<dataObj><var n='_cmd' t='s'>moveOK"
         "</var><var n='x' t='n'>3</var><obj t='a' o='list'><var n='0' t='s'>a</var></obj>"
         "</dataObj>]]></body></msg>",
         "moveOK", R"({"_cmd":"moveOK","x":3,"list":["a"]})", XtProtocol::Xml},
        {R"({"t":"xt","b":{"r":-1,"o":{"_cmd":"moveOK","x":3}}})", "moveOK",
         R"({"_cmd":"moveOK","x":3})", XtProtocol::Json},
        {"%xt%moveOK%7%3%%4%", "moveOK", R"(["moveOK","7","3","","4"])", XtProtocol::Str},
        // Not extension messages: ignored.
        {"<cross-domain-policy><allow-access-from domain='*' /></cross-domain-policy>", "", "",
         XtProtocol::Xml},
        {"ok", "", "", XtProtocol::Xml},
        {R"({"t":"sys","b":{}})", "", "", XtProtocol::Xml},
    };
    for (const auto& c : cases) {
        peer.sendMessage(0, c.wire);
    }
    // A marker sent last: messages arrive in order, so once it is delivered the ignored ones
    // before it have been handled too.
    peer.sendMessage(0, "%xt%end%-1%");
    ASSERT_TRUE(pumpUntil([this] { return !xts.empty() && xts.back().cmd == "end"; }));
    // Three responses and the marker.
    ASSERT_EQ(xts.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(xts[i].cmd, cases[i].cmd);
        EXPECT_EQ(xts[i].data, cases[i].data);
        EXPECT_EQ(xts[i].protocol, cases[i].protocol);
    }
}

TEST_F(RealtimeClientTest, ExtensionMessagesGoOutInEveryForm) {
    connect();
    // The string form has no names for its parameters, so they are given as an array and written
    // in order; the other two forms take an object.
    Value params = Value::array({3, "x", true});
    ASSERT_TRUE(client.sendXtMessage("game", "move", params, XtProtocol::Str, 7));
    ASSERT_TRUE(
        client.sendXtMessage("game", "move", Value::object({{"x", 3}}), XtProtocol::Json, 7));
    ASSERT_TRUE(
        client.sendXtMessage("game", "move", Value::object({{"x", 3}}), XtProtocol::Xml, 7));
    // Only the string message sent after this uses the new separator; the first one was already
    // written with the percent sign.
    ASSERT_TRUE(client.setRawProtocolSeparator("|"));
    ASSERT_TRUE(client.sendXtMessage("game", "ping", Value(), XtProtocol::Str));
    // The version check and the four messages sent above make five.
    ASSERT_TRUE(pumpUntil([this] { return peer.received().size() >= 5; }));
    const auto& r = peer.received();
    EXPECT_EQ(r[1], "%xt%game%move%7%3%x%true%");
    // Parsed before comparing, so that the envelope's own layout does not matter and only its
    // parts are checked.
    auto json = Value::parseJson(r[2]);
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["t"].toString(), "xt");
    EXPECT_EQ((*json)["b"].toJson(), R"({"x":"game","c":"move","r":7,"p":{"x":3}})");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(r[3].c_str()));
    auto body = doc.child("msg").child("body");
    EXPECT_STREQ(body.attribute("action").value(), "xtReq");
    // The parameters travel as a second XML document held as text inside the body, so that text is
    // taken out first and decoded on its own.
    auto obj = rt::DataObjectCodec::deserialize(rt::DataObjectCodec::text(body));
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->toJson(), R"({"name":"game","cmd":"move","param":{"x":3}})");
    // No room was passed, which gives -1, and the empty parameters add no field after it.
    EXPECT_EQ(r[4], "|xt|game|ping|-1|");
}

TEST_F(RealtimeClientTest, FieldsHoldingTheSeparatorAreRefused) {
    connect();
    // A separator within a field would split it in two for the receiver: "a%b" would read as "a"
    // and "b". The name is held to the same rule, and a NUL would end the whole message early.
    EXPECT_FALSE(client.sendXtMessage("qbell", "user", Value::array({"a%b"}), XtProtocol::Str));
    EXPECT_FALSE(client.sendXtMessage("qb%ell", "user", Value::array(), XtProtocol::Str));
    EXPECT_FALSE(client.sendXtMessage("qbell", "user", Value::array({std::string("a\0b", 3)}),
                                      XtProtocol::Str));
    EXPECT_TRUE(client.sendXtMessage("qbell", "user", Value::array({"ok"}), XtProtocol::Str));
    ASSERT_TRUE(pumpUntil([this] { return peer.received().size() >= 2; }));
    // Exactly two, the version check and the accepted message: the refused ones sent nothing, not
    // even a part.
    EXPECT_EQ(peer.received().size(), 2u);
    // An XML message begins with the first of these characters and a JSON message with the second,
    // so a string message must not. The third is refused for being longer than one character, and
    // the separator in use stays as it was.
    EXPECT_FALSE(client.setRawProtocolSeparator("<"));
    EXPECT_FALSE(client.setRawProtocolSeparator("{"));
    EXPECT_FALSE(client.setRawProtocolSeparator("%%"));
    EXPECT_EQ(client.rawProtocolSeparator(), '%');
}

TEST_F(RealtimeClientTest, RequestsWithoutAConnectionAreDropped) {
    EXPECT_FALSE(client.sendXtMessage("game", "buzz", Value::object(), XtProtocol::Json));
    EXPECT_FALSE(client.login("z", "n", "p"));
    EXPECT_FALSE(client.roundTripBench());
}

TEST_F(RealtimeClientTest, DecoderIsBounded) {
    // The bounds are set before connecting, so they hold from the first byte received.
    client.setMaxMessageSize(1024);
    client.setMaxNesting(8);
    connect();
    // Fifty nested arrays against a limit of 8, in well under 1024 bytes: the depth is what stops
    // this message, not its size.
    std::string deepJson =
        R"({"t":"xt","b":{"o":)" + std::string(50, '[') + std::string(50, ']') + "}}";
    peer.sendMessage(0, deepJson);
    std::string deepXml = "<msg t='xt'><body action='xtRes'><![CDATA[<dataObj>";
    for (int i = 0; i < 20; ++i)
        deepXml += "<obj t='o' o='x'>";
    for (int i = 0; i < 20; ++i)
        deepXml += "</obj>";
    deepXml += "</dataObj>]]></body></msg>";
    peer.sendMessage(0, deepXml);
    // Markup cut off in the middle of a tag. Like the two before it, it is dropped alone, and the
    // message after it still arrives on the same connection.
    peer.sendMessage(0, "<msg t='xt'><body action='xtRes'><![CDATA[<dataObj><var");
    peer.sendMessage(0, "%xt%still%-1%");
    ASSERT_TRUE(pumpUntil([this] { return !xts.empty(); }));
    ASSERT_EQ(xts.size(), 1u);
    EXPECT_EQ(xts[0].cmd, "still");
    EXPECT_TRUE(client.isConnected());

    // A message that never ends within the cap ends the connection.
    peer.sendRaw(0, std::string(2000, 'x'));
    // The 2000 bytes carry no terminator and exceed the cap of 1024. With no message end to resume
    // from, the connection is given up instead of one message dropped.
    ASSERT_TRUE(pumpUntil([this] { return lost == 1; }));
    EXPECT_FALSE(client.isConnected());
}

// Small messages that would decode into a great many values (the memory of a decoded value is
// many times its bytes) are dropped in every form; the same shapes within the bound arrive.
TEST_F(RealtimeClientTest, MessagesWithTooManyPartsAreDropped) {
    client.setMaxElements(100);
    connect();
    auto repeat = [](const std::string& part, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += part;
        }
        return out;
    };
    // Each separator adds an empty field, so 200 of them make more than 100 parts in little over
    // 200 bytes.
    auto stringForm = [&](int n) { return "%xt%str%-1%" + repeat("%", n); };
    auto jsonForm = [&](int n) {
        return R"({"t":"xt","b":{"o":{"_cmd":"json","a":[0)" + repeat(",0", n) + "]}}}";
    };
    auto xmlForm = [&](int n) {
        return "<msg t='xt'><body action='xtRes'><![CDATA[<dataObj><var n='_cmd' "
               "t='s'>xml</var>" +
               repeat("<var n='a' t='n'>1</var>", n) + "</dataObj>]]></body></msg>";
    };
    // Held as std::function because each lambda has its own type. They refer to repeat by
    // reference and so must not outlive it.
    const std::function<std::string(int)> forms[] = {stringForm, jsonForm, xmlForm};
    for (const auto& form : forms) {
        // The oversized message goes first, so the small one after it also shows that the
        // connection goes on. Three deliveries in all means each large one was dropped.
        peer.sendMessage(0, form(200));
        peer.sendMessage(0, form(20));
    }
    ASSERT_TRUE(pumpUntil([this] { return xts.size() >= 3; }));
    ASSERT_EQ(xts.size(), 3u);
    EXPECT_EQ(xts[0].cmd, "str");
    EXPECT_EQ(xts[1].cmd, "json");
    EXPECT_EQ(xts[2].cmd, "xml");
    EXPECT_TRUE(client.isConnected());
}

TEST_F(RealtimeClientTest, KeepAliveRoundTripsStayOutOfTheApplicationsMeasure) {
    std::vector<double> trips;
    client.onRoundTripResponse.add([&](double ms) { trips.push_back(ms); });
    // Set before the login. The clock stands still during it, so the first interval can be counted
    // from there.
    client.setKeepAliveInterval(30000);
    login();
    peer.onMessage = [this](std::size_t c, const std::string& m) {
        if (m.find("action='roundTrip'") != std::string::npos) {
            peer.sendMessage(c, "<msg t='sys'><body action='roundTripRes' r='-1'></body></msg>");
        }
    };
    auto roundTrips = [this] {
        int n = 0;
        for (const auto& m : peer.received())
            n += m.find("action='roundTrip'") != std::string::npos;
        return n;
    };
    // Nothing is sent at 29999; one more millisecond completes the 30000 and sends the keep-alive.
    clock.advance(29999);
    client.pump();
    EXPECT_EQ(roundTrips(), 0);
    clock.advance(1);
    client.pump();
    ASSERT_TRUE(pumpUntil([&] { return roundTrips() == 1; }));
    // Gives the answer to the keep-alive time to come back. Had it been reported, it would stand
    // in trips ahead of the 42 compared at the end.
    for (int i = 0; i < 20; ++i) {
        client.pump();
        peer.pump();
    }
    client.roundTripBench();
    ASSERT_TRUE(pumpUntil([&] { return roundTrips() == 2; }));
    // The clock moves once the peer has the request and before the pumping that brings the answer
    // to the client, so the trip measures 42 ms.
    clock.advance(42);
    ASSERT_TRUE(pumpUntil([&] { return !trips.empty(); }));
    EXPECT_EQ(trips, std::vector<double>{42});
}

TEST_F(RealtimeClientTest, RoomListAndJoin) {
    login();
    std::vector<int> joined;
    client.onJoinRoom.add([&](const rt::RealtimeRoom& r) { joined.push_back(r.id); });
    peer.sendMessage(
        "<msg t='sys'><body action='rmList' r='0'><rmList><rm id='1' priv='0' temp='0' game='0' "
        "ucnt='3' scnt='0' maxu='50' maxs='0' lmb='0'><n><![CDATA[Lobby]]></n></rm><rm id='7' "
        "priv='1' temp='1' game='1' ucnt='1' scnt='0' maxu='2' maxs='4' lmb='0'><n>Duel 7</n>"
        "<vars><var n='map' t='s'><![CDATA[arena]]></var></vars></rm></rmList></body></msg>");
    ASSERT_TRUE(pumpUntil([this] { return client.rooms().size() == 2; }));
    // The first room's name is in CDATA and this one is plain text; both are read alike.
    EXPECT_EQ(client.getRoom(7)->name, "Duel 7");
    EXPECT_EQ(client.getRoom(7)->variables["map"].toString(), "arena");
    // The name is looked up in the list just received, which is why the request below carries
    // id='1'. Its old='-1' says that no room was active before.
    EXPECT_TRUE(client.joinRoom("Lobby"));
    EXPECT_FALSE(client.joinRoom(7));  // a join is already under way
    ASSERT_TRUE(
        pumpUntil([this] { return peer.received().back().find("joinRoom") != std::string::npos; }));
    EXPECT_EQ(peer.received().back(),
              "<msg t='sys'><body action='joinRoom' r='-1'><room id='1' pwd='' spec='0' "
              "leave='0' old='-1' /></body></msg>");
    peer.sendMessage(
        "<msg t='sys'><body action='joinOK' r='1'><pid id='1'/><vars></vars><uLs r='1'><u i='12' "
        "m='0' s='0' p='1'><n><![CDATA[jack]]></n><vars><var n='x' t='n'><![CDATA[10]]></var>"
        "</vars></u></uLs></body></msg>");
    ASSERT_TRUE(pumpUntil([&] { return !joined.empty(); }));
    EXPECT_EQ(client.activeRoomId(), 1);
    // The variable is sent as text with the type n, and is read back as a number.
    EXPECT_EQ(client.getRoom(1)->users.at(12).variables["x"].toNumber(), 10);
}

TEST_F(RealtimeClientTest, BuddyListAndUpdates) {
    login();
    int lists = 0;
    client.onBuddyList.add([&] { ++lists; });
    peer.sendMessage(
        "<msg t='sys'><body action='bList' r='-1'><mv><v n='mood'><![CDATA[happy]]></v></mv>"
        "<bList><b s='1' i='13' x='1'><n><![CDATA[anna]]></n><vs><v n='mood'><![CDATA[busy]]></v>"
        "<v n='k'>1</v></vs></b><b s='0' i='-1'><n>bob</n></b></bList></body></msg>");
    peer.sendMessage(
        "<msg t='sys'><body action='bUpd' r='-1'><b s='0' i='-1'><n>anna</n><vs><v n='mood'>away"
        "</v></vs></b></body></msg>");
    std::vector<std::string> errors;
    client.onBuddyListError.add([&](const std::string& e) { errors.push_back(e); });
    peer.sendMessage(
        "<msg t='sys'><body action='bList' r='-1'><err>Buddy list is full</err></body></msg>");
    // The error was sent last, so waiting for it ensures that the list and the update have been
    // handled as well.
    ASSERT_TRUE(pumpUntil([&] { return !errors.empty(); }));
    // Only the full list raises this event: neither the update nor the answer carrying an error
    // adds to it, and the error leaves the stored list in place.
    EXPECT_EQ(lists, 1);
    ASSERT_EQ(client.buddyList().size(), 2u);
    const auto& anna = client.buddyList()[0];
    // The update came with i='-1', so the buddy is found by name. What it carries replaces the old
    // state: s='0' puts her offline and mood becomes "away". What it leaves out stays: the block
    // from x='1' and the variable k.
    EXPECT_FALSE(anna.online);
    EXPECT_TRUE(anna.blocked);
    EXPECT_EQ(anna.variables.toJson(), R"({"mood":"away","k":"1"})");
    EXPECT_EQ(client.myBuddyVariables()["mood"].toString(), "happy");
    EXPECT_EQ(errors[0], "Buddy list is full");
}

TEST(RealtimeClientTunnel, FallsBackToHttpWhenTheSocketIsRefused) {
    rt::ScopedManualClock clock;
    testsupport::BlueBoxPeer box;
    RealtimeClient client;
    // With this on, a refused socket is not yet a failure: the client goes on to the tunnel, and a
    // single successful connection event is raised.
    client.setSmartConnect(true);
    client.setBlueBox("127.0.0.1", box.port());
    client.setHttpPollSpeed(0);
    std::vector<bool> connections;
    std::vector<std::string> cmds;
    int lost = 0;
    client.onConnection.add([&](bool ok, const std::string&) { connections.push_back(ok); });
    client.onConnectionLost.add([&] { ++lost; });
    client.onExtensionResponse.add(
        [&](const std::string& c, const Value&, XtProtocol) { cmds.push_back(c); });
    // Only the tunnel server's descriptors are waited on here; the client is pumped in each round
    // all the same.
    auto pumpUntil = [&](const std::function<bool()>& done) {
        return testsupport::pumpUntil(
            done,
            [&] {
                client.pump();
                box.pump();
            },
            [&] { return box.fds(); });
    };
    client.connect("127.0.0.1", testsupport::refusedPort());
    ASSERT_TRUE(pumpUntil([&] { return !connections.empty(); }));
    EXPECT_TRUE(connections[0]);
    EXPECT_TRUE(client.isHttpMode());
    EXPECT_EQ(box.requests()[0], "connect");

    client.login("veltora", "jack", "a b&c");
    ASSERT_TRUE(pumpUntil([&] { return box.messages().size() == 2; }));
    // The blank and the ampersand have a meaning of their own in an encoded form body, so finding
    // them unchanged shows that the message survives the trip.
    EXPECT_NE(box.messages()[1].find("<pword><![CDATA[a b&c]]></pword>"), std::string::npos);

    box.push("%xt%one%-1%");
    box.push(R"({"t":"xt","b":{"o":{"_cmd":"two"}}})");
    ASSERT_TRUE(pumpUntil([&] { return cmds.size() == 2; }));
    EXPECT_EQ(cmds, (std::vector<std::string>{"one", "two"}));

    // With the session gone on the server's side, the client reports the loss just as it does for
    // a closed socket.
    box.loseSession();
    ASSERT_TRUE(pumpUntil([&] { return lost == 1; }));
    EXPECT_FALSE(client.isConnected());
}

}  // namespace
