/*
 * Gives the avatar tests a temporary application folder, a manual clock and a settable random
 * draw. SetUp links the shipped files into the folder; a test may then write its own definition,
 * load a model from it and look at the recorded events. Loading moves forward only when pump runs
 * the pending timers, so load and loadCatalog pump before they return, while a test that starts
 * other work has to pump itself.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "avatar3D/AvatarRandom.h"
#include "avatar3D/ItemsManager.h"
#include "avatar3D/KVAvatar.h"
#include "platform/core/Clock.h"
#include "platform/core/StaticResets.h"
#include "platform/net/WallTimers.h"
#include "utils/Asset.h"
#include "utils/AssetManager.h"
#include "utils/JSONUtil.h"
#include "utils/Log.h"

namespace velto::test {

// An application folder whose data/3d/avatar holds the shipped avatar files (linked) beside
// files a test writes; files load through the asset service on a manual clock.
class AvatarWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::StaticResets::resetAll();
        rt::WallTimers::reset();
        // Named after the running test, and emptied first in case an earlier run ended before
        // TearDown.
        root = std::filesystem::temp_directory_path() /
               ("velto-avatar-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root);
        auto dir = root / "data/3d/avatar";
        std::filesystem::create_directories(dir);
        // Only the top level is walked, so a shipped subfolder becomes one link to the whole of
        // it. That is why write checks the parent folder.
        for (const auto& e :
             std::filesystem::directory_iterator(std::string(VELTO_DATA_DIR) + "/3d/avatar")) {
            std::filesystem::create_symlink(e.path(), dir / e.path().filename());
        }
        // The application folder is static state shared by the whole process, so the old value is
        // kept for TearDown to put back.
        previousFolder = Asset::applicationFolder();
        Asset::setApplicationFolder(root.string());
        AvatarRandom::set([this] { return draw; });
    }
    void TearDown() override {
        rt::StaticResets::resetAll();
        rt::WallTimers::reset();
        Asset::setApplicationFolder(previousFolder);
        std::filesystem::remove_all(root);
    }
    // Into a folder of the test's own, never through a link into the shipped data.
    void write(const std::string& name, const std::string& content) {
        auto path = root / "data/3d/avatar" / name;
        std::filesystem::create_directories(path.parent_path());
        // A failed ASSERT leaves write only, before the file is opened; the calling test goes on
        // with the failure recorded.
        ASSERT_FALSE(std::filesystem::is_symlink(path.parent_path())) << name;
        std::ofstream(path, std::ios::binary) << content;
    }
    void pump() {
        // A timer may start another, hence the repeated rounds. The limit of 50 keeps one that
        // renews itself from hanging the test.
        for (int i = 0; i < 50 && rt::WallTimers::pending() > 0; ++i) {
            rt::WallTimers::run();
        }
    }
    // Loads a model of the definition and records its loading events.
    std::shared_ptr<KVAvatar> load(const std::string& name, const std::string& definition) {
        auto avatar = KVAvatar::create(name, "data/3d/avatar/" + definition);
        // Added before loadContent so that no early event is missed. Events of later loads are
        // appended to the same list, which is why tests look at events.back().
        avatar->loadingEvent().add([this](const LoadingEvent& e) {
            events.push_back(e.type() == LoadingEvent::LOADING_PROGRESS
                                 ? e.type() + " " + e.toProgressString()
                                 : e.type() + (e.error().empty() ? "" : " " + e.error()));
        });
        avatar->loadContent();
        pump();
        return avatar;
    }
    void loadCatalog() {
        ItemsManager::loadCatalog();
        pump();
    }

    // As a member it exists before SetUp starts and outlives TearDown, so the whole test runs on
    // manual time.
    rt::ScopedManualClock clock;
    std::filesystem::path root;
    std::string previousFolder;
    std::vector<std::string> events;
    double draw = 0;
};

}  // namespace velto::test
