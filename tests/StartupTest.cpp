/*
 * Follows a language switch through its three requests (the language call, the configuration, the
 * texts) and checks that nothing is stored until the last has arrived. Failing switches are
 * stopped at an earlier step and must leave the stored language, the shown texts and the player's
 * events alone. A separate test checks what the analytics are told about the device. Much of the
 * state is static, so the fixture sets it up before each test and resets it afterwards.
 */
#include "Startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Main.h"
#include "classes/Player.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/codec/Sha256.h"
#include "platform/core/Clock.h"
#include "platform/core/FramePumps.h"
#include "platform/display/Stage.h"
#include "platform/net/WallTimers.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManager.h"
#include "remoting/CallManagerConfigChannel.h"
#include "support/ScriptedHttpTest.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/IDeviceIdentity.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Updater.h"

namespace velto {
namespace {

// The language switch against a scripted HTTP service, from a client showing English.
class StartupTest : public test::ScriptedHttpTest {
  protected:
    void SetUp() override {
        ScriptedHttpTest::SetUp();
        // The configuration's request as the launcher routes it.
        ConfigChannel::install(std::make_shared<CallManagerConfigChannel>());
        main = std::make_unique<Main>(MainSettings{});
        CallManager::setBaseUrl("http://svc.test/");
        Config::setValues(configTable());
        LocalStorage::setGlobalOption("lang", "en");
        Texts::setLang("en");
        Player::setMe(Player::create());
        // A known event to start from: a completed switch has to clear the set, and a failed one
        // has to leave E7 in it.
        Player::me()->events = std::set<std::string>{"E7"};
    }
    void TearDown() override {
        // Main goes first, while the channel, the player and the scripted service it works with
        // are still in place.
        main.reset();
        ConfigChannel::reset();
        Device::reset();
        TrackerAPI::reset();
        Player::setMe(nullptr);
        ScriptedHttpTest::TearDown();
    }
    // Serves both as the starting configuration and as the reply to getConfig during a switch.
    // $LANG stands for the language: with "fr" the texts are requested from texts/fr/texts.xml.
    static rt::Value configTable() {
        return rt::Value::object({{"SITE_URL", "http://svc.test/"},
                                  {"TEXTS_FILES", "texts.xml"},
                                  {"TEXTS_FILES_LOCATION", "http://svc.test/texts/$LANG/"}});
    }
    std::string storedLang() const { return LocalStorage::getGlobalOption("lang").toString(); }
    // Searches the list of sent requests and not the pending ones, so a request that has already
    // been answered still counts.
    bool requested(const std::string& path) const {
        for (const auto& u : http.sent) {
            if (u.find(path) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::unique_ptr<Main> main;
};

TEST_F(StartupTest, ASwitchStoresItsLanguageAndClearsTheEventsOnceTheTextsAreIn) {
    bool done = false;
    ASSERT_TRUE(main->switchLang("fr", [&] { done = true; }));
    http.replyHttp("go/setLanguage", R"({"status":"ok","lang":"fr"})");
    // The service has accepted "fr", but the stored language must not move yet: a failure in the
    // steps to come would leave it at odds with the texts on screen.
    EXPECT_EQ(storedLang(), "en");
    http.replyHttp("getConfig", configTable().toJson());
    EXPECT_EQ(storedLang(), "en");
    http.replyHttp("texts/fr/texts.xml", R"(<?xml version="1.0" encoding="utf-8"?><datas><texts>)"
                                         R"(<text id="YES" fr="Oui"/></texts></datas>)");
    // The texts may need some frames after their reply. The bound of five lets the loop end if
    // they never load, and the assertion below then reports it.
    for (int i = 0; i < 5 && !Texts::isLoaded(); ++i) {
        frame();
    }
    ASSERT_TRUE(Texts::isLoaded());
    EXPECT_TRUE(done);
    EXPECT_EQ(Texts::get("YES"), "Oui");
    EXPECT_EQ(storedLang(), "fr");
    EXPECT_FALSE(Player::me()->events.has_value());
}

// A switch that does not take effect leaves the stored language and the events as they were.
TEST_F(StartupTest, ASwitchThatDoesNotTakeEffectStoresNothing) {
    struct Case {
        const char* name;
        const char* reply;
        bool configFails;
    };
    const Case cases[] = {
        {"reply without lang", R"({"status":"ok"})", false},
        {"reply with an empty lang", R"({"status":"ok","lang":""})", false},
        {"configuration fails", R"({"status":"ok","lang":"fr"})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // requested() looks through the whole sent list, so what an earlier case left behind would
        // falsify this one.
        http.pending.clear();
        http.sent.clear();
        int done = 0;
        // The return value only says that the switch has begun; it is true here although each of
        // these cases fails later.
        ASSERT_TRUE(main->switchLang("fr", [&] { ++done; }));
        http.replyHttp("go/setLanguage", c.reply);
        if (c.configFails) {
            http.replyHttp("getConfig", "", 500);
        } else {
            // Without a language in the reply the switch ends at once, before the configuration is
            // asked for.
            EXPECT_FALSE(requested("getConfig"));
        }
        // The callback runs exactly once for a failed switch too, so it signals the end and not
        // success.
        EXPECT_EQ(done, 1);
        EXPECT_EQ(storedLang(), "en");
        EXPECT_EQ(Texts::lang(), "en");
        // The set has to be there before it is read through on the next line.
        ASSERT_TRUE(Player::me()->events.has_value());
        EXPECT_EQ(Player::me()->events->count("E7"), 1u);
    }
}

// The device id is the guest's credential: analytics get a one-way fingerprint of it.
TEST_F(StartupTest, TheAnalyticsCarryAFingerprintOfTheDeviceIdNeverTheId) {
    const std::string id = "GUID-1234-ABCD-SECRET";
    // Answers with the id inside the call itself, which lets the test check Device::deviceID
    // straight after onAddedToStage(). The request for the properties is left unanswered.
    struct DeviceIdOnly : IDeviceIdentity {
        std::string id;
        explicit DeviceIdOnly(std::string id) : id(std::move(id)) {}
        void getDeviceId(std::function<void(const std::string&)> cb) override { cb(id); }
        void getDeviceProperties(std::function<void(const rt::Value&)>) override {}
    };
    // The identity has to be in place before onAddedToStage() runs, after which the id is expected
    // to be known.
    DeviceIdentity::install(std::make_shared<DeviceIdOnly>(id));
    MainSettings settings;
    settings.stage = rt::Stage::create(800, 480);
    main.reset();
    main = std::make_unique<Main>(settings);
    main->onAddedToStage();
    ASSERT_EQ(Device::deviceID, id);
    rt::Value sent = TrackerAPI::customParams()["deviceId"];
    EXPECT_EQ(sent.toString(), rt::Sha256::hex(id));
    // SECRET is the tail of the id, so searching the whole table for it also catches the id under
    // another key.
    EXPECT_EQ(TrackerAPI::customParams().toJson().find("SECRET"), std::string::npos);
    DeviceIdentity::reset();
}

}  // namespace
}  // namespace velto
