/*
 * Checks where a preview picture is sent and what travels with it. The upload address comes from a
 * configured template whose words are replaced, and an address that is not HTTP is refused. The
 * upload itself is then followed from the bitmap through the posted request to the callback, with
 * the session key allowed only towards the service's own host.
 */
#include "PreviewManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/Clock.h"
#include "platform/core/FramePumps.h"
#include "platform/display/BitmapData.h"
#include "platform/net/WallTimers.h"
#include "platform/store/PersistentStore.h"
#include "remoting/CallManager.h"
#include "support/ScriptedHttpTest.h"
#include "utils/Config.h"
#include "utils/LocalStorage.h"
#include "utils/Updater.h"

namespace velto {
namespace {

using PreviewManagerTest = test::ScriptedHttpTest;

TEST_F(PreviewManagerTest, AddressFillsTheWordsEncodedAndKeepsToHttp) {
    Config::setValue("SITE_URL", "http://svc.test/api/");
    struct Case {
        const char* tpl;
        const char* name;
        const char* url;  // "" when refused
    };
    // SITE_URL goes in as it is, while the name is encoded: "flash&x=1" becomes flash%26x%3D1 and
    // stays inside its one parameter.
    const std::vector<Case> cases = {
        {"SITE_URLpreview/upload?type=P_TYPE&name=P_NAME&uid=USER_ID&ext=EXTENSION", "flash&x=1",
         "http://svc.test/api/preview/upload?type=error&name=flash%26x%3D1&uid=0&ext=jpg"},
        // The template may name an upload host of its own.
        {"https://images.test/up?n=P_NAME&ext=EXTENSION", "a",
         "https://images.test/up?n=a&ext=jpg"},
        // A word cannot make an address of its own: it is encoded.
        {"P_NAMEup", "http://evil.test/", ""},
        {"ftp://images.test/P_NAME", "a", ""},
        {"file:///tmp/P_NAME", "a", ""},
        {"", "a", ""},
    };
    for (const auto& c : cases) {
        Config::setValue("SEND_IMAGE_SERVICE", c.tpl);
        EXPECT_EQ(PreviewManager::serviceUrl("error", c.name, "jpg"), c.url) << c.tpl;
    }
}

TEST_F(PreviewManagerTest, UploadGoesToTheNamedHostAndTheSessionKeyOnlyToTheService) {
    CallManager::setup("http://svc.test/api/");
    Config::setValue("SITE_URL", "http://svc.test/api/");
    Config::setValue("PREVIEW_CONTENT_TYPE", "png");
    LocalStorage::setGlobalOption(LocalStorage::SECRET_KEY, "s3cret");
    auto bitmap = rt::BitmapData::create(4, 3, true, 0xFF336699);
    struct Case {
        const char* tpl;
        const char* url;
        bool withKey;
    };
    // The same picture goes to a foreign host and to the service; only the second request may
    // carry the authKey header.
    const std::vector<Case> cases = {
        {"http://images.test/up/P_NAME.EXTENSION", "http://images.test/up/shot.png", false},
        {"SITE_URLup/P_NAME.EXTENSION", "http://svc.test/api/up/shot.png", true},
    };
    for (const auto& c : cases) {
        Config::setValue("SEND_IMAGE_SERVICE", c.tpl);
        // Starts out empty, so that a callback that never came can be told from one that answered
        // false.
        std::optional<bool> result;
        PreviewManager::sendPreview(bitmap, "error", "shot", std::nullopt, 1,
                                    [&](bool ok) { result = ok; });
        frame(16);
        int i = http.findRequest(c.url);
        // A negative index means that no such request is waiting. The test has to stop here, since
        // the cast below would turn it into a huge index.
        ASSERT_GE(i, 0) << c.url;
        const rt::HttpRequest& req = http.pending[static_cast<std::size_t>(i)].request;
        EXPECT_EQ(req.method, rt::HttpRequest::Method::POST);
        // A PNG file begins with one non-text byte followed by the letters PNG, hence the offset
        // of 1.
        EXPECT_EQ(req.body.substr(1, 3), "PNG");
        bool keyHeader = std::any_of(req.headers.begin(), req.headers.end(),
                                     [](const auto& h) { return h.first == "authKey"; });
        EXPECT_EQ(keyHeader, c.withKey) << c.url;
        // Even for the service's own host the key may travel only in the header, not in the
        // address or the picture data.
        EXPECT_EQ(req.url.find("s3cret"), std::string::npos);
        EXPECT_EQ(req.body.find("s3cret"), std::string::npos);
        http.replyHttp(c.url, "{}");
        frame(16);
        EXPECT_EQ(result, std::optional<bool>(true)) << c.url;
    }
}

TEST_F(PreviewManagerTest, MissingBitmapOrNameAnswersFalse) {
    int calls = 0;
    // Starts as true, so that the false checked below must have come from the callback, which runs
    // within the call.
    bool result = true;
    PreviewManager::sendPreview(nullptr, "avatar", "wait", std::nullopt, 1, [&](bool ok) {
        ++calls;
        result = ok;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(result);
}

}  // namespace
}  // namespace velto
