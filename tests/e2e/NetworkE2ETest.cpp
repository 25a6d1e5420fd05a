/*
 * Exercises the client's configuration, text and remoting layers with real requests, first against
 * the development server and then against two loopback servers that play a redirecting gateway and
 * a foreign origin. Calls answer asynchronously, so a test hands over callbacks that write to its
 * locals and spins runUntil until one of them changes. ServiceManager, SessionRenewal,
 * LocalStorage and Config are reached through static calls, so a test has to point the gateway,
 * the renewal and the stored key at its own values before its first call.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/amf/RemotingEnvelope.h"
#include "platform/core/Clock.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/WallTimers.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManager.h"
#include "remoting/ISessionRenewal.h"
#include "remoting/ServiceManager.h"
#include "support/DevServerTest.h"
#include "support/LoopbackHttpServer.h"
#include "utils/AssetManager.h"
#include "utils/Config.h"
#include "utils/IReports.h"
#include "utils/LocalStorage.h"
#include "utils/Texts.h"
#include "utils/Updater.h"

namespace velto {
namespace {

class NetworkE2ETest : public test::DevServerTest {
  protected:
    void SetUp() override {
        DevServerTest::SetUp();
        openChannels();
    }
};

TEST_F(NetworkE2ETest, ConfigurationThenShippedTextsInBothLanguages) {
    // The list of text files and their location are configuration values, so nothing below can run
    // before this.
    loadConfig();
    EXPECT_TRUE(Config::isReady());
    ASSERT_TRUE(Config::getStr("TEXTS_FILES").has_value());
    ASSERT_TRUE(Config::getStr("TEXTS_FILES_LOCATION").has_value());

    for (const char* lang : {"en", "fr"}) {
        SCOPED_TRACE(lang);
        Texts::reset();
        ASSERT_TRUE(Texts::setLang(lang));
        auto location = Texts::languageLocation(*Config::getStr("TEXTS_FILES_LOCATION"), lang);
        ASSERT_TRUE(location.has_value());
        std::string files = *Config::getStr("TEXTS_FILES");
        std::size_t start = 0;
        // Splits the comma-separated list. For "a,b" the first pass adds "a" and moves start to 2;
        // the second finds no comma, so substr takes the rest, "b", and the loop breaks. The bound
        // is <= because start may equal the size after a trailing comma, where substr still gives
        // a valid empty name.
        while (start <= files.size()) {
            std::size_t comma = files.find(',', start);
            Texts::addFile(*location + files.substr(start, comma - start));
            if (comma == std::string::npos) {
                break;
            }
            start = comma + 1;
        }
        bool loaded = false;
        // Subscribed before load(), so the completion cannot slip past unseen.
        auto connection = Texts::onLoaded().add([&] { loaded = true; });
        Texts::load();
        ASSERT_TRUE(runUntil([&] { return loaded; }));
        // The lambda refers to this iteration's loaded, so it must be gone before the next
        // language begins.
        connection.disconnect();
        EXPECT_TRUE(Texts::exists("MSG_ERROR_DEFAULT"));
        EXPECT_TRUE(Texts::exists("POPUP_EXIT_TITLE"));
        // The plural is spelled alike in both languages, so this checks only the formatting; the
        // hour below is what tells the English texts from the French.
        EXPECT_EQ(Texts::get("DURATION_MINUTES", 2),
                  std::string(lang) == "en" ? "2 minutes" : "2 minutes");
        EXPECT_EQ(Texts::get("DURATION_HOURS", 1),
                  std::string(lang) == "en" ? "1 hour" : "1 heure");
        EXPECT_TRUE(Texts::missingIds().empty());
    }
}

TEST_F(NetworkE2ETest, RemotingRoundTripCarriesTheSessionKey) {
    loadConfig();
    std::string gateway = *Config::getStr("AMFPHP_HOST") + *Config::getStr("AMFPHP_GATEWAY");
    ServiceManager::init(gateway, Config::getNum("CALL_TIMEOUT"), 0,
                         Config::getNum("MAX_CONCURRENT_CALLS"));
    int resyncs = 0;
    std::vector<std::string> reports;
    // Claims success but leaves the stored key as it is, so each retry carries the same unknown
    // key and faults again. That is what lets the test count a renewal for every attempt.
    struct CountingRenewal : ISessionRenewal {
        int& resyncs;
        explicit CountingRenewal(int& n) : resyncs(n) {}
        bool renew() override {
            ++resyncs;
            return true;
        }
    };
    // Keeps only the type of each report and never calls the Done callback.
    struct ListedReports : IReports {
        std::vector<std::string>& reports;
        explicit ListedReports(std::vector<std::string>& r) : reports(r) {}
        void send(const std::string& type, Done) override { reports.push_back(type); }
    };
    // Both doubles hold references to this test's locals, so they must not be used once the test
    // has returned.
    SessionRenewal::install(std::make_shared<CountingRenewal>(resyncs));
    Reports::install(std::make_shared<ListedReports>(reports));

    // The server's session and the client's stored key have to match, or the first ping would
    // fault like the second one below.
    addSession("E2E-KEY", 42);
    LocalStorage::setGlobalOption("authKey", "E2E-KEY");
    std::vector<RemoteEvent> outcomes;
    // One handler serves both result and error, so the wait also ends on a fault and the type
    // check can print it.
    auto keep = [&](const RemoteEvent& e) { outcomes.push_back(e); };
    ServiceManager::call("QBELL_SVC.ping", {42, "hello"}, keep, keep);
    ASSERT_TRUE(runUntil([&] { return !outcomes.empty(); }));
    ASSERT_EQ(outcomes[0].type(), RemoteEvent::RESULT) << outcomes[0].toString();
    EXPECT_TRUE(outcomes[0].data()["pong"].toBoolean());
    EXPECT_EQ(outcomes[0].data()["userId"].toNumber(), 42);
    EXPECT_EQ(outcomes[0].data()["args"][1].toString(), "hello");

    // A key the gateway does not know is an expired session: one re-login per fault, two
    // extra attempts 4000 ms apart, then the error.
    LocalStorage::setGlobalOption("authKey", "UNKNOWN");
    // Without this the next wait would end at once on the first call's outcome.
    outcomes.clear();
    ServiceManager::call("QBELL_SVC.ping", {42}, keep, keep);
    ASSERT_TRUE(runUntil([&] { return !outcomes.empty(); }));
    ASSERT_EQ(outcomes[0].type(), RemoteEvent::ERROR);
    // The first attempt and the two extra ones each fault, which makes three renewals.
    EXPECT_EQ(resyncs, 3);
    // Three faults still give a single report, named after the method without its service.
    EXPECT_EQ(reports, (std::vector<std::string>{"AMF-ping-authKey expired"}));
}

// A gateway that sends every packet on to another origin with a method-keeping redirect, and
// that origin acting as the service would (it refuses the key, to have it renewed and sent
// again): no attempt, first or retried, lets a byte of the packet or its key reach it.
TEST_F(NetworkE2ETest, RemotingPacketsNeverFollowARedirectToAnotherOrigin) {
    testsupport::LoopbackHttpServer gateway, outside;
    // The handlers run on the servers' own threads while the test thread reads the same counters.
    std::mutex mutex;
    int atGateway = 0;
    std::vector<std::string> seenOutside;
    gateway.server.Post("/gateway.php", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex);
        ++atGateway;
        // Status 307 asks the client to repeat the same method and body at the new address, so a
        // client that followed it would hand over the whole packet.
        res.set_redirect(outside.url("/steal"), 307);
    });
    outside.server.Post("/steal", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex);
        seenOutside.push_back(req.body);
        // An expired-key fault would set off a renewal if a packet ever arrived here, so the
        // renewal count below is a second witness beside seenOutside.
        auto fault = rt::amf::RemotingEnvelope::reply(
            "/1", rt::Value::object({{"faultCode", "40002"}, {"faultString", "expired"}}), true);
        auto bytes = fault.encode();
        res.set_content(std::string(bytes.begin(), bytes.end()), "application/x-amf");
    });
    gateway.start();
    outside.start();

    // The 2 allows two retries, hence the three gateway hits expected below.
    ServiceManager::init(gateway.url("/gateway.php"), 5000, 2, 0);
    int resyncs = 0;
    // A re-login that brings a fresh key each time, as the outside host would have asked for.
    struct RenewingLogin : ISessionRenewal {
        int& resyncs;
        explicit RenewingLogin(int& n) : resyncs(n) {}
        bool renew() override {
            ++resyncs;
            // A new key per renewal, RENEWED-1 then RENEWED-2, would show in the recorded bodies
            // which attempt had got through.
            LocalStorage::setGlobalOption("authKey", "RENEWED-" + std::to_string(resyncs));
            return true;
        }
    };
    SessionRenewal::install(std::make_shared<RenewingLogin>(resyncs));
    LocalStorage::setGlobalOption("authKey", "E2E-SECRET");
    // The key is placed in the remote credentials as well as in the store.
    ServiceManager::setRemoteCredentials(rt::Value::object({{"authKey", "E2E-SECRET"}}));
    std::vector<RemoteEvent> outcomes;
    auto keep = [&](const RemoteEvent& e) { outcomes.push_back(e); };
    ServiceManager::call("QBELL_SVC.ping", {42}, keep, keep);
    ASSERT_TRUE(runUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes[0].type(), RemoteEvent::ERROR);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(atGateway, 3) << "the first attempt and its two retries";
    EXPECT_TRUE(seenOutside.empty()) << seenOutside.size() << " packets reached the other origin";
    // Redirects count as failed attempts and not as expired sessions, so no login is asked for.
    EXPECT_EQ(resyncs, 0);
}

}  // namespace
}  // namespace velto
