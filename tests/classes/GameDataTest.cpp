/*
 * Checks that a GameData request keeps absent, null and set fields apart, both in its getters and
 * in the JSON it writes. A getter may give a default without adding the field: xpBoost reads 1 on
 * a request whose JSON has no such key.
 */
#include "classes/GameData.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

// overload is present with the value null, so has is true although there is nothing in it.
// isPrivate is left out altogether.
TEST(GameDataTest, JoinByCodeSendsOverloadAsNullAndNoIsPrivate) {
    GameData data = GameData::forPrivateCode("K3Y", 12, "2.1.0");
    EXPECT_EQ(data.toJson(),
              R"({"mode":"PRIVATE","chargeMode":"TOKEN","clientVersion":"2.1.0","overload":null,)"
              R"("privateId":"K3Y","sfsId":12,"xpBoost":1,"nbFreeGames":0})");
    EXPECT_TRUE(data.has("overload"));
    EXPECT_TRUE(data.overload().isNull());
    EXPECT_FALSE(data.isPrivate().has_value());
}

TEST(GameDataTest, AbsentFieldsStayAbsent) {
    GameData pub;
    pub.setPlaylistId("p1");
    pub.setMode("OPENED");
    EXPECT_FALSE(pub.has("overload"));
    EXPECT_TRUE(pub.overload().isUndefined());
    EXPECT_FALSE(pub.privateId().has_value());
    EXPECT_EQ(pub.xpBoost(), 1);
    pub.setIsPrivate(false);
    EXPECT_EQ(pub.toJson(), R"({"playlistId":"p1","mode":"OPENED","isPrivate":false})");

    GameData create;
    create.setPrivateId(GameData::CREATE_PRIVATE);
    create.setIsPrivate(true);
    // Creating a private game uses the same field as joining one, with a reserved value in place
    // of a code.
    EXPECT_EQ(create.privateId(), "@CREATE");
    EXPECT_EQ(create.isPrivate(), true);
}

TEST(GameDataTest, DebugNameCarriesOnlyItsNameAndMode) {
    GameData data = GameData::forDebugName("#room");
    EXPECT_EQ(data.toJson(), R"({"nsId":"#room","mode":"CLASSIC"})");
    EXPECT_EQ(data.chargeMode(), "");
}

TEST(GameDataTest, FromARecordKeepsNullAndAbsentApart) {
    GameData data = GameData::fromValue(*rt::Value::parseJson(R"({"overload":null,"sfsId":"7"})"));
    EXPECT_TRUE(data.overload().isNull());
    EXPECT_FALSE(data.has("nsId"));
    // A number sent as a string is converted on reading.
    EXPECT_EQ(data.sfsId(), 7);
    GameData copy = data;
    copy.setMode("TEMP");
    EXPECT_FALSE(data.has("mode")) << "a copy is a copy";
}

}  // namespace
}  // namespace velto
