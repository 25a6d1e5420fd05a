// The cost of the live game model for one realistic question: the server's commands from
// "initQuestion" to "reveal", through onGameCommand, plus the display frame that runs the
// delayed steps. The model must cost well under one millisecond per question.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "classes/LiveGame.h"
#include "platform/core/Clock.h"
#include "support/FakeGameConnection.h"
#include "utils/Config.h"
#include "utils/Updater.h"

namespace {

using namespace velto;

// Must equal the number of onGameCommand calls in the timed loop, since the command rate is scaled
// by it: 1000 iterations count as 6000 commands.
constexpr int COMMANDS_PER_QUESTION = 6;
// Carries the figure from the benchmark to main. The library may call the benchmark several times
// while it settles the iteration count, and the last call's value is the one kept.
double lastMicrosPerQuestion = 0;

// The parse result is dereferenced unchecked, so pass only literals known to be valid JSON.
rt::Value json(const char* text) {
    return *rt::Value::parseJson(text);
}

void BM_LiveGameQuestion(benchmark::State& state) {
    // Time moves only when the loop advances this clock, so delayed steps fall due without any
    // real waiting.
    rt::ScopedManualClock clock;
    Updater::init({}, false);
    Config::setValue("DEFAULT_LAG", 500);
    auto me = Player::create();
    me->AMFUserId = 1234;
    me->_pseudo = "1234Bob";
    me->stats = json(R"({"nbGamesWon":3,"nbCorrectAnswers":12,"topics":[0,0,0,0]})");
    Player::setMe(me);

    test::FakeGameConnection conn;
    conn.joinRoom();
    auto game = std::make_unique<LiveGame>(GameData(), conn);
    game->onGameCommand("initGame", json(R"({"gameId":1,"players":[
        {"AMFUserId":1234,"pseudo":"1234Bob"},{"AMFUserId":2,"pseudo":"2Ann"},
        {"AMFUserId":3,"pseudo":"3Cid"},{"AMFUserId":4,"pseudo":"4Dee"},
        {"AMFUserId":5,"pseudo":"5Eve"},{"AMFUserId":6,"pseudo":"6Fay"}]})"));
    game->onGameCommand("startGame", rt::Value());
    game->onGameCommand("startRound", 1);

    // The payloads are parsed once, ahead of the timed loop, so that JSON parsing stays out of the
    // cost per question.
    const rt::Value question = json(R"({"questOrder":1,"questTotal":10,"questType":1,"points":3,
        "id":77,"trackId":9,"topicId":3,"theme":"Pop","pictures":{"artist":"http://a/p.jpg"},
        "extracts":[{"previewData":"http://a/x.mp3","extractId":901,"providerId":3}]})");
    const rt::Value start = json(R"({"totalTime":20000,"maxBuzzTime":2000})");
    const rt::Value buzz =
        json(R"({"AMFUserId":2,"buzzType":"strong","time":1500,"timeLeft":19000})");
    const rt::Value answer =
        json(R"({"AMFUserId":2,"label":"Queen","success":true,"time":1500,"score":3})");
    const rt::Value result = json(R"([{"AMFUserId":2,"rank":1,"score":3,"points":[{"value":3}]},
        {"AMFUserId":1234,"rank":2,"score":0},{"AMFUserId":3,"rank":3,"score":0}])");
    const rt::Value reveal = json(R"({"correctAnswer":"Queen","correctAnswerId":0})");

    auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        game->onGameCommand("initQuestion", question);
        game->onGameCommand("startQuestion", start);
        game->onGameCommand("onBuzz", buzz);
        game->onGameCommand("onAnswer", answer);
        game->onGameCommand("result", result);
        game->onGameCommand("reveal", reveal);
        // The follow-up of the reveal and any pending step run in the next frames.
        clock.advance(7000);
        // Must follow the advance: the update then sees a clock 7000 ms further on, and steps that
        // fell due in that span can run inside the same iteration.
        Updater::update();
        benchmark::DoNotOptimize(game->state());
    }
    auto spent =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin);
    // The mean over all iterations: 50000 us spent on 1000 questions gives 50 us each.
    lastMicrosPerQuestion = spent.count() / static_cast<double>(state.iterations());

    state.counters["commands"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * COMMANDS_PER_QUESTION,
                           benchmark::Counter::kIsRate);
    state.counters["us_per_question"] = lastMicrosPerQuestion;

    // The game is closed and destroyed while the connection, the player and the updater it was
    // built on still exist; the shared state is reset only afterwards.
    game->closeGame("EXIT");
    game.reset();
    Player::setMe(nullptr);
    Updater::reset();
    Config::reset();
}
BENCHMARK(BM_LiveGameQuestion);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken out the flags it knows, so whatever remains is an error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The limit decides the exit code as well as the printed verdict, so a script can rely on it:
    // 999 us returns 0, 1000 us returns 1.
    bool ok = lastMicrosPerQuestion < 1000;
    std::printf("LiveGame: %.1f us per question of %d commands (target: well under 1000 us): %s\n",
                lastMicrosPerQuestion, COMMANDS_PER_QUESTION, ok ? "met" : "NOT MET");
    return ok ? 0 : 1;
}
