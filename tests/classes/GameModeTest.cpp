#include "classes/GameMode.h"

#include <optional>
#include <string>
#include <vector>

#include "classes/GameModeHooks.h"
#include "classes/PlayerWorld.h"
#include "classes/SFSGame.h"
#include "classes/playlist/PlaylistManager.h"
#include "platform/device/DeviceFacts.h"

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

    std::optional<NetworkState> network;
};

class GameModeTest : public test::PlayerWorld {
  protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        GameMode::reset();
        PlaylistManager::reset();
        SFSGame::reset();
        GameModeHooks::reset();
        loggedIn();
        Player::me()->setPseudo("Bob");
        Player::me()->nbTokens = 5;
        auto& h = GameModeHooks::current();
        h.currentPage = [this] { return page; };
        h.liveGameRunning = [this] { return liveGame; };
        h.playSound = [this](const std::string& s) { seen.push_back("sound:" + s); };
        h.showPlaylists = [this] { seen.push_back("playlists"); };
        h.showJoinPrivateGame = [this](const std::optional<std::string>& code, bool skip,
                                       bool queued,
                                       std::function<void(std::optional<GameData>)> done) {
            seen.push_back("joinByCode:" + code.value_or("") + (skip ? ":skip" : "") +
                           (queued ? ":queued" : ":now"));
            joinByCodeDone = std::move(done);
        };
        h.showFriendsCenter = [this] { seen.push_back("friends"); };
        h.showAllPlaylists = [this](bool p) { seen.push_back(p ? "all:private" : "all"); };
        h.showNoCredit = [this](const std::string& origin, std::function<void()>) {
            seen.push_back("noCredit:" + origin);
        };
        h.showNetwork = [this](GameModeHooks::Answer done) {
            seen.push_back("network");
            done(networkAnswer);
        };
        h.showSavePseudo = [this](std::function<void(bool)> done) {
            seen.push_back("savePseudo");
            done(pseudoSaved);
        };
        h.showError = [this](const std::string& code, const std::string& title,
                             const std::string& button, const std::string& id) {
            seen.push_back("error:" + code + ":" + title + ":" + button + ":" + id);
        };
        h.showMessage = [this](const std::string& id) { seen.push_back("message:" + id); };
        h.askYesNo = [this](const std::string&, const std::string&, const std::string& yes,
                            const std::string& no, const std::string& id,
                            GameModeHooks::Answer done) {
            seen.push_back("yesno:" + id + ":" + yes + "/" + no);
            done(yesNoAnswer);
        };
        h.closeAllPopups = [this] { seen.push_back("closeAll"); };
        h.wait = [this](const std::string& id) { seen.push_back("wait:" + id); };
        h.stopWait = [this] { seen.push_back("stopWait"); };
        h.sendFlashLogs = [this](const std::string& t) { seen.push_back("report:" + t); };
        h.navigate = [this](const std::string& p, const GameData& g) {
            seen.push_back("go:" + p);
            shown = g;
        };
        h.join = [this](GameData& g) {
            seen.push_back("join");
            joined = g;
        };
        h.createPrivate = [this](GameData& g) {
            seen.push_back("createPrivate");
            joined = g;
        };
        h.joinPrivate = [this](const GameData& g) {
            seen.push_back("joinPrivate");
            joined = g;
        };
        h.disconnect = [this] { seen.push_back("disconnect"); };
    }
    void TearDown() override {
        GameModeHooks::reset();
        GameMode::reset();
        PlaylistManager::reset();
        SFSGame::reset();
        rt::DeviceFacts::install(nullptr);
        PlayerWorld::TearDown();
    }

    static GameData request(const std::string& charge, const std::string& playlist = "101") {
        GameData g;
        g.setPlaylistId(playlist);
        g.setMode("FEATURED");
        if (!charge.empty()) {
            g.setChargeMode(charge);
        }
        return g;
    }
    // Answers the address request, then the join goes out.
    void answerSfsConfig(const std::string& body = R"({"SFS_HOST":"10.0.0.9","SFS_PORT":9400})") {
        http.replyHttp("getSfsConfig", body);
        frame();
    }
    // Between the cases of a table: no request left holding a loader.
    void freshChannel() {
        CallManager::reset();
        http.pending.clear();
        CallManager::setup(std::string(BASE), 2, 10000);
    }
    bool saw(const std::string& what) const {
        return std::find(seen.begin(), seen.end(), what) != seen.end();
    }
    void onPhone(std::optional<rt::DeviceFacts::NetworkState> network, double probeMs = 0) {
        phone.network = network;
        rt::DeviceFacts::install(&phone);
        Device::type = Device::TYPE_MOBILE;
        Config::setValue("NETWORK_OK", 150);
        Config::setValue("NETWORK_WARNING", 400);
        if (probeMs > 0) {
            // The first probe value is only a warm-up; each counted one is halved.
            for (int i = 0; i < 3; ++i) {
                Device::addBoostTrafficValue(probeMs * 2);
            }
        }
    }

    std::string page = "home";
    bool liveGame = false;
    std::string networkAnswer = "ok";
    std::string yesNoAnswer = "yes";
    bool pseudoSaved = true;
    std::vector<std::string> seen;
    std::function<void(std::optional<GameData>)> joinByCodeDone;
    std::optional<GameData> joined;
    std::optional<GameData> shown;
    PhoneFacts phone;
};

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
        joined.reset();
        freshChannel();
        GameMode::reset();
        PlaylistManager::reset();
        Player::me()->nbTokens = c.tokens;
        Player::me()->nbCoins = c.coins;
        Player::me()->nbMasters = c.masters;
        GameMode::startGame(request(c.charge));
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), c.outcome);
        bool joins = std::string(c.outcome) == "wait:CONNECTING";
        EXPECT_EQ(http.findRequest("getSfsConfig") >= 0, joins);
        if (joins) {
            answerSfsConfig();
            ASSERT_TRUE(joined);
            EXPECT_EQ(joined->chargeMode(), c.chargeSent);
        }
        // A shortage of masters entries reloads the catalogue; the others leave it be.
        bool noMaster = std::string(c.outcome).rfind("error:NO_MASTER", 0) == 0;
        EXPECT_EQ(http.findRequest("getmusic/playlists") >= 0, noMaster);
    }
}

TEST_F(GameModeTest, AddressReplyIsWrittenIntoConfigBeforeTheJoin) {
    Config::setValue("SFS_HOST", "127.0.0.1");
    GameMode::startGame(request("TOKEN"));
    ASSERT_GE(http.findRequest("getSfsConfig"), 0);
    auto fields = test::FakeHttpService::formFields(
        http.pending[static_cast<std::size_t>(http.findRequest("getSfsConfig"))].request.body);
    EXPECT_EQ(fields["userId"].toInt(), ME);
    EXPECT_EQ(fields["sfsId"].toInt(), 0);
    EXPECT_FALSE(joined);
    GameModeHooks::current().join = [this](GameData&) {
        seen.push_back("join@" + Config::getStr("SFS_HOST").value_or("") + ":" +
                       std::to_string(Config::getInt("SFS_PORT")));
    };
    answerSfsConfig();
    EXPECT_TRUE(saw("join@10.0.0.9:9400"));
}

TEST_F(GameModeTest, FailedOrSilentAddressRequestStillJoins) {
    Config::setValue("SFS_HOST", "127.0.0.1");
    GameMode::startGame(request("TOKEN"));
    http.replyHttp("getSfsConfig", "oops", 500);
    advance(100);
    EXPECT_TRUE(saw("join"));
    EXPECT_EQ(Config::getStr("SFS_HOST").value_or(""), "127.0.0.1");

    seen.clear();
    GameMode::startGame(request("TOKEN"));
    advance(GameMode::SFS_CONFIG_TIMEOUT + 500);
    EXPECT_TRUE(saw("join"));
}

TEST_F(GameModeTest, PrivateIdChoosesTheJoinEntryPoint) {
    struct Case {
        std::optional<std::string> privateId;
        const char* entry;
    };
    const Case cases[] = {{std::nullopt, "join"},
                          {std::string(GameData::CREATE_PRIVATE), "createPrivate"},
                          {std::string("ABCD12"), "joinPrivate"}};
    for (const Case& c : cases) {
        seen.clear();
        GameData g = request("TOKEN");
        if (c.privateId) {
            g.setPrivateId(*c.privateId);
        }
        GameMode::startGame(g);
        answerSfsConfig();
        EXPECT_TRUE(saw(c.entry)) << c.entry;
        EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                                [](const std::string& s) {
                                    return s == "join" || s == "createPrivate" ||
                                           s == "joinPrivate";
                                }),
                  1);
    }
}

TEST_F(GameModeTest, JoinedClosesEveryPopupThenShowsTheGamePageOnce) {
    GameMode::startGame(request("TOKEN"));
    answerSfsConfig();
    SFSGame::onGameJoined().dispatch();
    ASSERT_TRUE(saw("go:game"));
    auto close = std::find(seen.begin(), seen.end(), "closeAll");
    auto go = std::find(seen.begin(), seen.end(), "go:game");
    EXPECT_LT(close, go);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->playlistId(), "101");
    // The flow stops listening once it is in the game.
    seen.clear();
    SFSGame::onGameJoined().dispatch();
    SFSGame::onConnectionFailed().dispatch("CONNECTION_FAILED", rt::Value());
    EXPECT_TRUE(seen.empty());
}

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
        SFSGame::onConnectionFailed().dispatch(c.reason, rt::Value("ERROR"));
        EXPECT_TRUE(saw("disconnect"));
        EXPECT_TRUE(saw(std::string("error:") + c.reason + ":ERROR::connection_failed"));
        EXPECT_EQ(saw(std::string("report:") + c.reason), c.reported);
        EXPECT_GE(http.findRequest("getmusic/playlists"), 0);
        EXPECT_FALSE(saw("go:game"));
    }
}

TEST_F(GameModeTest, NoTokenRefusalRefreshesBalancesAndOffersCredit) {
    GameMode::startGame(request("TOKEN"));
    answerSfsConfig();
    SFSGame::onConnectionFailed().dispatch("NO_TOKEN", rt::Value());
    EXPECT_TRUE(saw("disconnect"));
    EXPECT_TRUE(saw("noCredit:no_token"));
    EXPECT_TRUE(http.hasCall("getTokens"));
    EXPECT_FALSE(saw("report:NO_TOKEN"));
}

TEST_F(GameModeTest, NicknameEntryGatesTheJoin) {
    Player::me()->setPseudo("");
    pseudoSaved = false;
    GameMode::startGame(request("TOKEN"));
    EXPECT_TRUE(saw("savePseudo"));
    EXPECT_LT(http.findRequest("getSfsConfig"), 0);
    pseudoSaved = true;
    GameMode::startGame(request("TOKEN"));
    EXPECT_GE(http.findRequest("getSfsConfig"), 0);
}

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
         "message:MSG_ERROR_NO_WIFI", false},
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
        Device::reset();
        seen.clear();
        freshChannel();
        onPhone(c.network, c.probeMs);
        Config::setValue("WIFI_NEEDED", c.wifiNeeded);
        networkAnswer = c.networkAnswer;
        yesNoAnswer = c.yesNo;
        GameMode::startGame(request("TOKEN"));
        if (*c.firstSeen) {
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.front(), c.firstSeen);
        } else {
            EXPECT_FALSE(saw("network"));
        }
        EXPECT_EQ(saw("yesno:weak_connection:PLAY/BACK"),
                  std::string(c.networkAnswer) == "warning");
        EXPECT_EQ(http.findRequest("getSfsConfig") >= 0, c.joins);
    }
}

TEST_F(GameModeTest, WifiNeededGoesOnInDebugMode) {
    onPhone(rt::DeviceFacts::NetworkState{true, false});
    Config::setValue("WIFI_NEEDED", true);
    Config::setDEBUG(true);
    GameMode::startGame(request("TOKEN"));
    EXPECT_TRUE(saw("message:MSG_ERROR_NO_WIFI"));
    EXPECT_GE(http.findRequest("getSfsConfig"), 0);
}

TEST_F(GameModeTest, RequestsAreIgnoredOffTheHomePageOrDuringAGame) {
    liveGame = true;
    GameMode::startGame(request("TOKEN"));
    EXPECT_FALSE(GameMode::gameData());
    EXPECT_TRUE(seen.empty());
    liveGame = false;

    page = "game";
    GameMode::playGame();
    GameMode::joinPrivateGame(std::string("ABC"), "news");
    EXPECT_TRUE(seen.empty());

    page = "home";
    GameMode::playGame();
    EXPECT_TRUE(saw("playlists"));
    Config::setValue("CAN_PLAY", false);
    seen.clear();
    GameMode::playGame("endGame");
    EXPECT_EQ(seen, (std::vector<std::string>{"sound:forbidden"}));
}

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

TEST_F(GameModeTest, JoinByCodeQueuesLaunchCodesAndTakesTheReturnedRequest) {
    GameMode::joinPrivateGame(std::string("K3Y"), "code-url");
    GameMode::joinPrivateGame(std::nullopt, "privateGamePopup");
    GameMode::joinPrivateGame(std::string("B0B"), "buddy_invite", true);
    EXPECT_EQ(seen, (std::vector<std::string>{"joinByCode:K3Y:queued", "joinByCode::now",
                                              "joinByCode:B0B:skip:now"}));
    seen.clear();
    joinByCodeDone(std::nullopt);
    EXPECT_TRUE(seen.empty());
    joinByCodeDone(GameData::forPrivateCode("B0B", 2, "1.3.300"));
    answerSfsConfig();
    EXPECT_TRUE(saw("joinPrivate"));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->privateId().value_or(""), "B0B");
}

}  // namespace
}  // namespace velto
