/*
 * Starts the client on deliberately damaged data and checks that it ends in a readable notice, or
 * carries on, instead of crashing. Each table entry damages a private copy of the data, which both
 * the development server and the client then read; the fixture launches the client on a manual
 * clock and steps it frame by frame. The expected outcome picks the branch of checks: notice text,
 * buttons, start-up step, log and quit count. A separate test empties the symbol library once the
 * login page is up, to cover a page that fails later. Process-wide state is reset around each run,
 * because the cases share one process.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Launcher.h"
#include "Main.h"
#include "classes/Navigation.h"
#include "classes/popup/PopupManager.h"
#include "classes/social/SocialAPI.h"
#include "music/SoundLoader.h"
#include "platform/core/Clock.h"
#include "platform/device/SimulatedDevice.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/WallTimers.h"
#include "platform/render/HeadlessHost.h"
#include "platform/sound/SoundManager.h"
#include "platform/store/PersistentStore.h"
#include "platform/symbols/SymbolLibrary.h"
#include "remoting/CallManager.h"
#include "remoting/ServiceManager.h"
#include "support/DevServerProcess.h"
#include "support/RecordingServices.h"
#include "utils/AssetManager.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Updater.h"
#include "utils/keyboard/KeyboardManager.h"
#include "view/FallbackNotice.h"
#include "view/page/Pages.h"

namespace velto {
namespace {

namespace fs = std::filesystem;

// Clears the process-wide state one run would leave to the next. Called before launch and again
// after the application is released, so that no live application has these services reset
// underneath it.
void resetStatics() {
    Navigation::reset();
    ServiceManager::reset();
    CallManager::reset();
    AssetManager::reset();
    Texts::resetForTests();
    Config::reset();
    Updater::reset();
    Device::reset();
    SocialAPI::reset();
    KeyboardManager::reset();
    test::RecordingServices::uninstall();
    rt::WallTimers::reset();
    PopupManager::reset();
    Main::clearButtonBackHandlers();
    LocalStorage::close();
    rt::SymbolLibrary::shared().clear();
    rt::SoundManager::resetShared();
    Log::reset();
}

// The file a case damages, as the log must name it.
std::string fileOf(const std::string& caseName) {
    // Keyed by the start of the case name, first match wins: symbols_login_truncated_fr gives
    // login.json. The value is the text to look for in the log, not always a file:
    // symbols_loading_page_missing edits shell.json, but the log must name mcLoadingPage. A new
    // group of cases needs its own prefix here.
    static const std::pair<const char*, const char*> files[] = {
        {"symbols_all", ".json"},
        {"symbols_folder", "symbols"},
        {"symbols_login", "login.json"},
        {"symbols_loading", "mcLoadingPage"},
        {"symbols_popups", "popups.json"},
        {"texts_", "texts.xml"},
        {"sounds_list", "sounds.json"},
        {"sounds_file", "coin.mp3"},
        {"target_", "target.txt"},
        {"store_", "VELTO.json"},
        {"avatar_definition", "avatarF.xml"},
        {"avatar_model", "man_hq.DAE"},
    };
    for (auto& [prefix, file] : files) {
        if (caseName.rfind(prefix, 0) == 0) {
            return file;
        }
    }
    return "";
}

// Binary mode keeps every byte as it is on disk, which matters for cutting and rewriting. A file
// that cannot be opened reads as an empty string.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const fs::path& p, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the next step reads it. Missing parent folders are not created.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

std::string randomBytes(std::size_t n, unsigned seed) {
    // A fixed seed makes the same bytes on every run, so a failing case can be replayed exactly.
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) {
        c = static_cast<char>(gen() & 0xFF);
    }
    return s;
}

// A file of that many bytes that takes no disk: what a huge file costs if it is read whole.
void makeHuge(const fs::path& p, std::uintmax_t bytes) {
    // resize_file needs an existing file, hence the empty write first. The added length reads back
    // as zeros.
    writeAll(p, "");
    fs::resize_file(p, bytes);
}

void truncateToHalf(const fs::path& p) {
    std::string text = readAll(p);
    // Keeps the first half, rounded down: a file of 5 bytes keeps 2.
    writeAll(p, text.substr(0, text.size() / 2));
}

void replaceIn(const fs::path& p, const std::string& from, const std::string& to) {
    std::string text = readAll(p);
    auto at = text.find(from);
    // The searched text must match the data file exactly, spaces and line breaks included, so
    // reformatting that file fails here instead of leaving the case undamaged. The assertion
    // leaves only this function, but a fatal failure during SetUp also keeps the test body from
    // running.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    writeAll(p, text);
}

// The store the client opens at start-up, in the store folder beside the data copy.
fs::path storeFile(const fs::path& data) {
    // With data at root/data this gives a path under root/store, the same folder SetUp hands to
    // PersistentStore. The two must stay in step, or the client would never open the damaged
    // store.
    return data.parent_path() / "store" / LocalStorage::FOLDER / "VELTO.json";
}

void writeStore(const fs::path& data, const std::string& text) {
    // The damage is done before the client has ever run, so the store's folders do not exist yet.
    fs::create_directories(storeFile(data).parent_path());
    writeAll(storeFile(data), text);
}

// What the player meets once the damage is found.
enum class Outcome {
    // Start-up stops with the notice that offers to try again or to quit.
    STOPPED,
    // Maintenance: the notice still appears, with its one way out.
    MAINTENANCE,
    // The game goes on to the login page; a notice says some sounds will not play.
    SOUNDS_MISSING,
    // The game goes on to the login page with no notice.
    GOES_ON,
};

// The name serves four purposes: test name, screenshot file name, key for fileOf, and the store_
// check in the test. The last two fields have defaults, so an entry gives them only for another
// language or a special server state.
struct DamageCase {
    const char* name;
    std::function<void(const fs::path& data)> damage;
    Outcome outcome;
    const char* lang = "en";
    // JSON posted to the server's control address before launch; null posts nothing.
    const char* control = nullptr;
};

// Lets the test framework print a failing parameter by its name.
std::ostream& operator<<(std::ostream& os, const DamageCase& c) {
    return os << c.name;
}

// Each damage function gets the root of the copied data and runs before the server starts, so it
// may delete or rewrite anything there without touching the shipped files.
const DamageCase CASES[] = {
    // Symbols: the file read at start-up, then the login page's own.
    {"symbols_all_empty",
     [](const fs::path& d) {
         // Existing files are overwritten in place, so the walk never meets entries it has added
         // itself.
         for (auto& f : fs::directory_iterator(d / "symbols")) {
             writeAll(f.path(), "");
         }
     },
     Outcome::STOPPED},
    {"symbols_all_random_bytes",
     [](const fs::path& d) {
         // The seed moves on for each file, so no two files are given the same sequence.
         unsigned seed = 1;
         for (auto& f : fs::directory_iterator(d / "symbols")) {
             writeAll(f.path(), randomBytes(4096, seed++));
         }
     },
     Outcome::STOPPED},
    {"symbols_folder_missing", [](const fs::path& d) { fs::remove_all(d / "symbols"); },
     Outcome::STOPPED},
    {"symbols_login_truncated", [](const fs::path& d) { truncateToHalf(d / "symbols/login.json"); },
     Outcome::STOPPED},
    {"symbols_login_truncated_fr",
     [](const fs::path& d) { truncateToHalf(d / "symbols/login.json"); }, Outcome::STOPPED, "fr"},
    {"symbols_login_child_of_wrong_type",
     [](const fs::path& d) {
         // The child keeps its name but becomes a plain shape, so a lookup by name succeeds and
         // only the type is wrong.
         replaceIn(d / "symbols/login.json",
                   "\"name\": \"btnGuest\",\n     \"symbol\": \"mcShellButton\",",
                   R"("name": "btnGuest", "shape": {"rect": [0, 0, 1, 1]},)");
     },
     Outcome::STOPPED},
    {"symbols_login_deep_nesting",
     [](const fs::path& d) {
         // Builds well-formed JSON whose only fault is its depth. With 2 in place of 10000 it
         // would be {"children": [{"children": [{"shape": ...}]}]}; each level opens one object
         // and one array, so the real text is over 20000 brackets deep.
         std::string deep;
         for (int i = 0; i < 10000; ++i) {
             deep += R"({"children": [)";
         }
         deep += R"({"shape": {"rect": [0, 0, 1, 1]}})";
         for (int i = 0; i < 10000; ++i) {
             deep += "]}";
         }
         writeAll(d / "symbols/login.json", R"({"symbols": {"mcLoginPage": )" + deep + "}}");
     },
     Outcome::STOPPED},
    // A symbol placing itself twice would build about 2^33 objects.
    {"symbols_login_forks",
     [](const fs::path& d) {
         // The inserted text ends with a comma because the page's original children follow it; the
         // file stays valid JSON and only the recursion is harmful.
         replaceIn(d / "symbols/login.json", "\"mcLoginPage\": {\n   \"children\": [",
                   R"("mcFork": {"children": [{"name": "a", "symbol": "mcFork"},
                                              {"name": "b", "symbol": "mcFork"}]},
                      "mcLoginPage": {"children": [{"name": "f", "symbol": "mcFork"},)");
     },
     Outcome::STOPPED},
    {"symbols_login_huge_number",
     [](const fs::path& d) {
         // 1e300 is valid JSON and fits a double, but lies far beyond any 64-bit integer (about
         // 9.2e18), so the trouble comes when the value is used as a frame count, not when it is
         // parsed.
         replaceIn(d / "symbols/login.json", R"("mcLoginPage": {)",
                   R"("mcLoginPage": {"frames": 1e300, )");
     },
     Outcome::STOPPED},
    {"symbols_loading_page_missing",
     [](const fs::path& d) {
         replaceIn(d / "symbols/shell.json", "\"mcLoadingPage\"", "\"gone\"");
     },
     Outcome::STOPPED},
    {"symbols_popups_truncated_in_maintenance",
     [](const fs::path& d) { truncateToHalf(d / "symbols/popups.json"); }, Outcome::MAINTENANCE,
     "en", R"({"maintenance": true})"},
    {"symbols_popups_truncated_in_maintenance_fr",
     [](const fs::path& d) { truncateToHalf(d / "symbols/popups.json"); }, Outcome::MAINTENANCE,
     "fr", R"({"maintenance": true})"},
    // Texts, as the development server serves them from the copy.
    {"texts_truncated", [](const fs::path& d) { truncateToHalf(d / "texts/en/texts.xml"); },
     Outcome::STOPPED},
    {"texts_empty", [](const fs::path& d) { writeAll(d / "texts/en/texts.xml", ""); },
     Outcome::STOPPED},
    {"texts_random_bytes",
     [](const fs::path& d) { writeAll(d / "texts/en/texts.xml", randomBytes(2048, 7)); },
     Outcome::STOPPED},
    {"texts_wrong_document",
     [](const fs::path& d) { writeAll(d / "texts/en/texts.xml", "<datas><other/></datas>"); },
     Outcome::STOPPED},
    {"texts_missing", [](const fs::path& d) { fs::remove_all(d / "texts"); }, Outcome::STOPPED},
    {"texts_truncated_fr", [](const fs::path& d) { truncateToHalf(d / "texts/fr/texts.xml"); },
     Outcome::STOPPED, "fr"},
    // Sounds: the list, then one file.
    {"sounds_list_truncated", [](const fs::path& d) { truncateToHalf(d / "sounds/sounds.json"); },
     Outcome::SOUNDS_MISSING},
    {"sounds_list_empty", [](const fs::path& d) { writeAll(d / "sounds/sounds.json", ""); },
     Outcome::SOUNDS_MISSING},
    {"sounds_list_wrong_type",
     [](const fs::path& d) { writeAll(d / "sounds/sounds.json", R"({"name": "coin"})"); },
     Outcome::SOUNDS_MISSING},
    {"sounds_list_deep_nesting",
     [](const fs::path& d) { writeAll(d / "sounds/sounds.json", std::string(100000, '[')); },
     Outcome::SOUNDS_MISSING},
    {"sounds_list_missing", [](const fs::path& d) { fs::remove(d / "sounds/sounds.json"); },
     Outcome::SOUNDS_MISSING},
    {"sounds_file_random_bytes",
     [](const fs::path& d) { writeAll(d / "sounds/coin.mp3", randomBytes(8192, 3)); },
     Outcome::SOUNDS_MISSING},
    {"sounds_file_huge",
     [](const fs::path& d) { makeHuge(d / "sounds/coin.mp3", std::uintmax_t{200} << 20); },
     Outcome::SOUNDS_MISSING},
    {"sounds_file_missing", [](const fs::path& d) { fs::remove(d / "sounds/coin.mp3"); },
     Outcome::SOUNDS_MISSING},
    // The target file.
    {"target_missing", [](const fs::path& d) { fs::remove(d / "target.txt"); }, Outcome::STOPPED},
    {"target_missing_fr", [](const fs::path& d) { fs::remove(d / "target.txt"); }, Outcome::STOPPED,
     "fr"},
    {"target_empty", [](const fs::path& d) { writeAll(d / "target.txt", ""); }, Outcome::STOPPED},
    {"target_random_bytes",
     [](const fs::path& d) { writeAll(d / "target.txt", randomBytes(64, 5)); }, Outcome::STOPPED},
    {"target_huge_of_zeros",
     [](const fs::path& d) { makeHuge(d / "target.txt", std::uintmax_t{1} << 30); },
     Outcome::STOPPED},
    // Cut short it is still a word other than PREP or PROD: the development target.
    {"target_truncated", [](const fs::path& d) { writeAll(d / "target.txt", "dev"); },
     Outcome::GOES_ON},
    // The avatar files the 3D view reads at the end of start-up.
    {"avatar_definition_truncated",
     [](const fs::path& d) { truncateToHalf(d / "3d/avatar/avatarF.xml"); }, Outcome::STOPPED},
    {"avatar_model_random_bytes",
     [](const fs::path& d) { writeAll(d / "3d/avatar/man_hq.DAE", randomBytes(4096, 5)); },
     Outcome::STOPPED},
    // The player's own store (beside the copy): set aside, and the run starts from an empty one.
    {"store_truncated", [](const fs::path& d) { writeStore(d, R"({"lang":"en","users":{"u)"); },
     Outcome::GOES_ON},
    {"store_nul_then_garbage",
     [](const fs::path& d) { writeStore(d, std::string("{\"lang\":\"en\"}\0\x01\x02zz", 18)); },
     Outcome::GOES_ON},
    {"store_random_bytes", [](const fs::path& d) { writeStore(d, randomBytes(512, 9)); },
     Outcome::GOES_ON},
    {"store_deep_nesting", [](const fs::path& d) { writeStore(d, std::string(100000, '{')); },
     Outcome::GOES_ON},
    {"store_wrong_type", [](const fs::path& d) { writeStore(d, "[1, 2, 3]"); }, Outcome::GOES_ON},
};

class DamagedDataE2ETest : public ::testing::TestWithParam<DamageCase> {
  protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart. Cases within one process reuse the
        // same path, so leftovers are removed first.
        root = fs::temp_directory_path() / ("velto-e2e-damaged-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        data = root / "data";
        fs::copy(VELTO_DATA_DIR, data, fs::copy_options::recursive);
        // Must come after the copy and before the server starts, so that server and client see the
        // same damage from their first read.
        GetParam().damage(data);
        ASSERT_TRUE(server.start(data.string())) << "set VELTO_DEVSERVER to the development server";
        rt::PersistentStore::setDataFolder((root / "store").string());
        resetStatics();
        // The installed pointer refers to a member of this fixture, so TearDown has to remove it
        // before the fixture is destroyed.
        rt::HttpTransport::install(&transport);
        // Set before launch, so the client's first calls already meet this server state.
        if (GetParam().control) {
            httplib::Client client("127.0.0.1", server.port());
            auto res = client.Post("/__control", GetParam().control, "application/json");
            ASSERT_TRUE(res && res->status == 200);
        }
        device.setLanguage(std::string(GetParam().lang), std::nullopt);
    }
    void TearDown() override {
        // The application goes first, while the services and transport it uses still exist. Then
        // the statics are reset, the pointers to fixture members are withdrawn, and the folder is
        // deleted last, after the store has been closed. This also runs when SetUp failed, when
        // app is still null; resetting it is then harmless.
        app.reset();
        resetStatics();
        rt::HttpTransport::install(nullptr);
        rt::DeviceFacts::install(nullptr);
        rt::PersistentStore::setDataFolder("");
        fs::remove_all(root);
    }

    void launch() {
        Pages::registerAll();
        Launcher::Options o;
        o.dataDir = data.string();
        o.devUrl = server.baseUrl();
        o.device = &device;
        // Quitting is only counted, so the test process survives and can check that it was asked
        // for exactly once.
        o.quit = [this] { ++quits; };
        app = Launcher::launch(host, o);
    }
    // One display frame. The frames run far faster than the shipped sounds decode beside
    // them, so each waits for what is queued, as a frame of real time would leave it done.
    void frame() {
        transport.pump(5);
        SoundLoader::settle();
        // The manual clock moves by about 33.3 ms a frame, so 200 frames are some 6.7 seconds for
        // the application, however quickly they really run.
        clock.advance(1000.0 / 30);
        host.step(1);
    }
    // Tests the condition before each frame and once more at the end, so it may return without
    // running a frame, and the condition must bear being called repeatedly. The default limit of
    // 2000 frames is about 67 seconds on the manual clock.
    bool runUntil(const std::function<bool()>& done, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            frame();
        }
        return done();
    }
    // With VELTO_SCREENSHOT_DIR set, the screen as the player sees it goes there as PNG.
    void screenshot() {
        // An empty variable counts as unset.
        if (const char* dir = std::getenv("VELTO_SCREENSHOT_DIR"); dir && *dir) {
            host.step(1);
            host.writePng(std::string(dir) + "/" + GetParam().name + ".png");
        }
    }

    // Members are destroyed in reverse order, so app, declared below the clock, transport, host
    // and device, would go before them even without TearDown.
    rt::ScopedManualClock clock;
    test::DevServerProcess server;
    rt::CurlTransport transport;
    rt::HeadlessHost host;
    rt::SimulatedDevice device;
    std::shared_ptr<Main> app;
    fs::path root, data;
    int quits = 0;
};

TEST_P(DamagedDataE2ETest, EndsInAClearMessageAndALivingClient) {
    const DamageCase& c = GetParam();
    bool fr = std::string(c.lang) == "fr";
    launch();
    // Asks the application afresh at each call, because the notice comes and goes during the test.
    auto notice = [this] { return app->dataNotice(); };
    auto atLogin = [] { return Navigation::currentPageName() == "login"; };
    auto logged = [&] {
        std::string log = Log::bufferToString();
        return log.find(fileOf(c.name)) != std::string::npos;
    };
    switch (c.outcome) {
        case Outcome::STOPPED: {
            // On a timeout the message shows the start-up step that was reached.
            ASSERT_TRUE(runUntil([&] { return notice() != nullptr; })) << app->startupStep();
            EXPECT_EQ(notice()->title(), fr ? "Fichiers du jeu endommagés" : "Damaged game files");
            EXPECT_EQ(notice()->buttonLabels(),
                      (fr ? std::vector<std::string>{"Réessayer", "Quitter"}
                          : std::vector<std::string>{"Retry", "Exit"}));
            screenshot();
            EXPECT_TRUE(logged()) << fileOf(c.name);
            // Start-up goes no further, and the client lives on under the notice.
            for (int i = 0; i < 200; ++i) {
                frame();
            }
            EXPECT_FALSE(atLogin());
            EXPECT_EQ(app->startupStep(), "failed");
            // Stops here if the notice has gone, since the next step calls through the pointer.
            ASSERT_TRUE(notice());
            // Trying again with the files still damaged ends in the same notice.
            notice()->press(0);
            ASSERT_TRUE(runUntil([&] { return notice() != nullptr; })) << app->startupStep();
            EXPECT_FALSE(atLogin());
            // Buttons are pressed by their position in the labels above: 0 tries again and must
            // not quit, 1 quits.
            EXPECT_EQ(quits, 0);
            notice()->press(1);
            EXPECT_EQ(quits, 1);
            break;
        }
        case Outcome::MAINTENANCE: {
            ASSERT_TRUE(runUntil([&] { return notice() != nullptr; })) << app->startupStep();
            EXPECT_EQ(notice()->title(), "Maintenance");
            // The title is the same in both languages, so the button label is what shows that the
            // language was respected. With a single button, position 0 is the one that quits.
            EXPECT_EQ(notice()->buttonLabels(), std::vector<std::string>{fr ? "Quitter" : "Exit"});
            screenshot();
            EXPECT_EQ(app->startupStep(), "maintenance");
            notice()->press(0);
            EXPECT_EQ(quits, 1);
            break;
        }
        case Outcome::SOUNDS_MISSING: {
            // Both conditions are awaited together, so the page and the notice may arrive in
            // either order.
            ASSERT_TRUE(runUntil([&] { return atLogin() && notice() != nullptr; }))
                << app->startupStep();
            EXPECT_EQ(notice()->title(), fr ? "Sons endommagés" : "Damaged sounds");
            screenshot();
            // Holds for every case of this outcome: either the list naming the sounds is unusable,
            // or coin.mp3 itself is damaged or gone.
            EXPECT_FALSE(rt::SoundManager::shared().has("coin"));
            EXPECT_TRUE(logged()) << fileOf(c.name);
            notice()->press(0);
            EXPECT_FALSE(notice());
            EXPECT_TRUE(atLogin());
            break;
        }
        case Outcome::GOES_ON: {
            ASSERT_TRUE(runUntil(atLogin)) << app->startupStep();
            EXPECT_FALSE(notice());
            // The shortened target file also goes on, but it is accepted as a valid word, so only
            // the store cases expect a file set aside and a log entry.
            if (std::string(c.name).rfind("store_", 0) == 0) {
                bool setAside = false;
                for (auto& f : fs::directory_iterator(storeFile(data).parent_path())) {
                    // Only the start of the name is compared, as the rest varies. One match among
                    // the folder's entries is enough, in whatever order they are listed.
                    setAside |= f.path().filename().string().rfind("VELTO.json.damaged-", 0) == 0;
                }
                EXPECT_TRUE(setAside);
                EXPECT_TRUE(logged()) << fileOf(c.name);
            }
            break;
        }
    }
}

// The case name becomes the end of the test name, as in
// Cases/DamagedDataE2ETest.EndsInAClearMessageAndALivingClient/texts_empty. The framework accepts
// only letters, digits and underscores there, and each name must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedDataE2ETest, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A page that cannot be built after start-up costs that page only: the player stays where they
// are, told why.
TEST(DamagedViewE2ETest, AMissingViewIsOnePageLostNotTheApplication) {
    rt::ScopedManualClock clock;
    test::DevServerProcess server;
    ASSERT_TRUE(server.start());
    auto folder = fs::temp_directory_path() / ("velto-e2e-view-" + std::to_string(getpid()));
    rt::PersistentStore::setDataFolder(folder.string());
    resetStatics();
    rt::CurlTransport transport;
    rt::HttpTransport::install(&transport);
    rt::HeadlessHost host;
    rt::SimulatedDevice device;
    Pages::registerAll();
    Launcher::Options o;
    // Runs on the shipped data without a copy, because the damage is done in memory and no data
    // file is changed.
    o.dataDir = VELTO_DATA_DIR;
    o.devUrl = server.baseUrl();
    o.device = &device;
    auto app = Launcher::launch(host, o);
    auto frame = [&] {
        transport.pump(5);
        clock.advance(1000.0 / 30);
        host.step(1);
    };
    for (int i = 0; i < 2000 && Navigation::currentPageName() != "login"; ++i) {
        frame();
    }
    // The loop above also ends after 2000 frames without arriving, so the page is checked before
    // going on.
    ASSERT_EQ(Navigation::currentPageName(), "login");
    // The login page is already built and stays up; home still needs its symbols, so building it
    // now fails. Cleared any earlier, start-up itself would be what fails.
    rt::SymbolLibrary::shared().clear();
    EXPECT_FALSE(Navigation::go("home"));
    EXPECT_EQ(Navigation::currentPageName(), "login");
    ASSERT_TRUE(app->dataNotice());
    EXPECT_EQ(app->dataNotice()->title(), "Screen unavailable");
    EXPECT_EQ(app->dataNotice()->buttonLabels(), std::vector<std::string>{"Close"});
    app->dataNotice()->press(0);
    EXPECT_FALSE(app->dataNotice());
    // One second of application time, in which a delayed change of page would show.
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    EXPECT_EQ(Navigation::currentPageName(), "login");
    // Same order as the fixture's TearDown: the application is released before the statics, and
    // the pointers to these local objects are withdrawn before they go out of scope.
    app.reset();
    resetStatics();
    rt::HttpTransport::install(nullptr);
    rt::DeviceFacts::install(nullptr);
    rt::PersistentStore::setDataFolder("");
    fs::remove_all(folder);
}

}  // namespace
}  // namespace velto
