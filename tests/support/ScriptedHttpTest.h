/*
 * Puts the application's static facades into a known state around each test, with a fake HTTP
 * service, a manual clock and a temporary store folder in place of the real ones. A test scripts
 * replies in http and moves time on with frame(). TearDown undoes what SetUp installed, so that
 * the next test in the process starts without leftovers.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/FramePumps.h"
#include "platform/net/WallTimers.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManager.h"
#include "support/FakeHttpService.h"
#include "utils/Config.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Updater.h"

namespace velto::test {

// A test of the application's shell against a scripted HTTP service, on the test's clock, with a
// store folder of its own; the facades it touches start afresh and are reset after.
class ScriptedHttpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::FramePumps::clear();
        rt::WallTimers::reset();
        CallManager::reset();
        Config::reset();
        Log::reset();
        Texts::reset();
        Updater::reset();
        Updater::init({}, false);
        rt::HttpTransport::install(&http);
        // Process id, suite and test name keep runs apart: process 812 running B of suite A gets
        // "shell-812-A-B".
        dir = std::filesystem::temp_directory_path() /
              ("shell-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        LocalStorage::close();
        // Set between close and setup, so that the store opened next lies in the test's own
        // folder.
        rt::PersistentStore::setDataFolder(dir.string());
        LocalStorage::setup("VELTO");
    }
    void TearDown() override {
        CallManager::reset();
        rt::WallTimers::reset();
        // The installed pointer refers to a member of this fixture, so it must be withdrawn before
        // the fixture dies.
        rt::HttpTransport::install(nullptr);
        Updater::reset();
        Config::reset();
        Texts::reset();
        LocalStorage::close();
        rt::PersistentStore::setDataFolder("");
        std::filesystem::remove_all(dir);
    }
    void frame(double ms = 40) {
        // Time moves first, so that a timer falling due within these ms runs in this frame, ahead
        // of the Updater.
        clock.advance(ms);
        rt::WallTimers::run();
        Updater::update();
    }

    rt::ScopedManualClock clock;
    FakeHttpService http;
    std::filesystem::path dir;
};

}  // namespace velto::test
