/*
 * Runs the playlist catalogue against fake HTTP replies and a manual clock, then checks the lists
 * it builds, its reload time and what choosing or unlocking an entry does. A test usually starts a
 * load, answers the pending request and lets a frame pass before it reads the lists. Signals are
 * counted in loaded and errors, while popups and busy indicators are recorded as short strings in
 * seen. The manager, game mode, navigation and configuration are shared static state, so the
 * fixture prepares them before each test and clears the managers afterwards.
 */
#include "classes/playlist/PlaylistManager.h"

#include <string>
#include <vector>

#include "classes/GameMode.h"
#include "classes/Navigation.h"
#include "classes/PlayerWorld.h"
#include "classes/SFSGame.h"
#include "support/RecordingPage.h"
#include "support/WayInRecorder.h"

namespace velto {
namespace {

// Gives each test a logged-in player on the home page, with empty managers and recorders in place
// of the popups.
class PlaylistManagerTest : public test::PlayerWorld {
  protected:
    // The manual clock's wall time in seconds.
    static constexpr double NOW = 1'700'000'000;

    void SetUp() override {
        PlayerWorld::SetUp();
        // These managers are static: lists or game data kept from an earlier test would make a
        // load or an action look successful here.
        PlaylistManager::reset();
        GameMode::reset();
        SFSGame::reset();
        loggedIn();
        Player::me()->setPseudo("Bob");
        Config::setValue("SITE_URL", "http://site.test/");
        // Entries look like "unlock:7:private" or "wait:PLEASE_WAIT". Tests compare the whole
        // vector, so order and absence of extra calls are checked as well.
        test::WayInRecorder::install(seen);
        test::RecordingPage::registerAs("home", pages);
        Navigation::go("home");
        // Counting the signals, instead of setting a flag, lets a test tell a second answer from
        // the first.
        PlaylistManager::onLoaded().add([this] { ++loaded; });
        PlaylistManager::onError().add([this] { ++errors; });
    }
    void TearDown() override {
        PlaylistManager::reset();
        GameMode::reset();
        SFSGame::reset();
        PlayerWorld::TearDown();
    }

    // The id goes in unescaped, so it must hold no quotes. For id "1" the label is "L1", and the
    // profile "STD" is the key under which the pricing block is looked up.
    static std::string info(const std::string& id, const std::string& img = "") {
        return R"({"id":")" + id + R"(","playlistLbl":"L)" + id + R"(","imgUrl":")" + img +
               R"(","pricingProfile":"STD"})";
    }
    static std::string num(double v) { return rt::Value(v).toJson(); }

    // A fetch answered with `body`.
    void loadWith(const std::string& body) {
        // The order matters: load() has to leave a request pending before the reply can be given,
        // and the frame lets that reply reach the manager.
        PlaylistManager::load();
        http.replyHttp("getmusic/playlists", body);
        frame();
    }
    // The list must already be loaded and the entry must exist, because both are dereferenced
    // unchecked; an index past the end throws.
    const PlaylistEntry& at(const std::optional<PlaylistManager::Entries>& list, std::size_t i) {
        return *list->at(i);
    }
    bool saw(const std::string& what) const {
        return std::find(seen.begin(), seen.end(), what) != seen.end();
    }

    int loaded = 0;
    int errors = 0;
    std::vector<std::string> seen;
    std::vector<std::string> pages;
};

TEST_F(PlaylistManagerTest, RepliesAreTypedPricedAndMovedToTheLocalClock) {
    // The manager takes the difference between its own clock and "ts", here 100 s, and adds it to
    // the window bounds. A start of ts - 500 is NOW - 600 as sent and becomes NOW - 500.
    double ts = NOW - 100;  // the server's clock runs 100 s behind ours
    std::string body = R"({"maintenance":0,"ts":)" + num(ts) + R"(,"playlists":[)" + info("1") +
                       "," + info("2") + "," + info("3") + R"(],
        "featured":[{"playlistId":"1","tStart":)" +
                       num(ts - 500) + R"(},
                    {"playlistId":"2","nbFree":-1}],
        "unlocked":[{"playlistId":"3","nbFree":2,"tEnd":0}],
        "jukebox":[{"playlistId":"2","tStart":)" +
                       num(ts + 50) + R"(}],
        "programming":[{"playlistId":"1","tStart":)" +
                       num(ts + 1000) + R"(,"tEnd":)" + num(ts + 5000) + R"(},
                       {"playlistId":"1","tEnd":)" +
                       num(ts - 1000) + R"(},
                       {"playlistId":"1"},
                       {"playlistId":"1","tEnd":)" +
                       num(ts + 500) + R"(}],
        "masters":[{"playlistId":"1","nbAccess":2,"tStart":)" +
                       num(ts + 60) + R"(},
                   {"playlistId":"1","nbAccess":0},
                   {"playlistId":"1","nbAccess":1}],
        "pricing":{"STD":[{"id":"P1","cur":"COIN","amount":30,"lbl":"C"}]}})";
    loadWith(body);
    ASSERT_EQ(loaded, 1);

    struct Row {
        // Points at the manager's own list, so rows can name different lists and still share one
        // loop.
        const std::optional<PlaylistManager::Entries>* list;
        std::size_t index;
        const char* type;
        int price;
        const char* priceType;
        double tStart, tEnd;
    };
    using PM = PlaylistManager;
    // Rows follow the order of the reply. In the programming list a start ahead gives "NEXT", an
    // end already past gives an empty type, no bounds give "OPENED" and an end ahead gives "TEMP".
    // A free count of -1 or 2 brings the price to 0, while entries without one cost 1.
    const Row rows[] = {
        {&PM::featured(), 0, "FEATURED", 1, "TOKEN", NOW - 500, 0},
        {&PM::featured(), 1, "FEATURED", 0, "TOKEN", 0, 0},
        {&PM::unlocked(), 0, "UNLOCKED", 0, "TOKEN", 0, 0},
        // Jukebox windows stay as the server sent them.
        {&PM::jukebox(), 0, "LOCKED", 1, "COIN", ts + 50, 0},
        {&PM::programming(), 0, "NEXT", 1, "COIN", NOW + 1000, NOW + 5000},
        {&PM::programming(), 1, "", 1, "TOKEN", 0, NOW - 1000},
        {&PM::programming(), 2, "OPENED", 1, "TOKEN", 0, 0},
        {&PM::programming(), 3, "TEMP", 1, "TOKEN", 0, NOW + 500},
        // Past on the server's clock, a minute ahead on ours.
        {&PM::masters(), 0, "MASTER_NEXT", 0, "MASTER", NOW + 60, 0},
        {&PM::masters(), 1, "MASTER_OFF", 1, "MASTER", 0, 0},
        {&PM::masters(), 2, "MASTER", 0, "MASTER", 0, 0},
    };
    for (const Row& r : rows) {
        const PlaylistEntry& e = at(*r.list, r.index);
        SCOPED_TRACE(std::string(r.type) + " #" + std::to_string(r.index));
        EXPECT_EQ(e.type, r.type);
        EXPECT_EQ(e.price, r.price);
        EXPECT_EQ(e.priceType, r.priceType);
        EXPECT_DOUBLE_EQ(e.tStart, r.tStart);
        EXPECT_DOUBLE_EQ(e.tEnd, r.tEnd);
        EXPECT_NE(e.playlist, nullptr);
        // The count is filled in even for entries whose reply had no "nbFree", so readers need not
        // handle a gap.
        EXPECT_TRUE(e.nbFree.has_value());
    }
    ASSERT_TRUE(PM::pricing());
    EXPECT_EQ(PM::pricing()->at("STD").at(0).amount, 30);
    // The soonest future bound is the master's moved start, a minute ahead.
    EXPECT_GE(PM::nextLoadTs(), (NOW + 60) * 1000);
    // The reload time is in milliseconds, hence the factor of 1000. A random delay of up to ten
    // seconds is added to the bound, so the test accepts a range instead of one value.
    EXPECT_LE(PM::nextLoadTs(), (NOW + 70) * 1000);
}

TEST_F(PlaylistManagerTest, SharedPlaylistImageIsMadeAbsoluteOnceAndUnknownIdsStayUnlinked) {
    // Playlist "1" is listed twice, as featured and unlocked, and both entries share one info
    // object. Adding the site address per entry would put it in front twice.
    loadWith(R"({"ts":)" + num(NOW) + R"(,"playlists":[)" + info("1", "/img/1.png") + "," +
             info("2") + R"(],"featured":[{"playlistId":"1"},{"playlistId":"9"}],
             "unlocked":[{"playlistId":"1"}],"jukebox":[{"playlistId":"2"}]})");
    EXPECT_EQ(PlaylistManager::getPlaylist("1")->imgUrl, "http://site.test/img/1.png");
    // An empty image url is replaced by the default picture, already with the site address.
    EXPECT_EQ(PlaylistManager::getPlaylist("2")->imgUrl,
              "http://site.test/images/playlists/med/default.png");
    // Id "9" is not among the playlists. Its entry stays in the list, so indexes still match the
    // reply, but it has no playlist and action() refuses it.
    EXPECT_EQ(at(PlaylistManager::featured(), 1).playlist, nullptr);
    EXPECT_FALSE(PlaylistManager::action(PlaylistManager::featured()->at(1)));
    EXPECT_EQ(PlaylistManager::getPlaylist("9"), nullptr);
    // Featured comes first in the search.
    EXPECT_EQ(PlaylistManager::findBestPlaylistData("1")->type, "FEATURED");
    EXPECT_EQ(PlaylistManager::findBestPlaylistData("2")->type, "LOCKED");
    EXPECT_EQ(PlaylistManager::findBestPlaylistData("9"), nullptr);
}

TEST_F(PlaylistManagerTest, FreeGameCountsOutOfRangeWrapAsTheServersIntegers) {
    loadWith(R"({"ts":)" + num(NOW) + R"(,"playlists":[)" + info("1") + R"(],"unlocked":[
        {"playlistId":"1","nbFreeGames":3.9},
        {"playlistId":"1","nbFreeGames":1e10},
        {"playlistId":"1","nbFreeGames":-1e10},
        {"playlistId":"1","nbFreeGames":"x"},
        {"playlistId":"1"}]})");
    ASSERT_EQ(loaded, 1);
    // Fractions are cut, so 3.9 gives 3. 1e10 is reduced modulo 2^32: 10000000000 - 2 * 4294967296
    // = 1410065408, and the negative value mirrors it. Text and a missing field both give no
    // value.
    const std::optional<int> want[] = {3, 1410065408, -1410065408, std::nullopt, std::nullopt};
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(at(PlaylistManager::unlocked(), i).nbFreeGames, want[i]);
    }
}

TEST_F(PlaylistManagerTest, ReloadTimeFollowsTheNextWindowOrMaintenance) {
    // A fixed 0.5 turns the random delay into exactly 5 s, so an end 3600 s ahead gives a reload
    // at 3605 s.
    PlaylistManager::setRandom([] { return 0.5; });
    std::string one = R"({"ts":)" + num(NOW) + R"(,"playlists":[)" + info("1") + "]";
    loadWith(one + R"(,"featured":[{"playlistId":"1","tEnd":)" + num(NOW + 3600) + "}]}");
    EXPECT_DOUBLE_EQ(PlaylistManager::nextLoadTs(), (NOW + 3605) * 1000);
    loadWith(one + R"(,"featured":[{"playlistId":"1"}]})");
    // Without a future bound there is nothing to wait for, and 0 stands for no planned reload.
    EXPECT_EQ(PlaylistManager::nextLoadTs(), 0);
    // Taken before the load because answering it may move the clock; the two-minute maintenance
    // delay must then fall between this time and the one read afterwards.
    double before = rt::Clock::current().now();
    loadWith(one + R"(,"maintenance":3})");
    EXPECT_EQ(PlaylistManager::maintenance(), 3);
    EXPECT_GE(PlaylistManager::nextLoadTs(), before + 120000);
    EXPECT_LE(PlaylistManager::nextLoadTs(), rt::Clock::current().now() + 120000);
    // A scheduled reload is dropped when a fetch starts.
    Updater::timer().addEventFromNow(
        5000, [] {}, PlaylistManager::loadTag());
    PlaylistManager::load();
    EXPECT_EQ(http.findRequest("getmusic/playlists") >= 0, true);
    // Goes past the five seconds of the event added above; the fetch started by load() must still
    // be the one pending request.
    advance(6000);
    EXPECT_EQ(http.pending.size(), 1u);
}

TEST_F(PlaylistManagerTest, LoadDuringAFetchAnswersFromWhatIsHeld) {
    PlaylistManager::load();
    // A second load sends no request while one is pending. Nothing has been received yet, so it is
    // answered at once with an error.
    PlaylistManager::load();
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(http.pending.size(), 1u);
    http.replyHttp("getmusic/playlists", R"({"ts":)" + num(NOW) + "}");
    frame();
    EXPECT_EQ(loaded, 1);
    PlaylistManager::load();
    // Same situation, but now a catalogue is held, so the second call reports loaded at once while
    // the first one's request stays pending.
    PlaylistManager::load();
    EXPECT_EQ(loaded, 2);
    http.replyHttp("getmusic/playlists", "oops", 500);
    advance(100);
    EXPECT_EQ(errors, 2);
    // A failed fetch drops the playlists, which makes later calls ask the server again.
    EXPECT_FALSE(PlaylistManager::playlists());
    EXPECT_TRUE(PlaylistManager::featured());  // the lists keep their values
    EXPECT_FALSE(PlaylistManager::isLoading());
}

TEST_F(PlaylistManagerTest, LoadAllWaitsForACatalogueThenListsOnlyUnlistedPlaylists) {
    // Begins with a failed fetch, so loadAll() has no catalogue to compare against and must
    // request one first.
    PlaylistManager::load();
    http.replyHttp("getmusic/playlists", "oops", 500);
    advance(100);
    PlaylistManager::loadAll();
    http.replyHttp("getmusic/playlists", "oops", 500);
    advance(100);
    // A negative index means no such request is pending. The second catalogue failed too, so the
    // full list is not asked for yet, but the wish is remembered.
    EXPECT_LT(http.findRequest("getallplaylists"), 0);
    // The next catalogue, whoever asked for it, brings the all-playlists request.
    loadWith(R"({"ts":)" + num(NOW) + R"(,"playlists":[)" + info("1") +
             R"(],"featured":[{"playlistId":"1"}]})");
    ASSERT_GE(http.findRequest("getmusic/getallplaylists"), 0);
    PlaylistManager::loadAll();
    // While the full list is on its way, others() already holds an empty list instead of no list.
    EXPECT_TRUE(PlaylistManager::others()->empty());
    // Playlist "1" is already featured and is left out; "5" appears nowhere else and becomes the
    // one entry.
    http.replyHttp("getmusic/getallplaylists", "[" + info("1") + "," + info("5", "/x.png") + "]");
    frame();
    ASSERT_EQ(PlaylistManager::others()->size(), 1u);
    const PlaylistEntry& e = at(PlaylistManager::others(), 0);
    EXPECT_EQ(e.type, "LOCKED");
    EXPECT_EQ(e.priceType, "COIN");
    // Unlike catalogue images, this url stays relative, as it was sent.
    EXPECT_EQ(e.playlist->imgUrl, "/x.png");
    EXPECT_EQ(PlaylistManager::findBestPlaylistData("5"), PlaylistManager::others()->at(0));
    int before = loaded;
    // The list is held by now, so the call only signals loaded and sends nothing.
    PlaylistManager::loadAll();
    EXPECT_EQ(loaded, before + 1);
    EXPECT_LT(http.findRequest("getallplaylists"), 0);
}

TEST_F(PlaylistManagerTest, ActionByEntryType) {
    // Enough of both currencies for any charge in the table, so a refusal can only come from the
    // entry's type.
    Player::me()->nbTokens = 5;
    Player::me()->nbMasters = 1;
    struct Case {
        const char* type;
        double nbFree;
        bool createPrivate;
        bool started;
        const char* charge;
    };
    // The sign and size of the free count pick the charge: -1 makes a featured entry "FREE", 3
    // does so for an opened one, and 0 falls back to "TOKEN". An unlocked entry with 2 left is
    // charged as "UNLOCK". The last three types never start a game.
    const Case cases[] = {
        {"FEATURED", 0, false, true, "TOKEN"},  {"FEATURED", -1, false, true, "FREE"},
        {"OPENED", 3, false, true, "FREE"},     {"TEMP", 0, true, true, "TOKEN"},
        {"UNLOCKED", 2, false, true, "UNLOCK"}, {"UNLOCKED", 0, false, true, "TOKEN"},
        {"MASTER", 0, false, true, "MASTER"},   {"MASTER_NEXT", 0, false, false, ""},
        {"MASTER_OFF", 0, false, false, ""},    {"", 0, false, false, ""},
    };
    auto info = std::make_shared<PlaylistInfo>();
    info->id = "42";
    info->playlistLbl = "Soul";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.nbFree));
        // Game data from the previous case would otherwise make a refused entry look started.
        GameMode::reset();
        auto e = std::make_shared<PlaylistEntry>();
        e->type = c.type;
        e->nbFree = c.nbFree;
        e->playlist = info;
        e->sfsId = 3;
        e->nbFreeGames = 2;
        EXPECT_EQ(PlaylistManager::action(e, c.createPrivate), c.started);
        EXPECT_EQ(GameMode::gameData().has_value(), c.started);
        if (!c.started) {
            continue;
        }
        const GameData& g = *GameMode::gameData();
        EXPECT_EQ(g.chargeMode(), c.charge);
        EXPECT_EQ(g.mode(), c.type);
        EXPECT_EQ(g.playlistId(), "42");
        EXPECT_EQ(g.playlistLbl(), "Soul");
        EXPECT_EQ(g.clientVersion(), "1.3.300");
        EXPECT_EQ(g.sfsId(), 3);
        EXPECT_EQ(g.xpBoost(), 1);
        EXPECT_EQ(g.nbFreeGames(), 2);
        // A private id is made only when the caller asked for a private game, as in the "TEMP"
        // case.
        EXPECT_EQ(g.privateId().has_value(), c.createPrivate);
        EXPECT_FALSE(g.has("overload"));
    }
}

TEST_F(PlaylistManagerTest, LockedAndPseudoEntriesOpenTheirPopups) {
    auto entry = [](const char* type) {
        auto e = std::make_shared<PlaylistEntry>();
        e->type = type;
        e->playlist = std::make_shared<PlaylistInfo>();
        e->playlist->id = "7";
        return e;
    };
    // With no coins the unlock popup still opens, followed by the one about missing credit. With
    // 10 coins, below, only the first appears. Both return false because no game has started.
    Player::me()->nbCoins = 0;
    EXPECT_FALSE(PlaylistManager::action(entry("LOCKED"), true));
    EXPECT_EQ(seen, (std::vector<std::string>{"unlock:7:private", "noCredit:selector"}));
    seen.clear();
    Player::me()->nbCoins = 10;
    EXPECT_FALSE(PlaylistManager::action(entry("NEXT")));
    EXPECT_EQ(seen, (std::vector<std::string>{"unlock:7"}));
    seen.clear();
    EXPECT_FALSE(PlaylistManager::action(entry("ALL")));
    // Both settings are switched on before the "PRIVATE" entry is chosen, and the recorder then
    // shows "friends".
    Config::setValue("CAN_PLAY", true);
    Config::setValue("PRIVATE_GAMES", true);
    EXPECT_FALSE(PlaylistManager::action(entry("PRIVATE")));
    EXPECT_EQ(seen, (std::vector<std::string>{"all", "friends"}));
    EXPECT_FALSE(PlaylistManager::action(nullptr));
}

TEST_F(PlaylistManagerTest, UnlockChecksTheBalanceThenAsksTheServer) {
    Player::me()->nbCoins = 20;
    Player::me()->nbTokens = 1;
    struct Case {
        const char* cur;
        double amount;
        const char* refusal;
    };
    // Each price is above the balance set: 30 coins against 20, and 3 tokens against 1.
    const Case refused[] = {{"COIN", 30, "NO_COIN"}, {"TOKEN", 3, "NO_TOKEN"}};
    for (const Case& c : refused) {
        seen.clear();
        PricingOption o;
        o.id = "P";
        o.cur = c.cur;
        o.amount = c.amount;
        PlaylistManager::unlock("7", o);
        EXPECT_EQ(seen,
                  (std::vector<std::string>{"wait:PLEASE_WAIT", "stopWait", "noCredit:unlock"}));
        // The refusal is decided from the local balance, so the server is never asked.
        EXPECT_TRUE(http.pending.empty());
    }

    loadWith(R"({"ts":)" + num(NOW) + R"(,"playlists":[)" + info("7") + "]}");
    // Fills the list of other playlists, so that the success below has something to drop.
    PlaylistManager::loadAll();
    http.replyHttp("getallplaylists", "[]");
    frame();
    ASSERT_TRUE(PlaylistManager::others());
    seen.clear();
    // The price equals the balance of 20, which shows that having exactly enough is accepted.
    PricingOption coin{rt::Value("P1"), "COIN", 20, "C"};
    PlaylistManager::unlock("7", coin);
    int i = http.findRequest("getmusic/unlockPlaylist");
    ASSERT_GE(i, 0);
    auto fields =
        test::FakeHttpService::formFields(http.pending[static_cast<std::size_t>(i)].request.body);
    EXPECT_EQ(fields["playlistId"].toString(), "7");
    EXPECT_EQ(fields["pricingId"].toString(), "P1");
    EXPECT_EQ(fields["userId"].toInt(), ME);
    http.replyHttp("getmusic/unlockPlaylist", R"({"success":true})");
    frame();
    // The busy indicator stays up while the catalogue is fetched again.
    EXPECT_EQ(seen, (std::vector<std::string>{"wait:PLEASE_WAIT"}));
    // A successful unlock makes the held list outdated: it is dropped and a new catalogue is
    // requested straight away.
    EXPECT_FALSE(PlaylistManager::others());
    EXPECT_GE(http.findRequest("getmusic/playlists"), 0);
    http.replyHttp("getmusic/playlists", R"({"ts":)" + num(NOW) + "}");
    frame();
    // The wallet paid: its balance is fetched again for the header.
    EXPECT_TRUE(http.hasCall("getTokens"));

    seen.clear();
    // The local balance still covers the price, since getTokens has not been answered, so the
    // request goes out again and this time the server refuses.
    PlaylistManager::unlock("7", coin);
    http.replyHttp("getmusic/unlockPlaylist", R"({"error":"UNLOCK_DENIED"})");
    advance(100);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"wait:PLEASE_WAIT",
                                        "error:UNLOCK_DENIED:ERROR:OK:popup_error", "stopWait"}));
}

}  // namespace
}  // namespace velto
