/*
 * Takes a guest through a first connection and then a second launch against the same server, to
 * show that avatar pictures are stored once and found again. The first half reads the files back
 * over HTTP and decodes the poses as PNG. The second half installs an uploader that counts calls
 * while still forwarding them, so a stray upload would behave normally and yet be seen.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PreviewPictureUpload.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "platform/codec/PngCodec.h"
#include "support/ApplicationTest.h"
#include "utils/LocalStorage.h"
#include "view/AvatarPicture.h"
#include "view/IPictureUpload.h"
#include "view/page/HomePage.h"

namespace velto {
namespace {

// The real uploads, counted.
class CountedUploads : public IPictureUpload {
  public:
    void send(const std::shared_ptr<rt::BitmapData>& bitmap, const std::string& type,
              const std::string& name, std::optional<int> quality, double scale,
              Callback callback) override {
        // Counted before forwarding, so an upload that later fails still counts.
        ++count;
        real.send(bitmap, type, name, quality, scale, std::move(callback));
    }
    PreviewPictureUpload real;
    int count = 0;
};

class AvatarPicturesE2ETest : public test::ApplicationTest {
  protected:
    // What the server serves at that path: the status and the body.
    std::pair<int, std::string> fetch(const std::string& path) {
        httplib::Client client("127.0.0.1", server.port());
        auto r = client.Get(path);
        // No response at all becomes status 0 with an empty body, so a polling caller simply tries
        // again instead of reading a null result.
        return r ? std::make_pair(r->status, r->body) : std::make_pair(0, std::string());
    }
    std::string pictures(int userId) {
        return "/images/previews/avatar/user" + std::to_string(userId) + "/";
    }
    static bool atHome() {
        return Navigation::currentPageName() == HomePage::NAME && HomePage::instance();
    }
};

TEST_F(AvatarPicturesE2ETest, AFirstConnectionStoresThePosesAndTheNextOneFindsThem) {
    guestToHome();
    const int userId = Player::me()->AMFUserId;
    ASSERT_GT(userId, 0);
    // Only emotion_angry is waited for; the loop below fetches the other poses once each, so they
    // must be stored by the time this one is.
    ASSERT_TRUE(runUntil([&] {
        return fetch(pictures(userId) + "emotion_angry.png").first == 200;
    })) << logTail();
    for (const char* pose : {"wait", "emotion_happy", "emotion_angry"}) {
        SCOPED_TRACE(pose);
        auto [status, body] = fetch(pictures(userId) + pose + ".png");
        EXPECT_EQ(status, 200);
        auto image =
            rt::PngCodec::decode(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
        ASSERT_TRUE(image.ok());
        EXPECT_GT(image.value().width, 0);
    }
    EXPECT_TRUE(LocalStorage::getUserOption("avatarSaved", false).toBoolean());
    auto [thumbStatus, thumb] = fetch(pictures(userId) + "AvThumbHappy_50-50.png");
    EXPECT_EQ(thumbStatus, 200);
    // Another player's pictures were never stored.
    EXPECT_EQ(fetch(pictures(userId + 1) + "wait.png").first, 404);
    quit();

    // The next launch finds the stored idle pose and uploads nothing.
    launch();
    auto counted = std::make_shared<CountedUploads>();
    // Installed before runUntil drives the launched client on towards home, so uploads made on the
    // way are counted.
    PictureUpload::install(counted);
    ASSERT_TRUE(runUntil(atHome)) << logTail();
    ASSERT_TRUE(runUntil([&] { return AvatarPicture::has(userId, "wait"); })) << logTail();
    // Leaves time for a late upload to start before the count is read.
    rest(60);
    EXPECT_EQ(counted->count, 0);
    EXPECT_FALSE(Player::me()->savePics);
}

}  // namespace
}  // namespace velto
