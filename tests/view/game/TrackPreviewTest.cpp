/*
 * Builds single preview cards from questions and checks how the source, the encoding and the
 * language decide what a card shows and sends. The helpers make a question with one source, in
 * plain or Base64 form, and the tests create a card from it and then read its frame, badge and
 * addresses or click its parts. The language is a global option, read while a card is made, so it
 * is set before creation and deleted after each test.
 */
#include "view/game/TrackPreview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/MouseEvent.h"
#include "utils/LocalStorage.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

// Base64 with padding. Three bytes form 24 bits, which are read from the top as four 6-bit
// indexes: "Man" is 0x4D616E, giving 19, 22, 5 and 46, so "TWFu".
std::string b64(const std::string& text) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        // The casts matter for bytes above 127: where char is signed they would turn negative and
        // fill the higher bits with ones.
        unsigned n = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8 |
                     (unsigned char)text[i + 2];
        for (int k = 18; k >= 0; k -= 6) {
            out += abc[(n >> k) & 63];
        }
    }
    // One leftover byte gives two characters and "==", two give three characters and "=". "M"
    // becomes "TQ==".
    if (i < text.size()) {
        unsigned n = (unsigned char)text[i] << 16;
        if (i + 1 < text.size()) {
            n |= (unsigned char)text[i + 1] << 8;
        }
        out += abc[(n >> 18) & 63];
        out += abc[(n >> 12) & 63];
        out += i + 1 < text.size() ? abc[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// With encrypted set, the store address and the album are encoded but the preview address stays
// plain. An empty album leaves the picture unset.
std::shared_ptr<Extract> question(const rt::Value& providerId, const std::string& store,
                                  bool encrypted = false, const std::string& album = "") {
    auto e = std::make_shared<Extract>();
    ExtractSource s;
    s.previewData = "http://cdn.test/q.mp3";
    s.providerId = providerId;
    s.storePageUrl = encrypted ? b64(store) : store;
    e->extracts = std::vector<ExtractSource>{s};
    e->encrypted = encrypted ? 1 : 0;
    if (!album.empty()) {
        e->pictures.set("album", encrypted ? b64(album) : album);
    }
    return e;
}

class TrackPreviewTest : public test::WayInWorld {
  protected:
    void TearDown() override {
        LocalStorage::deleteGlobalOption("lang");
        WayInWorld::TearDown();
    }
};

// Both the provider and the address count: provider 3 without an address stays on frame 1 with no
// badge, and the text "3" is taken like the number.
TEST_F(TrackPreviewTest, TheStoreOfTheFirstSourceChoosesTheFrameAndTheBadge) {
    const struct {
        const char* name;
        rt::Value providerId;
        const char* store;
        const char* frame;  // "" for frame 1
    } cases[] = {
        {"itunes", rt::Value(1), "https://store.test/1", "ITUNES"},
        {"spotify as text", rt::Value("3"), "https://store.test/3", "SPOTIFY"},
        {"deezer", rt::Value(4), "https://store.test/4", "DEEZER"},
        {"another store", rt::Value(2), "https://store.test/2", ""},
        {"no address", rt::Value(3), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto card = TrackPreview::create(question(c.providerId, c.store));
        bool store = std::string(c.frame) != "";
        // Compares two truth values, so it fails both when a store card stays on frame 1 and when
        // a plain card leaves it.
        EXPECT_EQ(card->currentFrame() == 1, !store);
        EXPECT_EQ(card->currentLabel(), store ? c.frame : "");
        EXPECT_EQ(static_cast<bool>(card->badge()), store);
        EXPECT_EQ(card->provider().value_or(""), c.frame);
    }
}

TEST_F(TrackPreviewTest, AnEncryptedQuestionIsDecodedAndTheBadgeSpeaksTheLanguage) {
    const struct {
        const char* lang;
        int badgeFrame;
    } cases[] = {{"fr", 2}, {"en", 1}, {"de", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        LocalStorage::setGlobalOption("lang", std::string(c.lang));
        // The accented letter takes two bytes in UTF-8, so this also checks that decoding keeps
        // bytes outside ASCII.
        auto card =
            TrackPreview::create(question(3, "https://store.test/é", true, "/images/albums/9.png"));
        EXPECT_EQ(card->storeUrl().value_or(""), "https://store.test/é");
        EXPECT_EQ(card->pictureUrl().value_or(""), "/images/albums/9.png");
        EXPECT_EQ(card->containerPreview()->numChildren(), 1);
        ASSERT_TRUE(card->badge());
        EXPECT_EQ(card->badge()->currentFrame(), c.badgeFrame);
    }
}

TEST_F(TrackPreviewTest, ClicksSendTheFirstSourceAndTheStoreAddress) {
    auto card = TrackPreview::create(question(4, "https://store.test/4"));
    // Both signals write to one list, so a click that fired the wrong signal, or both, would show
    // up in the comparison.
    std::vector<std::string> got;
    card->onClicked().add([&](const ExtractSource& s) { got.push_back(s.previewData); });
    card->onStoreClicked().add([&](const std::string& url) { got.push_back(url); });
    click(card->over());
    click(card->badge());
    EXPECT_EQ(got, (std::vector<std::string>{"http://cdn.test/q.mp3", "https://store.test/4"}));
    card->dispose();
    click(card->over());
    // The count stays at 2 because a disposed card no longer reports clicks.
    EXPECT_EQ(got.size(), 2u);
    EXPECT_FALSE(card->data());
}

// Without a source there is nothing to hand to the listeners, so a click on the card is dropped
// rather than sent with an empty source.
TEST_F(TrackPreviewTest, AQuestionWithoutSourcesOrPictureGivesAPlainSilentCard) {
    auto card = TrackPreview::create(std::make_shared<Extract>());
    EXPECT_EQ(card->currentFrame(), 1);
    EXPECT_FALSE(card->badge());
    EXPECT_FALSE(card->storeUrl());
    EXPECT_FALSE(card->pictureUrl());
    EXPECT_EQ(card->containerPreview()->numChildren(), 0);
    int clicks = 0;
    card->onClicked().add([&](const ExtractSource&) { ++clicks; });
    click(card->over());
    EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace velto
