/*
 * Puts a live game screen through its states and checks what the player then sees and hears:
 * lighting, sounds, chat, track pictures, header, layer slides, quit button and debug tools. A
 * test feeds the game with server calls, with setState or by dispatching its signals, moves the
 * clock with run, and then reads the view, the sound manager or the drawn pixels. Time adds up
 * across successive run calls, so many of the figures passed to run only make sense as running
 * totals. Quality, random look source, tooltips, back actions, debug flag and sounds are shared by
 * the whole process, so the fixture puts them back in TearDown. Some tests call TearDown and SetUp
 * themselves to give a case a fresh world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <cairo.h>

#include "platform/sound/SoundData.h"
#include "platform/sound/SoundManager.h"
#include "utils/BackKeyStack.h"
#include "utils/Device.h"
#include "view/HUD/HUDDisconnect.h"
#include "view/HUD/HUDPlaylistName.h"
#include "view/Tooltip.h"
#include "view/game/EqualizerMasters.h"
#include "view/game/EqualizerNC.h"
#include "view/game/EqualizerPsyche.h"
#include "view/game/EqualizerRock.h"
#include "view/game/GameScreenWorld.h"

namespace velto {
namespace {

using test::J;

// The look, lighting, sounds, pictures, way out and debug tools of the game screen.
class GameViewPhasesTest : public test::GameScreenWorld {
  protected:
    void SetUp() override {
        GameScreenWorld::SetUp();
        // Comes after the base set-up, so a test starts on a reset sound manager and has to load
        // any sound whose playing it wants to follow, as loadSilence does.
        rt::SoundManager::resetShared();
    }
    void TearDown() override {
        GameScreenWorld::TearDown();
        // These settings outlive the fixture object. Without the resets, a test that lowers the
        // quality, swaps the random source or turns debug on would change the tests run after it.
        Device::quality = Device::QUALITY_HIGH;
        test::fixGameLook();
        Tooltip::reset();
        BackKeyStack::clear();
        Config::setDEBUG(false);
        rt::SoundManager::resetShared();
    }

    // A second screen over a game of its own (the world's screen stays as it is).
    std::shared_ptr<GameView> screenOf(const std::string& mode) {
        // The extra game uses the world's connection, but its screen is not put on the stage. The
        // caller disposes the returned screen.
        GameData data;
        data.setMode(mode);
        games.push_back(std::make_unique<LiveGame>(data, conn));
        return GameView::create(games.back().get());
    }
    // Tells which of the five visualisers the screen hosts.
    static std::string visualiserOf(const GameView& v) {
        // The strings returned are spelled like the look names, so a test can compare them
        // directly with look().name(). A null equalizer fails each cast and gives "none".
        IEqualizer* e = v.visualiser()->equalizer().get();
        if (dynamic_cast<EqualizerMasters*>(e)) {
            return "Masters";
        }
        if (dynamic_cast<EqualizerRock*>(e)) {
            return "Rock";
        }
        if (dynamic_cast<EqualizerNC*>(e)) {
            return "NightClub";
        }
        if (dynamic_cast<EqualizerPsyche*>(e)) {
            return "Psyche";
        }
        return "none";
    }
    // A sound long enough to stay playing through a test.
    static void loadSilence(const std::string& name) {
        // 44100 * 2 * 60 makes 5,292,000 zero samples. The length matters because isPlaying must
        // turn false only when the screen stops the sound, not because the sound ran out.
        std::vector<float> samples(44100 * 2 * 60, 0.0f);
        rt::SoundManager::shared().addSound(name, std::make_shared<rt::SoundData>(samples));
    }
    int played(const char* name) const { return rt::SoundManager::shared().playCount(name); }
    // The question of buzz time with pictures read from the data folder.
    void toBuzzTimeWithPictures(int questType, const std::string& pictures) {
        // The order is that of a real game: seats, start, round, question, then its clock. The
        // pictures argument is pasted into the JSON unquoted, so it must itself be a JSON value
        // such as "{}". The closing 50 ms already count as buzz time, which tests timing a picture
        // must add to their own runs.
        seatSix();
        server("startGame");
        server("startRound", rt::Value(1));
        run(1000);
        std::string q = R"({"questOrder":2,"questTotal":10,"id":601,"extracts":[],"questType":)" +
                        std::to_string(questType) + R"(,"pictures":)" + pictures + "}";
        server("initQuestion", J(q.c_str()));
        server("startQuestion", J(R"({"totalTime":20000,"maxBuzzTime":2000})"));
        run(50);
    }
    bool pictureShows() const {
        // The clip is null until a first picture has been shown, and afterwards stays in place
        // while hidden. A picture in mid-fade still has some alpha and so counts as showing.
        const auto& pic = view->trackPicture();
        return pic && pic->visible() && pic->alpha() > 0;
    }
    std::shared_ptr<rt::DisplayObjectContainer> pictureHolder() const {
        // Dereferences the picture clip, so call it only once trackPicture() is known to be set.
        return view->trackPicture()->findChild<rt::DisplayObjectContainer>("container_pic");
    }

    // The mean brightness of the stage as drawn, 0 to 255.
    double brightness() {
        // A step draws the present state first, and the flush makes cairo finish pending drawing
        // before the bytes are read directly.
        host->step();
        cairo_surface_t* surface = host->surface();
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int w = cairo_image_surface_get_width(surface);
        int h = cairo_image_surface_get_height(surface);
        int stride = cairo_image_surface_get_stride(surface);
        double sum = 0;
        for (int y = 0; y < h; ++y) {
            // The stride is in bytes and may exceed w * 4, so rows are found by stride and only
            // then read as 32-bit pixels, with red in bits 16 to 23, green in 8 to 15 and blue in
            // 0 to 7.
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            for (int x = 0; x < w; ++x) {
                std::uint32_t p = row[x];
                // The three weights add up to 1, which keeps the result within 0 to 255: a white
                // pixel gives 255, a pure green one about 150.
                sum += 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
            }
        }
        return sum / (static_cast<double>(w) * h);
    }
    // The world's screen rebuilt over a game of `mode` with the random looks answering `pick`.
    void rebuild(const std::string& mode, int pick) {
        // The old screen goes before the old game, because assigning to game below destroys the
        // LiveGame that the screen was built on.
        view->dispose();
        host->stage().removeChild(view);
        // Set before showScreen, since the look is picked while the screen is being made. The pick
        // is captured by value because the source stays installed after this function returns.
        GameLook::setRandomSource([pick](int) { return pick; });
        GameData data;
        data.setMode(mode);
        game = std::make_unique<LiveGame>(data, conn);
        listen();
        showScreen();
    }

    // Owns the games made by screenOf, as GameView::create receives only a raw pointer. They live
    // until the fixture itself is destroyed, so a screen may still be used anywhere in the test
    // body.
    std::vector<std::unique_ptr<LiveGame>> games;
};

// Both kinds name the same file, so tests tell the artist picture from the album one by the clip's
// label, not by the image.
constexpr const char* PICTURES = R"({"artist":"news/tonight.png","album":"news/tonight.png"})";

TEST_F(GameViewPhasesTest, TheLookIsMastersForMastersGamesElseOneOfThreeAtRandom) {
    struct Case {
        const char* mode;
        int random;
        const char* look;
        bool overlay;
    };
    // Answers 0, 1 and 2 stand for Rock, NightClub and Psyche. Out of range they wrap: 7 leaves 1
    // when divided by 3, giving NightClub, and -1 wraps to 2, giving Psyche. The mode is matched
    // with its case, so "master" is treated as an ordinary game.
    const Case cases[] = {
        {"MASTER", 0, "Masters", true},
        {"MASTER", 2, "Masters", true},
        {"", 0, "Rock", false},
        {"PUBLIC", 1, "NightClub", false},
        {"", 2, "Psyche", false},
        {"master", 1, "NightClub", false},
        // A source answering out of its range still gives one of the three.
        {"", 7, "NightClub", false},
        {"", -1, "Psyche", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.random));
        int asked = 0;
        // The source refers to locals of this loop pass, so it must not be called after the pass
        // ends. The next pass replaces it, and the nullptr after the loop removes the last one.
        GameLook::setRandomSource([&c, &asked](int n) {
            asked = n;
            return c.random;
        });
        auto screen = screenOf(c.mode);
        EXPECT_EQ(screen->look().name(), c.look);
        EXPECT_EQ(visualiserOf(*screen), c.look);
        // Still 0 for a masters game, which shows that the random source was not consulted at all;
        // otherwise it was asked for one of 3.
        EXPECT_EQ(asked, std::string(c.mode) == "MASTER" ? 0 : 3);
        // Both lighting layers are the look's own clip, under the visualiser, and the
        // overlay above it.
        auto layer = screen->findChild<rt::DisplayObjectContainer>("container_bg");
        EXPECT_EQ(screen->look().backgroundSymbol(), std::string("mcBG") + c.look);
        for (const auto& bg : {screen->bg1(), screen->bg2()}) {
            EXPECT_TRUE(bg->hasLabel("DARK") && bg->hasLabel("NORMALE") && bg->hasLabel("LIGHT"));
        }
        // A higher child index is drawn later, so these comparisons check the stacking: bg1, then
        // bg2, then the visualiser.
        EXPECT_LT(layer->getChildIndex(screen->bg1().get()),
                  layer->getChildIndex(screen->bg2().get()));
        EXPECT_LT(layer->getChildIndex(screen->bg2().get()),
                  layer->getChildIndex(screen->visualiser().get()));
        EXPECT_EQ(screen->bgOver() != nullptr, c.overlay);
        if (c.overlay) {
            EXPECT_EQ(layer->getChildIndex(screen->bgOver().get()), layer->numChildren() - 1);
        }
        screen->dispose();
    }
    // The default source gives each of the three, never masters.
    GameLook::setRandomSource(nullptr);
    std::set<std::string> seen;
    // The loop stops as soon as three different names have come up. The limit of 200 only keeps a
    // source that never gives one of them from looping for ever; with equal chances, missing one
    // in 200 draws is practically impossible.
    for (int i = 0; i < 200 && seen.size() < 3; ++i) {
        seen.insert(GameLook::choose("").name());
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Rock", "NightClub", "Psyche"}));
}

// Each look lit three clearly different ways, drawn at waiting, question and reveal.
TEST_F(GameViewPhasesTest, EveryLookIsLitDimWhileWaitingAndBrightAtTheReveal) {
    struct Look {
        const char* mode;
        int pick;
        const char* name;
    };
    // The pick follows the same 0, 1, 2 order as the random looks. For the masters game it has no
    // effect, because the mode alone decides.
    for (const Look& l : {Look{"MASTER", 0, "Masters"}, Look{"", 0, "Rock"},
                          Look{"", 1, "NightClub"}, Look{"", 2, "Psyche"}}) {
        SCOPED_TRACE(l.name);
        rebuild(l.mode, l.pick);
        ASSERT_EQ(view->look().name(), l.name);
        seatSix();
        std::vector<double> lit;
        for (const char* ambiance : {"DARK", "NORMALE", "LIGHT"}) {
            // A duration of 0 sets the light at once, so the brightness is not measured in the
            // middle of a fade. The 50 ms let the change reach the drawn clips.
            view->setAmbiance(ambiance, 0);
            run(50);
            lit.push_back(brightness());
        }
        // The margin of 8 on the 0 to 255 scale asks for a difference that can be seen, not one
        // that rounding or a moving visualiser could cause.
        EXPECT_GT(lit[1], lit[0] + 8) << "questions are lit above the waiting room";
        EXPECT_GT(lit[2], lit[1] + 8) << "the reveal is the brightest";
        view->setAmbiance("DARK", 0);
        run(2000);
        shot(std::string("look-") + l.name + "-waiting");
        server("startGame");
        server("startRound", rt::Value(1));
        run(1000);
        server("initQuestion", J(QUESTION));
        server("startQuestion", J(R"({"totalTime":20000,"maxBuzzTime":2000})"));
        run(1500);
        shot(std::string("look-") + l.name + "-question");
        server("reveal", J(R"({"correctAnswer":"Queen","correctAnswerId":0})"));
        run(1500);
        shot(std::string("look-") + l.name + "-reveal");
    }
}

TEST_F(GameViewPhasesTest, AtHighQualityTheLightingCrossFadesBelowItSwitches) {
    // Made at "DARK" with no fade.
    run(50);
    EXPECT_EQ(view->ambiance(), "DARK");
    EXPECT_EQ(view->bg2()->alpha(), 1);

    // A cross-fade hands the old label to bg1 underneath and gives the new one to bg2, which
    // starts transparent and rises over it. Once bg2 is opaque, bg1 can be hidden without any
    // visible change.
    view->setAmbiance("LIGHT", 1000);
    EXPECT_EQ(view->bg1()->currentLabel(), "DARK");
    EXPECT_TRUE(view->bg1()->visible());
    EXPECT_EQ(view->bg2()->currentLabel(), "LIGHT");
    EXPECT_EQ(view->bg2()->alpha(), 0);
    run(500);
    // Halfway through the 1000 ms fade. The tolerance allows for time advancing in whole frames.
    EXPECT_NEAR(view->bg2()->alpha(), 0.5, 0.06);
    EXPECT_TRUE(view->bg1()->visible());
    run(550);
    EXPECT_EQ(view->bg2()->alpha(), 1);
    EXPECT_FALSE(view->bg1()->visible()) << "the old lighting goes once covered";

    // The lighting already shown starts no fade unless forced.
    view->setAmbiance("LIGHT", 1000);
    EXPECT_EQ(view->bg2()->alpha(), 1);
    // The third argument forces the fade: bg2 restarts from 0 even though the label is unchanged.
    // The run below lets it finish before the next check.
    view->setAmbiance("LIGHT", 1000, true);
    EXPECT_EQ(view->bg2()->alpha(), 0);
    run(1050);

    // A label the clip lacks shows its first frame.
    view->setAmbiance("STROBE", 0);
    run(50);
    EXPECT_EQ(view->bg2()->currentFrame(), 1);

    // Below high quality the roles swap: bg1 carries the lighting at full alpha, bg2 stays hidden
    // and the 1000 ms are ignored. The tween check makes sure that no fade is running unseen on
    // the hidden layer.
    Device::quality = Device::QUALITY_MEDIUM;
    view->setAmbiance("NORMALE", 1000);
    EXPECT_EQ(view->ambiance(), "NORMALE");
    EXPECT_TRUE(view->bg1()->visible());
    EXPECT_EQ(view->bg1()->alpha(), 1);
    EXPECT_FALSE(view->bg2()->visible());
    EXPECT_FALSE(rt::Tweener::isTweening(static_cast<rt::Tweenable*>(view->bg2().get())));
    view->setAmbiance("LIGHT", 300);
    EXPECT_EQ(view->ambiance(), "LIGHT");
    EXPECT_FALSE(view->bg2()->visible());
}

// Lighting and sounds of each state of the game.
TEST_F(GameViewPhasesTest, EachStateSetsItsLightingAndPlaysItsSounds) {
    // Loaded before any player is seated, so that the waiting music has something to play and
    // isPlaying can report it.
    loadSilence("music_waiting");
    toBuzzTime(SQUARE_QUESTION);
    struct Step {
        LiveGame::State state;
        const char* ambiance;
        bool waitingMusic;
        int applause;
    };
    // The applause column is a running total since resetCounts, not a count per state. QUALIF
    // brings it to 1, and END_QUESTION, still at 1, therefore adds none. The order of the rows
    // matters for this and for the music, which must stop on leaving INITIALIZED.
    const Step steps[] = {
        {LiveGame::STATE_INITIALIZED, "DARK", true, 0},
        {LiveGame::STATE_READY, "DARK", false, 0},
        {LiveGame::STATE_WAITING_QUESTION, "DARK", false, 0},
        {LiveGame::STATE_BUZZ_TIME, "NORMALE", false, 0},
        {LiveGame::STATE_SQUARE_TIME, "NORMALE", false, 0},
        {LiveGame::STATE_ANSWER_TIME, "NORMALE", false, 0},
        {LiveGame::STATE_WAITING_RESULT, "DARK", false, 0},
        {LiveGame::STATE_INACTIVE, "DARK", false, 0},
        {LiveGame::STATE_REVEAL, "LIGHT", false, 0},
        {LiveGame::STATE_DISCONNECTED, "DARK", false, 0},
        {LiveGame::STATE_QUALIF, "LIGHT", false, 1},
        {LiveGame::STATE_END_QUESTION, "LIGHT", false, 1},
    };
    rt::SoundManager::shared().resetCounts();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.state);
        game->setState(s.state);
        run(50);
        EXPECT_EQ(view->ambiance(), s.ambiance);
        EXPECT_EQ(rt::SoundManager::shared().isPlaying("music_waiting"), s.waitingMusic);
        EXPECT_EQ(played("applause_medium"), s.applause);
    }
    // One start over the whole walk: no state after INITIALIZED sets the waiting music going
    // again.
    EXPECT_EQ(played("music_waiting"), 1);
    auto events = takeEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "buddy playing_1"), events.end());
}

// The chat opens while players wait and at each reveal and closes while they buzz; the waiting
// room shows the other players' desks; the start of play is tracked once.
TEST_F(GameViewPhasesTest, TheChatAndTheWaitingRoomFollowTheStates) {
    seatSix();
    for (const auto& desk : view->pupitres()) {
        EXPECT_TRUE(desk->visible()) << desk->pupitre()->slot;
    }
    toBuzzTime(SQUARE_QUESTION);
    struct Step {
        LiveGame::State state;
        bool chatOpen;
    };
    // Open and closed states alternate, so most rows have to change the chat rather than find it
    // already right. BUZZ_TIME comes up twice more after toBuzzTime, which also tests that the
    // start of play is tracked just once.
    const Step steps[] = {
        {LiveGame::STATE_INITIALIZED, true}, {LiveGame::STATE_BUZZ_TIME, false},
        {LiveGame::STATE_REVEAL, true},      {LiveGame::STATE_WAITING_QUESTION, true},
        {LiveGame::STATE_BUZZ_TIME, false},  {LiveGame::STATE_SQUARE_TIME, false},
        {LiveGame::STATE_REVEAL, true},      {LiveGame::STATE_DISCONNECTED, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.state);
        game->setState(s.state);
        run(50);
        EXPECT_EQ(view->chatBox()->canSendMessage(), s.chatOpen);
    }
    auto events = takeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "track gameStart"), 1);

    // A new question folds the chat's history (shown in debug mode).
    game->setState(LiveGame::STATE_REVEAL);
    // Shown by hand, since the check after initQuestion proves nothing unless the history was
    // visible before.
    view->chatBox()->clipHistory()->setVisible(true);
    server("initQuestion", J(QUESTION));
    EXPECT_FALSE(view->chatBox()->clipHistory()->visible());
}

// "chrono_tick" at 3, 2 and 1 s left while waiting or asking, "timeout" at 0 only while asking.
TEST_F(GameViewPhasesTest, TheCountdownTicksAndTimesOutByState) {
    toBuzzTime(SQUARE_QUESTION);
    struct Case {
        LiveGame::State state;
        int ticks, timeouts;
    };
    const Case cases[] = {
        {LiveGame::STATE_BUZZ_TIME, 3, 1},      {LiveGame::STATE_SQUARE_TIME, 3, 1},
        {LiveGame::STATE_INITIALIZED, 3, 0},    {LiveGame::STATE_ANSWER_TIME, 0, 0},
        {LiveGame::STATE_WAITING_RESULT, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Stops the countdown left by the previous case, whose ticks could otherwise be counted
        // here. Going through BUZZ_TIME gives the cases the same state to start from, and the
        // assertion confirms that the game accepted the one under test.
        game->chrono()->stop();
        game->setState(LiveGame::STATE_BUZZ_TIME);
        game->setState(c.state);
        ASSERT_EQ(game->state(), c.state);
        rt::SoundManager::shared().resetCounts();
        // 5 s left once the lag is added.
        game->chrono()->start(5000 - Config::getNum("DEFAULT_LAG"));
        run(4000);
        // At 4000 ms one second is left, so a timeout here would be early. The next run ends at
        // 5500 ms, past zero.
        EXPECT_EQ(played("timeout"), 0);
        run(1500);
        EXPECT_EQ(played("chrono_tick"), c.ticks);
        EXPECT_EQ(played("timeout"), c.timeouts);
    }
}

TEST_F(GameViewPhasesTest, ThePreQuestionCountdownSilencesAllAndClosesTheChat) {
    loadSilence("music_waiting");
    seatSix();
    EXPECT_TRUE(rt::SoundManager::shared().isPlaying("music_waiting"));
    ASSERT_TRUE(view->chatBox()->canSendMessage());
    // Dispatched directly on the game, with no change of state, so the silence and the closed chat
    // can only come from the countdown signal. Its 4000 ms select the sound "countdown4".
    game->onCountdown.dispatch(4000);
    EXPECT_FALSE(rt::SoundManager::shared().isPlaying("music_waiting"));
    EXPECT_EQ(played("countdown4"), 1);
    EXPECT_FALSE(view->chatBox()->canSendMessage());
}

// The artist picture 9 s into buzz time of an artist question, until the answer; the album
// picture at the reveal for 6 s; fitted into 160 x 160.
TEST_F(GameViewPhasesTest, TrackPicturesShowOnTimeAndGoAway) {
    toBuzzTimeWithPictures(1, PICTURES);
    // With the 50 ms already spent in buzz time this makes 8850 ms, just short of the 9 s. The
    // next 300 ms bring it to 9150.
    run(8800);
    EXPECT_FALSE(view->trackPicture());
    run(300);
    ASSERT_TRUE(view->trackPicture());
    run(1000);
    EXPECT_TRUE(pictureShows());
    EXPECT_EQ(view->trackPicture()->currentLabel(), "artist");
    EXPECT_EQ(view->trackPicture()->parent()->name(), "container_pics");
    shot("artist-picture");
    ASSERT_EQ(pictureHolder()->numChildren(), 1);
    auto picture = pictureHolder()->getChildAt(0);
    EXPECT_LE(picture->width(), GameView::PICTURE_SIZE + 0.01);
    EXPECT_LE(picture->height(), GameView::PICTURE_SIZE + 0.01);
    EXPECT_GT(picture->width(), 0);
    // Shown 3 s, then a 1 s fade, then hidden and let go.
    run(3100);
    EXPECT_FALSE(pictureShows());
    EXPECT_EQ(pictureHolder()->numChildren(), 0);

    server("reveal", J(R"({"correctAnswer":"Queen"})"));
    run(1100);
    EXPECT_TRUE(pictureShows());
    EXPECT_EQ(view->trackPicture()->currentLabel(), "album");
    shot("album-picture");
    // Reaches 6900 ms after the reveal, when the picture is still at least partly visible. The
    // last run ends at 8200 ms, after its fade.
    run(5800);
    EXPECT_TRUE(pictureShows());
    run(1300);
    EXPECT_FALSE(pictureShows());
}

TEST_F(GameViewPhasesTest, AnAnswerFirstCancelsTheArtistPictureAndBuzzTimeAgainReschedules) {
    toBuzzTimeWithPictures(1, PICTURES);
    run(5000);
    game->setState(LiveGame::STATE_ANSWER_TIME);
    // Ends some 11 s after buzz time began, well past the moment the picture was due.
    run(6000);
    EXPECT_FALSE(view->trackPicture()) << "cancelled at the answer";

    game->setState(LiveGame::STATE_BUZZ_TIME);
    run(4000);
    // Entering buzz time again must not restart the wait. The next run ends 9100 ms after the
    // first entry but only 5100 ms after this one, so a picture there belongs to the first
    // schedule.
    game->setState(LiveGame::STATE_BUZZ_TIME);
    run(5100);
    ASSERT_TRUE(view->trackPicture()) << "9 s after the first buzz time";
    run(1000);
    EXPECT_TRUE(pictureShows());
    // The first call to run cancels the other: no second showing 4 s later.
    run(3100);
    EXPECT_FALSE(pictureShows());
    // Ends 14200 ms after the first entry. A second schedule would have come due at 4000 + 9000 =
    // 13000 ms and would be showing by now.
    run(1000);
    EXPECT_FALSE(pictureShows());
}

TEST_F(GameViewPhasesTest, MissingFailedAndLatePicturesAreNotShown) {
    struct Case {
        const char* what;
        int questType;
        const char* pictures;
    };
    const Case cases[] = {
        {"a title question has no artist picture", 2, PICTURES},
        {"no pictures", 1, "{}"},
        {"empty address", 1, R"({"artist":"","album":""})"},
        {"a list with no entries", 1, R"({"artist":[],"album":[]})"},
        {"a file that is not there", 1, R"({"artist":"news/none.png","album":"news/none.png"})"},
        {"outside the data folder", 1, R"({"artist":"../x.png","album":"/etc/passwd"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        toBuzzTimeWithPictures(c.questType, c.pictures);
        run(9500);
        EXPECT_FALSE(pictureShows());
        // The title question is left out here because its list holds a good album picture, which
        // the reveal would rightly show.
        if (c.questType == 1) {
            server("reveal", J(R"({"correctAnswer":"Queen"})"));
            run(1500);
            EXPECT_FALSE(pictureShows());
        }
    }

    // A picture still loading when the screen moves on, or goes, is dropped.
    TearDown();
    SetUp();
    toBuzzTimeWithPictures(1, PICTURES);
    // Asks for a picture directly and changes state before the clock moves, so the load is still
    // pending. Only about 2 s of run time follow, so the 9 s artist schedule plays no part.
    view->showTrackPicture("album", 6);
    game->setState(LiveGame::STATE_ANSWER_TIME);
    run(2000);
    EXPECT_FALSE(view->trackPicture());
    view->showTrackPicture("album", 6);
    // The view pointer is still held after dispose, so trackPicture can be read once the late load
    // has had time to finish.
    view->dispose();
    run(2000);
    EXPECT_FALSE(view->trackPicture());
}

TEST_F(GameViewPhasesTest, PicturesInAListOrEncodedAreFound) {
    // "bmV3cy90b25pZ2h0LnBuZw==" is "news/tonight.png".
    for (const char* pictures :
         {R"({"album":[{"url":"news/tonight.png"},{"url":"news/none.png"}]})",
          R"({"album":"bmV3cy90b25pZ2h0LnBuZw=="})"}) {
        SCOPED_TRACE(pictures);
        TearDown();
        SetUp();
        seatSix();
        server("startGame");
        server("startRound", rt::Value(1));
        run(1000);
        // Only the list form contains a bracket, so this picks out the encoded string, and that
        // question alone carries the "encrypted" flag. In the list, the second entry is the absent
        // news/none.png, so a picture showing means that the first was used.
        bool encoded = std::string(pictures).find("[") == std::string::npos;
        std::string q = std::string(R"({"questOrder":1,"questTotal":10,"id":7,"questType":2,)") +
                        (encoded ? R"("encrypted":1,)" : "") + R"("pictures":)" + pictures + "}";
        server("initQuestion", J(q.c_str()));
        server("startQuestion", J(R"({"totalTime":20000,"maxBuzzTime":2000})"));
        run(50);
        server("reveal", J(R"({"correctAnswer":"Queen"})"));
        run(1100);
        EXPECT_TRUE(pictureShows());
    }
}

TEST_F(GameViewPhasesTest, TheHeaderNamesThePlaylistAndAPrivateGame) {
    struct Case {
        const char* init;
        const char* mode;
        const char* name;
    };
    const Case cases[] = {
        {R"({"gameId":5,"playlistId":"p9","playlistLbl":"Summer Hits",
        "players":[{"AMFUserId":1234,"pseudo":"1234Bob"}]})",
         "", "SUMMER HITS"},
        {R"({"gameId":6,"privateId":"AB12","playlistId":"p9","playlistLbl":"Rock",
        "players":[{"AMFUserId":1234,"pseudo":"1234Bob"}]})",
         "PRIVATE GAMES", "ROCK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the screen, so that the label is already there when the rebuilt game
        // receives its playlist. The rebuild also keeps the first case's game from leaking into
        // the second.
        auto label = HUDPlaylistName::create();
        rebuild("", 0);
        server("initGame", J(c.init));
        run(100);
        EXPECT_EQ(label->txtMode()->text(), c.mode);
        EXPECT_EQ(label->tf()->text(), c.name);
        label->dispose();
    }
}

// A mobile keyboard opening over the typed answer lifts the upper layers out of its way and
// hides the header; each slide starts from the layers' rest, so repeated slides never drift.
TEST_F(GameViewPhasesTest, TheTextInputSlideLiftsTheUpperLayersWithoutDrifting) {
    toBuzzTime();
    auto chrono = view->findChild<rt::DisplayObject>("container_chrono");
    auto box = view->findChild<rt::DisplayObject>("container_questionbox");
    auto bars = view->findChild<rt::DisplayObject>("container_fightbars");
    const double chronoRest = chrono->y(), boxRest = box->y(), barsRest = bars->y();
    // The second pass sends true again with no false in between. The layers are then lifted, yet
    // must be back at rest 200 ms later and end one lift up, not two. A slide reckoned from the
    // current position would fail here.
    for (int i = 0; i < 2; ++i) {
        game->onTextInput.dispatch(true);
        run(200);
        EXPECT_EQ(chrono->y(), chronoRest) << "the slide waits 0.3 s";
        run(800);
        EXPECT_NEAR(chrono->y(), chronoRest - GameView::TEXT_INPUT_LIFT, 0.01);
        EXPECT_NEAR(box->y(), boxRest - GameView::TEXT_INPUT_LIFT, 0.01);
        EXPECT_EQ(bars->y(), barsRest) << "the duel bars move only in the duel";
    }
    // The false arrives after 100 ms, inside the 0.3 s delay, so the pending lift must be dropped
    // and not run after the return to rest.
    game->onTextInput.dispatch(true);
    run(100);
    game->onTextInput.dispatch(false);
    run(500);
    EXPECT_NEAR(chrono->y(), chronoRest, 0.01);
    EXPECT_NEAR(box->y(), boxRest, 0.01);
}

TEST_F(GameViewPhasesTest, TheQuitButtonRunsTheBackActionAndItsTooltipFollowsTheLeavePermission) {
    // The button has to exist before the screen that binds to it, hence the screen is disposed and
    // made again over the same game.
    auto button = HUDDisconnect::create();
    view->dispose();
    host->stage().removeChild(view);
    view = GameView::create(game.get());
    host->stage().addChild(view);
    EXPECT_EQ(Tooltip::textIdOf(button), "");
    int backs = 0;
    BackKeyStack::add([&backs](const rt::Value&) { ++backs; }, true, "quitGame");
    click(button);
    EXPECT_EQ(backs, 1);

    struct Case {
        bool charged, ok;
        const char* text;
        const char* type;
    };
    // The warning appears only when the game is charged and leaving is not allowed. An uncharged
    // game gives the normal text even when the permission is false. The tooltip type is also the
    // label of the icon's frame.
    const Case cases[] = {
        {true, true, "TOOLTIP_QUIT_GAME_OK", Tooltip::TYPE_NORMAL},
        {true, false, "TOOLTIP_QUIT_GAME_KO", Tooltip::TYPE_WARNING},
        {false, false, "TOOLTIP_QUIT_GAME_OK", Tooltip::TYPE_NORMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        server("setCharged", rt::Value(c.charged ? "Y" : "N"));
        game->onOkToLeave.dispatch(c.ok);
        EXPECT_EQ(Tooltip::textIdOf(button), c.text);
        EXPECT_EQ(Tooltip::typeOf(button), c.type);
        EXPECT_EQ(button->findChild<rt::MovieClip>("icon")->currentLabel(), c.type);
    }
    // A closed screen leaves the button to the next page.
    view->dispose();
    // The back action is still on the stack, so an unchanged count shows that the disposed screen
    // let go of the button.
    click(button);
    EXPECT_EQ(backs, 1) << "a closed screen still answers the quit button";
    EXPECT_EQ(Tooltip::textIdOf(button), "");
    button->dispose();
}

TEST_F(GameViewPhasesTest, DebugPhaseButtonsForceAPhaseTheSeatedPlayersAllow) {
    EXPECT_FALSE(shows("clipDebug")) << "no debug tools outside debug mode";
    // The debug tools are put in while the screen is made, so the flag must be set before the
    // rebuild.
    Config::setDEBUG(true);
    rebuildScreen();
    auto press = [this](int phase) {
        rt::MouseEvent e(rt::MouseEvent::MOUSE_DOWN);
        view->findPath("clipDebug.btnPhase" + std::to_string(phase))->dispatchEvent(e);
        std::vector<std::string> forced;
        // The rfind call with position 0 is a prefix test. It keeps only the forced starts, so
        // other messages sent since the last take do not upset the count.
        for (const std::string& s : takeSent()) {
            if (s.rfind("forceStartGame", 0) == 0) {
                forced.push_back(s);
            }
        }
        return forced;
    };
    seatSix();
    EXPECT_TRUE(shows("clipDebug"));
    shot("debug-buttons");
    struct Case {
        int players, phase;
        bool sent;
    };
    // Player counts only go down, because the loop below can remove players but not seat them. The
    // phases fit 6, 4 and 2 players respectively, and a press for a later phase than the seats
    // allow sends nothing.
    const Case cases[] = {{6, 1, true}, {6, 2, false}, {6, 3, false},
                          {4, 2, true}, {4, 3, false}, {2, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + " players, phase " + std::to_string(c.phase));
        while (game->getNbPlayers() > c.players) {
            auto& desks = game->pupitres();
            // Searches from the last desk back to the nearest one with a player. One is sure to be
            // found, as the loop runs only while more players are seated than the case wants. Its
            // end relies on removePlayer lowering the count.
            auto it = std::find_if(desks.rbegin(), desks.rend(),
                                   [](const PupitrePtr& p) { return p->player() != nullptr; });
            server(
                "removePlayer",
                J(("{\"AMFUserId\":" + std::to_string((*it)->player()->AMFUserId) + "}").c_str()));
        }
        ASSERT_EQ(game->getNbPlayers(), c.players);
        auto forced = press(c.phase);
        ASSERT_EQ(forced.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_NE(forced[0].find("\"phase\":" + std::to_string(c.phase)), std::string::npos)
                << forced[0];
        }
    }
    game->setState(LiveGame::STATE_READY);
    EXPECT_FALSE(shows("clipDebug")) << "gone once the game is under way";
}

}  // namespace
}  // namespace velto
