// The play chooser, the playlist list and the end-of-game track previews drawn headless in
// each shipped language, with pictures read from the data folder as the application reads
// them; the English chooser is kept as a golden picture. With VELTO_SCREENSHOTS set to a
// folder, every picture is also written there to be looked at.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "classes/StreamPlayer.h"
#include "classes/playlist/PlaylistManager.h"
#include "platform/codec/PngCodec.h"
#include "platform/display/Sprite.h"
#include "platform/render/HeadlessHost.h"
#include "support/GoldenImage.h"
#include "utils/LocalStorage.h"
#include "view/game/TrackPreviewScroller.h"
#include "view/popup/PopupAllPlaylists.h"
#include "view/popup/PopupPlaylists.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

// Sent as the server's clock, with the time windows counted from it, so the pictures don't depend
// on the day of the run. In UTC it falls at 22:13:20, so a window of 5400 seconds ends at
// 23:43:20.
constexpr double NOW = 1'700'000'000;

// A square cover: a diagonal gradient between two colours with a ring, like an album sleeve.
void writeCover(const std::filesystem::path& path, int size, std::uint32_t a, std::uint32_t b) {
    rt::Image img(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Runs along the diagonal from 0 in the top left corner to just under 1 in the bottom
            // right: for size 140 the last pixel gives 278 / 280.
            double t = (x + y) / (2.0 * size);
            // Blends one colour channel and puts it back in its place. The result stays within 0
            // to 255, so it can't spill into the next channel: 224 and 122 at t = 0.5 give 173.
            auto mix = [&](int shift) {
                double v = ((a >> shift) & 255) * (1 - t) + ((b >> shift) & 255) * t;
                return static_cast<std::uint32_t>(v) << shift;
            };
            std::uint32_t c = 0xff000000u | mix(16) | mix(8) | mix(0);
            // Distance from the centre as a share of the size, so the ring keeps its proportions
            // in every cover. At size 140 it lies about 38 to 46 pixels out, around a dot of
            // radius 7.
            double d = std::hypot(x - size / 2.0, y - size / 2.0) / size;
            if (std::fabs(d - 0.3) < 0.03 || d < 0.05) {
                c = 0xfff5f0e0u;
            }
            img.at(x, y) = c;
        }
    }
    auto png = rt::PngCodec::encode(img);
    // A failed ASSERT returns from this function alone, which is why it must return void; the
    // caller carries on.
    ASSERT_TRUE(png.ok());
    // Opening an output stream doesn't create missing folders, so they have to exist first.
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the file is complete when
    // the function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.value().data()),
               static_cast<std::streamsize>(png.value().size()));
}

class ListsScreenshotTest : public test::WayInWorld {
  protected:
    void SetUp() override {
        WayInWorld::SetUp();
        // The cards write window times on the local clock: one zone for every machine.
        const char* tz = std::getenv("TZ");
        // Copied before setenv, which may invalidate the pointer from getenv. nullopt records that
        // TZ was not set at all, so that TearDown can unset it and not leave it empty.
        savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        PlaylistManager::reset();
        // A constant in place of chance keeps the picks, and so the pictures, the same from run to
        // run.
        PlaylistManager::setRandom([] { return 0.0; });
        StreamPlayer::resetForTests();
        // The process id keeps test programs running at the same time out of each other's folder,
        // which TearDown deletes whole.
        folder =
            std::filesystem::temp_directory_path() / ("velto-lists-" + std::to_string(::getpid()));
        const std::uint32_t colours[][2] = {
            {0xe0661b, 0x7a1f5c}, {0x1b8fe0, 0x1d2a6a}, {0x3dbf6a, 0x14503a}, {0xd4b21b, 0x7a3a10},
            {0xb03ad0, 0x2a1050}, {0x2ac0c0, 0x104a60}, {0xe03a4a, 0x401020}, {0x8a8a8a, 0x202020}};
        // Ids run from 1 to 8 and the colour rows from 0 to 7, so a ninth id needs a ninth row.
        // Albums take the two colours in reverse order, which tells them apart from the playlist
        // with the same number.
        for (int i = 1; i <= 8; ++i) {
            std::string id = std::to_string(i);
            writeCover(folder / "images/playlists/med" / (id + ".png"), 140, colours[i - 1][0],
                       colours[i - 1][1]);
            writeCover(folder / "images/playlists/small" / (id + ".png"), 32, colours[i - 1][0],
                       colours[i - 1][1]);
            writeCover(folder / "images/albums" / (id + ".png"), 120, colours[i - 1][1],
                       colours[i - 1][0]);
        }
        // The picture addresses in the replies are relative, such as images/playlists/med/1.png,
        // and are looked up under this folder.
        Tools::setDataFolder(folder.string());
        Player::me()->nbTokens = 4;
    }
    void TearDown() override {
        // Popups are closed and given time to finish while the managers and the picture folder are
        // still there; only then are those reset and removed.
        PopupManager::closeAll();
        settle(300);
        PlaylistManager::reset();
        StreamPlayer::resetForTests();
        std::filesystem::remove_all(folder);
        if (savedTz) {
            ::setenv("TZ", savedTz->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
        WayInWorld::TearDown();
    }
    // Loads the shipped texts of one language in place of the previous ones. Call it before
    // creating a popup, since the popup takes its words from what is loaded then.
    void useLanguage(const std::string& lang) {
        Texts::resetForTests();
        Texts::setLang(lang);
        Config::setValue("TEXTS_PLURAL_SEPARATOR", "###");
        std::ifstream in(std::string(VELTO_DATA_DIR "/texts/") + lang + "/texts.xml",
                         std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        Texts::processFile("texts.xml", text.str());
    }
    // Builds one playlist record. The id also names the picture files, so it must be one of the 1
    // to 8 written in SetUp. Playlist 2 alone has an experience boost of 2, so both looks appear.
    static std::string info(int id, const std::string& label) {
        std::string n = std::to_string(id);
        return R"({"id":")" + n + R"(","playlistLbl":")" + label +
               R"(","imgUrl":"images/playlists/med/)" + n +
               R"(.png","thumbUrl":"images/playlists/small/)" + n +
               R"(.png","pricingProfile":"STD","xpBoost":)" + (id == 2 ? "2" : "1") + "}";
    }
    // Answers the catalogue request, so a popup that asks for it must be open already. Each
    // section gets its own kind of entry: 1 is featured with two free games, 2 is unlocked, 3 and
    // 4 have windows ending in 90 and 60 minutes, 5 and 6 are in the jukebox. Playlist 7 is
    // described but put in no section.
    void answerCatalogue() {
        std::string now = rt::Value(NOW).toJson();
        http.replyHttp(
            "getmusic/playlists",
            R"({"ts":)" + now + R"(,"playlists":[)" + info(1, "Pop hits") + "," +
                info(2, "Rock legends") + "," + info(3, "Eighties") + "," +
                info(4, "Masters of soul") + "," + info(5, "Chansons françaises") + "," +
                info(6, "Electro nights") + "," + info(7, "Film scores") +
                R"(],"featured":[{"playlistId":"1","nbFree":2}],)" +
                R"("unlocked":[{"playlistId":"2","nbFree":-1}],)" +
                R"("programming":[{"playlistId":"3","tEnd":)" + rt::Value(NOW + 5400).toJson() +
                R"(}],"masters":[{"playlistId":"4","tEnd":)" + rt::Value(NOW + 3600).toJson() +
                R"(,"nbFree":1}],"jukebox":[{"playlistId":"5"},{"playlistId":"6"}]})");
        settle(50);
    }
    void shoot(rt::HeadlessHost& host, const std::string& name, const std::string& lang,
               bool golden) {
        host.step();
        if (golden) {
            // EXPECT and not ASSERT, so that a picture that doesn't match is still written out
            // below and can be looked at.
            EXPECT_TRUE(test::matchesGolden(host.surface(), name));
        }
        if (const char* out = std::getenv("VELTO_SCREENSHOTS")) {
            host.writePng(std::string(out) + "/" + name + "-" + lang + ".png");
        }
    }

    std::filesystem::path folder;
    std::optional<std::string> savedTz;
};

TEST_F(ListsScreenshotTest, TheChooserTheListAndThePreviewsInEnglishAndInFrench) {
    // The header's widgets have looks of their own: the pictures show the lists alone.
    ui->hudItems().erase("credits");
    ui->hudItems().erase("coins");
    // The popups at the centre of the screen, as the root layer has them once laid out.
    auto layer = rt::Sprite::create();
    layer->setPosition(400, 240);
    stage->addChild(layer);
    PopupManager::setLayer(layer);
    for (const char* lang : {"en", "fr"}) {
        SCOPED_TRACE(lang);
        useLanguage(lang);
        // Drops the catalogue of the previous language, so that the chooser loads it again in this
        // pass.
        PlaylistManager::reset();
        rt::HeadlessHost host(stage);
        stage->setColor(0x336699);

        auto chooser = PopupPlaylists::create();
        PopupManager::show(chooser, "popup_gamemodes");
        settle(100);
        answerCatalogue();
        settle(500);
        shoot(host, "popupPlaylists", lang, std::string(lang) == "en");

        auto list = PopupAllPlaylists::create();
        PopupManager::show(list, "popup_all_playlists");
        settle(100);
        // Only the full list is answered here: the catalogue is still held from the chooser.
        // Playlist 7 is in both replies, 8 in this one alone.
        http.replyHttp("getmusic/getallplaylists",
                       "[" + info(7, "Film scores") + "," + info(8, "Années 60") + "]");
        settle(500);
        // Chooses a row so that the picture shows a playlist card beside the list.
        list->onRowClicked("3");
        settle(200);
        shoot(host, "popupAllPlaylists", lang, false);
        // The strip is drawn on the same stage, so both popups must be gone before its picture is
        // taken.
        PopupManager::closeAll();
        settle(500);

        auto holder = rt::Sprite::create();
        holder->setPosition(400, 330);
        stage->addChild(holder);
        auto strip = TrackPreviewScroller::create();
        holder->addChild(strip);
        std::vector<std::shared_ptr<Extract>> questions;
        for (int i = 0; i < 7; ++i) {
            auto e = std::make_shared<Extract>();
            ExtractSource s;
            s.previewData = "http://cdn.test/" + std::to_string(i) + ".mp3";
            // Seven questions go through the four provider ids in turn, 1, 3, 4, 2, 1, 3, 4, so
            // each one is drawn at least once.
            s.providerId = std::vector<int>{1, 3, 4, 2}[i % 4];
            s.storePageUrl = "https://store.test/" + std::to_string(i);
            e->extracts = std::vector<ExtractSource>{s};
            // The sixth question has no album picture, so the strip also shows how it looks
            // without a cover.
            if (i != 5) {
                e->pictures.set("album", "images/albums/" + std::to_string(i + 1) + ".png");
            }
            questions.push_back(e);
        }
        LocalStorage::setGlobalOption("lang", std::string(lang));
        strip->setup(questions);
        settle(100);
        shoot(host, "trackPreviews", lang, false);
        // Disposed of and taken off the stage before the next language, whose pictures would
        // otherwise have this strip in them.
        strip->dispose();
        stage->removeChild(holder.get());
        LocalStorage::deleteGlobalOption("lang");
    }
}

}  // namespace
}  // namespace velto
