/*
 * Tests avatar storage through the server's HTTP side: descriptions saved by remoting calls,
 * pictures uploaded and fetched back, and the thumbnails made from them. The fixture starts a
 * server for each test; login turns a device id into a user id and a session key, and the other
 * helpers act with those. Restarting the server in mid-test shows what is really kept on disk. The
 * last test needs no server and calls the thumbnail function on pictures it paints itself.
 */
#include "services/AvatarArea.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "devserver/DevServerTestSupport.h"
#include "platform/codec/PngCodec.h"

using devserver::AvatarArea;
using rt::Value;

namespace {

// A PNG of a w x h transparent picture with an opaque block of `colour` at (x, y, bw, bh).
std::string png(int w, int h, int x = 0, int y = 0, int bw = 0, int bh = 0,
                std::uint32_t colour = 0xff3366ccu) {
    rt::Image image(w, h, 0);
    // Nothing clips the block, so it has to lie inside the picture. With the default size of 0 the
    // loops do not run and the picture stays transparent.
    for (int j = y; j < y + bh; ++j) {
        for (int i = x; i < x + bw; ++i) {
            image.at(i, j) = colour;
        }
    }
    auto bytes = rt::PngCodec::encode(image).value();
    return std::string(bytes.begin(), bytes.end());
}

rt::Image decode(const std::string& body) {
    auto image =
        rt::PngCodec::decode(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    // A failed decode is recorded, and a blank image is returned so that value() is not called on
    // an error and the caller can go on.
    EXPECT_TRUE(image.ok());
    return image.ok() ? image.value() : rt::Image();
}

class AvatarAreaTest : public ::testing::Test {
  protected:
    // The default values also serve as a result: login returns them when it fails, and the upload
    // test uses them as a caller without a session.
    struct Guest {
        int userId = 0;
        std::string key;
    };

    void SetUp() override { ASSERT_TRUE(running.start()); }

    Guest login(const std::string& deviceId) {
        auto c = running.client();
        auto r = c.Post("/go/setPlayerAsync",
                        httplib::Params{{"accountType", "device"}, {"deviceId", deviceId}});
        EXPECT_TRUE(r);
        auto v = r ? Value::parseJson(r->body) : std::nullopt;
        return v ? Guest{(*v)["userId"].toInt(), (*v)["authKey"].toString()} : Guest{};
    }
    // The picture is the raw body, its kind and owner go in the query and the session in a header.
    // A call without any response returns 0, a status no case expects.
    int upload(const Guest& as, const std::string& query, const std::string& body,
               const std::string& contentType = "image/png") {
        auto c = running.client();
        auto r = c.Post("/preview/upload?" + query, httplib::Headers{{"authKey", as.key}}, body,
                        contentType);
        EXPECT_TRUE(r);
        return r ? r->status : 0;
    }
    httplib::Result get(const std::string& path) {
        auto c = running.client();
        return c.Get(path);
    }
    // The reply is XML text with the description in an attribute, whose parsing turns escaped
    // quotes back, so the JSON compares as it was saved. pugixml gives "" for a missing node or
    // attribute, so "" also stands for a player without an avatar.
    std::string avatarOf(const Guest& g) {
        Value reply = running.remoting("getInfo", {g.userId}, g.key);
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(reply.toString().c_str()));
        return doc.child("GET_INFO").child("PLAYER_INFO").attribute("AVATAR").value();
    }

    devtest::RunningServer running;
};

TEST_F(AvatarAreaTest, SaveAvatarKeepsTheOwnersDescriptionAcrossARestart) {
    Guest a = login("device-a");
    Guest b = login("device-b");
    const std::string props = R"({"sexe":"F","skin":40,"props":{"hairs_object":3}})";
    EXPECT_TRUE(running.remoting("saveAvatar", {a.userId, props}, a.key).toBoolean());
    EXPECT_EQ(avatarOf(a), props);
    EXPECT_EQ(avatarOf(b), "");

    struct Refused {
        const char* what;
        rt::Array args;
        const char* fault;
    };
    // Each call is made with the first guest's key. The long text is valid JSON and 6 + 2 = 8
    // bytes over the limit, so its length is the one thing wrong with it.
    const Refused refused[] = {
        {"another user's id", {b.userId, props}, "ACCESS_DENIED"},
        {"no id", {}, "ACCESS_DENIED"},
        {"not JSON", {a.userId, "{sexe"}, "INVALID_ARGUMENTS"},
        {"not an object", {a.userId, "[1,2]"}, "INVALID_ARGUMENTS"},
        {"not a text", {a.userId, 12}, "INVALID_ARGUMENTS"},
        {"too long",
         {a.userId, R"({"x":")" + std::string(AvatarArea::MAX_PROPS_BYTES, 'x') + R"("})"},
         "INVALID_ARGUMENTS"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        Value reply = running.remoting("saveAvatar", r.args, a.key);
        EXPECT_TRUE(reply["fault"].toBoolean());
        EXPECT_EQ(reply["faultCode"].toString(), r.fault);
    }
    // The refused call that named the second guest must have left that avatar untouched.
    EXPECT_EQ(avatarOf(b), "");
    ASSERT_TRUE(running.restart());
    // Logging in again with the same device must lead back to the same user, or the saved
    // description would not be found.
    a = login("device-a");
    EXPECT_EQ(avatarOf(a), props);
}

TEST_F(AvatarAreaTest, OnlyTheOwnersPngPosesAreStoredAndServedBack) {
    Guest a = login("device-a");
    Guest b = login("device-b");
    std::string uid = std::to_string(a.userId);
    std::string pose = png(60, 90, 10, 5, 40, 80);
    std::string base = "/images/previews/avatar/user" + uid + "/";
    auto query = [&](const std::string& name, const std::string& who, const std::string& ext) {
        return "type=avatar&name=" + name + "&uid=" + who + "&ext=" + ext;
    };
    // Missing before any upload, so the 200 further down can come from this test's picture alone.
    EXPECT_EQ(get(base + "wait.png")->status, 404);

    struct Case {
        const char* what;
        Guest as;
        std::string query, body, contentType;
        int status;
    };
    // The order counts: the two accepted uploads come last, so the refused ones run with nothing
    // stored. The unknown pose decodes to "../secret", a name that would lead out of the user's
    // folder if it were used as a path. The large body begins with a real PNG, so it fails on size
    // and not on content.
    const Case cases[] = {
        {"another user's pictures", b, query("wait", uid, "png"), pose, "image/png", 403},
        {"no session", Guest{}, query("wait", uid, "png"), pose, "image/png", 403},
        {"a JPEG", a, query("wait", uid, "jpg"), "\xff\xd8\xff", "image/jpeg", 415},
        {"a PNG called JPEG", a, query("wait", uid, "png"), pose, "image/jpeg", 415},
        {"not a PNG", a, query("wait", uid, "png"), "\x89PNG garbage", "image/png", 400},
        {"an unknown pose", a, query("..%2Fsecret", uid, "png"), pose, "image/png", 400},
        {"too large", a, query("wait", uid, "png"),
         pose + std::string(AvatarArea::MAX_PICTURE_BYTES, '\0'), "image/png", 413},
        {"the idle pose", a, query("wait", uid, "png"), pose, "image/png", 200},
        {"the happy pose", a, query("emotion_happy", uid, "png"), pose, "image/png", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(upload(c.as, c.query, c.body, c.contentType), c.status);
    }
    // The query after the name must not affect which file is found. The body is compared byte for
    // byte, so the picture has to be served as uploaded, not encoded again.
    auto wait = get(base + "wait.png?v=123");
    ASSERT_TRUE(wait);
    EXPECT_EQ(wait->status, 200);
    EXPECT_EQ(wait->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(wait->body, pose);
    // A pose the server was not given stays a 404, even though others of the same user exist.
    EXPECT_EQ(get(base + "emotion_angry.png")->status, 404);
    EXPECT_EQ(get("/images/previews/avatar/user" + std::to_string(b.userId) + "/wait.png")->status,
              404);

    // Both thumbnail addresses serve squares of the happy pose, at the size asked.
    for (std::string path : {base + "AvThumbHappy_50-50.png?width=50&height=50&userId=" + uid,
                             "/images/thumbs/" + uid + "_70x70.png"}) {
        SCOPED_TRACE(path);
        auto thumb = get(path);
        ASSERT_TRUE(thumb);
        ASSERT_EQ(thumb->status, 200);
        rt::Image image = decode(thumb->body);
        int size = path.find("_70x70") != std::string::npos ? 70 : 50;
        EXPECT_EQ(image.width, size);
        EXPECT_EQ(image.height, size);
    }
    // Refused in turn: a size that is not square, one that is too large, and a user who has
    // uploaded no pose.
    for (std::string path :
         {base + "AvThumbHappy_50-70.png", base + "AvThumbHappy_900-900.png",
          std::string("/images/thumbs/") + std::to_string(b.userId) + "_50x50.png"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(get(path)->status, 404);
    }
    ASSERT_TRUE(running.restart());
    EXPECT_EQ(get(base + "wait.png")->body, pose);
}

TEST_F(AvatarAreaTest, DebugPreviewsAreKeptNewestFirstWithinTheirLimit) {
    Guest a = login("device-a");
    std::string uid = std::to_string(a.userId);
    std::string picture = png(8, 8, 0, 0, 8, 8);
    // Two more than the limit are uploaded, so images 1 and 2 drop out and 3 to MAX_PREVIEWS + 2
    // remain, exactly MAX_PREVIEWS of them.
    for (int i = 1; i <= AvatarArea::MAX_PREVIEWS + 2; ++i) {
        ASSERT_EQ(
            upload(a,
                   "type=avatardebug&name=image" + std::to_string(i) + "&uid=" + uid + "&ext=png",
                   picture),
            200);
    }
    // A name that is good for an avatar pose is refused here: each type has its own set of names.
    EXPECT_EQ(upload(a, "type=avatardebug&name=wait&uid=" + uid + "&ext=png", picture), 400);
    std::string base = "/images/previews/avatardebug/user" + uid + "/image";
    EXPECT_EQ(get(base + "1.png")->status, 404);
    EXPECT_EQ(get(base + "2.png")->status, 404);
    EXPECT_EQ(get(base + "3.png")->status, 200);
    EXPECT_EQ(get(base + std::to_string(AvatarArea::MAX_PREVIEWS + 2) + ".png")->status, 200);
}

TEST(AvatarAreaThumbnailTest, TheThumbnailIsTheTopOfTheFigureAcrossItsWidth) {
    // A figure 20 wide from y 10: a red head of 20 x 20 above a blue body.
    rt::Image picture(60, 100, 0);
    for (int y = 10; y < 100; ++y) {
        for (int x = 20; x < 40; ++x) {
            picture.at(x, y) = y < 30 ? 0xffff0000u : 0xff0000ffu;
        }
    }
    // The figure's 20 columns fill the thumbnail's 10, a scale of 2, so 10 rows cover the source
    // rows 10 to 29. Those are all head, hence red everywhere; blue or transparent pixels would
    // mean a wrong crop.
    rt::Image thumb = AvatarArea::thumbnail(picture, 10, 10);
    ASSERT_EQ(thumb.width, 10);
    ASSERT_EQ(thumb.height, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(thumb.at(x, y), 0xffff0000u) << x << "," << y;
        }
    }
    // Twice as tall at the same scale, it reaches source rows 10 to 49. Row 5 comes from about 10
    // + 5 * 2 = 20, still head, and row 15 from about 10 + 15 * 2 = 40, in the body.
    rt::Image wide = AvatarArea::thumbnail(picture, 10, 20);
    EXPECT_EQ(wide.at(5, 5), 0xffff0000u);
    EXPECT_EQ(wide.at(5, 15), 0xff0000ffu);
    // Without an opaque pixel there is no figure to measure; the result must still be a picture of
    // the asked size, and transparent.
    rt::Image empty = AvatarArea::thumbnail(rt::Image(4, 4, 0), 5, 5);
    EXPECT_EQ(empty.at(2, 2), 0u);
}

}  // namespace
