// A whole game, from the join to the way home, played as a script: each step is what the server
// sends or the player does, then everything the game must show and send because of it.
#include <functional>
#include <string>
#include <vector>

#include "classes/GameWorld.h"

namespace velto::test {
namespace {

// The events and commands are compared in every step, so leaving them empty claims that nothing
// happened. An empty state or desks text means "not checked", and the bare {} in the script just
// fill the places before a later field.
struct Step {
    std::string what;
    std::function<void()> act;
    std::vector<std::string> events = {};  // exactly these, in order
    std::vector<std::string> sent = {};    // exactly these commands, in order
    std::string state = {};                // checked when given
    std::string desks = {};                // checked when given
};

// The helpers return closures instead of acting, because the whole script is built before its
// first step runs.
class ScriptedGame : public GameWorld {
  protected:
    // The closure keeps the two pointers, not copies of the text, so they must stay valid until
    // the step is played. String literals do. Without a payload the command carries JSON null.
    std::function<void()> says(const char* command, const char* json = "null") {
        return [this, command, json] { server(command, J(json)); };
    }
    std::function<void()> waits(double ms) {
        return [this, ms] { wait(ms); };
    }
    // buzz() is expected to return true even for the press at 200 ms that sends nothing, so its
    // result does not tell whether a command went out. The script checks that through the sent
    // list.
    std::function<void()> buzzesAfter(double ms) {
        return [this, ms] {
            wait(ms);
            EXPECT_TRUE(game->buzz());
        };
    }
    // With the default id of -1 the expected command has no answerId, as for the typed "Queen";
    // the choice "Toto" with id 2 carries one.
    std::function<void()> answers(const char* label, int id = -1) {
        return [this, label, id] { game->answer(label, id); };
    }

    // Both lists are drained after each step, so a step answers for its own output and not for
    // what came before. The checks are non-fatal: after a mismatch the script goes on, and later
    // failures may just follow from the first.
    void play(const std::vector<Step>& script) {
        for (const Step& step : script) {
            SCOPED_TRACE(step.what);
            step.act();
            EXPECT_EQ(takeEvents(), step.events);
            EXPECT_EQ(takeSent(), step.sent);
            if (!step.state.empty()) {
                EXPECT_EQ(LiveGame::stateName(game->state()), step.state);
            }
            if (!step.desks.empty()) {
                EXPECT_EQ(desks(), step.desks);
            }
        }
    }
};

// Seats are given in list order, so Ann gets desk 0 and the local player, Bob, desk 1. The second
// entry for Ann must not take a third desk.
const char* const INIT_GAME = R"({"gameId":77,"playlistId":"p9","playlistLbl":"Hits","players":[
    {"AMFUserId":2001,"pseudo":"2001Ann","level":4,"mobile":"true","avatarProps":{"sexe":"F"}},
    {"AMFUserId":1234,"pseudo":"1234Bob"},
    {"AMFUserId":2001,"pseudo":"2001Ann"}]})";

// One long script, where each step builds on the seats, scores and clock the earlier ones left
// behind. Moving or dropping a step, or changing a wait, shifts the numbers expected after it.
TEST_F(ScriptedGame, AWholeGameFromTheJoinToTheWayHome) {
    // Eve's name contains markup on purpose. The desks show it unchanged, while the banner naming
    // the qualified players is expected to have it escaped.
    const std::string all6 =
        "Ann:ACTIVE Bob:ACTIVE Cid:ACTIVE <i>Eve</i>:ACTIVE Fay:ACTIVE Gus:ACTIVE";
    // Waits add up across steps. The waiting-room messages come at 1 s and 11 s, then at 21, 31,
    // 41 and 51 s within the 49 s wait, which ends at the 60 s of the keep-alive. The first
    // question's clock starts at 20000 + 500 = 20500 ms. The buzzes after 200 and 1000 more ms
    // leave 19300. Ann's buzz sets the clock to 19000, 100 ms pass, and the typed answer goes out
    // at 20500 - 18900 = 1600.
    play({
        // ---- the waiting room
        {"initGame seats Ann and the local player, not Ann twice",
         says("initGame", INIT_GAME),
         {"avatar s0", "newPlayer Ann", "avatar s1", "newPlayer Bob", "buddy playing_0",
          "state init", "track enterRoom"},
         {},
         "init",
         "Ann:FREE Bob:FREE - - - -"},
        {"a player arrives",
         says("addPlayer", R"({"AMFUserId":2002,"pseudo":"2002Cid"})"),
         {"avatar s2", "newPlayer Cid"}},
        {"the same player is not seated twice",
         says("addPlayer", R"({"AMFUserId":2002,"pseudo":"2002Cid"})"),
         {}},
        {"Dee arrives",
         says("addPlayer", R"({"AMFUserId":2003,"pseudo":"2003Dee"})"),
         {"avatar s3", "newPlayer Dee"}},
        {"Dee leaves: her desk stays, free",
         says("removePlayer", R"({"AMFUserId":2003})"),
         {"playerGone Dee", "avatar s3"},
         {},
         "",
         "Ann:FREE Bob:FREE Cid:FREE - - -"},
        {"Eve takes the first free desk, Dee's",
         says("addPlayer", R"({"AMFUserId":2004,"pseudo":"2004<i>Eve</i>"})"),
         {"avatar s3", "newPlayer <i>Eve</i>"}},
        {"Fay",
         says("addPlayer", R"({"AMFUserId":2005,"pseudo":"2005Fay"})"),
         {"avatar s4", "newPlayer Fay"}},
        {"Gus fills the game",
         says("addPlayer", R"({"AMFUserId":2006,"pseudo":"2006Gus"})"),
         {"avatar s5", "newPlayer Gus"}},
        {"a seventh player finds the game full",
         says("addPlayer", R"({"AMFUserId":2007,"pseudo":"2007Hal"})"),
         {},
         {},
         "",
         "Ann:FREE Bob:FREE Cid:FREE <i>Eve</i>:FREE Fay:FREE Gus:FREE"},
        {"one second after initGame, the first waiting-room message",
         waits(1000),
         {"message NORMAL banner 7000 Waiting for other players..."}},
        {"then a tip, 10 s later", waits(10000), {"message NORMAL banner 7000 Tip: buzz early!"}},
        {"they alternate every 10 s; the keep-alive goes out at 60 s",
         waits(49000),
         {"message NORMAL banner 7000 Waiting for other players...",
          "message NORMAL banner 7000 Tip: buzz early!",
          "message NORMAL banner 7000 Waiting for other players...",
          "message NORMAL banner 7000 Tip: buzz early!"},
         {"alive {}"}},
        {"startGame: ready",
         says("startGame"),
         {"chrono complete 0", "master 0 0", "state ready"},
         {},
         "ready"},
        {"out of the waiting room: no more messages, no more keep-alive", waits(60000), {}},

        // ---- round 1, question 1: a typed answer after an early buzz
        {"startRound 1",
         says("startRound", "1"),
         {"track M1Beg", "state next_round"},
         {},
         "next_round"},
        {"a second later the desks are set for the round",
         waits(1000),
         {},
         {},
         "",
         "Ann:INIT Bob:INIT Cid:INIT <i>Eve</i>:INIT Fay:INIT Gus:INIT"},
        {"initQuestion resets every desk",
         says("initQuestion",
              R"({"questOrder":1,"questTotal":3,"questType":1,"topicId":3,"points":3,"id":501,
                  "extracts":[{"previewData":"http://x/1.mp3","extractId":9001}]})"),
         {"state waiting_question", "questionInit"},
         {},
         "waiting_question",
         all6},
        {"startQuestion with a countdown announces it only",
         says("startQuestion", R"({"countdown":3000,"totalTime":20000,"maxBuzzTime":2000})"),
         {"countdown 3000"},
         {},
         "waiting_question"},
        {"the countdown over, the question starts",
         waits(3000),
         {"questionStart", "state buzz_time", "chrono start 20500"},
         {},
         "buzz_time"},
        {"a buzz 200 ms in is too early: nothing goes out", buzzesAfter(200), {}, {}, "buzz_time"},
        {"at 1200 ms the buzz goes out and, within maxBuzzTime, is granted at once",
         buzzesAfter(1000),
         {"state answer_time", "chrono adjust 19300"},
         {R"(buzz {"clientTimeLeft":19300})"},
         "answer_time",
         "Ann:ACTIVE Bob:BUZZED Cid:ACTIVE <i>Eve</i>:ACTIVE Fay:ACTIVE Gus:ACTIVE"},
        {"the server's own notice for that buzz changes only the countdown",
         says("onBuzz", R"({"AMFUserId":1234,"buzzType":"strong","time":1180,"timeLeft":19320})"),
         {"chrono adjust 19320"},
         {},
         "answer_time"},
        {"Ann's soft buzz flashes her desk",
         says("onBuzz",
              R"({"AMFUserId":2001,"buzzType":"soft","time":1500,"timeLeft":19000,"pauseTime":0})"),
         {"chrono adjust 19000"},
         {},
         "answer_time",
         "Ann:SOFT_BUZZED Bob:BUZZED Cid:ACTIVE <i>Eve</i>:ACTIVE Fay:ACTIVE Gus:ACTIVE"},
        {"100 ms later it is active again",
         waits(100),
         {},
         {},
         "",
         "Ann:ACTIVE Bob:BUZZED Cid:ACTIVE <i>Eve</i>:ACTIVE Fay:ACTIVE Gus:ACTIVE"},
        {"the typed answer",
         answers("Queen"),
         {"state waiting_result"},
         {R"(answer {"answerLabel":"Queen","clientTime":1600})"},
         "waiting_result",
         "Ann:ACTIVE Bob:ANSWERED Cid:ACTIVE <i>Eve</i>:ACTIVE Fay:ACTIVE Gus:ACTIVE"},
        {"the local judgement waits 500 ms",
         says("onAnswer",
              R"({"AMFUserId":1234,"label":"Queen","success":true,"time":1180,"score":3})"),
         {}},
        {"another player's judgement waits one frame",
         says("onAnswer",
              R"({"AMFUserId":2002,"label":"Abba","success":false,"time":2500,"score":0})"),
         {}},
        {"both reach their desks",
         waits(500),
         {"message WRONG Cid 0 Abba", "points s1 3 PUNCH", "message CORRECT Bob 0 Queen",
          "answerResult Queen ok"},
         {},
         "waiting_result",
         "Ann:ACTIVE Bob:ANSWERED:3 Cid:ACTIVE <i>Eve</i>:ACTIVE Fay:ACTIVE Gus:ACTIVE"},
        {"result: an unchanged score is silent, a new one without steps fires once, steps each",
         says("result",
              R"([{"AMFUserId":1234,"rank":1,"score":3},{"AMFUserId":2001,"rank":2,"score":1},
                            {"AMFUserId":2005,"rank":3,"score":2,"points":[{"value":1},{"value":1,"label":"FAST"}]}])"),
         {"points s0 null", "points s4 1 -", "points s4 1 FAST"}},
        {"reveal marks every desk and unlocks the answer's achievements",
         says("reveal", R"({"correctAnswer":"Queen","correctAnswerId":0})"),
         {"unlock CAT_3 1", "unlock BUZZER_9 3", "unlock BUZZER_12 1", "unlock BUZZER_1 1",
          "chrono complete 0", "state reveal"},
         {},
         "reveal",
         "Ann:WRONG:1 Bob:CORRECT:3 Cid:WRONG <i>Eve</i>:WRONG Fay:WRONG:2 Gus:WRONG"},
        {"6 s after the reveal the game waits for the next question",
         waits(6000),
         {"state waiting_question"},
         {},
         "waiting_question"},

        // ---- question 2: four choices, the reveal inside the judgement's delay
        {"initQuestion while waiting: no state change",
         says("initQuestion", R"({"questOrder":2,"questTotal":3})"),
         {"questionInit"}},
        {"startQuestion without countdown",
         says("startQuestion", R"({"totalTime":15000})"),
         {"questionStart", "state buzz_time", "chrono start 15500"},
         {},
         "buzz_time"},
        {"the four choices",
         says("altAnswers", R"(["Abba","Queen","Toto","Yes"])"),
         {"state square_time"},
         {},
         "square_time"},
        {"the third choice, 2 s in",
         [this] {
             // The clock started at 15500 and 2000 ms have passed, which is the clientTime sent.
             // The id 2 is the place of "Toto" in the list of choices, counted from 0. No buzz is
             // needed once the choices are shown.
             wait(2000);
             game->answer("Toto", 2);
         },
         {"state waiting_result"},
         {R"(answer {"answerLabel":"Toto","clientTime":2000,"answerId":2})"},
         "waiting_result"},
        {"the judgement, with a penalty",
         says("onAnswer",
              R"({"AMFUserId":1234,"label":"Toto","success":false,"score":2,"penalty":1500})"),
         {}},
        {"a reveal 200 ms later: the judgement reaches the desk first",
         [this] {
             // 200 ms is less than the 500 ms the local judgement waits, so the reveal has to
             // bring it forward before it marks the desks. The score falls from 3 to 2, hence the
             // -1. The step after this one waits out the old delay to show that the judgement does
             // not land twice.
             wait(200);
             server("reveal", J(R"({"correctAnswer":"Queen","correctAnswerId":1})"));
         },
         {"points s1 -1 PUNCH", "message WRONG Bob 0 Toto", "answerResult Toto ko", "penalty 1500",
          "chrono complete 0", "state reveal"},
         {},
         "reveal",
         "Ann:WRONG:1 Bob:WRONG:2 Cid:WRONG <i>Eve</i>:WRONG Fay:WRONG:2 Gus:WRONG"},
        {"and does not come again", waits(1000), {}},
        {"back to waiting", waits(5000), {"state waiting_question"}},

        // ---- question 3: nobody answers in time
        {"initQuestion",
         says("initQuestion", R"({"questOrder":3,"questTotal":3})"),
         {"questionInit"}},
        {"a short question",
         says("startQuestion", R"({"totalTime":4500})"),
         {"questionStart", "state buzz_time", "chrono start 5000"}},
        {"the time runs out",
         waits(5000),
         {"state waiting_result", "chrono complete 0"},
         {},
         "waiting_result"},
        {"reveal",
         says("reveal", R"({"correctAnswer":"Yes","correctAnswerId":3})"),
         {"chrono complete 0", "state reveal"},
         {},
         "reveal",
         "Ann:WRONG:1 Bob:WRONG:2 Cid:WRONG <i>Eve</i>:WRONG Fay:WRONG:2 Gus:WRONG"},

        // ---- qualification for round 2
        {"end of round 1",
         says("setState", R"("end_round")"),
         {"message NORMAL banner 5000 End of round 1", "state end_round"},
         {},
         "end_round"},
        {"four qualify: the list is packed in slot order",
         says("setQualifiedList",
              R"({"2001":true,"1234":true,"2004":true,"2005":true,"2002":false})"),
         {"state qualif"},
         {},
         "qualif",
         "Ann:QUALIFIED:1 Bob:QUALIFIED:2 <i>Eve</i>:QUALIFIED Fay:QUALIFIED:2"},
        {"the qualified, named in the banner; the old reveal's follow-up stays quiet",
         waits(6000),
         {"message QUALIF banner 4000 Ann, Bob, &lt;i&gt;Eve&lt;/i&gt; and Fay go through"},
         {},
         "qualif"},

        // ---- round 2: the connection drops and the game is rejoined
        {"startRound 2",
         says("startRound", "2"),
         {"track M2Beg", "state next_round"},
         {},
         "",
         "Ann:QUALIFIED Bob:QUALIFIED <i>Eve</i>:QUALIFIED Fay:QUALIFIED"},
        {"desks set", waits(1000), {}, {}, "", "Ann:INIT Bob:INIT <i>Eve</i>:INIT Fay:INIT"},
        {"a question",
         [this] {
             // Both commands arrive with no time between them. The maxBuzzTime of 1000 is what
             // makes the buzz after the rejoin, 1500 ms in, a late one.
             server("initQuestion", J(R"({"questOrder":1,"questTotal":2})"));
             server("startQuestion", J(R"({"totalTime":20000,"maxBuzzTime":1000})"));
         },
         {"state waiting_question", "questionInit", "questionStart", "state buzz_time",
          "chrono start 20500"},
         {},
         "buzz_time"},
        {"the connection drops: a rejoin is asked, nothing else changes",
         [this] { conn.loseConnection(); },
         {},
         {},
         "buzz_time",
         "Ann:ACTIVE Bob:ACTIVE <i>Eve</i>:ACTIVE Fay:ACTIVE"},
        {"rejoined; a buzz past maxBuzzTime waits for the server",
         [this] {
             // The rejoin must name the game id given in INIT_GAME.
             EXPECT_EQ(conn.rejoins, std::vector<double>{77});
             // The question's clock runs on while the connection is down: 20500 - 1500 gives the
             // 19000 sent with the buzz. The room is joined again before the buzz, as the command
             // needs a connection to go out on.
             wait(1500);
             conn.joinRoom();
             game->buzz();
         },
         {},
         {R"(buzz {"clientTimeLeft":19000})"},
         "buzz_time"},
        {"the server grants it and pauses the countdown",
         says(
             "onBuzz",
             R"({"AMFUserId":1234,"buzzType":"strong","time":1500,"timeLeft":19000,"pauseTime":19000})"),
         {"state answer_time", "chrono pause 19000", "chrono adjust 19000"},
         {},
         "answer_time"},
        {"the answer",
         answers("Bowie"),
         {"state waiting_result"},
         {R"(answer {"answerLabel":"Bowie","clientTime":1500})"}},
        {"two right answers with the same buzz time to the hundredth",
         [this] {
             // Scores started again from zero with round 2, so the 5 here is expected as a gain of
             // 5, and Ann's 4 below as a gain of 4.
             server(
                 "onAnswer",
                 J(R"({"AMFUserId":1234,"label":"Bowie","success":true,"time":1500,"score":5})"));
             // 1500 and 1509 ms are the same buzz time once cut to hundredths of a second. Ann's
             // judgement is sent second but shows first, because another player's waits one frame
             // and the local player's 500 ms.
             server(
                 "onAnswer",
                 J(R"({"AMFUserId":2001,"label":"[CORRECT]","success":true,"time":1509,"score":4})"));
             // Long enough for both delays to end.
             wait(500);
         },
         {"points s0 4 PUNCH", "message CORRECT Ann 0 [CORRECT]", "points s1 5 PUNCH",
          "message CORRECT Bob 0 Bowie", "answerResult Bowie ok"}},
        {"reveal",
         says("reveal", R"({"correctAnswer":"Bowie"})"),
         {"unlock BUZZER_9 3", "unlock BUZZER_11 1", "unlock BUZZER_1 1", "chrono complete 0",
          "state reveal"},
         {},
         "reveal",
         "Ann:CORRECT:4 Bob:CORRECT:5 <i>Eve</i>:WRONG Fay:WRONG"},
        {"end of round 2",
         says("setState", R"("end_round")"),
         {"message NORMAL banner 5000 End of round 2", "state end_round"}},
        {"the two finalists",
         [this] {
             // The list names Bob's id first, yet the banner says "Ann and Bob": names follow the
             // desks, not the order in the command. With two qualified, the text for two is used.
             server("setQualifiedList", J(R"({"1234":true,"2001":true})"));
             wait(100);
         },
         {"state qualif", "message QUALIF banner 4000 Ann and Bob go through"},
         {},
         "qualif",
         "Ann:QUALIFIED:4 Bob:QUALIFIED:5"},

        // ---- round 3: the duel, energies from 100
        {"startRound 3",
         says("startRound", "3"),
         {"track M3Beg", "state next_round"},
         {},
         "",
         "Ann:QUALIFIED:100 Bob:QUALIFIED:100"},
        {"desks set, then the avatars reloaded",
         waits(1100),
         {"avatar s0", "avatar s1"},
         {},
         "",
         "Ann:INIT:100 Bob:INIT:100"},
        {"the duel's question",
         [this] {
             // The buzz 1000 ms into this question is well within maxBuzzTime, so the server
             // having to grant it comes from the duel alone. The clock goes from 20500 to 19500 at
             // that buzz, is set to 19000 by resumeTime, and loses two waits of 500 before the
             // second buzz at 18000. The second answer therefore goes out at 20500 - 18000 = 2500.
             server("initQuestion", J(R"({"questOrder":1,"questTotal":5})"));
             server("startQuestion", J(R"({"totalTime":20000,"maxBuzzTime":5000})"));
         },
         {"state waiting_question", "questionInit", "questionStart", "state buzz_time",
          "chrono start 20500"}},
        {"in the duel even an early buzz waits for the server",
         buzzesAfter(1000),
         {},
         {R"(buzz {"clientTimeLeft":19500})"},
         "buzz_time",
         "Ann:ACTIVE:100 Bob:ACTIVE:100"},
        {"granted",
         says("onBuzz", R"({"AMFUserId":1234,"buzzType":"strong","time":1000,"timeLeft":19500})"),
         {"state answer_time", "chrono adjust 19500"}},
        {"a wrong answer",
         answers("Prince"),
         {"state waiting_result"},
         {R"(answer {"answerLabel":"Prince","clientTime":1000})"}},
        {"judged wrong, energy lost; the question goes on at once",
         says(
             "onAnswer",
             R"({"AMFUserId":1234,"label":"Prince","success":false,"score":80,"resumeTime":19000})"),
         {"chrono resume 19500", "chrono adjust 19000"},
         {},
         "waiting_result"},
        {"the judgement shows",
         waits(500),
         {"points s1 -20 PUNCH", "message WRONG Bob 0 Prince", "answerResult Prince ko"},
         {},
         "",
         "Ann:ACTIVE:100 Bob:ANSWERED:80"},
        {"back to buzzing: the duellist may answer again",
         says("setState", R"("buzz_time")"),
         {"state buzz_time"},
         {},
         "buzz_time",
         "Ann:ACTIVE:100 Bob:ACTIVE:80"},
        {"a second buzz", buzzesAfter(500), {}, {R"(buzz {"clientTimeLeft":18000})"}},
        {"granted",
         says("onBuzz", R"({"AMFUserId":1234,"buzzType":"strong","time":2000,"timeLeft":18000})"),
         {"state answer_time", "chrono adjust 18000"}},
        {"the second answer of the same question goes out",
         answers("Purple Rain"),
         {"state waiting_result"},
         {R"(answer {"answerLabel":"Purple Rain","clientTime":2500})"}},
        {"right; Ann is knocked out",
         [this] {
             // The score sent equals the 80 Bob already has, so no points event is expected for
             // his desk, just the message and the result.
             server(
                 "onAnswer",
                 J(R"({"AMFUserId":1234,"label":"Purple Rain","success":true,"time":2000,"score":80})"));
             // setScore is applied at once, so Ann's loss is recorded before Bob's answer, which
             // was sent earlier but waits for its delay. Her energy is then 0 and disappears from
             // the desk text.
             server("setScore", J(R"({"AMFUserId":2001,"score":0,"value":-100,"label":"PUNCH"})"));
             wait(500);
         },
         {"points s0 -100 PUNCH", "message CORRECT Bob 0 Purple Rain",
          "answerResult Purple Rain ok"},
         {},
         "",
         "Ann:ACTIVE Bob:ANSWERED:80"},
        {"reveal",
         says("reveal", R"({"correctAnswer":"Purple Rain"})"),
         {"unlock BUZZER_9 2", "unlock BUZZER_1 1", "chrono complete 0", "state reveal"},
         {},
         "",
         "Ann:WRONG Bob:CORRECT:80"},
        {"end of the duel, no equality", says("setState", R"("end_round")"), {"state end_round"}},
        {"the winner qualifies, the list stays",
         says("setQualifiedList", R"({"1234":true})"),
         {"state qualif"},
         {},
         "qualif",
         "Ann:DISQUALIFIED Bob:QUALIFIED:80"},

        // ---- the results and the way home
        {"the game is won",
         says(
             "gameResult",
             R"({"win":true,"answers":{"new":3,"old":0},"xp":{"new":1200,"old":1000,"delta":200}})"),
         {"unlock GLOVE_1 1", "unlock GLOVE_2 1", "track M3End", "okToLeave 1", "state win"},
         {},
         "win"},
        {"a late question is recorded but the state stays",
         says("initQuestion", R"({"questOrder":2})"),
         {"questionInit"},
         {},
         "win"},
        {"the connection drops after the win: no rejoin, no report",
         [this] { conn.loseConnection(); },
         {"avatar s0", "avatar s1", "state disconnected"},
         {},
         "disconnected"},
        {"replay: closed, counted for the rating prompt, home with the play chooser",
         [this] { game->closeGame("END", true); },
         {"state closed", "track close", "track retry", "rate victory",
          R"(navigate home {"playGame":true})"},
         {},
         "closed"},
    });

    // Still the one request from round 2: losing the connection after the win asked for no other.
    EXPECT_EQ(conn.rejoins, std::vector<double>{77});
    // Closing with "END" disconnects; closing with "EXIT" sends a quit and does not.
    EXPECT_EQ(conn.disconnects, 1);
    // Closing gives up the global instance, although the object itself is still held here and can
    // be read.
    EXPECT_EQ(LiveGame::instance(), nullptr);
    EXPECT_TRUE(game->hasWon());
    // The three are Queen, Bowie and Purple Rain.
    EXPECT_EQ(game->correctAnswersCount(), 3);
    // Counts one per initQuestion: three in round 1, one in round 2, one in the duel and the late
    // one after the win.
    EXPECT_EQ(game->allExtracts().size(), 6u);
    ASSERT_TRUE(game->rewards());
    EXPECT_EQ(game->rewards()->xp.delta, 200);
    EXPECT_EQ(Player::me()->stats["nbGamesWon"].toNumber(), 15);
    // Queen belonged to topic 3, so the 9 from SetUp becomes 10.
    EXPECT_EQ(Player::me()->stats["topics"][3].toNumber(), 10);
    // Bowie and Purple Rain answered questions that were sent without a topicId; both are counted
    // at index 14, beyond the four entries the list started with.
    EXPECT_EQ(Player::me()->stats["topics"][14].toNumber(), 2);
    // After closing, the desk list is empty and the clock is null, so code that reads them late
    // must check first.
    EXPECT_TRUE(game->pupitres().empty());
    EXPECT_EQ(game->chrono(), nullptr);
}

// ---- units

class LiveGameTest : public GameWorld {
  protected:
    // The old game is destroyed before the new one is built, so two never exist side by side; a
    // plain assignment would build the new one first. The connection, the clock and the settings
    // carry over, and the events of both steps are thrown away.
    void restart() {
        game.reset();
        game = std::make_unique<LiveGame>(GameData(), conn);
        listen();
        events.clear();
    }
    // The local player seated alone with Ann, the game in "init".
    void seatUs() {
        // Bob gets desk 0, Ann desk 1 and Cid desk 2. Ann has a fuid, Cid an empty one and Bob
        // none, which the desk queries tell apart. The events of the seating stay in the list
        // until the caller takes them.
        server("initGame", J(R"({"gameId":9,"players":[{"AMFUserId":1234,"pseudo":"1234Bob"},
                                  {"AMFUserId":2001,"pseudo":"2001Ann","fuid":"fbA"},
                                  {"AMFUserId":2002,"pseudo":"2002Cid","fuid":""}]})"));
    }
    // Round 0 means no startRound at all. The list of events and the sent commands are empty on
    // return, so a test sees just what it causes itself. A failed assertion leaves this helper but
    // not the test that called it.
    void reach(int round, const std::string& state) {
        seatUs();
        if (round > 0) {
            server("startRound", rt::Value(round));
            // Lets the new round's delayed steps run: the desks are set after a second, and in
            // round 3 the avatars are reloaded shortly after.
            wait(1100);
        }
        // These two states are not accepted from everywhere; "inactive" for one is refused
        // straight from "init". Passing through "buzz_time" makes the way there valid.
        if (state == "inactive" || state == "square_time") {
            server("setState", "buzz_time");
        }
        server("setState", rt::Value(state));
        ASSERT_EQ(LiveGame::stateName(game->state()), state);
        takeEvents();
        takeSent();
    }
    // Looks for an exact line among the events not yet taken and leaves the list as it is, so call
    // it before takeEvents().
    bool hasEvent(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
};

// Tries one state change per row and checks whether the game takes it.
TEST_F(LiveGameTest, StateGuards) {
    // Marks what is done to the local player's desk before the change is tried. The table has no
    // row with ANSWER_SENT.
    enum Setup { NONE, CORRECT, DISQUALIFIED, ANSWER_SENT };
    // Several rules show in the rows. Choices after "waiting_result" are taken in round 3 but not
    // in round 1, as a duellist may answer again. A correct desk takes no more buzzing or choices,
    // but does move on to the next question. A disqualified one does not enter the next round.
    // From "win", "lose" and "end_game", the rows accept just "disconnected" and "closed".
    const struct {
        int round;
        const char* from;
        const char* to;
        Setup setup;
        bool accepted;
    } cases[] = {
        {1, "buzz_time", "buzz_time", NONE, false},
        {1, "buzz_time", "square_time", NONE, true},
        {1, "waiting_result", "square_time", NONE, false},
        {3, "waiting_result", "square_time", NONE, true},
        {3, "answer_time", "square_time", NONE, false},
        {1, "init", "inactive", NONE, false},
        {1, "buzz_time", "inactive", NONE, true},
        {1, "answer_time", "inactive", NONE, false},
        {1, "waiting_result", "buzz_time", CORRECT, false},
        {1, "buzz_time", "square_time", CORRECT, false},
        {1, "waiting_result", "waiting_question", CORRECT, true},
        {2, "qualif", "next_round", DISQUALIFIED, false},
        {2, "qualif", "disconnected", DISQUALIFIED, true},
        {1, "lose", "waiting_question", NONE, false},
        {1, "win", "buzz_time", NONE, false},
        {1, "end_game", "next_round", NONE, false},
        {1, "lose", "disconnected", NONE, true},
        {3, "win", "closed", NONE, true},
        {1, "end_game", "disconnected", NONE, true},
        {0, "init", "ready", NONE, true},
        {0, "ready", "end_question", NONE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.round) + " " + c.from + " -> " + c.to);
        // Some rows end in a state that cannot be left, so each one gets its own game.
        restart();
        reach(c.round, c.from);
        if (c.setup == CORRECT) {
            // Set after reach(), so the way to the starting state is not itself held back by it.
            game->myPupitre()->isCorrect = true;
        } else if (c.setup == DISQUALIFIED) {
            game->myPupitre()->disqualify();
        }
        server("setState", rt::Value(c.to));
        // The state and the signal are checked together, since a refused change must also be
        // silent. In the first row the state would read the same either way, so there the missing
        // signal is the real proof.
        EXPECT_EQ(LiveGame::stateName(game->state()), c.accepted ? c.to : c.from);
        EXPECT_EQ(hasEvent(std::string("state ") + c.to), c.accepted);
    }
}

// Without the local player in the list, Ann is seated and the room is tracked, but the game stays
// in "created" and refuses the server's state.
TEST_F(LiveGameTest, NoChangeBeforeTheLocalPlayerIsSeatedButClosing) {
    server("initGame", J(R"({"gameId":3,"players":[{"AMFUserId":2001,"pseudo":"2001Ann"}]})"));
    EXPECT_EQ(game->state(), LiveGame::STATE_CREATED);
    server("setState", "buzz_time");
    EXPECT_EQ(game->state(), LiveGame::STATE_CREATED);
    EXPECT_EQ(takeEvents(),
              (std::vector<std::string>{"avatar s0", "newPlayer Ann", "track enterRoom"}));
    // Closing is let through even now; otherwise a player who was not seated could not leave.
    game->closeGame("EXIT");
    EXPECT_EQ(takeEvents().front(), "state closed");
}

TEST_F(LiveGameTest, DuelLetsTheDuellistAnswerAgain) {
    reach(3, "buzz_time");
    server("startChrono", 20000);
    // Moves the clock without running a frame, which puts the buzz past the minimum buzz time.
    clock.advance(1000);
    game->buzz();
    // No time passes after this, so 10000 ms are left when the second answer goes out: 20500 -
    // 10000 = 10500, the clientTime expected at the end.
    server("onBuzz", J(R"({"AMFUserId":1234,"buzzType":"strong","timeLeft":10000})"));
    game->answer("first");
    ASSERT_TRUE(game->answerSent());
    // In round 3 this is accepted from "waiting_result", and it has to clear the mark of the first
    // answer, or the second would be dropped.
    server("setState", "square_time");
    EXPECT_EQ(game->state(), LiveGame::STATE_SQUARE_TIME);
    EXPECT_FALSE(game->answerSent());
    game->answer("second", 1);
    EXPECT_EQ(takeSent().back(),
              R"(answer {"answerLabel":"second","clientTime":10500,"answerId":1})");
}

// In the duel the player's own wrong answer shows after its display delay, while the opponent's
// hit that followed it is applied at once: the energy left is the hit's, not the older one.
TEST_F(LiveGameTest, AHitAfterTheDuellistsOwnWrongAnswerKeepsTheLaterEnergy) {
    // The judgement carries the older energy, 80. The hit takes 35 from that and sends 45, which
    // has to survive the judgement landing after it.
    reach(3, "buzz_time");
    for (const auto& desk : game->pupitres()) {
        desk->score = 100;
    }
    server("onBuzz", J(R"({"AMFUserId":1234,"buzzType":"strong","timeLeft":19000})"));
    game->answer("wrong");
    server("onAnswer",
           J(R"({"AMFUserId":1234,"label":"wrong","success":false,"score":80,"penalty":3000})"));
    // Still inside the 500 ms delay, so the hit arrives while the judgement is pending.
    wait(100);
    server("setScore", J(R"({"AMFUserId":1234,"score":45,"value":-35,"label":"PUNCH"})"));
    // Now the delay is over and the judgement has landed. Had it written its own score, the desk
    // would be back at 80.
    wait(1000);
    EXPECT_EQ(game->myPupitre()->score, 45);
    EXPECT_TRUE(hasEvent("penalty 3000")) << "the judgement itself still landed";
}

TEST_F(LiveGameTest, ASecondInitGameIsIgnoredPlayersIncluded) {
    seatUs();
    // Another id and another player, so taking over either part of the command would show: id 10
    // instead of 9, or a fourth player.
    server("initGame", J(R"({"gameId":10,"players":[{"AMFUserId":2009,"pseudo":"2009Zed"}]})"));
    EXPECT_EQ(game->gameId(), 9);
    EXPECT_EQ(game->getNbPlayers(), 3);
}

TEST_F(LiveGameTest, DeskQueries) {
    seatUs();
    // By default the local player is left out of the ids; passing false includes him.
    EXPECT_EQ(game->getUserIdList(), (std::vector<std::int32_t>{2001, 2002}));
    EXPECT_EQ(game->getUserIdList(false), (std::vector<std::int32_t>{1234, 2001, 2002}));
    // Players with an empty fuid, like Cid, or without one, like Bob, are left out.
    EXPECT_EQ(game->getFuidList(), std::vector<std::string>{"fbA"});
    EXPECT_EQ(game->getPlayers(true).size(), 2u);
    EXPECT_EQ(game->getPupitre(2002)->slot, 2);
    // An id that has no desk gives null, so callers must check.
    EXPECT_EQ(game->getPupitre(4242), nullptr);
    EXPECT_EQ(game->myPupitre(), game->pupitres()[0]);
    // The game already has its initGame, so this one is ignored, privateId included. The code
    // stays empty and the address is built with nothing in place of the first $CODE.
    server("initGame", J(R"({"privateId":"X"})"));
    EXPECT_EQ(game->gameCodeUrl(), "https://play.example/join?code=&again=$CODE");
}

TEST_F(LiveGameTest, PlaylistFromTheCatalogueOrFromTheCommand) {
    // The load sends a request, and the reply below answers it; the catalogue is in place from
    // then on.
    PlaylistManager::load();
    http.replyHttp("getmusic/playlists",
                   R"({"ts":1000,"playlists":[{"id":"known","playlistLbl":"From catalogue"}]})");
    ASSERT_TRUE(PlaylistManager::getPlaylist("known"));
    // "p1" is not in the catalogue, so the playlist is made of the id and label that came with the
    // command.
    server("initGame", J(R"({"playlistId":"p1","playlistLbl":"Hits","privateId":"AB12",
                              "players":[{"AMFUserId":1234}]})"));
    EXPECT_EQ(game->playlist().toJson(), R"({"id":"p1","playlistLbl":"Hits"})");
    EXPECT_EQ(game->gameCode(), "AB12");
    EXPECT_EQ(game->gameCodeUrl(), "https://play.example/join?code=AB12&again=$CODE");
    // A second initGame would be ignored by the same game, so the other case needs a new one.
    restart();
    // The command gives no label this time, so the one found must come from the catalogue.
    server("initGame", J(R"({"playlistId":"known","players":[{"AMFUserId":1234}]})"));
    EXPECT_EQ(game->playlist()["playlistLbl"].toString(), "From catalogue");
}

TEST_F(LiveGameTest, WatchdogValuesFollowTheStateAndAreClearedAtTheEnd) {
    reach(2, "buzz_time");
    // questOrder is still 0 because no initQuestion was sent on the way here.
    EXPECT_EQ(globals.toJson(), R"({"gameState":"buzz_time","gameRound":2,"questOrder":0})");
    game->closeGame("EXIT");
    // Closing puts the values back instead of leaving the last state of a finished game behind.
    EXPECT_EQ(globals.toJson(), R"({"gameState":null,"gameRound":0,"questOrder":0})");
}

TEST_F(LiveGameTest, WaitingRoomForThePrivateGameMaster) {
    seatUs();
    // Sent within the first second, before the first waiting-room message is due, so that message
    // already comes from the friends group and stays 9000 ms instead of 7000.
    server("setMasterStatus", J(R"({"AMFUserId":1234,"level":2})"));
    EXPECT_EQ(game->masterUserId(), 1234);
    takeEvents();
    wait(1000);
    EXPECT_EQ(takeEvents(),
              std::vector<std::string>{"message NORMAL banner 9000 Invite your friends"});
    // Starting the game takes the master status back to 0 and ends the messages. The 20 s that
    // follow are twice the gap between two messages, so one that was still scheduled would show.
    server("startGame");
    wait(20000);
    EXPECT_EQ(takeEvents(),
              (std::vector<std::string>{"chrono complete 0", "master 0 0", "state ready"}));
}

TEST_F(LiveGameTest, StartGameOnlyFromInit) {
    seatUs();
    // Takes the game out of "init" first; the startGame after it must then change nothing.
    server("setState", "buzz_time");
    server("startGame");
    EXPECT_EQ(game->state(), LiveGame::STATE_BUZZ_TIME);
}

TEST_F(LiveGameTest, StartQuestionAfterItsCountdownIsAppliedOnce) {
    reach(1, "waiting_question");
    server("startQuestion", J(R"({"countdown":3000,"totalTime":10000})"));
    // One frame short of the 3000 ms countdown: so far just the announcement has been made.
    wait(2950);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"countdown 3000"});
    // The first 50 ms complete the countdown. The question then runs for 9950 of its 10500 ms,
    // long enough to reveal a second start, yet too short for its time to run out and add events.
    wait(10000);
    EXPECT_EQ(takeEvents(),
              (std::vector<std::string>{"questionStart", "state buzz_time", "chrono start 10500"}));
}

TEST_F(LiveGameTest, EveryQuestionsClockRunsFromItsOwnStart) {
    reach(1, "waiting_question");
    // The way a round's questions come: the first started at once, the next after their own
    // countdown, each one ended by a buzz that pauses the clock and a stop.
    const char* starts[] = {R"({"totalTime":10000,"maxBuzzTime":2000})",
                            R"({"countdown":3000,"totalTime":10000,"maxBuzzTime":2000})",
                            R"({"countdown":3000,"totalTime":10000,"maxBuzzTime":2000})"};
    // The same pass three times: the clock and the buzzer left over from one question must not
    // leak into the next.
    for (const char* start : starts) {
        SCOPED_TRACE(start);
        server("initQuestion", J("{}"));
        server("startQuestion", J(start));
        if (std::string(start).find("countdown") != std::string::npos) {
            // Brings the questions that have a countdown to their start, so that all three are at
            // the same point from here on.
            wait(3000);
        }
        wait(500);
        takeSent();
        game->buzz();
        // 10000 + 500 at the start, less the 500 just waited, leaves 10000 in every pass. A clock
        // still counting from an earlier question, or still paused, would give another number.
        EXPECT_EQ(takeSent(), std::vector<std::string>{R"(buzz {"clientTimeLeft":10000})"});
        // Pausing, buzzing and stopping leave the clock in the state the next question has to
        // recover from.
        server("pauseChrono", rt::Value(9900));
        server("onBuzz", J(R"({"AMFUserId":1234,"buzzType":"strong","timeLeft":9900})"));
        server("setState", "waiting_result");
        server("stopChrono", rt::Value::object());
        server("setState", "waiting_question");
        // Time between two questions, which must not be taken off the next one's clock.
        wait(2000);
    }
}

TEST_F(LiveGameTest, LocalSoftBuzz) {
    // After a soft buzz, "waiting_result" goes back to the choices if the question has any and to
    // buzzing if not; "inactive" and "answer_time" stay.
    const struct {
        const char* from;
        bool choices;
        const char* then;
        const char* desk;  // going back to buzzing resets the local desk
    } cases[] = {{"waiting_result", false, "buzz_time", "ACTIVE"},
                 {"waiting_result", true, "square_time", "ACTIVE"},
                 {"inactive", true, "inactive", "SOFT_BUZZED"},
                 {"answer_time", false, "answer_time", "SOFT_BUZZED"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.choices ? " with choices" : ""));
        restart();
        reach(1, "waiting_question");
        // Creates the current extract, which the next lines fill in.
        server("initQuestion", J("{}"));
        if (c.choices) {
            // Set directly, because the altAnswers command would also try to change the state.
            game->currentExtract()->altAnswers = {"a", "b", "c", "d"};
        }
        if (std::string(c.from) == "inactive") {
            server("setState", "buzz_time");
        }
        server("setState", rt::Value(c.from));
        clock.advance(1000);
        // Pressed twice to show that one press uses up the buzzer. "inactive" lets one command
        // out; the other starting states let none.
        game->buzz();
        game->buzz();
        EXPECT_EQ(takeSent().size(), std::string(c.from) == "inactive" ? 1u : 0u)
            << "one buzz per arming";
        server("onBuzz", J(R"({"AMFUserId":1234,"buzzType":"soft","timeLeft":5000})"));
        EXPECT_EQ(LiveGame::stateName(game->state()), c.then);
        // The soft buzz arms the buzzer again, whichever state the game ends up in.
        EXPECT_TRUE(game->canBuzz());
        EXPECT_EQ(Pupitre::stateName(game->myPupitre()->state()), c.desk);
    }
}

TEST_F(LiveGameTest, BuzzNeedsMinBuzzTimeAndAnArmedBuzzer) {
    reach(1, "waiting_question");
    server("startQuestion", J(R"({"totalTime":10000,"maxBuzzTime":2000})"));
    // Less than MIN_BUZZ_TIME, so the press below sends nothing and leaves the buzzer armed for
    // another try.
    wait(100);
    EXPECT_TRUE(game->buzz());
    EXPECT_TRUE(takeSent().empty());
    EXPECT_TRUE(game->canBuzz());
    // 2500 ms into the question by now: 10500 - 2500 is the 8000 sent, and it is past the
    // maxBuzzTime of 2000.
    wait(2400);
    game->buzz();
    EXPECT_EQ(takeSent(), std::vector<std::string>{R"(buzz {"clientTimeLeft":8000})"});
    EXPECT_EQ(game->state(), LiveGame::STATE_BUZZ_TIME) << "past maxBuzzTime the server decides";
    // The buzzer is used up until the server replies, so another press is silent.
    game->buzz();
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(LiveGameTest, AnswerOnlyOncePerTurnAndOnlyWhenAsked) {
    reach(1, "buzz_time");
    // No buzz has been granted yet, so the answer is dropped.
    game->answer("early");
    EXPECT_TRUE(takeSent().empty());
    server("setState", "answer_time");
    game->answer("one");
    // Comes after the turn's answer: it is not sent, and it does not replace the label on the desk
    // either.
    game->answer("two");
    EXPECT_EQ(takeSent().size(), 1u);
    EXPECT_EQ(game->myPupitre()->label, "one");
}

// A missing type becomes NORMAL and a missing duration 5000. A message without a sender goes to
// the banner, while one whose sender has no desk is dropped, not shown as a banner.
TEST_F(LiveGameTest, SendersTextReachesViewsAsItCameAndUnknownSendersAreDropped) {
    seatUs();
    takeEvents();
    server("messageReceived", J(R"({"message":"<b>hi</b> & bye","sender":2001})"));
    server("messageReceived", J(R"({"message":"lost","sender":4242})"));
    server("messageReceived",
           J(R"({"message":"Server <b>news</b>","type":"GOAL","duration":2000})"));
    // The player's own line is shown at once, without waiting for the server to send it back, and
    // has neither type nor duration.
    game->sendChatMessage("[happy]");
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"message NORMAL Ann 5000 <b>hi</b> & bye",
                                                      "message GOAL banner 2000 Server <b>news</b>",
                                                      "message - Bob - [happy]"}));
    EXPECT_EQ(takeSent(), std::vector<std::string>{R"(chat {"text":"[happy]"})"});
}

TEST_F(LiveGameTest, SmallCommands) {
    seatUs();
    takeEvents();
    server("okToLeave", J(R"({"ok":false})"));
    server("disableChat", true);
    server("setGameId", 4321);
    // Ann's score is 0 already, so no points event may come.
    server("setScore", J(R"({"AMFUserId":2001,"score":0})"));
    // A result without a payload, like the unknown command after it, changes nothing: the game
    // stays in "init".
    server("gameResult");
    server("somethingNew", J("{}"));
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"okToLeave 0", "chatDisabled 1"}));
    EXPECT_EQ(game->gameId(), 4321);
    EXPECT_EQ(game->state(), LiveGame::STATE_INITIALIZED);

    const struct {
        rt::Value payload;
        bool charged;
    } charges[] = {{"Y", true}, {"N", false}, {"y", false}, {"", false}, {rt::Value(), false}};
    for (const auto& c : charges) {
        // Charged is switched on before each case, so a false afterwards was set by the payload
        // and is not left over. Just the capital "Y" counts as true.
        server("setCharged", "Y");
        server("setCharged", c.payload);
        EXPECT_EQ(game->charged(), c.charged) << c.payload.toString();
    }
}

TEST_F(LiveGameTest, ShowPopupAndPreloadStream) {
    // Each load names its sound, address and buffer in one log line.
    std::vector<std::string> loads;
    Log::added().add([&](const Log& line) {
        const std::string prefix = "[SoundLoader.load], ";
        // Matches at position 0 only, so the prefix must start the line.
        if (line.message().rfind(prefix, 0) == 0) {
            loads.push_back(line.message().substr(prefix.size()));
        }
    });
    seatUs();
    takeEvents();
    // The message is the id of a text, and the params fill its places: 4 goes in for $0.
    server(
        "showPopup",
        J(R"({"message":"LIVEGAME_END_ROUND_MESSAGE","title":"T","params":[4],"closeLabel":"OK"})"));
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].text, "End of round 4");
    EXPECT_EQ(popups[0].popupId, "popup_game_message");
    EXPECT_EQ(popups[0].closeLabel, "OK");
    EXPECT_FALSE(popups[0].queued);

    server("preloadStream", J(R"({"url":"http://x/a.mp3","extractId":5})"));
    EXPECT_TRUE(loads.empty()) << "off unless PRELOAD_STREAM";
    Config::setValue("PRELOAD_STREAM", "Y");
    server("preloadStream", J(R"({"url":"http://x/a.mp3","extractId":5})"));
    // A buffer size is cut to a whole number, 1500.8 to 1500; where none is given, 3000 is used.
    server("preloadStream", J(R"({"url":"http://x/b.mp3","extractId":6,"bufferSize":1500.8})"));
    // Without an address there is nothing to load, and no line is expected.
    server("preloadStream", J(R"({"extractId":7})"));
    EXPECT_EQ(loads, (std::vector<std::string>{"extract-5, http://x/a.mp3, 3000",
                                               "extract-6, http://x/b.mp3, 1500"}));
    EXPECT_GE(http.findRequest("http://x/b.mp3"), 0) << "the load really goes out";
}

TEST_F(LiveGameTest, NobodyQualifiedDisqualifiesEveryDeskAndEndsTheGameForUs) {
    reach(1, "end_round");
    // Ann is listed as false and the other two not at all; neither counts as qualified.
    server("setQualifiedList", J(R"({"2001":false})"));
    wait(200);
    // No banner follows, as there is no one to name.
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"state qualif"});
    EXPECT_TRUE(game->pupitres().empty());
    EXPECT_TRUE(game->isEnded());
    // The local desk can still be reached although the list is empty.
    EXPECT_EQ(game->myPupitre()->state(), Pupitre::STATE_DISQUALIFIED);
    // The round number is still taken over, but a disqualified player does not follow into the new
    // round's state.
    server("startRound", 2);
    EXPECT_EQ(game->round(), 2);
    EXPECT_EQ(game->state(), LiveGame::STATE_QUALIF);
}

TEST_F(LiveGameTest, EndOfRoundAndLossMessages) {
    // The duel starts with equal energies and nothing changes them, so its end finds an equality.
    reach(3, "reveal");
    server("setState", "end_round");
    wait(6000);
    EXPECT_EQ(takeEvents(),
              (std::vector<std::string>{"state end_round", "message BOTTOM banner 5000 Equality!"}))
        << "both duellists at 100";

    restart();
    // Two players this time. With Ann removed, Bob ends the duel alone and gets the other message,
    // shown by its id because SetUp has no text for it.
    server("initGame", J(R"({"players":[{"AMFUserId":2001},{"AMFUserId":1234}]})"));
    server("startRound", 3);
    wait(1100);
    server("removePlayer", J(R"({"AMFUserId":2001})"));
    server("setState", "end_round");
    takeEvents();
    wait(6000);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"message BOTTOM banner 5000 ROUND3_ALONE"});

    restart();
    reach(1, "reveal");
    // Nobody has scored, so the loss in round 1 is explained as an equality. The message comes
    // later, after the change to "lose".
    server("gameResult", J(R"({"win":false})"));
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"okToLeave 1", "state lose"}));
    wait(8000);
    EXPECT_EQ(takeEvents(),
              std::vector<std::string>{"message BOTTOM banner 6000 Equality in round 1"});

    restart();
    // "end_game" ends the game for good as well, with its message recorded just before the change
    // of state.
    reach(2, "reveal");
    server("setState", "end_game");
    EXPECT_EQ(takeEvents(),
              (std::vector<std::string>{"message NORMAL banner 5000 Game over", "state end_game"}));
    EXPECT_TRUE(game->isEnded());
}

// Shows what the game makes of an error, depending on the round, the connection and how the game
// stands.
TEST_F(LiveGameTest, ErrorDecisions) {
    // REJOIN asks for the room again and leaves the state alone. REPORT files a report and, once
    // that is answered, shows the error and goes home. SILENT does neither.
    enum Then { REJOIN, REPORT, SILENT };
    // A lost connection is rejoined when a round has begun, the player is logged in and the game
    // has not ended. Otherwise the game is disconnected, and reported unless it was over or an
    // invoke was made shortly before. The report takes the message as its name, else "SFS-" and
    // the title, else "SFS-ERROR".
    const struct {
        const char* what;
        int round;
        bool loggedIn;
        bool ended;
        bool invokedRecently;
        const char* message;
        const char* title;
        Then then;
        const char* report;
        bool disconnected;
    } cases[] = {
        {"lost in round 2", 2, true, false, false, "DISCONNECTED", "DISCONNECTED", REJOIN, "",
         false},
        {"lost in round 0", 0, true, false, false, "DISCONNECTED", "DISCONNECTED", REPORT,
         "DISCONNECTED", true},
        {"lost while logged out", 2, false, false, false, "DISCONNECTED", "DISCONNECTED", REPORT,
         "DISCONNECTED", true},
        {"lost after the game ended", 2, true, true, false, "DISCONNECTED", "DISCONNECTED", SILENT,
         "", true},
        {"lost right after an invoke", 0, true, false, true, "DISCONNECTED", "DISCONNECTED", SILENT,
         "", true},
        {"a server error", 2, true, false, false, "SFS_MAINTENANCE", "ERROR", REPORT,
         "SFS_MAINTENANCE", false},
        {"a title only", 1, true, false, false, "", "KICK", REPORT, "SFS-KICK", false},
        {"nothing at all", 1, true, false, false, "", "", REPORT, "SFS-ERROR", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The row before may have lost the connection, and its rejoin requests would be counted
        // here.
        conn.joinRoom();
        conn.rejoins.clear();
        restart();
        reach(c.round, "buzz_time");
        if (c.ended) {
            server("gameResult", J(R"({"win":true})"));
        }
        if (!c.loggedIn) {
            // Losing the connection logs the player out, but the running game reacts to it as
            // well. So the requests are cleared again and a new game is brought to the same point.
            conn.loseConnection();
            conn.rejoins.clear();
            restart();
            reach(c.round, "buzz_time");
        }
        // 1000 ms ago counts as recent. With 0 the last invoke lies at least 1,000,000 ms back,
        // because the clock starts there.
        lastInvoke = c.invokedRecently ? clock.now() - 1000 : 0;
        // Kept because the row about an ended game is in "win" by now, not in "buzz_time".
        LiveGame::State before = game->state();
        takeEvents();
        server("setError", rt::Value::object({{"message", c.message}, {"title", c.title}}));
        EXPECT_EQ(conn.rejoins.size(), c.then == REJOIN ? 1u : 0u);
        EXPECT_EQ(hasEvent(std::string("report ") + c.report), c.then == REPORT);
        EXPECT_EQ(game->state(), c.disconnected ? LiveGame::STATE_DISCONNECTED : before);
        if (c.then == REPORT) {
            runPendingReports();
            EXPECT_TRUE(
                hasEvent(std::string("error ") + c.message + " " + c.title + " game_error"));
            EXPECT_EQ(game->state(), LiveGame::STATE_CLOSED);
            // Going home happens a frame after the close.
            wait(50);
            EXPECT_EQ(events.back(), R"(navigate home {"playGame":false})");
        }
        lastInvoke = 0;
    }
}

TEST_F(LiveGameTest, ARefundedGameSaysSoAndRefreshesTheProfile) {
    reach(1, "buzz_time");
    server("setError", J(R"({"message":"GAME_CRASHED","title":"ERROR"})"));
    // The answer to the report decides the notice: with a refund, the refund popup takes the place
    // of the error.
    runPendingReports(J(R"({"refund":"Y"})"));
    EXPECT_TRUE(hasEvent("popup popup_refund_ok POPUP_REFUND_OK_MSG queued"));
    EXPECT_FALSE(hasEvent("error GAME_CRASHED ERROR game_error"));
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_FALSE(http.hasCall("getInfo"));
    // The profile is fetched when the player closes the notice, not when the refund arrives.
    popups[0].onClosed();
    EXPECT_EQ(http.countCalls("getInfo"), 1) << "closing the notice reloads the profile";
    EXPECT_EQ(game->state(), LiveGame::STATE_CLOSED);
}

TEST_F(LiveGameTest, TwoErrorsBeforeTheReportReturnCloseOnce) {
    reach(1, "buzz_time");
    server("setError", J(R"({"message":"A","title":"ERROR"})"));
    // Arrives while the first report is still unanswered; it must neither file a second one nor
    // lead to a second close.
    server("setError", J(R"({"message":"B","title":"ERROR"})"));
    runPendingReports();
    wait(100);
    int homes = 0;
    int reports = 0;
    for (const auto& e : events) {
        // Counts the lines that begin with the word; each comparison adds 0 or 1.
        homes += e.rfind("navigate", 0) == 0;
        reports += e.rfind("report", 0) == 0;
    }
    EXPECT_EQ(homes, 1);
    EXPECT_EQ(reports, 1);
}

TEST_F(LiveGameTest, AFailedRejoinIsReportedAndTakesThePlayerHome) {
    reach(2, "buzz_time");
    // The game waits for the rejoin and keeps its state, as the next lines confirm.
    conn.loseConnection();
    ASSERT_EQ(conn.rejoins.size(), 1u);
    EXPECT_EQ(game->state(), LiveGame::STATE_BUZZ_TIME);
    takeEvents();
    // With the rejoin failed, the game gives up: it reports, touches all six desks, three of them
    // unoccupied, and then changes to "disconnected".
    conn.fail("CONNECTION_FAILED", "ERROR");
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{
                                "report CONNECTION_FAILED", "avatar s0", "avatar s1", "avatar s2",
                                "avatar s3", "avatar s4", "avatar s5", "state disconnected"}));
    runPendingReports();
    // One frame, for the way home.
    wait(50);
    EXPECT_EQ(takeEvents(),
              (std::vector<std::string>{"error CONNECTION_FAILED ERROR game_error", "state closed",
                                        "track close", R"(navigate home {"playGame":false})"}));
}

TEST_F(LiveGameTest, ARejoinRefusedByTheServerIsReportedOnce) {
    reach(2, "buzz_time");
    conn.loseConnection();
    // The server's refusal reaches the game first, then the connection reports the failure.
    server("setError", J(R"({"message":"GAME_OVER","title":"ERROR"})"));
    // The same refusal a second time, now from the connection; the report already filed has to
    // cover both.
    conn.fail("GAME_OVER", "ERROR");
    int reports = 0;
    for (const auto& e : events) {
        reports += e.rfind("report", 0) == 0;
    }
    EXPECT_EQ(reports, 1);
}

TEST_F(LiveGameTest, AFailureAfterASuccessfulRejoinIsNotTheGamesBusiness) {
    reach(2, "buzz_time");
    conn.loseConnection();
    // Joining the room completes the rejoin, so the game stops treating connection failures as its
    // own.
    conn.joinRoom();
    takeEvents();
    conn.fail("JOIN_TIMEOUT");
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(game->state(), LiveGame::STATE_BUZZ_TIME);
}

TEST_F(LiveGameTest, ClosingByExitSendsQuitAndKeepsTheConnection) {
    reach(1, "buzz_time");
    game->closeGame("EXIT");
    // The quit command tells the server why the player left, and the connection stays open for
    // what comes next.
    EXPECT_EQ(takeSent(), std::vector<std::string>{R"(quit {"reason":"EXIT"})"});
    EXPECT_EQ(conn.disconnects, 0);
    EXPECT_FALSE(hasEvent("rate victory"));
    wait(50);
    EXPECT_EQ(events.back(), R"(navigate home {"playGame":false})");
    game->closeGame("EXIT");
    EXPECT_TRUE(takeSent().empty()) << "a second close does nothing";
}

TEST_F(LiveGameTest, ALossInRoundTwoCountsForTheRatingWhenConfigured) {
    // Without this setting the test would not cover a defeat; SetUp switches on the rating after a
    // victory only.
    Config::setValue("RATE_AFTER_DEFEAT_M2", "Y");
    Config::setValue("END_GAME_REPORT", "END_GAME");
    reach(2, "reveal");
    server("gameResult", J(R"({"win":false})"));
    takeEvents();
    game->closeGame("END");
    // The whole sequence comes out of the one call: disconnecting, the report, closing, the rating
    // and the way home. The report is not answered here, so closing does not wait for it.
    EXPECT_EQ(takeEvents(),
              (std::vector<std::string>{"avatar s0", "avatar s1", "avatar s2", "avatar s3",
                                        "avatar s4", "avatar s5", "state disconnected",
                                        "report END_GAME", "state closed", "track close",
                                        "rate defeatM2", R"(navigate home {"playGame":false})"}));
    EXPECT_EQ(conn.disconnects, 1);
}

TEST_F(LiveGameTest, DisposalCancelsEveryScheduledStep) {
    reach(1, "waiting_question");
    // Leaves several things pending at once: the question's start after its countdown, the
    // judgement of the answer below, and the keep-alive.
    server("startQuestion", J(R"({"countdown":3000,"totalTime":10000})"));
    server("setState", "buzz_time");
    server("onAnswer", J(R"({"AMFUserId":1234,"success":true,"score":3})"));
    // Keeps the desk alive for the check below, since closing empties the game's list.
    PupitrePtr mine = game->myPupitre();
    game->closeGame("EXIT");
    takeEvents();
    takeSent();
    // Longer than the 3000 ms countdown, the 500 ms judgement and the 60 s keep-alive, so a step
    // that was not cancelled would show. Going home is scheduled by the close itself and still has
    // to come.
    wait(70000);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{R"(navigate home {"playGame":false})"});
    EXPECT_TRUE(takeSent().empty()) << "no keep-alive after the close";
    EXPECT_EQ(mine->score, 0) << "the pending judgement was dropped";
    EXPECT_EQ(game->onStateChanged.numListeners(), 0u);
    EXPECT_EQ(conn.onCommandReceived().numListeners(), 0u);
    EXPECT_EQ(LiveGame::instance(), nullptr);
    // With its listeners removed, the closed game no longer hears the server.
    server("setState", "buzz_time");
    EXPECT_EQ(game->state(), LiveGame::STATE_CLOSED);
}

TEST_F(LiveGameTest, DestroyingAGameWithAReportOnItsWayIsSafe) {
    reach(1, "buzz_time");
    server("setError", J(R"({"message":"X","title":"ERROR"})"));
    // The report's callback is still waiting in the list when the game is destroyed. Running it
    // afterwards must not touch the game or show the error.
    game.reset();
    runPendingReports();
    EXPECT_FALSE(hasEvent("error X ERROR game_error"));
    EXPECT_EQ(LiveGame::instance(), nullptr);
}

}  // namespace
}  // namespace velto::test
