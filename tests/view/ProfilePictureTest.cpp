/*
 * The tests ask ProfilePicture for widgets and play the image server themselves: they read the
 * address a widget requests, answer it with a PNG or a 404, and check whether the picture or the
 * anonymous figure shows. Widgets are shared through static state, so the fixture resets it before
 * and after each test and sets the addresses the expectations are built from. Time moves only when
 * a test advances it, which lets the fade-in be checked at its start and its end. The last test
 * renders a row of widgets and compares it with a stored image.
 */
#include "view/ProfilePicture.h"

#include <gtest/gtest.h>

#include "platform/codec/PngCodec.h"
#include "platform/display/Bitmap.h"
#include "platform/render/HeadlessHost.h"
#include "support/GoldenImage.h"
#include "view/DialogWorld.h"

namespace velto {
namespace {

// Encodes a plain image of one colour and repacks the bytes as a string, the form in which the
// fake server takes a reply body.
std::string png(int w, int h) {
    auto bytes = rt::PngCodec::encode(rt::Image(w, h, 0xff808080u)).value();
    return std::string(bytes.begin(), bytes.end());
}

class ProfilePictureTest : public test::DialogWorld {
  protected:
    void SetUp() override {
        DialogWorld::SetUp();
        // getPicture hands back an existing widget for the same ids and size, so one left from an
        // earlier test would arrive with its sources already tried.
        ProfilePicture::reset();
        Config::setValue("IMAGES_URL", "http://img.test");
        Config::setValue("SITE_URL", "http://site.test/");
        Config::setValue("THUMB_IMAGE_URL", "SITE_URLthumbs/USER_ID_P_WIDTHxP_HEIGHT.png");
        Config::setValue("SOCIAL_PICTURE_URL", "http://social.test/FUID/picture");
    }
    void TearDown() override {
        ProfilePicture::reset();
        DialogWorld::TearDown();
    }
    // Answers the address the widget is waiting for at this moment with a 404, which sends it on
    // to its next source. Calling it repeatedly therefore walks down the whole chain.
    void fail(const std::shared_ptr<ProfilePicture>& p) {
        http.replyHttp(p->requestedUrl(), "<html>not found</html>", 404);
    }
};

TEST_F(ProfilePictureTest, SourcesAreTriedSocialThumbnailTemplateThenTheAnonymousFigure) {
    struct Case {
        const char* what;
        std::string fuid, userId;
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        {"both ids",
         "fb9",
         "12",
         {"http://social.test/fb9/picture?width=70&height=70",
          "http://img.test/images/previews/avatar/user12/AvThumbHappy_70-70.png?width=70&height=70&"
          "userId=12",
          "http://site.test/thumbs/12_70x70.png"}},
        {"only a social id", "fb8", "", {"http://social.test/fb8/picture?width=70&height=70"}},
        {"only a user id",
         "",
         "13",
         {"http://img.test/images/previews/avatar/user13/AvThumbHappy_70-70.png?width=70&height=70&"
          "userId=13",
          "http://site.test/thumbs/13_70x70.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = ProfilePicture::getPicture(c.fuid, c.userId, ProfilePicture::SIZE_70);
        for (const auto& address : c.addresses) {
            EXPECT_EQ(p->requestedUrl(), address);
            // While a source is still being tried the figure stays hidden; it appears once the
            // last one has failed.
            EXPECT_FALSE(p->clipAnonym()->visible());
            fail(p);
        }
        EXPECT_TRUE(p->clipAnonym()->visible());
        // Nothing may be left waiting, which proves that the listed addresses were the full chain.
        EXPECT_TRUE(http.pending.empty());
    }
    auto none = ProfilePicture::getPicture();
    EXPECT_TRUE(none->clipAnonym()->visible());
    EXPECT_NE(none, ProfilePicture::getPicture()) << "a widget without ids is never shared";
    EXPECT_TRUE(http.pending.empty());
}

TEST_F(ProfilePictureTest, AWidgetIsSharedPerPlayerAndSizeAndFitsItsPicture) {
    auto a = ProfilePicture::getPicture("", "12", ProfilePicture::SIZE_25);
    EXPECT_EQ(a, ProfilePicture::getPicture("", "12", ProfilePicture::SIZE_25));
    EXPECT_NE(a, ProfilePicture::getPicture("", "12", ProfilePicture::SIZE_90));
    EXPECT_EQ(a->currentLabel(), "S25");
    // A part of the address is enough to pick the request. The size 90 widget is waiting as well,
    // but its address holds 90-90, so it gets no answer here.
    http.replyHttp("user12/AvThumbHappy_25-25.png", png(100, 50));
    ASSERT_TRUE(a->picture());
    EXPECT_FALSE(a->clipAnonym()->visible());
    EXPECT_DOUBLE_EQ(a->picture()->scaleX(), 0.25) << "the longer side fits the square";
    // The scale is 25 / 100 = 0.25, so the picture measures 25 by 12.5. Half of each, negated,
    // puts its centre on the container's origin.
    EXPECT_DOUBLE_EQ(a->picture()->x(), -12.5);
    EXPECT_DOUBLE_EQ(a->picture()->y(), -6.25);
    EXPECT_DOUBLE_EQ(a->containerPic()->alpha(), 0);
    advance(400);
    EXPECT_DOUBLE_EQ(a->containerPic()->alpha(), 1);

    // A size without a frame lays out as 50 but asks for its own size.
    auto odd = ProfilePicture::getPicture("", "14", 40);
    EXPECT_EQ(odd->currentLabel(), "S50");
    EXPECT_NE(odd->requestedUrl().find("AvThumbHappy_40-40.png"), std::string::npos);
}

TEST_F(ProfilePictureTest, DeletingBySocialIdAlsoDeletesThePlayersUserIdWidgets) {
    auto holder = rt::Sprite::create();
    // This widget carries both ids and so ties fb9 to user 12. Deleting by fb9 can then reach the
    // two widgets below, which know only the user id.
    auto social = ProfilePicture::getPicture("fb9", "12", ProfilePicture::SIZE_50);
    auto byId50 = ProfilePicture::getPicture("", "12", ProfilePicture::SIZE_50);
    auto byId90 = ProfilePicture::getPicture("", "12", ProfilePicture::SIZE_90);
    auto other = ProfilePicture::getPicture("", "13", ProfilePicture::SIZE_50);
    holder->addChild(social);
    // An empty id must delete nothing. The widgets made without a social id would otherwise match
    // it, and user 13's would fail the last check.
    ProfilePicture::deletePicture("");
    ProfilePicture::deletePicture("fb9");
    EXPECT_EQ(social->parent(), nullptr);
    // The test still holds the old widgets, so a new one cannot be created at the same address and
    // the pointer comparison is reliable.
    EXPECT_NE(ProfilePicture::getPicture("fb9", "12", 50), social);
    EXPECT_NE(ProfilePicture::getPicture("", "12", 50), byId50);
    EXPECT_NE(ProfilePicture::getPicture("", "12", 90), byId90);
    EXPECT_EQ(ProfilePicture::getPicture("", "13", 50), other);
}

}  // namespace
}  // namespace velto

namespace velto {
namespace {

// Every size, with the anonymous figure and with a picture. With VELTO_SCREENSHOTS set, the row
// is written there to be looked at.
TEST_F(ProfilePictureTest, EverySizeShowsItsFigureOrItsPicture) {
    int x = 20;
    for (int size : {25, 50, 70, 90}) {
        auto anonym = ProfilePicture::getPicture();
        // Without ids and size the widget has no size of its own to show, so its frame and the
        // figure's are both set by hand.
        anonym->gotoAndStop("S" + std::to_string(size));
        anonym->clipAnonym()->gotoAndStop("S" + std::to_string(size));
        auto pictured = ProfilePicture::getPicture("", std::to_string(size), size);
        rt::Image face(60, 60, 0xff2a6fb8u);
        for (int y = 10; y < 35; ++y) {
            for (int i = 18; i < 42; ++i) {
                face.at(i, y) = 0xfff2c29au;
            }
        }
        auto bytes = rt::PngCodec::encode(face).value();
        http.replyHttp("AvThumbHappy_" + std::to_string(size),
                       std::string(bytes.begin(), bytes.end()));
        // Half the size goes before the widget's centre and half after it, plus a gap of 20. Size
        // 25 halves to 12, so the first centre is at 32 and the next widget starts from 64.
        x += size / 2;
        anonym->setPosition(x, 60);
        pictured->setPosition(x, 170);
        x += size / 2 + 20;
        layer->addChild(anonym);
        layer->addChild(pictured);
        EXPECT_TRUE(anonym->clipAnonym()->visible());
        EXPECT_FALSE(pictured->clipAnonym()->visible());
        EXPECT_DOUBLE_EQ(pictured->picture()->width(), size);
    }
    layer->setPosition(0, 0);
    // The fades must be over before rendering, or the pictures would be drawn partly transparent.
    advance(400);
    rt::HeadlessHost host(stage);
    host.step();
    // A mismatch does not end the test here, so the screenshot is still written when the
    // comparison fails.
    EXPECT_TRUE(test::matchesGolden(host.surface(), "profilePictures"));
    if (const char* out = std::getenv("VELTO_SCREENSHOTS")) {
        host.writePng(std::string(out) + "/profile-pictures.png");
    }
}

}  // namespace
}  // namespace velto
