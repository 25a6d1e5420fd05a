#include "PreviewManager.h"

#include <gtest/gtest.h>

#include "utils/Config.h"

namespace velto {
namespace {

class PreviewManagerTest : public ::testing::Test {
  protected:
    void SetUp() override { Config::reset(); }
    void TearDown() override { Config::reset(); }
};

TEST_F(PreviewManagerTest, AddressFillsTheWordsEncodedAndStaysOnTheServiceOrigin) {
    Config::setValue("SITE_URL", "http://svc.test/api/");
    Config::setValue("SEND_IMAGE_SERVICE",
                     "SITE_URLpreview/upload?type=P_TYPE&name=P_NAME&uid=USER_ID&ext=EXTENSION");
    EXPECT_EQ(PreviewManager::serviceUrl("error", "flash&x=1", "jpg"),
              "http://svc.test/api/preview/upload?type=error&name=flash%26x%3D1&uid=0&ext=jpg");
    Config::setValue("SEND_IMAGE_SERVICE", "http://elsewhere.test/up?n=P_NAME");
    EXPECT_EQ(PreviewManager::serviceUrl("error", "a", "png"), "");
    // A word cannot move the address to another host either.
    Config::setValue("SEND_IMAGE_SERVICE", "P_NAMEup");
    EXPECT_EQ(PreviewManager::serviceUrl("error", "http://evil.test/", "png"), "");
}

TEST_F(PreviewManagerTest, MissingBitmapOrNameAnswersFalse) {
    int calls = 0;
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
