/*
 * Checks how KeyboardManager picks between the "hard", "soft" and "virtual" modes, and what each
 * does to a text field. The choice is made in init() from the device, the Config flags, the stored
 * "keyboard" option and an installed system keyboard, so tests prepare these first. A field is
 * then bound with setup() and opened with start(), after which keys arrive through onKeyDown().
 * Much of this state is static and shared between tests, so the fixture resets it on both sides
 * and gives each test its own storage folder.
 */
#include "utils/keyboard/KeyboardManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/Clock.h"
#include "platform/device/DeviceFacts.h"
#include "platform/input/Keyboard.h"
#include "platform/store/PersistentStore.h"
#include "platform/symbols/SymbolLibrary.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/keyboard/VKeyboard.h"

namespace velto {
namespace {

namespace fs = std::filesystem;

// A system keyboard whose requests succeed or fail as the test says.
class FakeSoftKeyboard : public rt::SoftKeyboard {
  public:
    // Read at each request, so a test may change it after the keyboard is installed.
    bool works = true;
    // The opened signal goes out inside the call, before the caller gets its answer. The area
    // covers the bottom of the 800x480 stage: 300 + 180 = 480. A failing request sends no signal.
    bool request(const void*) override {
        if (works) {
            opened().dispatch(Area{0, 300, 800, 180});
        }
        return works;
    }
    void dismiss() override {}
    // Stays false even after a request that worked, so the open state can only be learnt from the
    // signal.
    bool isOpen() const override { return false; }
};

// A phone with an ARM processor, where the system keyboard may be used.
class ArmFacts : public rt::LinuxDeviceFacts {
  public:
    std::string cpuArchitecture() const override { return "ARM"; }
};

class KeyboardManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp() writes the real name over the X's, so the pattern has to be a writable string;
        // afterwards it holds the folder's path.
        std::string pattern = (fs::temp_directory_path() / "kbd-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        rt::PersistentStore::setDataFolder(root_);
        // Storage left open by an earlier test is closed, then set up again once the data folder
        // points to the new directory.
        LocalStorage::close();
        LocalStorage::setup("VELTO");
        Config::reset();
        KeyboardManager::reset();
        VKeyboard::reset();
        rt::TextField::installSymbolFactory();
        rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
        stage_ = rt::Stage::create(800, 480);
    }
    void TearDown() override {
        // The manager goes first, while the fakes it may use are still installed. The fakes are
        // members of this fixture, so their pointers must be taken back before it is destroyed.
        // Storage is closed before its folder is removed.
        KeyboardManager::reset();
        VKeyboard::reset();
        rt::SoftKeyboard::install(nullptr);
        rt::DeviceFacts::install(nullptr);
        Config::reset();
        Device::type = Device::TYPE_DESKTOP;
        Device::plateform = Device::PLATEFORM_PC;
        Device::locale.reset();
        LocalStorage::close();
        rt::PersistentStore::setDataFolder("");
        fs::remove_all(root_);
    }
    // Has to run before KeyboardManager::init(), which reads these settings. It installs no system
    // keyboard; a test that wants the soft mode adds soft_ itself.
    void mobile(bool soft, bool virt) {
        rt::DeviceFacts::install(&arm_);
        Device::type = Device::TYPE_MOBILE;
        Device::plateform = Device::PLATEFORM_ANDROID;
        Config::setValue("SOFT_KEYBOARD", rt::Value(soft));
        Config::setValue("VIRTUAL_KEYBOARD", rt::Value(virt));
    }
    // The field is on the stage at y 0 and 30 high, which the overlap test relies on.
    std::shared_ptr<rt::TextField> input() {
        auto tf = rt::TextField::create();
        tf->setWidth(200);
        tf->setHeight(30);
        stage_->addChild(tf);
        return tf;
    }
    std::string root_;
    std::shared_ptr<rt::Stage> stage_;
    FakeSoftKeyboard soft_;
    ArmFacts arm_;
};

TEST_F(KeyboardManagerTest, ModeDecision) {
    // Desktop without system keyboard nor default: hard.
    Config::setValue("SOFT_KEYBOARD", rt::Value(false));
    KeyboardManager::init(stage_);
    EXPECT_EQ(KeyboardManager::defaultMode(), "hard");
    // init() also writes its decision to the global options, so the next start finds it.
    EXPECT_EQ(LocalStorage::getGlobalOption("keyboard").toString(), "hard");
}

// A stored choice isn't final: "hard" gives way on a mobile device with the virtual keyboard
// allowed, and the stored value is rewritten too.
TEST_F(KeyboardManagerTest, StoredHardBecomesVirtualOnMobile) {
    mobile(false, true);
    LocalStorage::setGlobalOption("keyboard", rt::Value("hard"));
    KeyboardManager::init(stage_);
    EXPECT_EQ(KeyboardManager::defaultMode(), "virtual");
    EXPECT_EQ(LocalStorage::getGlobalOption("keyboard").toString(), "virtual");
}

TEST_F(KeyboardManagerTest, SoftNeedsAPlatformKeyboard) {
    mobile(true, false);
    LocalStorage::setCurrentUserId(42);
    KeyboardManager::init(stage_);  // no system keyboard installed
    EXPECT_FALSE(KeyboardManager::modeSoftOK());
    // The flag alone isn't enough for the soft mode, and with the virtual keyboard forbidden as
    // well, "hard" is what remains even on a phone.
    EXPECT_EQ(KeyboardManager::defaultMode(), "hard");
}

TEST_F(KeyboardManagerTest, SwitchModeCyclesThroughLayouts) {
    mobile(true, true);
    rt::SoftKeyboard::install(&soft_);
    LocalStorage::setCurrentUserId(42);
    Config::setValue("AZERTY_COUNTRY_LIST", rt::Value("FR,BE"));
    Device::locale = "fr-FR";
    KeyboardManager::init(stage_);
    EXPECT_EQ(KeyboardManager::defaultMode(), "soft");
    // Three switches close the circle: soft, virtual with azerty, virtual with qwerty, soft.
    // Azerty comes first because the locale's country, FR, is in the list.
    KeyboardManager::switchMode();
    EXPECT_EQ(KeyboardManager::defaultMode(), "virtual");
    EXPECT_EQ(KeyboardManager::layout(), "azerty");
    KeyboardManager::switchMode();
    EXPECT_EQ(KeyboardManager::layout(), "qwerty");
    KeyboardManager::switchMode();
    EXPECT_EQ(KeyboardManager::defaultMode(), "soft");
}

TEST_F(KeyboardManagerTest, DefaultLayoutFromCountryList) {
    // The layout is worked out at each call from the list and the part of the locale after the
    // hyphen, so no init() is needed between the changes.
    EXPECT_EQ(KeyboardManager::defaultLayout(), "qwerty");
    Config::setValue("AZERTY_COUNTRY_LIST", rt::Value("FR,BE"));
    Device::locale = "fr-BE";
    EXPECT_EQ(KeyboardManager::defaultLayout(), "azerty");
    Device::locale = "en-GB";
    EXPECT_EQ(KeyboardManager::defaultLayout(), "qwerty");
}

TEST_F(KeyboardManagerTest, SoftKeysOnAFakeField) {
    mobile(true, true);
    rt::SoftKeyboard::install(&soft_);
    KeyboardManager::init(stage_);
    auto tf = input();
    tf->setMaxChars(3);
    KeyboardManager::setup(tf, rt::Value::object({{"mode", rt::Value("soft")}}));
    KeyboardManager::start(tf);
    // The reference stays good only while the manager keeps this binding in its list.
    auto& binding = *KeyboardManager::tfList().front();
    ASSERT_EQ(binding.mode(), "soft");
    int changes = 0, completes = 0;
    tf->addEventListener(rt::Event::CHANGE, [&](rt::Event&) { ++changes; });
    tf->addEventListener(rt::Event::COMPLETE, [&](rt::Event&) { ++completes; });
    // Sends the key straight to the manager's signal, past the stage. The character decides what
    // is written, not the key code.
    auto key = [](std::uint32_t code, std::uint32_t ch) {
        rt::KeyboardEvent e(rt::KeyboardEvent::KEY_DOWN, code, ch);
        KeyboardManager::onKeyDown().dispatch(e);
    };
    key(rt::Keyboard::BACKSPACE, 8);
    EXPECT_TRUE(KeyboardManager::performedBackspace());
    key(65, 'a');
    key(66, 0x07);  // a control character is never written
    key(67, 'c');
    key(68, 'd');
    key(69, 'e');  // beyond the limit
    EXPECT_EQ(tf->text(), "acd");
    // Six keys, six CHANGE events: the backspace on an empty field, the control character and the
    // letter over the limit count too, though they leave the text as it was. KEY_BACK adds none.
    EXPECT_EQ(changes, 6);
    key(KeyboardManager::KEY_BACK, 0);
    EXPECT_EQ(changes, 6);
    key(rt::Keyboard::ENTER, 13);
    EXPECT_EQ(completes, 1);
}

TEST_F(KeyboardManagerTest, FailedSoftRequestFallsBackToVirtual) {
    mobile(true, true);
    soft_.works = false;
    rt::SoftKeyboard::install(&soft_);
    KeyboardManager::init(stage_);
    auto tf = input();
    KeyboardManager::setup(tf, rt::Value::object({{"mode", rt::Value("soft")}}));
    // start() still succeeds when the system keyboard refuses, because the binding moves over to
    // the virtual one within the same call.
    EXPECT_TRUE(KeyboardManager::start(tf));
    EXPECT_EQ(KeyboardManager::tfList().front()->mode(), "virtual");
    EXPECT_TRUE(VKeyboard::isActive());
    KeyboardManager::stop();
    EXPECT_FALSE(VKeyboard::isActive());
}

TEST_F(KeyboardManagerTest, OverlapWithTheVirtualKeyboard) {
    mobile(false, true);
    KeyboardManager::init(stage_);
    auto tf = input();
    tf->setY(100);
    // The result is the field's bottom minus the keyboard's top. The top is 480 - 282.45 = 197.55,
    // so a field ending at 130 lies clear of it and gives a negative number, while one ending at
    // 330 is covered by 132.45.
    EXPECT_LT(KeyboardManager::test(tf), 0);
    tf->setY(300);
    EXPECT_NEAR(KeyboardManager::test(tf), 330 - (480 - 282.45), 0.01);
}

}  // namespace
}  // namespace velto
