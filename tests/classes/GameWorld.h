/*
 * Runs one live game inside the test process, with a fake connection, fake HTTP and recording
 * services, on a clock the test moves by hand. SetUp puts settings, texts and doubles in place,
 * creates the game and subscribes to its signals. A test then sends server commands with server(),
 * lets time pass with wait(), and drains the outcome with takeEvents() and takeSent(). The
 * recorders append to the one list owned by `services`, so the order between signals, page moves
 * and tracker calls can be checked. TearDown destroys the game first, then resets the process-wide
 * managers so their state does not reach the next test.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/SFSBuddy.h"
#include "classes/achievements/AchievementManager.h"
#include "classes/apprate/IRateBackEnd.h"
#include "classes/apprate/RateAPI.h"
#include "classes/playlist/PlaylistManager.h"
#include "classes/tracker/ITrackerBackEnd.h"
#include "classes/tracker/TrackerAPI.h"
#include "music/SoundLoader.h"
#include "platform/core/Clock.h"
#include "remoting/CallManager.h"
#include "remoting/ServiceManager.h"
#include "support/FakeGameConnection.h"
#include "support/FakeHttpService.h"
#include "support/RecordingPage.h"
#include "support/RecordingServices.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Updater.h"

namespace velto::test {

// Bad JSON is a non-fatal failure that prints the text; the caller then gets a default Value, so
// the test runs on and may fail again further down.
inline rt::Value J(const char* json) {
    auto v = rt::Value::parseJson(json);
    EXPECT_TRUE(v.has_value()) << json;
    return v ? *v : rt::Value();
}

// The pseudo carries the id in front: id 2001 and name "Ann" give "2001Ann" and fuid "fb2001". A
// player sent as "2001Ann" shows up in the recorded events as plain "Ann".
inline rt::Value playerRecord(int id, const std::string& name) {
    return rt::Value::object({{"AMFUserId", id},
                              {"pseudo", std::to_string(id) + name},
                              {"level", 3},
                              {"country", "FR"},
                              {"mobile", "true"},
                              {"avatarProps", rt::Value::object({{"sexe", "F"}})},
                              {"fuid", "fb" + std::to_string(id)}});
}

// One live game against a scripted server on a manual clock. Everything the game tells the
// outside (its signals, its desks' signals, the services it calls) lands in `events` as one
// short line each, in order.
class GameWorld : public ::testing::Test {
  protected:
    // The JSON payloads in the tests spell this id out as 1234, so the two must change together.
    static constexpr int ME = 1234;
    // Ends in a slash because "gateway" is appended to it as is.
    static constexpr const char* BASE = "http://svc.test/";

    // The game is built after the settings and doubles it works with, and listen() comes last, so
    // signals the game raises inside its own constructor are not recorded.
    void SetUp() override {
        Updater::init({}, false);
        Config::setValue("DEFAULT_LAG", 500);
        // Tests rely on this limit: a buzz 100 or 200 ms into a question sends no command, one at
        // 1200 ms does.
        Config::setValue("MIN_BUZZ_TIME", 300);
        // $CODE stands here twice on purpose: the tests expect the first one to be replaced and
        // the second to stay as it is.
        Config::setValue("PRIVATE_GAME_URL", "https://play.example/join?code=$CODE&again=$CODE");
        Config::setValue("RATE_AFTER_VICTORY", "Y");
        Texts::setLang("en");
        // Each group holds a single text, so the message drawn from a group is the same in every
        // run. An id left out here, such as ROUND3_ALONE, is expected to appear as the id itself.
        Texts::processFile("game", R"(<?xml version="1.0" encoding="utf-8"?><datas><texts>
<text id="LIVEGAME_WAITING_PLAYERS_MESSAGE" en="Waiting for other players..."/>
<text id="TIP_1" group="LIVEGAME_TIP_MESSAGE" en="Tip: buzz early!"/>
<text id="FRIENDS_1" group="LIVEGAME_FRIENDS_MESSAGE" en="Invite your friends"/>
<text id="LIVEGAME_END_ROUND_MESSAGE" en="End of round $0"/>
<text id="LIVEGAME_END_GAME_MESSAGE" en="Game over"/>
<text id="QUALIFIED_MESSAGE_P4" en="$0, $1, $2 and $3 go through"/>
<text id="QUALIFIED_MESSAGE_P2" en="$0 and $1 go through"/>
<text id="ROUND3_EQUALITY" en="Equality!"/>
<text id="ROUND1_EQUALITY" en="Equality in round 1"/>
</texts></datas>)");

        auto me = Player::create();
        me->AMFUserId = ME;
        me->_pseudo = "1234Bob";
        me->nbTokens = 5;
        // Starting points for the counts checked after the whole game: 14 wins become 15, and the
        // 9 at topic index 3 becomes 10.
        me->stats = J(R"({"nbGamesWon":14,"nbCorrectAnswers":99,"topics":[0,0,0,9]})");
        Player::setMe(me);

        // The transport gets the address of a fixture member, so TearDown has to take it out again
        // before the fixture is destroyed.
        rt::HttpTransport::install(&http);
        CallManager::setup(BASE, 2, 10000);
        ServiceManager::init(std::string(BASE) + "gateway", 10000, 0, 8);
        ServiceManager::setDebugOutput({});
        ServiceManager::setErrorOutput({});
        services.recordWaits = false;
        services.install();
        RecordingPage::registerAs("home", events);
        // Every achievement the game rules can give, so that each unlock is heard.
        AchievementManager::achievements().emplace();
        // Three prefixes with the numbers 0 to 40 make 123 entries, CAT_0 to GLOVE_40.
        for (const char* prefix : {"CAT_", "BUZZER_", "GLOVE_"}) {
            for (int n = 0; n <= 40; ++n) {
                std::string id = prefix + std::to_string(n);
                AchievementManager::achievements()->emplace(id, Achievement(id, 10));
            }
        }
        // Each unlock the game asks for is heard, also one of a level already reached.
        AchievementManager::onNewAchievement().add([this](const Achievement& a) {
            // The line is built before the reset, because `a` may refer to the very object being
            // reset and its level would be lost. at() throws for an id that is not in the table
            // above.
            events.push_back("unlock " + a.id + " " + std::to_string(a.unlockedLevel));
            AchievementManager::achievements()->at(a.id).reset();
        });
        RateBackEnd::install(std::make_shared<RecordingRate>(events));
        RateAPI::setup();
        Config::setValue("TRACKER_ID", "UA-TEST");
        TrackerBackEnd::install(std::make_shared<RecordingTracker>(events));
        TrackerAPI::setup();
        SFSBuddy::onStatusChanged().add(
            [this] { events.push_back("buddy " + SFSBuddy::status()); });

        // The connection is already in a room when the game is created on it.
        conn.joinRoom();
        game = std::make_unique<LiveGame>(GameData(), conn);
        listen();
    }

    // The game goes first, while the connection, services and managers it works with are still
    // there.
    void TearDown() override {
        game.reset();
        RecordingServices::uninstall();
        PlaylistManager::reset();
        SoundLoader::reset();
        ServiceManager::reset();
        CallManager::reset();
        rt::HttpTransport::install(nullptr);
        Navigation::reset();
        AchievementManager::reset();
        RateAPI::reset();
        TrackerAPI::reset();
        SFSBuddy::reset();
        Player::resetForTests();
        Updater::reset();
        Texts::reset();
        Config::reset();
    }

    // The listeners belong to the current game object, so this must run again after a new game is
    // created, and once per game: a second call would record each event twice.
    void listen() {
        LiveGame& g = *game;
        g.onStateChanged.add([this](LiveGame::State s) {
            events.push_back("state " + std::string(LiveGame::stateName(s)));
        });
        // Reads as type, sender, duration, text. An empty type or a missing duration prints "-",
        // and a message without a player prints "banner", as in "message - Bob - [happy]".
        g.onMessageReceived.add([this](const std::string& text, const PlayerPtr& who,
                                       std::optional<double> duration, const std::string& type) {
            events.push_back("message " + (type.empty() ? "-" : type) + " " +
                             (who ? who->pseudo() : "banner") + " " +
                             (duration ? rt::Value::numberToString(*duration) : "-") + " " + text);
        });
        g.onQuestionStart.add([this] { events.push_back("questionStart"); });
        g.onQuestionInit.add([this] { events.push_back("questionInit"); });
        g.onOkToLeave.add(
            [this](bool ok) { events.push_back(std::string("okToLeave ") + (ok ? "1" : "0")); });
        g.onPenalty.add([this](double ms) { events.push_back("penalty " + num(ms)); });
        g.onAnswerResult.add([this](const AnswerResult& r) {
            events.push_back("answerResult " + r.label.value_or("") + (r.success ? " ok" : " ko"));
        });
        g.onNewPlayer.add(
            [this](const PlayerPtr& p) { events.push_back("newPlayer " + p->pseudo()); });
        g.onMasterStatus.add([this](std::int32_t id, std::int32_t level) {
            events.push_back("master " + std::to_string(id) + " " + std::to_string(level));
        });
        g.onPlayerDisconnected.add(
            [this](const PlayerPtr& p) { events.push_back("playerGone " + p->pseudo()); });
        g.onChatDisabled.add([this](bool off) {
            events.push_back(std::string("chatDisabled ") + (off ? "1" : "0"));
        });
        g.onCountdown.add([this](double ms) { events.push_back("countdown " + num(ms)); });
        // The two tick events are left out because they would flood the list. The time left is
        // read as the event fires, so "chrono start 20500" shows the clock's value at its start.
        g.chrono()->onEvent.add([this](const std::string& e) {
            if (e != GameChrono::EVENT_TICK && e != GameChrono::EVENT_SECOND_TICK) {
                events.push_back("chrono " + e + " " + num(game->chrono()->msTimeLeft()));
            }
        });
        for (const PupitrePtr& desk : g.pupitres()) {
            // A plain pointer is enough, as the listener sits on the desk's own signals. A desk
            // that later drops out of the list is still heard.
            Pupitre* d = desk.get();
            d->playerAssigned.add(
                [this, d] { events.push_back("avatar s" + std::to_string(d->slot)); });
            // An event without details prints "null"; otherwise value and label are shown, with
            // "-" for a missing label, as in "points s4 1 -".
            d->pointsAdded.add([this, d](const std::optional<PointsEvent>& e) {
                events.push_back("points s" + std::to_string(d->slot) + " " +
                                 (e ? num(e->value) + " " + e->label.value_or("-") : "null"));
            });
        }
    }

    static std::string num(double v) { return rt::Value::numberToString(v); }

    // Time passes in display frames of 50 ms.
    void wait(double ms) {
        // The clock moves before the update, so work that falls due is seen in the same frame.
        // wait(120) makes frames of 50, 50 and 20 ms; zero or less makes none.
        while (ms > 0) {
            double step = std::min(50.0, ms);
            clock.advance(step);
            ms -= step;
            Updater::update();
        }
    }

    void server(const std::string& command, const rt::Value& params = rt::Value()) {
        conn.receive(command, params);
    }

    // "pseudo:STATE[:score]" per desk of the current list, "-" for a free desk in "FREE".
    std::string desks() const {
        std::string out;
        int index = 0;
        for (const PupitrePtr& p : game->pupitres()) {
            EXPECT_EQ(p->slot, index++) << "a desk's place is its slot";
            if (!out.empty()) {
                out += " ";
            }
            // A desk without a player but in another state than FREE is still written out, as
            // "-:STATE".
            if (!p->player() && p->state() == Pupitre::STATE_FREE) {
                out += "-";
                continue;
            }
            out += (p->player() ? p->player()->pseudo() : "-") + ":" +
                   std::string(Pupitre::stateName(p->state()));
            // A score of zero is left out, so in the duel a plain "Ann:ACTIVE" means her energy is
            // gone.
            if (p->score != 0) {
                out += ":" + num(p->score);
            }
        }
        return out;
    }

    std::vector<std::string> takeEvents() {
        std::vector<std::string> out;
        // Swapping empties the shared list in place, so the recorders that hold a reference to it
        // keep working.
        out.swap(events);
        return out;
    }

    // "command params-as-JSON" of each command sent since the last call.
    std::vector<std::string> takeSent() {
        std::vector<std::string> out;
        for (const auto& s : conn.take()) {
            out.push_back(s.command + " " + s.params.toJson());
        }
        return out;
    }

    void runPendingReports(const rt::Value& reply = rt::Value()) {
        // The list is moved out and cleared before the callbacks run, so a callback that files
        // another report adds to the fresh list and does not disturb this loop.
        auto reports = std::move(pendingReports);
        pendingReports.clear();
        for (auto& done : reports) {
            done(reply);
        }
    }

    // Writes every page view.
    struct RecordingTracker : NullTrackerBackEnd {
        // Refers to the fixture's list, so the recorder must not be called once the fixture is
        // gone.
        std::vector<std::string>& events;
        explicit RecordingTracker(std::vector<std::string>& events) : events(events) {}
        void trackPageview(const std::string&, const std::string& page, double) override {
            events.push_back("track " + page);
        }
    };

    // Counts every occasion for the rating prompt and answers at once.
    struct RecordingRate : NullRateBackEnd {
        std::vector<std::string>& events;
        explicit RecordingRate(std::vector<std::string>& events) : events(events) {}
        void incrementCounter(Callback callback, const std::string& origin) override {
            events.push_back("rate " + origin);
            // Answering inside the call is why "navigate home" can follow "rate victory" in one
            // step, with no frame between them. The callback may be empty.
            if (callback) {
                callback();
            }
        }
    };

    // Declared first, so it is in place before the other members and destroyed after them. The
    // high start keeps a `lastInvoke` of 0 far in the past.
    rt::ScopedManualClock clock{1'000'000};
    FakeGameConnection conn;
    std::unique_ptr<LiveGame> game;
    FakeHttpService http;
    RecordingServices services;
    // These are shorthands into `services` and must stay declared after it.
    std::vector<std::string>& events = services.events;
    std::vector<IReports::Done>& pendingReports = services.pendingReports;
    std::vector<DialogMessage>& popups = services.messages;
    rt::Value& globals = services.globals;
    double& lastInvoke = services.lastInvoke;
};

}  // namespace velto::test
