/*
 * Tests the game director without a network: whatever it sends goes through a callback into one
 * list, which the tests empty and compare. In scripted mode a test runs one pending step at a time
 * and can name the step that comes next; in playing mode the steps run when tick() brings the
 * clock to their time. Players act through onCommand(), which answers at once in both modes. The
 * bots' behaviour hangs on the seed, so some tests search several seeds for the situation they
 * need.
 */
#include "realtime/GameDirector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace devserver {
namespace {

// Ids are doubles because the commands carry them as plain numbers. ME is Bob throughout, FRIEND
// is Ann.
constexpr double ME = 1234;
constexpr double FRIEND = 1235;

// One command to one recipient: what two humans both receive makes two entries, so tests with two
// players filter by `to`.
struct Sent {
    double to;
    std::string command;
    rt::Value params;
};

// The pseudo is the id followed by the name, "1234Bob". The level and the two wins are only what
// the login claims, and the result tests count on their not being believed.
rt::Value player(double id, const std::string& name) {
    return rt::Value::object({{"AMFUserId", id},
                              {"pseudo", rt::Value::numberToString(id) + name},
                              {"level", 4},
                              {"stats", rt::Value::object({{"nbGamesWon", 2}})}});
}

class GameDirectorTest : public ::testing::Test {
  protected:
    // Puts a fresh scripted director in place of the previous one. The sent list is not emptied,
    // so a test that makes several directors has to take() what the last one left. A skill of -1
    // leaves each bot its own; 0 to 1 sets one for all of them.
    void make(const std::string& privateId = "", std::uint32_t seed = 3, bool debug = false,
              double botSkill = -1) {
        GameDirector::Options o;
        o.debug = debug;
        o.botSkill = botSkill;
        o.gameId = 7;
        o.privateId = privateId;
        o.scripted = true;
        o.seed = seed;
        o.base = "http://127.0.0.1:1/";
        director = std::make_unique<GameDirector>(
            o, [this](double to, const std::string& command, const rt::Value& params) {
                // The clone keeps the recorded parameters apart from the value the director goes
                // on using.
                sent.push_back({to, command, params.clone()});
            });
    }
    // Returns what was sent since the last call and empties the list. Many tests call it just to
    // drop what came before the moment they check.
    std::vector<Sent> take() {
        std::vector<Sent> out;
        out.swap(sent);
        return out;
    }
    static std::vector<std::string> names(const std::vector<Sent>& s, double to = ME) {
        std::vector<std::string> out;
        for (const auto& x : s) {
            if (x.to == to) {
                out.push_back(x.command);
            }
        }
        return out;
    }
    static std::vector<Sent> mine(const std::vector<Sent>& s, double to = ME) {
        std::vector<Sent> out;
        std::copy_if(s.begin(), s.end(), std::back_inserter(out),
                     [to](const Sent& x) { return x.to == to; });
        return out;
    }
    // Gives the first match, whoever it was sent to, or null. The pointer leads into the vector
    // passed in, so that vector must outlive it and must not grow meanwhile.
    static const Sent* find(const std::vector<Sent>& s, const std::string& command) {
        for (const auto& x : s) {
            if (x.command == command) {
                return &x;
            }
        }
        return nullptr;
    }
    // Steps until the first question of round 1 is running: announced, then started.
    void openFirstQuestion() {
        // The first step announces the question and leaves its start pending; the second starts
        // it. An ASSERT in a helper leaves only the helper, so after a failure here the test
        // itself still goes on.
        stepTo("question");
        director->step();
        ASSERT_EQ(director->pendingStep(), "startQuestion");
        director->step();
    }
    // Bob plays the first two rounds right, until the first duel question runs.
    void openFirstDuelQuestion() {
        // Each pass takes what was sent and, if a question has just started, answers it instead of
        // stepping. The next pass finds no new start and steps on. The bound of 400 ends a game
        // that never gets to round 3, and the assertion after the loop reports it.
        for (int i = 0; i < 400 && director->round() < 3; ++i) {
            auto now = take();
            if (find(now, "startQuestion")) {
                // Read before any answer is given, because a right answer can end the question.
                std::string right = director->correctAnswer();
                director->onCommand(ME, "buzz", rt::Value::object({{"clientTimeLeft", 19000}}));
                director->onCommand(ME, "answer", rt::Value::object({{"answerLabel", right}}));
                const Sent* alt = find(now, "altAnswers");
                // Four-choice questions are judged by index, so the right label is looked up among
                // the choices and its position sent with it. Without altAnswers the loop does
                // nothing.
                for (int k = 0; alt && k < 4; ++k) {
                    if (alt->params[k].toString() == right) {
                        director->onCommand(
                            ME, "answer",
                            rt::Value::object({{"answerLabel", right}, {"answerId", k}}));
                    }
                }
                continue;
            }
            director->step();
        }
        ASSERT_EQ(director->round(), 3);
        // Round 3 has begun, but its first question has not; these two lines run it up to its
        // start.
        stepTo("startQuestion");
        director->step();
    }
    // Steps until the pending step is `name` (it is not run).
    void stepTo(const std::string& name) {
        // Checks the name before each step, so nothing runs if the wanted step is already pending.
        // After 100 steps it gives up and fails on the last line.
        for (int i = 0; i < 100 && director->pendingStep() != name; ++i) {
            ASSERT_TRUE(director->step()) << "no step before " << name;
        }
        ASSERT_EQ(director->pendingStep(), name);
    }

    // The local player answers every question right, as fast as allowed; the director steps
    // whenever the player has nothing to do. Everything sent lands in `log`.
    void playRight(std::vector<Sent>& log, int bound = 400) {
        // A started question gets its answer and the pass ends there; every other pass runs one
        // step. What a command or step sends is collected by the next pass, which is why the log
        // needs one more take() after the loop.
        for (int i = 0; i < bound && !director->finished(); ++i) {
            auto now = take();
            log.insert(log.end(), now.begin(), now.end());
            const Sent* start = find(now, "startQuestion");
            if (start) {
                const Sent* alt = find(now, "altAnswers");
                std::string right = director->correctAnswer();
                // With choices, the index of the right label is sent and no buzz is needed; a
                // typed question needs the buzz first to get the floor.
                if (alt) {
                    int id = 0;
                    for (int k = 0; k < 4; ++k) {
                        if (alt->params[k].toString() == right) {
                            id = k;
                        }
                    }
                    director->onCommand(
                        ME, "answer",
                        rt::Value::object(
                            {{"answerLabel", right}, {"answerId", id}, {"clientTime", 900}}));
                } else {
                    director->onCommand(ME, "buzz", rt::Value::object({{"clientTimeLeft", 19000}}));
                    director->onCommand(
                        ME, "answer",
                        rt::Value::object({{"answerLabel", right}, {"clientTime", 1000}}));
                }
                continue;
            }
            director->step();
        }
        // The step that finishes the game also ends the loop, so its commands, the result among
        // them, are still waiting here.
        auto rest = take();
        log.insert(log.end(), rest.begin(), rest.end());
    }

    std::unique_ptr<GameDirector> director;
    std::vector<Sent> sent;
};

TEST_F(GameDirectorTest, APublicGameFromTheSeatToTheWinnersResult) {
    make();
    ASSERT_TRUE(director->seatHuman(player(ME, "Bob")));
    EXPECT_EQ(director->pendingStep(), "initGame");
    ASSERT_TRUE(director->step());
    auto first = take();
    EXPECT_EQ(names(first), (std::vector<std::string>{"initGame", "okToLeave"}));
    // Bob and two bots are seated at once. The three addPlayer commands counted below bring the
    // table to six, and the rounds then cut it to 4, 2 and 1.
    EXPECT_EQ(first[0].params["players"].size(), 3u) << first[0].params.toJson();
    EXPECT_EQ(first[0].params["playlistId"].toString(), QuestionBank::PLAYLIST_ID);
    EXPECT_EQ(first[0].params["players"][0]["AMFUserId"].toNumber(), ME);
    EXPECT_FALSE(first[0].params.has("privateId"));

    std::vector<Sent> log;
    playRight(log);
    ASSERT_TRUE(director->finished());

    std::vector<std::string> rounds, qualified;
    for (const auto& s : log) {
        if (s.command == "startRound") {
            rounds.push_back(s.params.toString());
        }
        if (s.command == "setQualifiedList") {
            // Each entry is the size of the list plus " me" if Bob's id is among its keys, so "4
            // me" means four went through and he is one of them.
            qualified.push_back(std::to_string(s.params.size()) +
                                (s.params[rt::Value::numberToString(ME)].toBoolean() ? " me" : ""));
        }
    }
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const Sent& s) { return s.command == "addPlayer"; }),
              3);
    EXPECT_EQ(rounds, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(qualified, (std::vector<std::string>{"4 me", "2 me", "1 me"}));

    // Three right answers of the duel knock the bot out: 100, 65, 30, 0.
    std::vector<double> energies;
    // Each right answer takes 35 from the bot's energy. The last would leave 30 - 35 = -5, and the
    // score stops at 0.
    for (const auto& s : log) {
        if (s.command == "setScore") {
            energies.push_back(s.params["score"].toNumber());
        }
    }
    EXPECT_EQ(energies, (std::vector<double>{65, 30, 0}));

    const Sent* result = nullptr;
    // Goes through the whole log, since find() would stop at the first result and miss a second
    // one.
    for (const auto& s : log) {
        if (s.command == "gameResult") {
            EXPECT_EQ(result, nullptr) << "one result";
            result = &s;
        }
    }
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->to, ME);
    EXPECT_TRUE(result->params["win"].toBoolean());
    EXPECT_EQ(result->params["answers"]["new"].toNumber(), 9);  // 3 + 3 + 3
    // A director told of no count knows of no earlier win, whatever the login claims (2).
    EXPECT_EQ(result->params["victories"]["old"].toNumber(), 0);
    EXPECT_EQ(result->params["victories"]["new"].toNumber(), 1);
    EXPECT_EQ(names(log).back(), "gameResult");
    EXPECT_FALSE(director->step());
}

// The result's experience and victories are the player's own on the server, whatever level
// and wins the login claims; the game's gain is added to them and every threshold crossed is a
// level gained.
TEST_F(GameDirectorTest, TheResultsExperienceIsTheServersOwnWithTheLevelsGained) {
    GameDirector::Options o;
    o.scripted = true;
    o.seed = 3;
    std::vector<std::pair<double, double>> gains;
    // Returns the experience held before the gain, 240 here; the director adds the gain itself to
    // get the new total.
    o.gainExperience = [&gains](double userId, double gain) {
        gains.emplace_back(userId, gain);
        return 240.0;
    };
    std::vector<std::pair<double, bool>> counted;
    // In the same way this returns the wins before this game. The 0 makes the result go from 0 to
    // 1.
    o.countGame = [&counted](double userId, bool won) {
        counted.emplace_back(userId, won);
        return 0.0;
    };
    director = std::make_unique<GameDirector>(
        o, [this](double to, const std::string& command, const rt::Value& params) {
            sent.push_back({to, command, params.clone()});
        });
    rt::Value boasting = player(ME, "Bob");
    // A claim far above what 240 points are worth; the floor and step checked below must follow
    // the points, not this level.
    boasting.set("level", 40);
    ASSERT_TRUE(director->seatHuman(boasting));
    std::vector<Sent> log;
    playRight(log);
    const Sent* result = find(log, "gameResult");
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(gains.size(), 1u);
    EXPECT_EQ(gains[0].first, ME);
    // 50 + 225 + 100 makes 375, so the total goes from 240 to 615. The old total lies between
    // floor 100 and step 250, and on the way up 250 and 500 are passed, which gives the two
    // tokens.
    EXPECT_EQ(gains[0].second, 50 + 25 * 9 + 100) << "nine right answers and the win";
    const rt::Value& xp = result->params["xp"];
    EXPECT_EQ(xp["old"].toNumber(), 240);
    EXPECT_EQ(xp["new"].toNumber(), 240 + gains[0].second);
    EXPECT_EQ(xp["floor"].toNumber(), 100);
    EXPECT_EQ(xp["step"].toNumber(), 250);
    EXPECT_EQ(xp["nbTokens"].toNumber(), 2) << "250 and 500 crossed";
    // A first win reads 1 of 10, gained in this game.
    EXPECT_EQ(counted, (std::vector<std::pair<double, bool>>{{ME, true}}));
    const rt::Value& victories = result->params["victories"];
    EXPECT_EQ(victories["old"].toNumber(), 0);
    EXPECT_EQ(victories["new"].toNumber(), 1);
    EXPECT_EQ(victories["delta"].toNumber(), 1);
    EXPECT_EQ(victories["step"].toNumber(), 10);
}

TEST_F(GameDirectorTest, PlayingModeRunsEachStepWhenItsTimeComes) {
    GameDirector::Options o;
    o.scripted = false;
    director = std::make_unique<GameDirector>(
        o, [this](double to, const std::string& command, const rt::Value& params) {
            sent.push_back({to, command, params.clone()});
        });
    // Sets the clock before the player sits down, so the wait of 300 ms for initGame counts from
    // 10000: nothing at 10299, the commands at 10300.
    director->tick(10000);
    director->seatHuman(player(ME, "Bob"));
    director->tick(10299);
    EXPECT_TRUE(take().empty());
    director->tick(10300);
    EXPECT_EQ(names(take()), (std::vector<std::string>{"initGame", "okToLeave"}));
    // A bot every 1500 ms until the game is full, then the start 2000 ms later.
    double t = 10300;
    for (int bot = 0; bot < 3; ++bot) {
        // One millisecond short of the delay nothing may come, and the next one brings the bot.
        // The three arrive at 11800, 13300 and 14800, and the game starts at 16800.
        director->tick(t += 1499);
        EXPECT_TRUE(take().empty());
        director->tick(t += 1);
        EXPECT_EQ(names(take()), std::vector<std::string>{"addPlayer"});
    }
    director->tick(t += 2000);
    EXPECT_EQ(names(take()), (std::vector<std::string>{"startGame", "setCharged", "okToLeave"}));
    EXPECT_TRUE(director->started());
    // The humans' commands are answered at once, whatever the clock.
    director->onCommand(ME, "buzz", rt::Value::object());
    EXPECT_EQ(names(take()), std::vector<std::string>{"onBuzz"});
}

TEST_F(GameDirectorTest, APlayingGameRunsToItsEndOnItsOwnClock) {
    // Several seeds, because with a silent player it is the bots' choices alone that decide which
    // path the game takes to its end.
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        GameDirector::Options o;
        o.scripted = false;
        o.seed = seed;
        director = std::make_unique<GameDirector>(
            o, [this](double to, const std::string& command, const rt::Value& params) {
                sent.push_back({to, command, params.clone()});
            });
        director->seatHuman(player(ME, "Bob"));
        double t = 0;
        // A silent player: the bots' buzzes, the time-outs and the qualifications carry the
        // game on, ten minutes at most.
        for (; t < 600000 && !director->finished(); t += 100) {
            director->tick(t);
        }
        EXPECT_TRUE(director->finished());
        auto log = take();
        const Sent* result = find(log, "gameResult");
        ASSERT_NE(result, nullptr);
        EXPECT_FALSE(result->params["win"].toBoolean());
        EXPECT_EQ(names(log).back(), "gameResult");
    }
}

TEST_F(GameDirectorTest, QuestionsCarryTheirRecordAndTheRightAnswerIsJudgedLoosely) {
    make();
    director->seatHuman(player(ME, "Bob"));
    stepTo("question");
    take();
    director->step();
    auto s = take();
    EXPECT_EQ(names(s), (std::vector<std::string>{"initQuestion", "startCountdown"}));
    const Sent* init = find(s, "initQuestion");
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->params["questOrder"].toNumber(), 1);
    EXPECT_EQ(init->params["questTotal"].toNumber(), 3);
    std::string url = init->params["extracts"][0]["previewData"].toString();
    // rfind() with position 0 can match only at the start, so a result of 0 means the address
    // begins with this prefix.
    EXPECT_EQ(url.rfind("http://127.0.0.1:1/extracts/", 0), 0u) << url;
    // The track's pictures are files of the static data folder.
    for (const char* kind : {"artist", "album"}) {
        std::string picture = init->params["pictures"][kind].toString();
        const std::string prefix = "http://127.0.0.1:1/data/";
        ASSERT_EQ(picture.rfind(prefix, 0), 0u) << picture;
        // With the prefix cut off, the rest of the address is a path inside the data folder, and a
        // file has to exist there.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(VELTO_DATA_DIR) + "/" +
                                                     picture.substr(prefix.size())))
            << picture;
    }
    EXPECT_EQ(find(s, "startCountdown")->params.toNumber(), 3000);
    // The announced question starts when its countdown is over.
    ASSERT_EQ(director->pendingStep(), "startQuestion");
    director->step();
    s = take();
    const Sent* start = find(s, "startQuestion");
    ASSERT_NE(start, nullptr);
    // The first question's countdown went out by itself as startCountdown, so its start carries
    // none. Later typed questions bring theirs in startQuestion.
    EXPECT_FALSE(start->params.has("countdown"));
    EXPECT_EQ(start->params["totalTime"].toNumber(), 20000);
    EXPECT_EQ(start->params["maxBuzzTime"].toNumber(), 2000);

    std::string right = director->correctAnswer();
    // The client saw 19000 ms left, and the director counts 500 less: 18500 left, so 20000 - 18500
    // = 1500 used. The buzz, the pause and the judged answer all use these corrected figures.
    director->onCommand(ME, "buzz", rt::Value::object({{"clientTimeLeft", 19000}}));
    auto buzz = take();
    EXPECT_EQ(names(buzz), (std::vector<std::string>{"onBuzz", "pauseChrono"}));
    EXPECT_EQ(
        buzz[0].params.toJson(),
        R"({"AMFUserId":1234,"buzzType":"strong","time":1500,"timeLeft":18500,"pauseTime":0})");
    EXPECT_EQ(buzz[1].params.toNumber(), 18500);
    // Having the floor is limited in time: unless an answer comes first, the next step takes it
    // away.
    EXPECT_EQ(director->pendingStep(), "answerTimeout");
    // Shouting, stray spaces and punctuation do not matter.
    std::string loose;
    for (char c : right) {
        // Doubles each space and puts the letters in capitals, so "Ab c" becomes "AB  C", and the
        // "!" is added when it is sent. It must still count as right.
        loose += c == ' ' ? std::string("  ") : std::string(1, static_cast<char>(std::toupper(c)));
    }
    director->onCommand(ME, "answer", rt::Value::object({{"answerLabel", loose + "!"}}));
    auto judged = take();
    // A right answer ends the question: the countdown stops before the reveal.
    EXPECT_EQ(names(judged), (std::vector<std::string>{"onAnswer", "stopChrono", "setState"}));
    EXPECT_EQ(judged[2].params.toString(), "end_question");
    EXPECT_TRUE(judged[0].params["success"].toBoolean());
    EXPECT_EQ(judged[0].params["score"].toNumber(), 3);
    EXPECT_EQ(judged[0].params["time"].toNumber(), 1500);
    // Nothing resumes after a right answer, so the time to resume from is left out.
    EXPECT_FALSE(judged[0].params.has("resumeTime"));
    EXPECT_EQ(director->pendingStep(), "endQuestion");
    director->step();
    auto end = take();
    // The reveal is followed by the next question's extract to preload.
    EXPECT_EQ(names(end), (std::vector<std::string>{"result", "reveal", "preloadStream"}));
    EXPECT_EQ(end[0].params[0]["AMFUserId"].toNumber(), ME);
    EXPECT_EQ(end[0].params[0]["rank"].toNumber(), 1);
    EXPECT_EQ(end[1].params["correctAnswer"].toString(), right);
}

TEST_F(GameDirectorTest, TheFloorIsOneAtATimeAndAWrongAnswerHandsItOn) {
    make();
    director->seatHuman(player(ME, "Bob"));
    openFirstQuestion();
    take();
    // Before any bot: a wrong answer, the question resumes for the others.
    director->onCommand(ME, "buzz", rt::Value::object({{"clientTimeLeft", 19500}}));
    EXPECT_EQ(names(take()), (std::vector<std::string>{"onBuzz", "pauseChrono"}));
    director->onCommand(ME, "answer", rt::Value::object({{"answerLabel", "nobody at all"}}));
    auto wrong = take();
    ASSERT_EQ(wrong.size(), 1u);
    EXPECT_FALSE(wrong[0].params["success"].toBoolean());
    EXPECT_EQ(wrong[0].params["resumeTime"].toNumber(), 19000);
    EXPECT_EQ(wrong[0].params["score"].toNumber(), 0);

    // In round 1 the same player may not buzz again in that question: a soft buzz, to them.
    director->onCommand(ME, "buzz", rt::Value::object({{"clientTimeLeft", 17000}}));
    auto soft = take();
    ASSERT_EQ(soft.size(), 1u);
    EXPECT_EQ(soft[0].params["buzzType"].toString(), "soft");
    EXPECT_EQ(soft[0].params["pauseTime"].toNumber(), 0);

    // An answer without the floor is not judged.
    director->onCommand(ME, "answer", rt::Value::object({{"answerLabel", "x"}}));
    EXPECT_TRUE(take().empty());

    // A bot takes the floor (the question pauses there) and answers.
    if (director->pendingStep() == "botBuzz") {
        director->step();
        auto bot = take();
        // Everyone else waits while the bot has the floor.
        EXPECT_EQ(names(bot), (std::vector<std::string>{"onBuzz", "pauseChrono", "setState"}));
        EXPECT_EQ(bot[0].params["buzzType"].toString(), "strong");
        // Bob has used up his buzz for this question, so the floor must have gone to somebody
        // else.
        EXPECT_NE(bot[0].params["AMFUserId"].toNumber(), ME);
        EXPECT_EQ(bot[2].params.toString(), "inactive");
        EXPECT_EQ(director->pendingStep(), "botAnswer");
        director->step();
        auto answered = take();
        ASSERT_FALSE(answered.empty());
        EXPECT_EQ(answered[0].command, "onAnswer");
    }
}

TEST_F(GameDirectorTest, EachExtractIsAnnouncedForPreloadingBeforeItsQuestion) {
    make();
    director->seatHuman(player(ME, "Bob"));
    for (int q = 0; q < 3; ++q) {
        std::vector<Sent> before;
        // Collects everything sent since the previous question was announced, including the end of
        // that question, whose last command names the next extract.
        while (director->pendingStep() != "question" && !director->finished()) {
            director->step();
            auto sent = take();
            before.insert(before.end(), sent.begin(), sent.end());
        }
        const Sent* preload = nullptr;
        for (const Sent& m : before) {
            // Keeps the latest preload and not the first, as the latest is the one that belongs to
            // the coming question.
            preload = m.command == "preloadStream" ? &m : preload;
        }
        ASSERT_NE(preload, nullptr) << "question " << q + 1;
        director->step();
        auto s = take();
        const Sent* init = find(s, "initQuestion");
        ASSERT_NE(init, nullptr);
        // The address and the id must both match the question's extract, or the client would have
        // loaded a sound it does not play.
        EXPECT_EQ(preload->params["url"].toString(),
                  init->params["extracts"][0]["previewData"].toString());
        EXPECT_EQ(preload->params["extractId"].toNumber(),
                  init->params["extracts"][0]["extractId"].toNumber());
        EXPECT_EQ(preload->params["bufferSize"].toNumber(), 3000);
    }
}

TEST_F(GameDirectorTest, FourChoicesAreJudgedByTheirIndex) {
    make();
    director->seatHuman(player(ME, "Bob"));
    openFirstQuestion();  // typed question 1
    take();
    stepTo("question");
    take();
    // A four-choice question is announced and started in this one step, whereas the first typed
    // question takes two with a countdown between them.
    director->step();  // question 2: four choices
    auto s = take();
    // The choices' time runs from the moment they show.
    EXPECT_EQ(names(s), (std::vector<std::string>{"initQuestion", "startQuestion", "altAnswers",
                                                  "startChrono"}));
    EXPECT_EQ(find(s, "startChrono")->params.toNumber(), 15000);
    const Sent* alt = find(s, "altAnswers");
    ASSERT_NE(alt, nullptr);
    ASSERT_EQ(alt->params.size(), 4u);
    std::string right = director->correctAnswer();
    // Takes choice 0 unless that is the right one, then choice 1. Sent with the right label, it
    // shows which of the two is judged.
    int wrongId = alt->params[0].toString() == right ? 1 : 0;
    director->onCommand(
        ME, "answer",
        rt::Value::object({{"answerLabel", right}, {"answerId", wrongId}, {"clientTime", 2000}}));
    auto judged = take();
    ASSERT_EQ(judged.size(), 1u);
    EXPECT_FALSE(judged[0].params["success"].toBoolean()) << "the index decides, not the label";
    EXPECT_EQ(judged[0].params["time"].toNumber(), 2000);
    // Once is all.
    director->onCommand(ME, "answer", rt::Value::object({{"answerLabel", right}, {"answerId", 0}}));
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(director->pendingStep(), "botsAnswer");
    // All the bots answer within one step. Bob has already answered, so nobody is left to wait for
    // and the question closes in the same step.
    director->step();
    EXPECT_EQ(names(take()),
              (std::vector<std::string>{"onAnswer", "onAnswer", "onAnswer", "onAnswer", "onAnswer",
                                        "stopChrono", "setState"}))
        << "the five bots answer, which ends the question";
    EXPECT_EQ(director->pendingStep(), "endQuestion");
}

// A skill set for every bot makes each of them right, or each of them wrong, whatever its own.
TEST_F(GameDirectorTest, ASkillSetForTheBotsDecidesEachOfTheirAnswers) {
    // The two ends of the range leave nothing to chance: at 1.0 all five bots must be right, at
    // 0.0 all five wrong.
    for (double skill : {1.0, 0.0}) {
        SCOPED_TRACE(skill);
        make("", 3, false, skill);
        director->seatHuman(player(ME, "Bob"));
        openFirstQuestion();
        stepTo("question");
        director->step();  // question 2: four choices
        ASSERT_EQ(director->pendingStep(), "botsAnswer");
        // Empties the list so that the onAnswer commands counted next are only those of the bots'
        // step.
        take();
        director->step();
        int judged = 0;
        for (const Sent& s : mine(take())) {
            if (s.command == "onAnswer") {
                ++judged;
                EXPECT_EQ(s.params["success"].toBoolean(), skill == 1.0);
            }
        }
        // The count matters as much as the answers: with no onAnswer at all the loop above would
        // have checked nothing.
        EXPECT_EQ(judged, 5);
    }
}

TEST_F(GameDirectorTest, APlayerLeftOutOfTheQualifiedHasTheirResultAtOnce) {
    // Whether the silent player goes through depends on the bots' luck: find a game where
    // they do not.
    bool seen = false;
    // Each seed is a new game in which Bob does nothing. The search ends at the first game that
    // leaves him out, and the last check fails if none of them does.
    for (std::uint32_t seed = 1; seed < 60 && !seen; ++seed) {
        make("", seed);
        director->seatHuman(player(ME, "Bob"));
        std::vector<Sent> log;
        for (int i = 0; i < 200 && !director->finished(); ++i) {
            director->step();
            auto now = take();
            log.insert(log.end(), now.begin(), now.end());
            const Sent* q = find(now, "setQualifiedList");
            // The list is keyed by player id as text, so Bob is out when "1234" is missing from
            // it.
            if (q && !q->params.has("1234")) {
                seen = true;
                // Both come from the same step: he does not have to wait for the end of the game
                // to get his result.
                EXPECT_EQ(names(now), (std::vector<std::string>{"setQualifiedList", "gameResult"}));
                EXPECT_FALSE(find(now, "gameResult")->params["win"].toBoolean());
                EXPECT_TRUE(director->finished()) << "no human left to play for";
                break;
            }
        }
    }
    EXPECT_TRUE(seen);
}

TEST_F(GameDirectorTest, APrivateGameWaitsForItsMaster) {
    make("K7Q2PX");
    ASSERT_TRUE(director->seatHuman(player(ME, "Bob")));
    director->step();
    auto s = take();
    EXPECT_EQ(names(s), (std::vector<std::string>{"initGame", "okToLeave", "setMasterStatus"}));
    EXPECT_EQ(s[0].params["privateId"].toString(), "K7Q2PX");
    EXPECT_EQ(s[0].params["players"].size(), 1u) << "no bots in a private game";
    EXPECT_EQ(s[2].params["AMFUserId"].toNumber(), ME);
    // Nothing is pending, so stepping cannot start the game; only the master's command does.
    EXPECT_EQ(director->pendingStep(), "");

    // The game is already open, so the newcomer gets initGame on sitting down, without a step, and
    // Bob hears only of the new player.
    ASSERT_TRUE(director->seatHuman(player(FRIEND, "Ann")));
    auto joined = take();
    EXPECT_EQ(names(joined, ME), std::vector<std::string>{"addPlayer"});
    EXPECT_EQ(names(joined, FRIEND), (std::vector<std::string>{"initGame", "setMasterStatus"}));
    EXPECT_EQ(find(joined, "initGame")->params["players"].size(), 2u);

    director->onCommand(FRIEND, "forceStartGame", rt::Value::object());
    EXPECT_TRUE(take().empty()) << "only the master starts the game";
    director->onCommand(ME, "forceStartGame", rt::Value::object());
    // Two more players bring the table from two to four. They come from the command itself, before
    // the startGame step runs.
    EXPECT_EQ(names(take(), FRIEND), (std::vector<std::string>{"addPlayer", "addPlayer"}));
    EXPECT_EQ(director->pendingStep(), "startGame");
    director->step();
    EXPECT_TRUE(director->started());
    EXPECT_FALSE(director->seatHuman(player(1236, "Cid"))) << "a started game takes nobody";
}

// The debug phase buttons: a debug server opens the game on the round asked, seated as that
// round is, and refuses when more players sit than it plays with; any other server starts at
// round 1 whatever is asked.
TEST_F(GameDirectorTest, ADebugForcedStartOpensOnThePhaseAsked) {
    // `added` is the number of players brought in by the forced start. A public table already has
    // three, so round 1 adds 3 to reach six, round 2 adds 1 to reach four, and round 3, played by
    // two, is refused. A private table has only Bob, so the duel adds 1. Phase 9 is taken as 3,
    // and no phase as 1.
    struct Case {
        const char* privateId;
        bool debug;
        rt::Value phase;
        int round;  // 0: refused
        std::size_t added;
    };
    const Case cases[] = {
        {"", true, rt::Value(1), 1, 3},     {"", true, rt::Value(2), 2, 1},
        {"", true, rt::Value(3), 0, 0},     {"AB12", true, rt::Value(3), 3, 1},
        {"AB12", true, rt::Value(9), 3, 1}, {"", true, rt::Value(), 1, 3},
        {"", false, rt::Value(2), 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.privateId) + " " + std::to_string(c.debug) + " " +
                     c.phase.toJson());
        make(c.privateId, 3, c.debug);
        director->seatHuman(player(ME, "Bob"));
        // The public table opens with three seated.
        director->step();
        take();
        director->onCommand(ME, "forceStartGame", rt::Value::object({{"phase", c.phase}}));
        auto added = names(take());
        EXPECT_EQ(std::count(added.begin(), added.end(), "addPlayer"),
                  static_cast<std::ptrdiff_t>(c.added));
        if (c.round == 0) {
            // A refusal adds nobody and leaves the game where it was, so there is no round to look
            // for.
            EXPECT_NE(director->pendingStep(), "startGame");
            continue;
        }
        stepTo("startRound");
        take();
        director->step();
        auto started = take();
        const Sent* round = find(started, "startRound");
        ASSERT_TRUE(round);
        EXPECT_EQ(round->params.toNumber(), c.round);
    }
}

TEST_F(GameDirectorTest, AnAbsentPlayerMissesCommandsAndIsBroughtUpToDateOnReturn) {
    make();
    director->seatHuman(player(ME, "Bob"));
    openFirstQuestion();
    // Gives Bob three points before he leaves, so the score he gets on return can be told from an
    // untouched one.
    director->onCommand(ME, "buzz", rt::Value::object({{"clientTimeLeft", 19000}}));
    director->onCommand(ME, "answer",
                        rt::Value::object({{"answerLabel", director->correctAnswer()}}));
    take();
    director->humanAway(ME);
    // The reveal runs while he is away. He is the only human, so nothing at all may be sent.
    director->step();
    EXPECT_TRUE(take().empty());
    director->humanBack(ME);
    auto back = take();
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back[0].command, "setGameId");
    EXPECT_EQ(back[0].params.toNumber(), 7);
    EXPECT_EQ(back[1].command, "setScore");
    EXPECT_EQ(back[1].params["AMFUserId"].toNumber(), ME);
    EXPECT_EQ(back[1].params["score"].toNumber(), 3);
    // The game id, then six more entries, as many as there are seats at a full table.
    EXPECT_EQ(back.size(), 1 + 6u);
}

// The commands a human sees around each turn of a question, in order.
TEST_F(GameDirectorTest, EachTurnOfAQuestionSendsItsCommandsInOrder) {
    // The time-out needs a question no bot finds: the first seed that gives one.
    std::uint32_t seed = 1;
    // Bob plays each candidate alone and says nothing. A seed will do if its first question comes
    // to the time-out; if endQuestion comes first, somebody found the answer.
    for (; seed < 60; ++seed) {
        make("", seed);
        director->seatHuman(player(ME, "Bob"));
        openFirstQuestion();
        while (director->pendingStep() != "timeout" && director->pendingStep() != "endQuestion") {
            director->step();
        }
        if (director->pendingStep() == "timeout") {
            break;
        }
    }
    ASSERT_LT(seed, 60u);
    // The same seed again, now with Ann at the table. Her presence may change what the bots do, so
    // the loop further down checks once more that none of them finds the answer.
    make("", seed);
    director->seatHuman(player(ME, "Bob"));
    director->seatHuman(player(FRIEND, "Ann"));
    openFirstQuestion();
    take();

    // Ann has the floor: Bob's screen waits, and both countdowns stand still.
    director->onCommand(FRIEND, "buzz", rt::Value::object({{"clientTimeLeft", 17500}}));
    auto buzz = take();
    // The one who buzzed gets no setState: only the screens of the others go inactive.
    EXPECT_EQ(names(buzz, ME), (std::vector<std::string>{"onBuzz", "pauseChrono", "setState"}));
    EXPECT_EQ(names(buzz, FRIEND), (std::vector<std::string>{"onBuzz", "pauseChrono"}));
    EXPECT_EQ(buzz.back().params.toString(), "inactive");

    // Her wrong answer gives the others the floor back where the countdown stood.
    director->onCommand(FRIEND, "answer", rt::Value::object({{"answerLabel", "nobody"}}));
    auto wrong = mine(take());
    EXPECT_EQ(names(wrong), std::vector<std::string>{"onAnswer"});
    // She buzzed with 17500 on her clock, which counts as 17000, and the question goes on from
    // there.
    EXPECT_EQ(wrong[0].params["resumeTime"].toNumber(), 17000);
    EXPECT_FALSE(wrong[0].params.has("penalty")) << "no penalty before the duel";

    // Nobody finds it: at the time-out the countdown stops, the question ends, the reveal
    // follows.
    while (director->pendingStep() != "timeout") {
        ASSERT_TRUE(director->step());
        ASSERT_NE(director->pendingStep(), "endQuestion") << "a bot found it after all";
    }
    take();
    director->step();
    auto timeout = mine(take());
    EXPECT_EQ(names(timeout), (std::vector<std::string>{"stopChrono", "setState"}));
    EXPECT_EQ(timeout[1].params.toString(), "end_question");
    EXPECT_EQ(director->pendingStep(), "endQuestion");
    director->step();
    EXPECT_EQ(names(take()), (std::vector<std::string>{"result", "reveal", "preloadStream"}));

    // Later typed questions carry their own countdown.
    stepTo("question");
    // Question 2 has choices and so no countdown; it is run only to get to the third, which is
    // typed again.
    director->step();  // choices
    stepTo("question");
    take();
    director->step();
    auto third = mine(take());
    // Unlike the first question, this one is announced and started in the same step, with the 3000
    // ms countdown carried by startQuestion.
    EXPECT_EQ(names(third), (std::vector<std::string>{"initQuestion", "startQuestion"}));
    EXPECT_EQ(third[1].params["countdown"].toNumber(), 3000);
}

TEST_F(GameDirectorTest, TheDuelResumesAfterAWrongAnswerAndPenalisesTheBuzzer) {
    make();
    director->seatHuman(player(ME, "Bob"));
    // Bob has to win his way into round 3 first, because the penalty and the energy exist only in
    // the duel.
    openFirstDuelQuestion();
    take();

    director->onCommand(ME, "buzz", rt::Value::object({{"clientTimeLeft", 18500}}));
    take();
    director->onCommand(ME, "answer", rt::Value::object({{"answerLabel", "nobody at all"}}));
    auto wrong = take();
    // Before the duel the onAnswer itself says where to resume. Here that is left out, and
    // resumeChrono and adjustChrono do it for both sides.
    EXPECT_EQ(names(wrong),
              (std::vector<std::string>{"onAnswer", "setState", "resumeChrono", "adjustChrono"}));
    EXPECT_EQ(wrong[0].params["penalty"].toNumber(), GameDirector::DUEL_PENALTY);
    EXPECT_FALSE(wrong[0].params.has("resumeTime"));
    // Energy starts at 100, so a miss costs 20.
    EXPECT_EQ(wrong[0].params["score"].toNumber(), 80) << "a miss costs energy";
    EXPECT_EQ(wrong[1].params.toString(), "buzz_time");
    // The 18500 of the buzz less the usual 500.
    EXPECT_EQ(wrong[3].params.toNumber(), 18000);

    // During the penalty the buzzer is refused; once it is over it is granted again.
    struct Case {
        double at;
        const char* type;
    };
    // Kept once for both cases, so each one moves the clock to a point measured from the miss:
    // 2999 ms on, then 1 ms more. The buzzer comes back exactly at 3000.
    const double penalisedAt = director->now();
    for (Case c : {Case{2999, "soft"}, Case{3000, "strong"}}) {
        SCOPED_TRACE(c.at);
        director->advance(penalisedAt + c.at - director->now());
        director->onCommand(ME, "buzz", rt::Value::object({{"clientTimeLeft", 17000}}));
        auto buzz = take();
        ASSERT_FALSE(buzz.empty());
        EXPECT_EQ(buzz[0].params["buzzType"].toString(), c.type);
    }
}

// A bot that misses in the duel is kept from its buzzer as a player is, and the players are
// told of it by the same commands; meanwhile the other side may buzz at once.
TEST_F(GameDirectorTest, ABotsWrongAnswerInTheDuelIsPenalisedAsAPlayersIs) {
    int duelsMet = 0;
    // Not every seed has the bot buzz first, so twelve are tried and those where it stays silent
    // are passed over.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // With skill 0 the bot is sure to miss once it has the floor; Bob's own right answers
        // carry him to the duel.
        make("", seed, false, 0);
        director->seatHuman(player(ME, "Bob"));
        openFirstDuelQuestion();
        if (director->pendingStep() != "botBuzz") {
            continue;  // this bot let the question go
        }
        // Counts the games that were really checked. Without it the test would pass even if every
        // seed had been passed over.
        ++duelsMet;
        take();
        director->step();
        auto buzz = take();
        ASSERT_FALSE(buzz.empty());
        const double bot = buzz[0].params["AMFUserId"].toNumber();
        ASSERT_NE(bot, ME);
        EXPECT_EQ(buzz[0].params["buzzType"].toString(), "strong");
        ASSERT_EQ(director->pendingStep(), "botAnswer");
        director->step();
        auto wrong = take();
        const double missedAt = director->now();
        // The same four commands, in the same order, as when a player misses in the duel.
        EXPECT_EQ(names(wrong), (std::vector<std::string>{"onAnswer", "setState", "resumeChrono",
                                                          "adjustChrono"}));
        EXPECT_EQ(wrong[0].params["AMFUserId"].toNumber(), bot);
        EXPECT_FALSE(wrong[0].params["success"].toBoolean());
        EXPECT_EQ(wrong[0].params["penalty"].toNumber(), GameDirector::DUEL_PENALTY);
        EXPECT_FALSE(wrong[0].params.has("resumeTime"));
        EXPECT_EQ(wrong[1].params.toString(), "buzz_time");

        // The bot's next buzz waits for the end of its penalty.
        ASSERT_EQ(director->pendingStep(), "botBuzz");
        director->step();
        // At least the penalty, not exactly: the bot may take longer before it buzzes again.
        EXPECT_GE(director->now(), missedAt + GameDirector::DUEL_PENALTY);
        auto again = take();
        ASSERT_FALSE(again.empty());
        EXPECT_EQ(again[0].command, "onBuzz");
        EXPECT_EQ(again[0].params["AMFUserId"].toNumber(), bot);
        EXPECT_EQ(again[0].params["buzzType"].toString(), "strong");
    }
    EXPECT_GT(duelsMet, 0) << "no bot buzzed first in a duel";
}

// Bob is free to buzz while the bot serves its penalty.
TEST_F(GameDirectorTest, DuringABotsPenaltyThePlayerHasTheBuzzer) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        make("", seed, false, 0);
        director->seatHuman(player(ME, "Bob"));
        openFirstDuelQuestion();
        if (director->pendingStep() != "botBuzz") {
            continue;
        }
        director->step();
        director->step();  // the bot's wrong answer
        take();
        // One millisecond before the penalty ends, so the bot is still held back when Bob gets the
        // floor.
        director->advance(GameDirector::DUEL_PENALTY - 1);
        director->onCommand(ME, "buzz", rt::Value::object());
        auto buzz = take();
        ASSERT_FALSE(buzz.empty());
        EXPECT_EQ(buzz[0].params["AMFUserId"].toNumber(), ME);
        EXPECT_EQ(buzz[0].params["buzzType"].toString(), "strong");
        // One duel is enough. The failure below is reached only if no seed had a bot buzz first.
        return;
    }
    FAIL() << "no bot buzzed first in a duel";
}

// A scripted game's clock is its own: the same steps give the same times however long the
// machine takes between them, and the server's clock only measures how long it stood idle.
TEST_F(GameDirectorTest, AScriptedGameRunsOnItsOwnClock) {
    std::vector<std::string> runs[2];
    for (int run = 0; run < 2; ++run) {
        make("", 5);
        // The second run's server clock starts 77777 ms later and then moves 4321 ms a pass
        // instead of 7. lastActivity() follows that clock, but the times inside the game must not.
        director->tick(1000.0 + 77777 * run);
        director->seatHuman(player(ME, "Bob"));
        EXPECT_EQ(director->lastActivity(), 1000.0 + 77777 * run);
        for (int i = 0; i < 300 && !director->finished(); ++i) {
            // A loaded machine: the server's clock runs on by an uneven amount between steps.
            director->tick(1000.0 + 77777 * run + i * (run ? 4321 : 7));
            director->step();
            for (const Sent& m : take()) {
                // Only these commands are compared, since the times and answers they carry would
                // show a drift between the two runs.
                if (m.command == "onBuzz" || m.command == "onAnswer" ||
                    m.command == "pauseChrono" || m.command == "adjustChrono") {
                    runs[run].push_back(m.command + " " + m.params.toJson());
                }
            }
        }
    }
    // Two empty lists would be equal as well, so the first must hold something for the comparison
    // to mean anything.
    ASSERT_FALSE(runs[0].empty());
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(GameDirectorTest, EachPlayerIsChargedWhenTheGameStartsAsTheyCameIn) {
    struct Case {
        GameDirector::Price price;
        bool canPay;
        const char* charged;
        int calls;
    };
    // A free seat never calls the charge. A player who cannot pay is asked once and gets "N", but
    // the game starts for them all the same.
    const Case cases[] = {
        {{"", 0}, true, "N", 0},
        {{"TOKEN", 1}, true, "Y", 1},
        {{"COIN", 10}, true, "Y", 1},
        {{"TOKEN", 1}, false, "N", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price.currency);
        GameDirector::Options o;
        o.scripted = true;
        std::vector<std::string> taken;
        // Stands in for the purse: it notes who was asked for what, and its return value says
        // whether the payment went through.
        o.charge = [&](double userId, const std::string& currency, int amount) {
            taken.push_back(rt::Value::numberToString(userId) + " " + currency + " " +
                            std::to_string(amount));
            return c.canPay;
        };
        director = std::make_unique<GameDirector>(
            o, [this](double to, const std::string& command, const rt::Value& params) {
                sent.push_back({to, command, params.clone()});
            });
        director->seatHuman(player(ME, "Bob"), c.price);
        stepTo("startGame");
        EXPECT_TRUE(taken.empty()) << "nothing is taken before the start";
        take();
        director->step();
        auto start = take();
        EXPECT_EQ(names(start), (std::vector<std::string>{"startGame", "setCharged", "okToLeave"}));
        EXPECT_EQ(find(start, "setCharged")->params.toString(), c.charged);
        // Must stop the test on a mismatch, because the line after it reads the first entry of the
        // list.
        ASSERT_EQ(static_cast<int>(taken.size()), c.calls);
        if (c.calls) {
            EXPECT_EQ(taken[0], "1234 " + c.price.currency + " " + std::to_string(c.price.amount));
        }
    }
}

TEST_F(GameDirectorTest, TheChosenPlaylistIsPlayed) {
    GameDirector::Options o;
    o.scripted = true;
    o.playlistId = "103";
    o.playlistLbl = "Eighties";
    director = std::make_unique<GameDirector>(
        o, [this](double to, const std::string& command, const rt::Value& params) {
            sent.push_back({to, command, params.clone()});
        });
    director->seatHuman(player(ME, "Bob"));
    director->step();
    auto init = take();
    EXPECT_EQ(init[0].params["playlistId"].toString(), "103");
    EXPECT_EQ(init[0].params["playlistLbl"].toString(), "Eighties");
    // These are positions in the full track list, not track ids, so the check below looks each one
    // up to get the id that the commands carry.
    std::vector<int> pool = QuestionBank::playlistTracks("103");
    std::set<double> asked;
    std::size_t questions = 0;
    std::vector<Sent> log;
    playRight(log);
    for (const Sent& m : log) {
        if (m.command == "initQuestion") {
            asked.insert(m.params["trackId"].toNumber());
            ++questions;
        }
    }
    ASSERT_FALSE(asked.empty());
    for (double trackId : asked) {
        bool inPlaylist = false;
        for (int i : pool) {
            inPlaylist = inPlaylist || QuestionBank::tracks()[i].trackId == trackId;
        }
        EXPECT_TRUE(inPlaylist) << trackId;
    }
    // The set holds each track once, so it is as large as the number of questions only if none was
    // asked twice.
    EXPECT_EQ(asked.size(), questions) << "a game's questions on twelve tracks repeat none";
}

// Whatever the bots and the player do, no command before a question's reveal spells its
// right answer; the four choices name it among others, never which one it is.
TEST_F(GameDirectorTest, TheRightAnswerReachesNoPlayerBeforeTheReveal) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        make("", seed);
        director->seatHuman(player(ME, "Bob"));
        director->seatHuman(player(FRIEND, "Ann"));
        // Empty while no answer has to be kept secret. It is filled when the director first has
        // one and cleared at the reveal. This relies on correctAnswer() being empty between a
        // reveal and the next question; an old answer would be picked up again here.
        std::string answer;
        int reveals = 0;
        for (int i = 0; i < 600 && !director->finished(); ++i) {
            if (answer.empty() && director->correctAnswer() != "") {
                answer = director->correctAnswer();
            }
            // Ann finds every typed answer: Bob still must not read it before the reveal.
            if (!answer.empty() && director->pendingStep() == "botBuzz") {
                director->onCommand(FRIEND, "buzz", rt::Value::object());
                director->onCommand(FRIEND, "answer", rt::Value::object({{"answerLabel", answer}}));
            }
            director->step();
            for (const Sent& m : take()) {
                if (m.to != ME) {
                    continue;
                }
                if (m.command == "reveal") {
                    EXPECT_EQ(m.params["correctAnswer"].toString(), answer);
                    ++reveals;
                    answer.clear();
                    continue;
                }
                // The choices have to contain the right label, so they are exempt from the text
                // search; what must not be sent is the index of the right one.
                if (answer.empty() || m.command == "altAnswers") {
                    continue;
                }
                std::string json = m.params.toJson();
                EXPECT_EQ(json.find(answer), std::string::npos) << m.command << " " << json;
                EXPECT_FALSE(m.params.has("correctAnswerId")) << m.command;
            }
        }
        // Makes sure the game ran through enough questions for the search to have had something to
        // look at.
        EXPECT_GT(reveals, 5);
    }
}

TEST_F(GameDirectorTest, TheDebugCommandIsAnsweredOnlyInDebugMode) {
    // Without debug the command gets no reply at all, not even a refusal. With it, the answer
    // comes back as a chat message of type DEBUG.
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        GameDirector::Options o;
        o.scripted = true;
        o.debug = debug;
        director = std::make_unique<GameDirector>(
            o, [this](double to, const std::string& command, const rt::Value& params) {
                sent.push_back({to, command, params.clone()});
            });
        director->seatHuman(player(ME, "Bob"));
        openFirstQuestion();
        take();
        director->onCommand(ME, "getCorrectAnswer", rt::Value::object());
        auto reply = take();
        if (!debug) {
            EXPECT_TRUE(reply.empty());
            continue;
        }
        ASSERT_EQ(names(reply), std::vector<std::string>{"messageReceived"});
        EXPECT_EQ(reply[0].params["type"].toString(), "DEBUG");
        EXPECT_EQ(reply[0].params["message"].toString(), director->correctAnswer());
    }
}

}  // namespace
}  // namespace devserver
