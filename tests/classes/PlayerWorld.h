#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/RankingManager.h"
#include "classes/ads/AdsAPI.h"
#include "classes/apprate/RateAPI.h"
#include "classes/push/PushAPI.h"
#include "classes/social/FriendsManager.h"
#include "classes/social/SocialAPI.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/core/Clock.h"
#include "platform/net/WallTimers.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManager.h"
#include "remoting/ISessionRenewal.h"
#include "remoting/ServiceManager.h"
#include "support/FakeHttpService.h"
#include "support/RecordingHomePopups.h"
#include "support/RecordingServices.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Updater.h"

namespace velto::test {

// The player's services over the real HTTP and remoting channels, on a fake HTTP transport
// that the test answers in any order, with a manual clock and a store in a temporary folder.
class PlayerWorld : public ::testing::Test {
  protected:
    static constexpr int ME = 4242;
    static constexpr const char* BASE = "http://svc.test/";

    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("velto-player-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        rt::PersistentStore::setDataFolder(folder.string());
        LocalStorage::close();
        LocalStorage::setup("VELTO");
        LocalStorage::reset();
        rt::HttpTransport::install(&http);
        rt::WallTimers::reset();
        Updater::reset();
        Updater::init({}, false);
        Config::reset();
        Log::reset();
        Texts::resetForTests();
        Texts::setLang("en");
        Config::setValue("TEXTS_PLURAL_SEPARATOR", "###");
        Device::reset();
        resetServices();
        CallManager::setup(std::string(BASE), 2, 10000);
        ServiceManager::init(std::string(BASE) + "gateway", 10000, 0, 8);
        ServiceManager::setDebugOutput({});
        ServiceManager::setErrorOutput({});
        SocialAPI::connectChannels();
        services.version = "1.3.300";
        services.install();
        HomePopups::install(home);
        SessionRenewal::install(std::make_shared<SocialRenewal>());
        Config::setValue("XP_STEPS", "100,250");
        Config::setValue("FB_INVITE_COOLDOWN", 60);
        Config::setValue("FB_REG_INVITE_COOLDOWN", 120);
        Config::setValue("PING_MAX_TRIES", 0);
    }
    void TearDown() override {
        resetServices();
        Device::reset();
        Texts::resetForTests();
        Config::reset();
        Updater::reset();
        rt::WallTimers::reset();
        rt::HttpTransport::install(nullptr);
        LocalStorage::close();
        rt::PersistentStore::setDataFolder("");
        std::filesystem::remove_all(folder);
    }
    static void resetServices() {
        RecordingServices::uninstall();
        Navigation::reset();
        SocialAPI::reset();
        FriendsManager::resetForTests();
        RankingManager::reset();
        Player::resetForTests();
        TrackerAPI::reset();
        PushAPI::reset();
        AdsAPI::reset();
        RateAPI::reset();
        ServiceManager::reset();
        CallManager::reset();
    }

    // Logs the local player in as user ME with a session key, without a login call.
    void loggedIn(const std::string& key = "KEY-1") {
        LocalStorage::setGlobalOption("authKey", key);
        LocalStorage::setCurrentUserId(ME);
        Player::me()->AMFUserId = ME;
    }

    // Frames of 10 ms on the manual clock: the channels' timers, then the frame loop.
    void advance(double ms) {
        for (double t = 0; t < ms; t += 10) {
            clock.advance(std::min(10.0, ms - t));
            rt::WallTimers::run();
            Updater::update();
        }
    }
    // One frame, so that replies that were just answered are handled and queues move.
    void frame() { advance(10); }

    std::string logText() const { return Log::bufferToString(); }

    // An expired session key logs in again through the social layer, as the shell wires it.
    struct SocialRenewal : ISessionRenewal {
        bool renew() override { return SocialAPI::resync(); }
    };

    // How often a line came into `events`.
    int count(const std::string& line) const {
        return static_cast<int>(std::count(events.begin(), events.end(), line));
    }

    rt::ScopedManualClock clock{1'700'000'000'000.0};
    FakeHttpService http;
    std::filesystem::path folder;
    RecordingServices services;
    std::vector<std::string>& events = services.events;
    std::vector<std::string>& reports = services.reports;
    std::shared_ptr<RecordingHomePopups> home = std::make_shared<RecordingHomePopups>(events);
};

}  // namespace velto::test
