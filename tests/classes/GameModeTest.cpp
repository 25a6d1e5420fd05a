/*
 * Drives GameMode from a play request to the game page. HTTP replies are given by hand, a recorder
 * writes popups and messages into seen, and the game server is mostly a port that never answers.
 * The flow checks credit, nickname and network, asks for the server address, joins, and ends on
 * the game page or in a popup. Tests read the outcome from seen, the pending HTTP requests and
 * SFSGame::joinAction. Much of this is static state, so it is reset around a test, and by
 * freshChannel between table cases.
 */
#include "classes/GameMode.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/PlayerWorld.h"
#include "classes/SFSGame.h"
#include "classes/playlist/PlaylistManager.h"
#include "classes/popup/PopupManager.h"
#include "platform/device/DeviceFacts.h"
#include "platform/display/Sprite.h"
#include "platform/sound/SoundManager.h"
#include "support/FakeGameConnection.h"
#include "support/RealtimePeer.h"
#include "support/WayInRecorder.h"

namespace velto {
namespace {

// A phone whose only answer that matters is its network state.
class PhoneFacts : public rt::DeviceFacts {
  public:
    std::string runtimeVersion() const override { return "AND 11,0"; }
    std::string operatingSystem() const override { return "Android"; }
    std::string cpuArchitecture() const override { return "ARM"; }
    double screenResolutionX() const override { return 800; }
    double screenResolutionY() const override { return 480; }
    double screenDPI() const override { return 240; }
    std::optional<std::string> language() const override { return "en"; }
    std::optional<std::string> locale() const override { return "en-GB"; }
    std::optional<std::string> currency() const override { return std::nullopt; }
    std::string capabilities() const override { return ""; }
    std::optional<NetworkState> networkInformation() const override { return network; }
    double memoryBytes() const override { return 1048576.0; }

    // Left empty, it makes the flow stop with the NO_CONNECTION error.
    std::optional<NetworkState> network;
};

// A popup with nothing of its own: its opener hears when it closes.
class ProbePopup : public rt::Sprite, public IPopup {
  public:
    // The signal is a member, so the returned pointer is good only as long as the popup lives.
    ClosedSignal* closed() override { return &closed_; }
    void onOpening() override {}
    void onOpened() override {}
    void onClosing() override {}
    void onClosed() override {}

  private:
    ClosedSignal closed_;
};

// A page that writes "go:NAME" into a list at every arrival and keeps the game request it got.
class ProbePage : public IPage {
  public:
    ProbePage(std::string name, std::vector<std::string>& seen, std::optional<GameData>& shown)
        : name_(std::move(name)), seen_(seen), shown_(shown) {}
    void init(const PageData&) override {}
    void enter(const PageData& data) override {
        seen_.push_back("go:" + name_);
        // An arrival overwrites the last request kept, and arriving at home does so too. A value
        // in shown therefore does not prove that the game page came up; seen tells which page it
        // was.
        shown_ = GameData::fromValue(data.value);
    }
    // Leaving is never refused, so a page change in these tests cannot fail because of the page
    // being left.
    bool exit(const std::string&) override { return true; }
    std::string pageName() const override { return name_; }
    rt::DisplayObjectPtr display() override { return nullptr; }

  private:
    std::string name_;
    // Both references point into the fixture, so a page must not be used after its test has ended.
    std::vector<std::string>& seen_;
    std::optional<GameData>& shown_;
};

class GameModeTest : public test::PlayerWorld {
  protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        GameMode::reset();
        PlaylistManager::reset();
        SFSGame::reset();
        PopupManager::reset();
        rt::SoundManager::shared().resetCounts();
        loggedIn();
        // With a nickname and five tokens, a TOKEN request passes the nickname and credit checks.
        // Tests about other steps rely on this.
        Player::me()->setPseudo("Bob");
        Player::me()->nbTokens = 5;
        Texts::processFile("game", R"(<?xml version="1.0" encoding="utf-8"?><datas><texts>
<text id="MSG_ERROR_NO_WIFI" en="Wi-Fi is needed to play"/>
</texts></datas>)");
        way = test::WayInRecorder::install(seen);
        for (const char* name : {"home", "game"}) {
            // The page writes into the fixture's lists, so the factory captures this along with
            // the name.
            Navigation::registerPage(
                name, [this, name] { return std::make_shared<ProbePage>(name, seen, shown); });
        }
        Navigation::go("home");
        // The arrival at home has just been recorded; without this, checks on the first entry
        // would find it.
        seen.clear();
        // The game server's address, where a connection waits unanswered.
        Config::setValue("SFS_HOST", "127.0.0.1");
        Config::setValue("SFS_PORT", silent.port());
    }
    void TearDown() override {
        GameMode::reset();
        PlaylistManager::reset();
        SFSGame::reset();
        PopupManager::reset();
        // The installed facts may point at phone, a member of this fixture, so they are withdrawn
        // before it is destroyed.
        rt::DeviceFacts::install(nullptr);
        PlayerWorld::TearDown();
    }

    // An empty charge leaves the field absent, which is not the same request as one with an empty
    // string in it.
    static GameData request(const std::string& charge, const std::string& playlist = "101") {
        GameData g;
        g.setPlaylistId(playlist);
        g.setMode("FEATURED");
        if (!charge.empty()) {
            g.setChargeMode(charge);
        }
        return g;
    }
    std::string sfsConfig(int port) const {
        return R"({"SFS_HOST":"127.0.0.1","SFS_PORT":)" + std::to_string(port) + "}";
    }
    // Answers the address request, then the join goes out.
    void answerSfsConfig() { answerSfsConfig(sfsConfig(silent.port())); }
    // The reply alone does not move the flow on; the frame after it lets the callback run and the
    // join go out.
    void answerSfsConfig(const std::string& body) {
        http.replyHttp("getSfsConfig", body);
        frame();
    }
    // Between the cases of a table: no request left holding a loader, no join pending.
    void freshChannel() {
        CallManager::reset();
        // findRequest would otherwise still see the last case's address request and take it for a
        // new one.
        http.pending.clear();
        CallManager::setup(std::string(BASE), 2, 10000);
        SFSGame::reset();
    }
    bool saw(const std::string& what) const {
        return std::find(seen.begin(), seen.end(), what) != seen.end();
    }
    int count(const std::string& what) const {
        return static_cast<int>(std::count(seen.begin(), seen.end(), what));
    }
    // The request the game-server connection was asked to join with, if any.
    static std::optional<GameData> joined() {
        // An empty command means that no join was asked for since the last reset.
        if (SFSGame::joinAction().command.empty()) {
            return std::nullopt;
        }
        return GameData::fromValue(SFSGame::joinAction().params);
    }
    // The game-server connection is on its way to the server.
    static bool connecting() {
        // There is no connection object before the first join, hence the null test. A local
        // connection can be complete by the time of the check, so both states count as under way.
        return SFSGame::sfs() && (SFSGame::sfs()->isConnecting() || SFSGame::sfs()->isConnected());
    }
    // The two limits split the probe times used here: 50 ms is below NETWORK_OK, 250 lies between
    // the two and 1000 is above NETWORK_WARNING. With the default of 0 no probe value is added.
    void onPhone(std::optional<rt::DeviceFacts::NetworkState> network, double probeMs = 0) {
        phone.network = network;
        rt::DeviceFacts::install(&phone);
        Device::type = Device::TYPE_MOBILE;
        Config::setValue("NETWORK_OK", 150);
        Config::setValue("NETWORK_WARNING", 400);
        if (probeMs > 0) {
            // The first probe value is only a warm-up; each counted one is halved.
            for (int i = 0; i < 3; ++i) {
                // For a probe time of 250, three values of 500 go in; the first is dropped and the
                // other two count as 250.
                Device::addBoostTrafficValue(probeMs * 2);
            }
        }
    }

    std::vector<std::string> seen;
    std::shared_ptr<test::WayInRecorder> way;
    std::optional<GameData> shown;
    PhoneFacts phone;
    testsupport::SilentPort silent;
};

// Tokens may be replaced by coins: with 0 tokens and 3 coins a TOKEN request is sent as COIN. The
// reverse does not hold, since COIN with 5 tokens ends in noCredit. An absent charge mode and
// UNLOCK pass with all balances at zero.
TEST_F(GameModeTest, CreditCheckDecidesOrEndsTheFlow) {
    struct Case {
        const char* charge;
        int tokens, coins, masters;
        const char* outcome;  // what the player meets first
        const char* chargeSent;
    };
    const Case cases[] = {
        {"FREE", 0, 0, 0, "wait:CONNECTING", "FREE"},
        {"TOKEN", 2, 0, 0, "wait:CONNECTING", "TOKEN"},
        {"TOKEN", 0, 3, 0, "wait:CONNECTING", "COIN"},
        {"TOKEN", 0, 0, 0, "noCredit:101", ""},
        {"COIN", 5, 0, 0, "noCredit:101", ""},
        {"MASTER", 5, 5, 0, "error:NO_MASTER:ERROR_NO_ACCESS_TITLE:OK:popup_error_NO_MASTER", ""},
        {"MASTER", 0, 0, 1, "wait:CONNECTING", "MASTER"},
        {"", 0, 0, 0, "wait:CONNECTING", ""},
        {"UNLOCK", 0, 0, 0, "wait:CONNECTING", "UNLOCK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.charge) + " " + std::to_string(c.tokens) + "/" +
                     std::to_string(c.coins) + "/" + std::to_string(c.masters));
        seen.clear();
        freshChannel();
        // The resets come before the balances are set and the flow starts, so that nothing of the
        // previous case carries over.
        GameMode::reset();
        PlaylistManager::reset();
        Player::me()->nbTokens = c.tokens;
        Player::me()->nbCoins = c.coins;
        Player::me()->nbMasters = c.masters;
        GameMode::startGame(request(c.charge));
        ASSERT_FALSE(seen.empty());
        // The first entry is compared because the flow may go on to record more after it.
        EXPECT_EQ(seen.front(), c.outcome);
        bool joins = std::string(c.outcome) == "wait:CONNECTING";
        // A request turned down for lack of credit must stop before the address is asked for.
        EXPECT_EQ(http.findRequest("getSfsConfig") >= 0, joins);
        if (joins) {
            answerSfsConfig();
            ASSERT_TRUE(joined());
            // The charge mode is read from the join itself, as the credit check may have changed
            // it.
            EXPECT_EQ(joined()->chargeMode(), c.chargeSent);
        } else {
            EXPECT_FALSE(joined());
        }
        // A shortage of masters entries reloads the catalogue; the others leave it be.
        bool noMaster = std::string(c.outcome).rfind("error:NO_MASTER", 0) == 0;
        EXPECT_EQ(http.findRequest("getmusic/playlists") >= 0, noMaster);
    }
}

// The old settings point nowhere useful, so a connection can succeed only if the reply was stored
// before the join read them. The order is checked from both sides: no connection object before the
// reply, and one client on the right server after it.
TEST_F(GameModeTest, AddressReplyIsWrittenIntoConfigBeforeTheJoin) {
    // Where nobody could answer; the server that does is only in the reply.
    Config::setValue("SFS_HOST", "192.0.2.1");
    Config::setValue("SFS_PORT", testsupport::refusedPort());
    testsupport::RealtimePeer server;
    GameMode::startGame(request("TOKEN"));
    ASSERT_GE(http.findRequest("getSfsConfig"), 0);
    auto fields = test::FakeHttpService::formFields(
        http.pending[static_cast<std::size_t>(http.findRequest("getSfsConfig"))].request.body);
    // The request names the player, and sfsId is 0 as the play request carries none.
    EXPECT_EQ(fields["userId"].toInt(), ME);
    EXPECT_EQ(fields["sfsId"].toInt(), 0);
    EXPECT_FALSE(joined());
    EXPECT_FALSE(SFSGame::sfs());
    answerSfsConfig(sfsConfig(server.port()));
    EXPECT_EQ(SFSGame::joinAction().command, "join");
    EXPECT_EQ(Config::getStr("SFS_HOST").value_or(""), "127.0.0.1");
    EXPECT_EQ(Config::getInt("SFS_PORT"), server.port());
    // The join's first connection reaches the server of the reply.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return server.clientCount() == 1; },
                                       [&] {
                                           // Client and server share this one thread, so both have
                                           // to be pumped for the connection to get through.
                                           SFSGame::sfs()->pump();
                                           server.pump();
                                       },
                                       [&] {
                                           auto fds = server.fds();
                                           // The client's socket joins the server's in the list,
                                           // so that both ends are covered.
                                           fds.push_back(SFSGame::sfs()->nativeHandle());
                                           return fds;
                                       }));
}

// The address request is a help and not a condition. After an error 500, or after no reply within
// the time limit, the join goes out with the host and port already in Config.
TEST_F(GameModeTest, FailedOrSilentAddressRequestStillJoins) {
    GameMode::startGame(request("TOKEN"));
    http.replyHttp("getSfsConfig", "oops", 500);
    advance(100);
    EXPECT_EQ(SFSGame::joinAction().command, "join");
    EXPECT_TRUE(connecting());
    EXPECT_EQ(Config::getStr("SFS_HOST").value_or(""), "127.0.0.1");
    EXPECT_EQ(Config::getInt("SFS_PORT"), silent.port());

    seen.clear();
    // Clears the first join, so that the command found below can come only from the second flow.
    SFSGame::reset();
    GameMode::startGame(request("TOKEN"));
    // Goes 500 ms past the limit, as no reply is ever given to this request.
    advance(GameMode::SFS_CONFIG_TIMEOUT + 500);
    EXPECT_EQ(SFSGame::joinAction().command, "join");
    EXPECT_TRUE(connecting());
}

// No private id leads to join, the reserved create value to createPrivate, and any other code,
// such as ABCD12, to joinPrivate.
TEST_F(GameModeTest, PrivateIdChoosesTheJoinEntryPoint) {
    struct Case {
        std::optional<std::string> privateId;
        const char* entry;
    };
    const Case cases[] = {{std::nullopt, "join"},
                          {std::string(GameData::CREATE_PRIVATE), "createPrivate"},
                          {std::string("ABCD12"), "joinPrivate"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        freshChannel();
        GameData g = request("TOKEN");
        if (c.privateId) {
            g.setPrivateId(*c.privateId);
        }
        GameMode::startGame(g);
        // startGame has already recorded a wait:CONNECTING. Dropping it here makes the count of
        // one below belong to the join.
        seen.clear();
        answerSfsConfig();
        EXPECT_EQ(SFSGame::joinAction().command, c.entry);
        // Each entry point connects once, and only one of them ran.
        EXPECT_EQ(count("wait:CONNECTING"), 1);
        EXPECT_TRUE(connecting());
    }
}

TEST_F(GameModeTest, JoinedClosesEveryPopupThenShowsTheGamePageOnce) {
    GameMode::startGame(request("TOKEN"));
    answerSfsConfig();
    // This popup is opened at once and the next one waits in the queue, so the test covers both
    // places where a popup can be.
    PopupManager::show(std::make_shared<ProbePopup>(), "popup_open",
                       [this](const PopupResult&) { seen.push_back("closeAll"); });
    PopupManager::add(std::make_shared<ProbePopup>(), "popup_queued",
                      [this](const PopupResult&) { seen.push_back("queued popup ran"); });
    ASSERT_TRUE(PopupManager::isInQueue("popup_queued"));
    // Plays the part of the server letting the player in; the silent port would never do so.
    SFSGame::onGameJoined().dispatch();
    ASSERT_TRUE(saw("go:game"));
    auto close = std::find(seen.begin(), seen.end(), "closeAll");
    auto go = std::find(seen.begin(), seen.end(), "go:game");
    // The popups must be gone before the page changes, so the position of both entries is compared
    // and not just their presence.
    EXPECT_LT(close, go);
    EXPECT_FALSE(PopupManager::isInQueue("popup_queued"));
    // A queued popup is dropped unopened, and its close callback must not run.
    EXPECT_FALSE(saw("queued popup ran"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->playlistId(), "101");
    // The flow stops listening once it is in the game.
    seen.clear();
    SFSGame::onGameJoined().dispatch();
    // Both signals are sent again, success and failure, because a listener left on either would
    // act in the middle of the game.
    SFSGame::onConnectionFailed().dispatch("CONNECTION_FAILED", rt::Value());
    EXPECT_TRUE(seen.empty());
}

// The flow ends alike for all six reasons: the connection is dropped, an error popup shows, the
// playlists are loaded again and the game page stays away. A report is sent just for the timeout
// and the failed connection.
TEST_F(GameModeTest, JoinFailuresShowTheirPopupAndReportWhenTheyShould) {
    struct Case {
        const char* reason;
        bool reported;
    };
    const Case cases[] = {{"USER_ALREADY_CONNECTED", false},
                          {"SFS_MAINTENANCE", false},
                          {"FEATURED_UNAVAILABLE", false},
                          {"JOIN_PRIVATE_FAILED", false},
                          {"JOIN_TIMEOUT", true},
                          {"CONNECTION_FAILED", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        seen.clear();
        freshChannel();
        PlaylistManager::reset();
        GameMode::startGame(request("TOKEN"));
        answerSfsConfig();
        // Makes sure there is a connection to lose; otherwise the check after the failure would
        // pass without proving anything.
        ASSERT_TRUE(connecting());
        SFSGame::onConnectionFailed().dispatch(c.reason, rt::Value("ERROR"));
        EXPECT_FALSE(connecting());
        EXPECT_TRUE(saw(std::string("error:") + c.reason + ":ERROR::connection_failed"));
        EXPECT_EQ(saw(std::string("report:") + c.reason), c.reported);
        EXPECT_GE(http.findRequest("getmusic/playlists"), 0);
        EXPECT_FALSE(saw("go:game"));
    }
}

// The player has five tokens here, so the local check lets the request through and the refusal
// comes later, during the join. The flow then asks for the balances again and shows the credit
// offer, without a report.
TEST_F(GameModeTest, NoTokenRefusalRefreshesBalancesAndOffersCredit) {
    GameMode::startGame(request("TOKEN"));
    answerSfsConfig();
    ASSERT_TRUE(connecting());
    SFSGame::onConnectionFailed().dispatch("NO_TOKEN", rt::Value());
    EXPECT_FALSE(connecting());
    EXPECT_TRUE(saw("noCredit:no_token"));
    EXPECT_TRUE(http.hasCall("getTokens"));
    EXPECT_FALSE(saw("report:NO_TOKEN"));
}

// Without a nickname the entry popup comes first, and the address request depends on its result.
// With pseudoSaved false the flow ends there; with true it goes on.
TEST_F(GameModeTest, NicknameEntryGatesTheJoin) {
    Player::me()->setPseudo("");
    way->pseudoSaved = false;
    GameMode::startGame(request("TOKEN"));
    EXPECT_TRUE(saw("savePseudo"));
    EXPECT_LT(http.findRequest("getSfsConfig"), 0);
    way->pseudoSaved = true;
    GameMode::startGame(request("TOKEN"));
    EXPECT_GE(http.findRequest("getSfsConfig"), 0);
}

// A probe below NETWORK_OK skips the meter popup. Otherwise the meter's answer decides, not the
// probe: 1000 ms with "ok" still joins. The answer "warning" leads to a yes/no question, where
// "no" ends the flow, and an empty answer means the meter was closed, which ends it too.
TEST_F(GameModeTest, NetworkCheckOnPhones) {
    struct Case {
        const char* name;
        std::optional<rt::DeviceFacts::NetworkState> network;
        double probeMs;
        bool wifiNeeded;
        const char* networkAnswer;
        const char* yesNo;
        const char* firstSeen;  // "" when the flow goes straight on
        bool joins;
    };
    const Case cases[] = {
        {"wifi, good", rt::DeviceFacts::NetworkState{true, true}, 50, false, "", "", "", true},
        {"no network", std::nullopt, 0, false, "", "", "error:NO_CONNECTION:ERROR::", false},
        {"data, wifi needed", rt::DeviceFacts::NetworkState{true, false}, 0, true, "", "",
         "message:Wi-Fi is needed to play", false},
        {"weak, meter ok", rt::DeviceFacts::NetworkState{true, true}, 1000, false, "ok", "",
         "network", true},
        {"fair, play", rt::DeviceFacts::NetworkState{true, true}, 250, false, "warning", "yes",
         "network", true},
        {"fair, back", rt::DeviceFacts::NetworkState{true, true}, 250, false, "warning", "no",
         "network", false},
        {"meter closed", rt::DeviceFacts::NetworkState{true, true}, 1000, false, "", "", "network",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Probe values are kept in Device, so those of the last case would count in this one
        // without the reset.
        Device::reset();
        seen.clear();
        freshChannel();
        onPhone(c.network, c.probeMs);
        Config::setValue("WIFI_NEEDED", c.wifiNeeded);
        way->networkAnswer = c.networkAnswer;
        way->yesNoAnswer = c.yesNo;
        GameMode::startGame(request("TOKEN"));
        if (*c.firstSeen) {
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.front(), c.firstSeen);
        } else {
            EXPECT_FALSE(saw("network"));
        }
        // The question about a weak connection must show for the "warning" answer and stay away
        // for the others.
        EXPECT_EQ(saw("yesno:weak_connection:PLAY/BACK"),
                  std::string(c.networkAnswer) == "warning");
        EXPECT_EQ(http.findRequest("getSfsConfig") >= 0, c.joins);
    }
}

// The message about Wi-Fi is still shown in debug mode, but it no longer ends the flow.
TEST_F(GameModeTest, WifiNeededGoesOnInDebugMode) {
    onPhone(rt::DeviceFacts::NetworkState{true, false});
    Config::setValue("WIFI_NEEDED", true);
    Config::setDEBUG(true);
    GameMode::startGame(request("TOKEN"));
    EXPECT_TRUE(saw("message:Wi-Fi is needed to play"));
    EXPECT_GE(http.findRequest("getSfsConfig"), 0);
}

TEST_F(GameModeTest, RequestsAreIgnoredOffTheHomePageOrDuringAGame) {
    {
        // The block bounds the life of the running game: it is the current instance while it
        // exists, and none is left once the block ends.
        test::FakeGameConnection conn;
        LiveGame running(GameData(), conn);
        ASSERT_EQ(LiveGame::instance(), &running);
        GameMode::startGame(request("TOKEN"));
        // The request is not even stored, so it cannot start later when the game is over.
        EXPECT_FALSE(GameMode::gameData());
        EXPECT_TRUE(seen.empty());
    }
    ASSERT_EQ(LiveGame::instance(), nullptr);

    ASSERT_TRUE(Navigation::go("game"));
    seen.clear();
    // With no game running, being on another page is enough for both calls to do nothing.
    GameMode::playGame();
    GameMode::joinPrivateGame(std::string("ABC"), "news");
    EXPECT_TRUE(seen.empty());

    ASSERT_TRUE(Navigation::go("home"));
    seen.clear();
    GameMode::playGame();
    EXPECT_TRUE(saw("playlists"));
    Config::setValue("CAN_PLAY", false);
    seen.clear();
    // Shows that the refusals above were silent. The forbidden sound belongs to CAN_PLAY being
    // off, and the total of one further down rules out any other sound.
    EXPECT_EQ(rt::SoundManager::shared().playCount("forbidden"), 0);
    GameMode::playGame("endGame");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(rt::SoundManager::shared().playCount("forbidden"), 1);
    EXPECT_EQ(rt::SoundManager::shared().totalPlayCount(), 1);
}

// CAN_PLAY alone opens nothing; the two private entries work after PRIVATE_GAMES is on as well.
// They then show different lists, in the order of the calls.
TEST_F(GameModeTest, PrivateGamesNeedBothSettings) {
    GameMode::privateGame();
    GameMode::createPrivateGame();
    EXPECT_TRUE(seen.empty());
    Config::setValue("CAN_PLAY", true);
    GameMode::privateGame();
    EXPECT_TRUE(seen.empty());
    Config::setValue("PRIVATE_GAMES", true);
    GameMode::privateGame();
    GameMode::createPrivateGame();
    EXPECT_EQ(seen, (std::vector<std::string>{"friends", "all:private"}));
}

// The "code-url" origin puts the popup in the queue, while the other two origins open it now. A
// missing code is recorded as an empty one, and the third argument adds "skip".
TEST_F(GameModeTest, JoinByCodeQueuesLaunchCodesAndTakesTheReturnedRequest) {
    GameMode::joinPrivateGame(std::string("K3Y"), "code-url");
    GameMode::joinPrivateGame(std::nullopt, "privateGamePopup");
    GameMode::joinPrivateGame(std::string("B0B"), "buddy_invite", true);
    EXPECT_EQ(seen, (std::vector<std::string>{"joinByCode:K3Y:queued", "joinByCode::now",
                                              "joinByCode:B0B:skip:now"}));
    seen.clear();
    // An empty result means the popup gave no request, so the flow must not start.
    way->joinByCodeDone(std::nullopt);
    EXPECT_TRUE(seen.empty());
    // The returned request has charge mode TOKEN and passes the usual checks on the player's five
    // tokens. The address is then asked for as in any other game, so it needs its answer before
    // the join is seen.
    way->joinByCodeDone(GameData::forPrivateCode("B0B", 2, "1.3.300"));
    answerSfsConfig();
    EXPECT_EQ(SFSGame::joinAction().command, "joinPrivate");
    ASSERT_TRUE(joined());
    EXPECT_EQ(joined()->privateId().value_or(""), "B0B");
}

}  // namespace
}  // namespace velto
