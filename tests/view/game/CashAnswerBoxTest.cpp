#include "view/game/CashAnswerBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "classes/GameWorld.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/SoftKeyboard.h"
#include "platform/input/Keyboard.h"
#include "platform/sound/SoundManager.h"
#include "platform/store/PersistentStore.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/text/TextField.h"
#include "utils/LocalStorage.h"
#include "utils/keyboard/KeyboardManager.h"
#include "utils/keyboard/VKeyboard.h"

namespace velto::test {
namespace {

namespace fs = std::filesystem;

// A system keyboard that opens over the lower part of the screen.
class FakeSoftKeyboard : public rt::SoftKeyboard {
  public:
    bool request(const void*) override {
        opened().dispatch(Area{0, 300, 800, 180});
        return true;
    }
    void dismiss() override {}
    bool isOpen() const override { return false; }
};

// A phone whose processor lets the system keyboard be used.
class ArmFacts : public rt::LinuxDeviceFacts {
  public:
    std::string cpuArchitecture() const override { return "ARM"; }
};

// The typed answer of the local player, after their own strong buzz, on a stage whose keyboard
// manager runs in the mode a test picks.
class CashAnswerBoxTest : public GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        std::string pattern = (fs::temp_directory_path() / "cash-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        rt::PersistentStore::setDataFolder(root_);
        LocalStorage::close();
        LocalStorage::setup("VELTO");
        KeyboardManager::reset();
        VKeyboard::reset();
        rt::TextField::installSymbolFactory();
        rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
        Config::setValue("CHECK_ANSWER_INTERVAL", 500);
        Config::setValue("MAX_CHECK_ANSWER", 10);
        Config::setValue("CHECK_ANSWER_AMF", false);
        stage_ = rt::Stage::create(800, 480);
    }
    void TearDown() override {
        if (box_) {
            box_->dispose();
        }
        box_.reset();
        KeyboardManager::reset();
        VKeyboard::reset();
        rt::SoftKeyboard::install(nullptr);
        rt::DeviceFacts::install(nullptr);
        Device::type = Device::TYPE_DESKTOP;
        Device::plateform = Device::PLATEFORM_PC;
        LocalStorage::close();
        rt::PersistentStore::setDataFolder("");
        fs::remove_all(root_);
        GameWorld::TearDown();
    }

    // The keyboard manager starts in `mode`; "soft" and "virtual" are those of a phone.
    void keyboard(const std::string& mode) {
        if (mode != KeyboardManager::MODE_HARD) {
            rt::DeviceFacts::install(&arm_);
            Device::type = Device::TYPE_MOBILE;
            Device::plateform = Device::PLATEFORM_ANDROID;
            rt::SoftKeyboard::install(&soft_);
        }
        Config::setValue("SOFT_KEYBOARD", rt::Value(mode == KeyboardManager::MODE_SOFT));
        Config::setValue("VIRTUAL_KEYBOARD", rt::Value(mode == KeyboardManager::MODE_VIRTUAL));
        Config::setValue("DEFAULT_KEYBOARD", rt::Value(mode));
        KeyboardManager::init(stage_);
        ASSERT_EQ(KeyboardManager::defaultMode(), mode);
        box_ = CashAnswerBox::create();
        stage_->addChild(box_);
    }
    // Round 1, a typed question, the local player's strong buzz: the time to type.
    void toAnswerTime() {
        server("initGame", J(R"({"gameId":5,"players":[
            {"AMFUserId":1234,"pseudo":"1234Bob"},{"AMFUserId":2001,"pseudo":"2001Ann"}]})"));
        server("startGame");
        server("startRound", rt::Value(1));
        wait(1200);
        server("initQuestion", J(R"({"questOrder":1,"questTotal":3,"questType":1,"id":501,
            "extracts":[]})"));
        server("startQuestion", J(R"({"totalTime":20000,"maxBuzzTime":2000})"));
        wait(100);
        server("onBuzz", J(R"({"AMFUserId":1234,"buzzType":"strong","time":800,
            "timeLeft":19200,"pauseTime":19200})"));
        ASSERT_EQ(game->state(), LiveGame::STATE_ANSWER_TIME);
        takeSent();
    }
    // The field's bottom at `y` on the stage.
    void placeFieldBottomAt(double y) {
        auto& tf = box_->txtInput();
        double bottom = tf->getBounds(stage_.get()).bottom();
        box_->setY(box_->y() + y - bottom);
    }
    // The commands of one typed answer: its text and no choice index.
    static std::vector<std::string> typed(const std::string& label) {
        return {"answer {\"answerLabel\":\"" + label};
    }
    // The answer commands sent, each cut after its label.
    std::vector<std::string> answers() {
        std::vector<std::string> out;
        for (const std::string& s : takeSent()) {
            if (s.rfind("answer ", 0) == 0) {
                EXPECT_EQ(s.find("answerId"), std::string::npos) << s;
                out.push_back(s.substr(0, s.find("\",\"clientTime\"")));
            }
        }
        return out;
    }

    std::string root_;
    std::shared_ptr<rt::Stage> stage_;
    std::shared_ptr<CashAnswerBox> box_;
    FakeSoftKeyboard soft_;
    ArmFacts arm_;
};

TEST_F(CashAnswerBoxTest, EachKeyboardModeTypesTheAnswerAndEnterSendsIt) {
    keyboard(KeyboardManager::MODE_HARD);
    toAnswerTime();
    box_->startAnswer();
    auto& tf = box_->txtInput();
    // The field's own input, focused: the first key replaces the placeholder.
    EXPECT_EQ(tf->type(), rt::TextFieldType::INPUT);
    EXPECT_EQ(stage_->focus(), tf);
    EXPECT_FALSE(VKeyboard::isActive());
    tf->setText("Nora Quill");
    rt::KeyboardEvent enter(rt::KeyboardEvent::KEY_DOWN, rt::Keyboard::ENTER, 13);
    tf->dispatchEvent(enter);
    EXPECT_EQ(answers(), typed("Nora Quill"));
    EXPECT_EQ(box_->clip()->currentLabel(), "ANSWERED");
}

TEST_F(CashAnswerBoxTest, TheSystemKeyboardTypesIntoTheField) {
    keyboard(KeyboardManager::MODE_SOFT);
    toAnswerTime();
    box_->startAnswer();
    EXPECT_TRUE(KeyboardManager::softIsOpened());
    auto key = [](std::uint32_t code, char32_t ch) {
        rt::KeyboardEvent e(rt::KeyboardEvent::KEY_DOWN, code, ch);
        KeyboardManager::onKeyDown().dispatch(e);
    };
    for (char c : std::string("Juno")) {
        key(static_cast<std::uint32_t>(c), static_cast<char32_t>(c));
    }
    EXPECT_EQ(box_->txtInput()->text(), "Juno");
    key(rt::Keyboard::ENTER, 13);
    EXPECT_EQ(answers(), typed("Juno"));
    key('x', 'x');
    EXPECT_EQ(box_->txtInput()->text(), "Juno") << "the keyboard lets go of the sent field";
}

// Where the client's own keyboard would cover the field decides how the answer is typed.
TEST_F(CashAnswerBoxTest, TheOnScreenKeyboardTypesUnlessItHidesTheField) {
    struct Case {
        double fieldBottom;
        bool onScreen;  // the on-screen keyboard takes the input
        bool lifted;    // the game screen lifts its panels for it
    };
    keyboard(KeyboardManager::MODE_VIRTUAL);
    toAnswerTime();
    std::vector<bool> lifts;
    game->onTextInput.add([&](bool on) { lifts.push_back(on); });
    // The keyboard's top edge lies at 480 less its height, about 198. The last case types.
    for (Case c : {Case{400, false, false}, Case{150, true, false}, Case{230, true, true}}) {
        SCOPED_TRACE(c.fieldBottom);
        lifts.clear();
        box_->dispose();
        stage_->removeChild(box_);
        EXPECT_FALSE(VKeyboard::isActive()) << "a disposed box leaves no keyboard open";
        box_ = CashAnswerBox::create();
        stage_->addChild(box_);
        placeFieldBottomAt(c.fieldBottom);
        box_->startAnswer();
        EXPECT_EQ(VKeyboard::isActive(), c.onScreen);
        EXPECT_EQ(lifts, c.lifted ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_EQ(box_->txtInput()->type(),
                  c.onScreen ? rt::TextFieldType::DYNAMIC : rt::TextFieldType::INPUT);
        if (!c.lifted) {
            continue;
        }
        box_->txtInput()->setText("");
        for (const char* k : {"K", "i", "t", "e", "s", "#ENTER"}) {
            VKeyboard::onKeyPressed(k);
        }
        EXPECT_EQ(answers(), typed("Kites"));
        EXPECT_EQ(lifts.back(), false) << "the panels come down with the send";
    }
}

TEST_F(CashAnswerBoxTest, TheServerSaysWhenToSendAndAFailedCheckEndsTheChecks) {
    Config::setValue("CHECK_ANSWER_AMF", true);
    keyboard(KeyboardManager::MODE_HARD);
    toAnswerTime();
    box_->startAnswer();
    box_->txtInput()->setText("Paper");
    wait(500);
    ASSERT_TRUE(http.hasCall("checkTempAnswer"));
    EXPECT_EQ(rt::Value(http.call("checkTempAnswer").args).toJson(), R"([1234,501,"Paper",1])");
    http.reply("checkTempAnswer", rt::Value(true));
    wait(500);
    ASSERT_TRUE(http.hasCall("checkTempAnswer")) << "true: ask again one interval later";
    EXPECT_EQ(http.call("checkTempAnswer").args[3].toNumber(), 2);

    // The service fails: the box stops asking and waits for the player, whatever the time.
    http.fault("checkTempAnswer", "Server.Error");
    wait(10000);
    EXPECT_FALSE(http.hasCall("checkTempAnswer"));
    EXPECT_EQ(box_->checkCount(), 2);
    EXPECT_TRUE(answers().empty());
    EXPECT_TRUE(box_->btnSend()->visible());
    box_->sendAnswer("click");
    EXPECT_EQ(answers().size(), 1u);
}

TEST_F(CashAnswerBoxTest, AFalseFromTheServerSendsAtOnce) {
    Config::setValue("CHECK_ANSWER_AMF", true);
    keyboard(KeyboardManager::MODE_HARD);
    toAnswerTime();
    box_->startAnswer();
    box_->txtInput()->setText("Glass Aven");
    wait(500);
    http.reply("checkTempAnswer", rt::Value(false));
    EXPECT_EQ(answers(), typed("Glass Aven"));
}

// Without the server's check the box sends by itself: an empty field at the first check, a
// typed one at the check numbered MAX_CHECK_ANSWER (the first when that is 1 or less).
TEST_F(CashAnswerBoxTest, WithoutTheServerAStalledAnswerGoesAtItsCheck) {
    struct Case {
        double maxChecks;
        const char* typed;
        int sentAtCheck;
    };
    const Case cases[] = {
        {10, "", 1}, {10, "Abba", 10}, {3, "Abba", 3}, {1, "Abba", 1}, {0, "Abba", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " max " + std::to_string(c.maxChecks));
        Config::setValue("MAX_CHECK_ANSWER", c.maxChecks);
        keyboard(KeyboardManager::MODE_HARD);
        toAnswerTime();
        box_->startAnswer();
        box_->txtInput()->setText(c.typed);
        wait(500.0 * c.sentAtCheck - 50);
        EXPECT_TRUE(answers().empty());
        EXPECT_EQ(box_->checkCount(), c.sentAtCheck - 1);
        wait(100);
        EXPECT_EQ(answers(), typed(c.typed));
        EXPECT_EQ(box_->clip()->currentLabel(), "ANSWERED");
        wait(5000);
        EXPECT_EQ(box_->checkCount(), c.sentAtCheck) << "no check after the send";
        EXPECT_FALSE(http.hasCall("checkTempAnswer"));
        TearDown();
        SetUp();
    }
}

// What the field holds and what is sent: the placeholder, markup characters and outer blanks
// go; a text left empty is sent by no button or key, only by the automatic sending.
TEST_F(CashAnswerBoxTest, TheTypedTextIsCleanedAndAnEmptyOneWaitsForTheAutomaticSend) {
    keyboard(KeyboardManager::MODE_HARD);
    toAnswerTime();
    box_->startAnswer();
    const std::string placeholder = box_->defaultText();
    ASSERT_FALSE(placeholder.empty());
    ASSERT_EQ(box_->txtInput()->text(), placeholder);
    EXPECT_EQ(box_->txtInput()->selectionEndIndex(), static_cast<int>(placeholder.size()))
        << "the placeholder is selected, so the first key replaces it";
    struct Case {
        std::string typed, cleaned;
    };
    const Case cases[] = {
        {placeholder, ""},
        {"   ", ""},
        {"</>\\", ""},
        {placeholder + " Queen", "Queen"},
        {"  <b>Abba</b> ", "bAbbab"},
        {"AC/DC", "ACDC"},
        {"\"Sade\"", "Sade"},
        {"$Muse;", "Muse"},
        {"Earth, Wind & Fire", "Earth, Wind & Fire"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        box_->txtInput()->setText(c.typed);
        EXPECT_EQ(box_->getCurrentAnswer(), c.cleaned);
    }
    box_->txtInput()->setText(" <> ");
    box_->sendAnswer("click");
    box_->onSendAnswerKeyPressed(32);
    EXPECT_TRUE(answers().empty());
    EXPECT_EQ(box_->clip()->currentLabel(), "NORMAL");
    box_->sendAnswer("auto");
    EXPECT_EQ(answers(), typed(""));
}

// A check's reply is for the input that asked: one that comes after the player sent, or after
// the box opened again for the next answer, changes nothing.
TEST_F(CashAnswerBoxTest, ALateCheckReplyNeverSendsALaterInput) {
    Config::setValue("CHECK_ANSWER_AMF", true);
    keyboard(KeyboardManager::MODE_HARD);
    toAnswerTime();
    box_->startAnswer();
    box_->txtInput()->setText("Pulp");
    wait(500);
    ASSERT_TRUE(http.hasCall("checkTempAnswer"));
    box_->startAnswer();
    box_->txtInput()->setText("Blur");
    http.reply("checkTempAnswer", rt::Value(false));
    EXPECT_TRUE(answers().empty());
    EXPECT_EQ(box_->clip()->currentLabel(), "NORMAL");
    EXPECT_EQ(box_->checkCount(), 0);

    wait(500);
    ASSERT_TRUE(http.hasCall("checkTempAnswer"));
    box_->sendAnswer("click");
    EXPECT_EQ(answers(), typed("Blur"));
    http.reply("checkTempAnswer", rt::Value(true));
    wait(5000);
    EXPECT_FALSE(http.hasCall("checkTempAnswer")) << "a sent answer is checked no more";
}

// The suspense loop plays while the field takes input, pauses once the answer is sent and
// stops with the box; the send has its own sound.
TEST_F(CashAnswerBoxTest, TheSuspensePlaysWhileTheFieldTakesInput) {
    rt::SoundManager::resetShared();
    auto& sounds = rt::SoundManager::shared();
    const auto frames = static_cast<std::size_t>(rt::SoundData::RATE);
    sounds.addSound("music_suspense",
                    std::make_shared<rt::SoundData>(std::vector<float>(frames * 2, 0.1f)));
    keyboard(KeyboardManager::MODE_HARD);
    toAnswerTime();
    box_->startAnswer();
    EXPECT_TRUE(sounds.isPlaying("music_suspense"));
    box_->txtInput()->setText("Oasis");
    box_->sendAnswer("click");
    EXPECT_FALSE(sounds.isPlaying("music_suspense"));
    EXPECT_EQ(sounds.playCount("send_answer"), 1);
    box_->reset();
    box_->startAnswer();
    EXPECT_TRUE(sounds.isPlaying("music_suspense")) << "the next answer resumes the loop";
    EXPECT_EQ(sounds.playCount("music_suspense"), 1);
    box_->dispose();
    EXPECT_FALSE(sounds.isPlaying("music_suspense"));
    rt::SoundManager::resetShared();
}

// The reveal shows the correct answer as typed, as right or wrong, in a field that takes no
// more input; on a phone an answer wider than the field is cut to 24 letters.
TEST_F(CashAnswerBoxTest, TheRevealShowsTheCorrectAnswerAsTyped) {
    const std::string longAnswer = "Orchestral Manoeuvres in the Dark and Friends";
    struct Case {
        const char* mode;
        std::string answer;
        bool correct;
        const char* frame;
        std::string shown;
    };
    const Case cases[] = {
        {KeyboardManager::MODE_HARD, "<b>Queen</b>", true, "CORRECT", "<b>Queen</b>"},
        {KeyboardManager::MODE_HARD, longAnswer, false, "WRONG", longAnswer},
        {KeyboardManager::MODE_HARD, "", false, "WRONG", ""},
        {KeyboardManager::MODE_SOFT, "Queen", true, "CORRECT", "Queen"},
        {KeyboardManager::MODE_SOFT, longAnswer, false, "WRONG", longAnswer.substr(0, 24) + "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + (" " + c.answer));
        keyboard(c.mode);
        toAnswerTime();
        box_->startAnswer();
        box_->txtInput()->setText("Abba");
        box_->sendAnswer("click");
        box_->reveal(c.answer, c.correct);
        EXPECT_EQ(box_->clip()->currentLabel(), c.frame);
        EXPECT_EQ(box_->txtInput()->text(), c.shown);
        EXPECT_EQ(box_->txtInput()->type(), rt::TextFieldType::DYNAMIC);
        EXPECT_FALSE(box_->txtInput()->mouseEnabled());
        rt::KeyboardEvent key(rt::KeyboardEvent::KEY_DOWN, 'x', 'x');
        KeyboardManager::onKeyDown().dispatch(key);
        EXPECT_EQ(box_->txtInput()->text(), c.shown) << "no keyboard types into the reveal";
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace velto::test
