/*
 * Follows avatar pictures both ways: load() brings them from the web through a cache, and save()
 * renders the avatar and uploads its poses. Replies, rendering and uploads are all played by
 * fakes, so a test decides when each step ends. The two halves meet in the user option
 * "avatarSaved": save() sets it from the outcome, and load() then makes the local player's
 * addresses pass the caches.
 */
#include "view/AvatarPicture.h"

#include <gtest/gtest.h>

#include "avatar3D/Avatar2D.h"
#include "avatar3D/AvatarRenderer.h"
#include "classes/Player.h"
#include "platform/codec/PngCodec.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "utils/AssetManager.h"
#include "view/AvatarPictureUrl.h"
#include "view/DialogWorld.h"
#include "view/IPictureUpload.h"

namespace velto {
namespace {

// A picture of one colour as raw PNG bytes, to serve as a reply's body. Building from the iterator
// range keeps the zero bytes that a plain C string would end at.
std::string png(int w, int h, std::uint32_t colour) {
    auto bytes = rt::PngCodec::encode(rt::Image(w, h, colour)).value();
    return std::string(bytes.begin(), bytes.end());
}

// Renders every request at once: one picture per pose, of its own colour.
class InstantRenderer : public IAvatarRenderer {
  public:
    // The listener runs before the call returns, so a save has its avatar, and can send its first
    // upload, while still inside this call. The second listener is ignored.
    std::shared_ptr<Avatar2D> renderAvatar(const Request& request, Listener complete,
                                           Listener) override {
        requests.push_back(request);
        auto avatar = Avatar2D::create();
        std::uint32_t colour = 0xff102030;
        for (const char* pose : {"wait", "emotion_happy", "emotion_angry"}) {
            // The colour goes up by one per pose, so two poses can be told apart by a single
            // pixel.
            avatar->setAnimation(
                pose, rt::Bitmap::create(rt::BitmapData::create(30, 40, true, colour++)));
        }
        complete(avatar);
        return avatar;
    }
    void reset(bool) override {}
    std::vector<Request> requests;
};

// Keeps every upload until the test answers it.
class HeldUploads : public IPictureUpload {
  public:
    struct Upload {
        std::shared_ptr<rt::BitmapData> bitmap;
        std::string type, name;
        Callback callback;
    };
    void send(const std::shared_ptr<rt::BitmapData>& bitmap, const std::string& type,
              const std::string& name, std::optional<int>, double, Callback callback) override {
        held.push_back({bitmap, type, name, std::move(callback)});
    }
    void answer(bool ok) {
        ASSERT_FALSE(held.empty());
        // The upload is copied out, taken off the queue and listed as done before its callback
        // runs, because the callback may send the next upload and so change held.
        Upload u = held.front();
        held.erase(held.begin());
        done.push_back(u);
        u.callback(ok);
    }
    std::vector<Upload> held, done;
};

class AvatarPictureTest : public test::DialogWorld {
  protected:
    void SetUp() override {
        DialogWorld::SetUp();
        // Pictures and assets are cached statically, so both caches are emptied before a test
        // counts requests.
        AvatarPicture::reset();
        AssetManager::reset();
        Config::setValue("IMAGES_URL", "http://img.test");
        auto me = Player::create();
        me->AMFUserId = 7;
        me->avatarProps = R"({"sexe":"F"})";
        // The player and the storage must name the same user, 7, as the tests compare this one
        // with others.
        Player::setMe(me);
        LocalStorage::setCurrentUserId(7);
        AvatarRenderer::install(renderer);
        PictureUpload::install(uploads);
    }
    void TearDown() override {
        AvatarRenderer::reset();
        PictureUpload::reset();
        AvatarPicture::reset();
        AssetManager::reset();
        Player::resetForTests();
        // The base goes last, after the parts that were set up on top of it.
        DialogWorld::TearDown();
    }
    // Lets the downloads' replies through.
    void pump() { advance(50); }

    std::shared_ptr<InstantRenderer> renderer = std::make_shared<InstantRenderer>();
    std::shared_ptr<HeldUploads> uploads = std::make_shared<HeldUploads>();
};

TEST_F(AvatarPictureTest, PicturesAreDownloadedOnceAndHandedOutFromTheCache) {
    int calls = 0;
    AvatarPicture::load(0, "wait", [&](const AvatarPicture::Picture&) { ++calls; });
    EXPECT_EQ(http.pending.size(), 0u) << "user 0 has no pictures";

    std::vector<AvatarPicture::Picture> got;
    auto keep = [&](const AvatarPicture::Picture& p) { got.push_back(p); };
    AvatarPicture::load(42, "", keep);
    AvatarPicture::load(42, "wait", keep);
    // The cache holds finished pictures only, so a second load doesn't join the one under way.
    ASSERT_EQ(http.pending.size(), 2u) << "two loads before the first completes download twice";
    EXPECT_EQ(http.pending[0].request.url,
              "http://img.test/images/previews/avatar/user42/wait.png");
    http.replyHttp("user42/wait.png", png(4, 6, 0xff00ff00));
    http.replyHttp("user42/wait.png", png(4, 6, 0xff00ff00));
    pump();
    ASSERT_EQ(got.size(), 2u);
    ASSERT_TRUE(got[0] && got[1]);
    EXPECT_EQ(got[0]->width(), 4);
    // No pump() follows: a cached picture is handed out inside the call itself.
    AvatarPicture::load(42, "wait", keep);
    EXPECT_EQ(got.size(), 3u) << "from the cache, at once";
    EXPECT_TRUE(http.pending.empty());

    // A missing picture calls back with null and is asked again next time.
    AvatarPicture::load(42, "emotion_angry", keep);
    http.replyHttp("user42/emotion_angry.png", "not found", 404);
    pump();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_FALSE(got[3]);
    AvatarPicture::load(42, "emotion_angry", keep);
    // The failure was not remembered, so the request is sent again and is the first one pending.
    EXPECT_EQ(http.findRequest("user42/emotion_angry.png"), 0);

    // A dispose drops a download under way and the next load downloads again.
    http.pending.clear();
    AvatarPicture::dispose(42);
    AvatarPicture::load(42, "wait", keep);
    EXPECT_EQ(http.findRequest("user42/wait.png"), 0);
    // Checked at the end, after the pumps, so a late callback for user 0 would show as well.
    EXPECT_EQ(calls, 0);
}

TEST_F(AvatarPictureTest, OnlyTheLocalPlayersPicturesPassTheCachesOnceSaved) {
    struct Case {
        int userId;
        bool saved;
        bool forced;
    };
    // The version mark needs both conditions: user 7 without a save has none, user 7 after a save
    // has one, and user 8 has none whatever the flag says.
    const Case cases[] = {{7, false, false}, {7, true, true}, {8, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userId);
        http.pending.clear();
        // Without these resets a picture or asset from the case before could answer the load and
        // no request would be seen.
        AvatarPicture::reset();
        AssetManager::reset();
        LocalStorage::setUserOption("avatarSaved", c.saved);
        AvatarPicture::load(c.userId, "wait");
        ASSERT_EQ(http.pending.size(), 1u);
        EXPECT_EQ(http.pending[0].request.url.find("?v=") != std::string::npos, c.forced)
            << http.pending[0].request.url;
    }
    Config::setValue("IMAGES_URL", "");
    Config::setValue("SITE_URL", "http://site.test/");
    // The slash that ends SITE_URL isn't doubled. The last case left avatarSaved on, yet of()
    // gives no version mark, so the mark is added by load().
    EXPECT_EQ(AvatarPictureUrl::of(7, "wait"),
              "http://site.test/images/previews/avatar/user7/wait.png");
    EXPECT_EQ(AvatarPictureUrl::thumbnail(7, 70),
              "http://site.test/images/previews/avatar/user7/AvThumbHappy_70-70.png");
}

TEST_F(AvatarPictureTest, SavingUploadsTheListedPosesOneAfterAnotherAndReportsTheOutcome) {
    struct Case {
        const char* what;
        std::vector<std::string> list;
        std::vector<bool> answers;
        std::vector<std::string> uploaded;
        bool outcome;
    };
    // The uploads follow a fixed order, wait, happy, angry, whatever the order of the list, and
    // unknown names are dropped. An empty list succeeds at once. A refusal doesn't stop the poses
    // after it but makes the whole outcome false.
    const Case cases[] = {
        {"all three",
         {"emotion_angry", "wait", "emotion_happy", "other"},
         {true, true, true},
         {"wait", "emotion_happy", "emotion_angry"},
         true},
        {"only the idle pose", {"wait"}, {true}, {"wait"}, true},
        {"nothing", {}, {}, {}, true},
        {"one refused", {"wait", "emotion_happy"}, {false, true}, {"wait", "emotion_happy"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uploads->held.clear();
        uploads->done.clear();
        // Cleared first, so a true value at the end can only come from this save.
        LocalStorage::setUserOption("avatarSaved", false);
        std::optional<bool> outcome;
        AvatarPicture::save(c.list, [&](bool ok) { outcome = ok; });
        ASSERT_EQ(renderer->requests.back().preset, "pupitre_mobile");
        EXPECT_EQ(renderer->requests.back().zOffset, -120);
        for (bool answer : c.answers) {
            ASSERT_EQ(uploads->held.size(), 1u) << "one upload at a time";
            // Tests that no outcome has arrived yet, not that it is false: the callback may come
            // only after the last answer.
            EXPECT_FALSE(outcome);
            uploads->answer(answer);
        }
        EXPECT_TRUE(uploads->held.empty());
        ASSERT_EQ(uploads->done.size(), c.uploaded.size());
        for (std::size_t i = 0; i < c.uploaded.size(); ++i) {
            EXPECT_EQ(uploads->done[i].type, "avatar");
            EXPECT_EQ(uploads->done[i].name, c.uploaded[i]);
            ASSERT_TRUE(uploads->done[i].bitmap);
            EXPECT_EQ(uploads->done[i].bitmap->width(), 30);
            EXPECT_EQ(uploads->done[i].bitmap->height(), 40);
        }
        ASSERT_TRUE(outcome);
        EXPECT_EQ(*outcome, c.outcome);
        // The stored flag has to match the reported outcome, so a partly refused save leaves it
        // off.
        EXPECT_EQ(LocalStorage::getUserOption("avatarSaved", false).toBoolean(), c.outcome);
    }
    // Each pose is its own first frame.
    uploads->done.clear();
    AvatarPicture::save(std::vector<std::string>{"wait", "emotion_angry"});
    uploads->answer(true);
    uploads->answer(true);
    // The rendered colours are 0xff102030 for "wait" and 0xff102032 for "emotion_angry", so equal
    // pixels would mean that one pose was sent twice.
    EXPECT_NE(uploads->done[0].bitmap->getPixel32(5, 5), uploads->done[1].bitmap->getPixel32(5, 5));
}

}  // namespace
}  // namespace velto
