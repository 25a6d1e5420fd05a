/*
 * Checks how the server's GET_INFO answer in XML is turned into the fields of GetInfoReply. Both
 * tests parse a text with readText and compare the result: the first runs a table of small
 * documents, the second covers notification ids too large for an integer.
 */
#include "classes/GetInfoReply.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>

namespace velto {
namespace {

// The parse result is not checked, so read() gets whatever pugixml made of the text. The document
// dies on return, so the reply must own its strings.
GetInfoReply readText(const std::string& text) {
    pugi::xml_document doc;
    doc.load_string(text.c_str());
    return GetInfoReply::read(doc);
}

TEST(GetInfoReplyTest, ReadsWhatTheHomePageActsOn) {
    // Besides the inputs, a row lists the expected fields. Missing versions are empty strings and
    // missing seconds are 0.
    struct Case {
        const char* name;
        const char* xml;
        bool ok;
        const char* swf;
        const char* minSwf;
        bool deactivated;
        double secondsLeft;
        bool invite;
    };
    // The invite is on unless the attribute says "N" or "0": absent or "3" both give true. Seconds
    // are read apart from the flag, so "NotDeactivated" keeps its 9, and "soon" counts as 0.
    const Case cases[] = {
        {"Bare", R"(<GET_INFO OK="Y"/>)", true, "", "", false, 0, true},
        {"Refused", R"(<GET_INFO OK="N"><PLAYER_INFO/></GET_INFO>)", false, "", "", false, 0, true},
        {"NotAProfile", R"(<OTHER OK="Y"/>)", false, "", "", false, 0, true},
        {"Versions",
         R"(<GET_INFO OK="Y"><PLAYER_INFO SWF_VERSION="1.4.0" MIN_SWF_VERSION="1.3.0"/></GET_INFO>)",
         true, "1.4.0", "1.3.0", false, 0, true},
        {"DeactivatedForGood", R"(<GET_INFO OK="Y"><PLAYER_INFO DEL_FLG="Y"/></GET_INFO>)", true,
         "", "", true, 0, true},
        {"DeactivatedForNow",
         R"(<GET_INFO OK="Y"><PLAYER_INFO DEL_FLG="Y" DEL_TIMELEFT="7200"/></GET_INFO>)", true, "",
         "", true, 7200, true},
        {"NotDeactivated",
         R"(<GET_INFO OK="Y"><PLAYER_INFO DEL_FLG="N" DEL_TIMELEFT="9"/></GET_INFO>)", true, "", "",
         false, 9, true},
        {"InviteNo", R"(<GET_INFO OK="Y"><PLAYER_INFO DISPLAY_INVITE_POPUP="N"/></GET_INFO>)", true,
         "", "", false, 0, false},
        {"InviteZero", R"(<GET_INFO OK="Y"><PLAYER_INFO DISPLAY_INVITE_POPUP="0"/></GET_INFO>)",
         true, "", "", false, 0, false},
        {"InviteCount", R"(<GET_INFO OK="Y"><PLAYER_INFO DISPLAY_INVITE_POPUP="3"/></GET_INFO>)",
         true, "", "", false, 0, true},
        {"NotANumber",
         R"(<GET_INFO OK="Y"><PLAYER_INFO DEL_FLG="Y" DEL_TIMELEFT="soon"/></GET_INFO>)", true, "",
         "", true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GetInfoReply r = readText(c.xml);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.swfVersion, c.swf);
        EXPECT_EQ(r.minSwfVersion, c.minSwf);
        EXPECT_EQ(r.deactivated, c.deactivated);
        EXPECT_EQ(r.deactivatedSecondsLeft, c.secondsLeft);
        EXPECT_EQ(r.inviteFriends, c.invite);
    }
}

// Ids wrap modulo 2^32: 4294967297 is 2^32 + 1 and gives 1, while 1e115 is a multiple of 2^32 and
// gives 0. Not-a-number gives 0 too.
TEST(GetInfoReplyTest, NotificationIdsOutOfRangeWrapAsTheServersIntegers) {
    auto r = readText(R"(<GET_INFO OK="Y"><LOCAL_NOTIFS>)"
                      R"(<NOTIF ID="1e115"/><NOTIF ID="4294967297"/><NOTIF ID="-nan"/>)"
                      R"(</LOCAL_NOTIFS></GET_INFO>)");
    // Stops here on a wrong count, since the next lines index the list.
    ASSERT_EQ(r.localNotifications.size(), 3u);
    EXPECT_EQ(r.localNotifications[0].id, 0);
    EXPECT_EQ(r.localNotifications[1].id, 1);
    EXPECT_EQ(r.localNotifications[2].id, 0);
}

}  // namespace
}  // namespace velto
