#include "platform/device/SimulatedDevice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace rt {
namespace {

namespace fs = std::filesystem;

class SimulatedDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("simdevice-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string state() const { return (dir_ / "device").string(); }
    fs::path secretFile() const { return dir_ / "device" / SimulatedDevice::SECRET_FILE; }

    fs::path dir_;
};

// A device made again on the same state is the same phone: the same ids at every launch.
TEST_F(SimulatedDeviceTest, TheDeviceIdIsTheSameAtEveryLaunch) {
    std::string first = SimulatedDevice(state()).deviceId("salt");
    EXPECT_EQ(SimulatedDevice(state()).deviceId("salt"), first);
    EXPECT_NE(SimulatedDevice(state()).deviceId("other salt"), first);
    // Another phone, and a device without a state folder, have ids of their own.
    EXPECT_NE(SimulatedDevice((dir_ / "another").string()).deviceId("salt"), first);
    EXPECT_NE(SimulatedDevice().deviceId("salt"), SimulatedDevice().deviceId("salt"));
}

TEST_F(SimulatedDeviceTest, TheSecretFileIsTheOwnersOnlyAndLeavesNoTemporaryFile) {
    SimulatedDevice device(state());
    struct stat st {};
    ASSERT_EQ(::stat(secretFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(state().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(state())) {
        ++files;
        EXPECT_EQ(entry.path().filename(), SimulatedDevice::SECRET_FILE);
    }
    EXPECT_EQ(files, 1);
    // Nothing of the secret shows through the ids.
    std::ifstream in(secretFile());
    std::string secret;
    std::getline(in, secret);
    EXPECT_EQ(secret.size(), 32u);
    EXPECT_EQ(device.deviceId("salt").find(secret.substr(0, 8)), std::string::npos);
}

// A damaged secret file is replaced by a new secret, which then holds from launch to launch.
TEST_F(SimulatedDeviceTest, ADamagedSecretIsReplacedOnce) {
    const char* damaged[] = {
        "", "not hex at all, not hex at all!!\n", "0123456789abcdef0123456789abcdef",
        "0123456789ABCDEF0123456789ABCDEF\n", "0123456789abcdef0123456789abcdef\nmore\n"};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        fs::remove_all(dir_);
        fs::create_directories(state());
        std::ofstream(secretFile()) << text;
        std::string first = SimulatedDevice(state()).deviceId("salt");
        EXPECT_EQ(SimulatedDevice(state()).deviceId("salt"), first);
        std::ifstream in(secretFile());
        std::string kept;
        std::getline(in, kept);
        EXPECT_EQ(kept.size(), 32u);
    }
}

// A state folder that cannot be written still gives a working device, for this run only.
TEST_F(SimulatedDeviceTest, AnUnwritableStateGivesAnIdForThisRun) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / "device") << "a file where the folder should be";
    SimulatedDevice device(state());
    EXPECT_EQ(device.deviceId("salt").size(), 32u);
}

// The phone speaks the desktop's language: LC_ALL over LC_MESSAGES over LANG, and a "C"
// locale (or none) leaves the phone's own.
TEST_F(SimulatedDeviceTest, TheLanguageComesFromTheEnvironmentInItsPrecedence) {
    struct Case {
        const char *lcAll, *lcMessages, *lang;
        std::optional<std::string> language, locale;
    };
    const Case cases[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", "fr", "fr-FR"},
        {"", "", "fr_CA.UTF-8@euro", "fr", "fr-CA"},
        {"en_US.UTF-8", nullptr, "fr_FR.UTF-8", "en", "en-US"},
        {nullptr, "de_DE.UTF-8", "fr_FR.UTF-8", "de", "de-DE"},
        {"fr_BE.UTF-8", "de_DE.UTF-8", "en_GB.UTF-8", "fr", "fr-BE"},
        {"C", nullptr, "fr_FR.UTF-8", "it", "it-IT"},
        {nullptr, nullptr, "C.UTF-8", "it", "it-IT"},
        {nullptr, nullptr, "POSIX", "it", "it-IT"},
        {nullptr, nullptr, nullptr, "it", "it-IT"},
    };
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i) {
        if (const char* v = std::getenv(names[i])) {
            saved[i] = v;
        }
    }
    for (const Case& c : cases) {
        const char* values[] = {c.lcAll, c.lcMessages, c.lang};
        for (int i = 0; i < 3; ++i) {
            values[i] ? ::setenv(names[i], values[i], 1) : ::unsetenv(names[i]);
        }
        SimulatedDevice device;
        device.setLanguage("it", "it-IT");
        device.setLanguageFromEnvironment();
        EXPECT_EQ(device.language(), c.language) << (c.lang ? c.lang : "-");
        EXPECT_EQ(device.locale(), c.locale) << (c.lang ? c.lang : "-");
    }
    for (int i = 0; i < 3; ++i) {
        saved[i] ? ::setenv(names[i], saved[i]->c_str(), 1) : ::unsetenv(names[i]);
    }
}

}  // namespace
}  // namespace rt
