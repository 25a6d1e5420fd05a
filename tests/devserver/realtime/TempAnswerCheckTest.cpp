/*
 * Checks at three levels whether a player's answer box may stay open. The first test feeds the
 * bare rule with a floor, a question id, a text and a check number; the second goes through the
 * argument list of a call, with a lookup that supplies the floor. The last plays a real game: one
 * player joins and buzzes over the real-time connection, while the checks go to the main server as
 * remoting calls, so the two have to agree on who has the floor.
 */
#include "realtime/TempAnswerCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "devserver/realtime/ZoneClient.h"
#include "services/MusicArea.h"

namespace devtest {
namespace {

using devserver::GameDirector;
using devserver::TempAnswerCheck;

TEST(TempAnswerCheckTest, KeepsTheBoxOpenWhileThePersonCanStillTypeInTime) {
    // A Floor pairs a question id with a time that grows as the player uses it up: at 6000 the box
    // stays open, at 7600 it closes, so the limit lies between the two. Each time is tried with
    // and without text to show that typing makes no difference. The last two rows fail on the
    // question and on the missing floor, however early it is.
    struct Case {
        const char* name;
        std::optional<GameDirector::Floor> floor;
        double questionId;
        std::string text;
        double check;
        bool keep;
    } cases[] = {
        {"typing early", GameDirector::Floor{501, 1000}, 501, "Mado", 1, true},
        {"typing, mid-time", GameDirector::Floor{501, 6000}, 501, "Madonna", 6, true},
        {"typing, answer time nearly over", GameDirector::Floor{501, 7600}, 501, "Madonna", 7,
         false},
        // A person who has not started typing keeps the same time as one who has.
        {"empty, just buzzed", GameDirector::Floor{501, 900}, 501, "", 1, true},
        {"empty after a few seconds", GameDirector::Floor{501, 4100}, 501, "", 4, true},
        {"only spaces, mid-time", GameDirector::Floor{501, 6000}, 501, "  ", 6, true},
        {"empty, answer time nearly over", GameDirector::Floor{501, 7600}, 501, "", 7, false},
        {"another question", GameDirector::Floor{502, 1000}, 501, "Mado", 1, false},
        {"not answering", std::nullopt, 501, "Mado", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TempAnswerCheck::keepOpen(c.floor, c.questionId, c.text, c.check), c.keep);
    }
}

TEST(TempAnswerCheckTest, OnlyTheCallersOwnWellFormedCheckIsAnswered) {
    // Gives the floor to 1234 alone. In the last three rows the caller's own id is used, so the
    // refusal must come from the arguments: "1234" as text is not converted to a number, a missing
    // text is not taken as an empty one, and a short list is refused.
    auto floorOf = [](double userId) -> std::optional<GameDirector::Floor> {
        if (userId == 1234) {
            return GameDirector::Floor{501, 1000};
        }
        return std::nullopt;
    };
    struct Case {
        const char* name;
        rt::Array args;
        bool keep;
    } cases[] = {
        {"own check", {rt::Value(1234), rt::Value(501), rt::Value("Mado"), rt::Value(1)}, true},
        {"another player's id",
         {rt::Value(1235), rt::Value(501), rt::Value("Mado"), rt::Value(1)},
         false},
        {"id as text", {rt::Value("1234"), rt::Value(501), rt::Value("Mado"), rt::Value(1)}, false},
        {"no text", {rt::Value(1234), rt::Value(501), rt::Value(), rt::Value(1)}, false},
        {"too few", {rt::Value(1234), rt::Value(501)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TempAnswerCheck::answer(1234, c.args, floorOf), c.keep);
    }
}

// Over the wire: the check of the player who has the floor, of another player, and after the
// answer has gone.
TEST(TempAnswerCheckTest, TheGatewayAnswersFromTheCallersGame) {
    RealtimeWorld world{true};
    ASSERT_TRUE(world.start());
    // The login data below carries the same key for 1234, which ties the real-time connection and
    // the remoting calls to one player. The second player has a session but does not join a game.
    world.state().addSession("KEY-BOB", 1234);
    world.state().addSession("KEY-ANN", 1235);
    ZoneClient bob;
    ASSERT_TRUE(bob.connect(world.zones->gamePort()));
    ASSERT_TRUE(bob.login(
        "veltora", "1234#$$#1234Bob#$$#N",
        R"({"mobile":false,"level":7,"country":"FR","avatarProps":null,"gender":"M","fuid":null,"rating":3,"stats":{"nbGamesWon":4,"nbKoGiven":1},"authKey":"KEY-BOB"})"))
        << bob.loginError;
    auto command = [&](const std::string& name, const rt::Value& params) {
        ASSERT_TRUE(bob.client.sendXtMessage("veltora", name, params, rt::XtProtocol::Json));
    };
    // The game belongs to the running server, so the name is copied out under its lock; it stays
    // empty while 1234 has no game.
    auto pending = [&] {
        std::string name;
        world.zones->gameServer().withLock([&] {
            if (auto* g = world.zones->gameZone().gameOf(1234)) {
                name = g->pendingStep();
            }
        });
        return name;
    };
    // Counting the replies first makes the wait ask for a new one: with two "devStepped" already
    // received it waits for the third, where a plain wait would return at once on the first.
    auto step = [&] {
        std::size_t before = bob.named("devStepped").size();
        command("devStep", rt::Value::object({{"count", 1}}));
        bob.waitFor("devStepped", before + 1);
    };
    auto check = [&](const std::string& key, double userId, double questionId,
                     const std::string& text, int n) {
        return remotingCall(
            world.server->port(), "checkTempAnswer",
            {rt::Value(userId), rt::Value(questionId), rt::Value(text), rt::Value(n)}, key);
    };
    command("join", rt::Value::object({{"playlistId", devserver::MusicArea::FEATURED_ID},
                                       {"chargeMode", "FREE"},
                                       {"isPrivate", false}}));
    ASSERT_TRUE(bob.pumpUntil([&] { return !bob.rooms.empty(); }));
    // The bound of 12 makes a game that does not reach the question fail at the ASSERT below
    // instead of looping for ever.
    for (int i = 0; i < 12 && pending() != "question"; ++i) {
        step();
    }
    ASSERT_EQ(pending(), "question");
    step();
    step();
    double questionId = bob.waitFor("initQuestion")["id"].toNumber();
    EXPECT_EQ(check("KEY-BOB", 1234, questionId, "Mado", 1).toJson(), "false")
        << "nobody has the floor yet";

    command("buzz", rt::Value::object({{"clientTimeLeft", 19000}}));
    // The check uses another connection than the buzz, with no order between them, so the buzz
    // must be confirmed before the floor is asked about.
    ASSERT_EQ(bob.waitFor("onBuzz")["buzzType"].toString(), "strong");
    EXPECT_EQ(check("KEY-BOB", 1234, questionId, "Mado", 1).toJson(), "true");
    EXPECT_EQ(check("KEY-BOB", 1234, questionId, "", 1).toJson(), "true");
    EXPECT_EQ(check("KEY-BOB", 1234, questionId, "", 4).toJson(), "true")
        << "an empty box keeps the answer time a typed one has";
    EXPECT_EQ(check("KEY-BOB", 1234, questionId + 1, "Mado", 1).toJson(), "false");
    EXPECT_EQ(check("KEY-ANN", 1235, questionId, "Mado", 1).toJson(), "false");
    EXPECT_EQ(check("KEY-ANN", 1234, questionId, "Mado", 1).toJson(), "false")
        << "a caller cannot ask about another player";
    // An unknown key gives a fault, unlike a known caller without the floor, who gets a plain
    // false.
    EXPECT_TRUE(check("NO-KEY", 1234, questionId, "Mado", 1)["fault"].toBoolean());

    command("answer", rt::Value::object({{"answerLabel", "Nobody"}}));
    // Waits for the same reason as after the buzz. The question id is unchanged, so the false
    // below comes from the floor having been given up.
    bob.waitFor("onAnswer");
    EXPECT_EQ(check("KEY-BOB", 1234, questionId, "Mado", 2).toJson(), "false");
}

}  // namespace
}  // namespace devtest
