/*
 * Loads small symbol files given as JSON strings and checks the clips SymbolLibrary builds from
 * them: frames, labels, tweens, masks, nested symbols and text. A load returns a list of error
 * strings, empty on success, and the clips are then driven by frame jumps, stage ticks and child
 * paths. The view classes in the middle bind children by path in their constructors, one kind
 * throwing and the other noting the problem. The later tests each make their own library and feed
 * it damaged, deeply nested or multiplying symbols. The text field factory is static, so a test
 * that sets it must put it back.
 */
#include "platform/symbols/SymbolLibrary.h"

#include <gtest/gtest.h>

#include "platform/display/Bitmap.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/symbols/TextPlaceholder.h"

namespace rt {
namespace {

// The symbols the fixture tests share, with the test numbers taken from here. mcButton has two
// children named "bg" whose frame ranges do not overlap, 1 to 1 and from 2 on, so one name leads
// to two instances. mcMover mixes tweened and held keys, mcPanel combines placed symbols, an
// inline group and a mask, and mcLoop places itself. Changing a frame, position or child order
// means going through the expectations of these tests again.
const char* SYMBOLS = R"({
  "symbols": {
    "mcButton": {
      "labels": {"OUT": 1, "OVER": 2, "DOWN": 3},
      "stops": [1, 2, 3],
      "children": [
        {"name": "bg", "to": 1, "shape": {"rect": [0, 0, 100, 30], "fill": "#ff0000"}},
        {"name": "bg", "from": 2, "shape": {"rect": [0, 0, 100, 30], "fill": "#00ff00"}},
        {"name": "__label", "text": {"box": [5, 4, 90, 22], "size": 14, "align": "center", "text": "Go"}}
      ]
    },
    "mcMover": {
      "frames": 20,
      "labels": [{"name": "START", "frame": 1}, {"name": "END", "frame": 11}],
      "children": [
        {"name": "dot", "shape": {"circle": [0, 0, 5], "fill": "#000"},
         "keys": [{"frame": 1, "x": 0, "alpha": 1, "tween": "linear"},
                  {"frame": 11, "x": 100, "alpha": 0},
                  {"frame": 15, "x": 200, "tween": "linear"},
                  {"frame": 20, "x": 300}]},
        {"name": "late", "from": 5, "to": 8, "shape": {"rect": [0, 0, 1, 1], "fill": "#000"}}
      ]
    },
    "mcPanel": {
      "children": [
        {"name": "clipBuddy", "symbol": "mcButton", "x": 10, "frame": 2},
        {"name": "group", "children": [
          {"name": "btnInner", "symbol": "mcButton"},
          {"name": "theMask", "shape": {"rect": [0, 0, 50, 10], "fill": "#000"}},
          {"name": "masked", "shape": {"rect": [0, 0, 100, 100], "fill": "#00f"}, "mask": "theMask"}
        ]},
        {"name": "onLater", "from": 3, "symbol": "mcButton"}
      ]
    },
    "mcLoop": {"children": [{"name": "me", "symbol": "mcLoop"}]}
  }
})";

// Gives each test a fresh library, as GoogleTest constructs a new fixture object per test; a class
// registered or a symbol loaded in one test does not reach the next.
class SymbolFixture : public ::testing::Test {
  protected:
    SymbolLibrary lib;
    void SetUp() override { ASSERT_TRUE(lib.loadString(SYMBOLS, "test.json").empty()); }
};

TEST_F(SymbolFixture, LabelsNavigateAndFramesSwapTheirChildren) {
    auto btn = lib.createClip("mcButton");
    ASSERT_TRUE(btn);
    // mcButton gives no "frames" value; the length of 3 follows from its labels and stops, which
    // reach frame 3.
    EXPECT_EQ(btn->totalFrames(), 3);
    EXPECT_FALSE(btn->isPlaying());  // frame 1 stops
    auto label = btn->findPath("__label");
    auto outBg = btn->findPath("bg");
    // Both pointers are held across the jump on purpose: the first background stays alive, so a
    // new instance cannot land on its address and make the inequality below fail by chance.
    ASSERT_TRUE(label && outBg);
    EXPECT_TRUE(btn->gotoAndStop("OVER"));
    EXPECT_EQ(btn->currentFrame(), 2);
    EXPECT_EQ(btn->currentLabel(), "OVER");
    EXPECT_NE(btn->findPath("bg"), outBg);          // another instance on this frame
    EXPECT_EQ(btn->findPath("__label"), label);     // the same one throughout
    // The new background must go in below the label that was already there. Were it simply
    // appended, the label would drop to index 0; the symbol lists the backgrounds first, so the
    // label stays at 1.
    EXPECT_EQ(btn->getChildIndex(label.get()), 1);  // depth follows the symbol's order
    // An unknown label is answered with false and the clip stays on the frame it was on, here 2.
    EXPECT_FALSE(btn->gotoAndStop("NOPE"));
    EXPECT_EQ(btn->currentFrame(), 2);
    EXPECT_TRUE(btn->hasLabel("DOWN"));
    EXPECT_EQ(btn->frameOfLabel("DOWN"), 3);
}

TEST_F(SymbolFixture, KeyframesTweenOrHoldTheirProperties) {
    auto clip = lib.createClip("mcMover");
    // Looked up once and read after every jump, which works because "dot" has no frame range and
    // stays the same instance throughout.
    auto dot = clip->findPath("dot");
    // Frame 6 lies 5/10 of the way from key 1 to key 11, so x is 50 and alpha 0.5. Key 11 has no
    // tween, so frame 13 still shows x 100. Frame 17 is 2/5 of the way from 200 to 300, giving
    // 240. Keys 15 and 20 leave alpha out, and it stays at the 0 set by key 11.
    struct Case {
        int frame;
        double x, alpha;
    } cases[] = {{1, 0, 1},    {6, 50, 0.5}, {11, 100, 0}, {13, 100, 0},
                 {15, 200, 0}, {17, 240, 0}, {20, 300, 0}};
    for (auto& c : cases) {
        clip->gotoAndStop(c.frame);
        EXPECT_NEAR(dot->x(), c.x, 1e-9) << "frame " << c.frame;
        EXPECT_NEAR(dot->alpha(), c.alpha, 1e-9) << "frame " << c.frame;
    }
    // "late" runs from frame 5 to frame 8; the probes sit just before its first frame, on it, and
    // just past its last one.
    clip->gotoAndStop(4);
    EXPECT_FALSE(clip->findPath("late"));
    clip->gotoAndStop(5);
    EXPECT_TRUE(clip->findPath("late"));
    clip->gotoAndStop(9);
    EXPECT_FALSE(clip->findPath("late"));
}

TEST_F(SymbolFixture, PlayingClipsAdvanceWithTheStageAndLoop) {
    auto stage = Stage::create();
    auto clip = lib.createClip("mcMover");
    stage->addChild(clip);
    EXPECT_TRUE(clip->isPlaying());
    // A new clip starts on frame 1, so ten ticks bring it to 11, where the END label sits.
    for (int i = 0; i < 10; ++i) {
        stage->advanceFrame();
    }
    EXPECT_EQ(clip->currentFrame(), 11);
    EXPECT_EQ(clip->currentLabel(), "END");
    // Nine of these ticks reach frame 20, the last one, and the tenth wraps round to frame 1.
    for (int i = 0; i < 10; ++i) {
        stage->advanceFrame();
    }
    EXPECT_EQ(clip->currentFrame(), 1);
    int scripts = 0;
    // The script belongs to frame 3, counted from 1, and runs as the clip arrives there. It holds
    // references to locals of this test, so the clip must not be played after the test returns.
    clip->addFrameScript(3, [&] {
        ++scripts;
        clip->stop();
    });
    // Two ticks go 1, 2, 3 and run the script, which stops the clip. The third finds it stopped,
    // so the script count stays at 1 and the frame at 3.
    stage->advanceFrame();
    stage->advanceFrame();
    stage->advanceFrame();
    EXPECT_EQ(scripts, 1);
    EXPECT_EQ(clip->currentFrame(), 3);
    // Tweens may drive the playhead through a property named "frame" with fractional values; 7.4
    // lands on the whole frame 7. This works on a stopped clip too.
    clip->setTweenProperty("frame", 7.4);
    EXPECT_EQ(clip->currentFrame(), 7);
}

TEST_F(SymbolFixture, NestedSymbolsInlineGroupsAndMasks) {
    auto panel = lib.createClip("mcPanel");
    auto buddy = panel->findChild<MovieClip>("clipBuddy");
    // The placement in mcPanel carries "frame": 2, so the nested button starts there and not on
    // its own first frame.
    EXPECT_EQ(buddy->currentFrame(), 2);
    EXPECT_DOUBLE_EQ(buddy->x(), 10);
    auto masked = panel->findChild<Shape>("group.masked");
    // The mask is given by name in the JSON and must resolve to the sibling instance inside the
    // same inline group, not to a copy.
    EXPECT_EQ(masked->mask(), panel->findPath("group.theMask"));
    // The path exists, but a text child is no MovieClip: findChild treats a wrong type like a
    // missing child. The next line asks for the same path as a DisplayObject and gets it.
    EXPECT_THROW(panel->findChild<MovieClip>("group.btnInner.__label"), MissingChildError);
    EXPECT_TRUE(panel->findChild<DisplayObject>("group.btnInner.__label"));
}

TEST_F(SymbolFixture, ContractCheckListsWhatIsMissing) {
    // "onLater" is placed from frame 3 on, yet its path counts as present: the check looks at
    // children beyond the first frame. Here the two lists are the child paths and the labels.
    EXPECT_TRUE(
        lib.checkContract("mcPanel", {"clipBuddy.__label", "group.masked", "onLater.bg"}, {})
            .empty());
    // Problems come back in the order asked, children before labels. "group" exists and adds no
    // entry. The label OVER belongs to the nested mcButton, and mcPanel has none of its own, so it
    // is reported.
    auto missing =
        lib.checkContract("mcPanel", {"clipBuddy.btnNope", "nothing", "group"}, {"OVER"});
    EXPECT_EQ(missing, (std::vector<std::string>{"mcPanel: missing child clipBuddy.btnNope",
                                                 "mcPanel: missing child nothing",
                                                 "mcPanel: missing label OVER"}));
    EXPECT_EQ(lib.checkContract("mcButton", {}, {"OUT", "OVER", "DOWN"}).size(), 0u);
    // With the symbol itself unknown there is a single entry; the child "x" is not listed as well.
    EXPECT_EQ(lib.checkContract("mcNone", {"x"}),
              std::vector<std::string>{"mcNone: missing symbol"});
}

TEST_F(SymbolFixture, SymbolsContainingThemselvesStopAtADepth) {
    auto loop = lib.createClip("mcLoop");
    ASSERT_TRUE(loop);
    int depth = 0;
    // Goes down one "me" at a time until the lookup comes back empty, counting the outermost clip
    // as 1. The test pins only an upper bound, so the depth limit can move below 40 without
    // touching it.
    for (DisplayObjectPtr o = loop; o;
         o = std::dynamic_pointer_cast<MovieClip>(o)->findPath("me")) {
        ++depth;
    }
    EXPECT_LT(depth, 40);
}

TEST_F(SymbolFixture, TextChildrenComeFromTheRegisteredFactory) {
    auto btn = lib.createClip("mcButton");
    // With no factory set, a text child is built as a TextPlaceholder that keeps its definition.
    // The x of 5 and width of 90 come from the box [5, 4, 90, 22].
    auto placeholder = std::dynamic_pointer_cast<TextPlaceholder>(btn->findPath("__label"));
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->spec().text, "Go");
    EXPECT_DOUBLE_EQ(placeholder->x(), 5);
    EXPECT_DOUBLE_EQ(placeholder->width(), 90);

    TextFieldDef seen;
    // The factory is shared by all libraries and this one writes to a local variable, so it has to
    // be taken out again before the test ends. Returning a Shape makes it easy to tell that the
    // factory, and not the placeholder, made the child.
    SymbolLibrary::setTextFieldFactory([&](const TextFieldDef& s) -> DisplayObjectPtr {
        seen = s;
        return Shape::create();
    });
    auto again = lib.createClip("mcButton");
    // Reset before the checks, so that a failing one cannot leave the factory behind for other
    // tests.
    SymbolLibrary::setTextFieldFactory(nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<Shape>(again->findPath("__label")));
    EXPECT_EQ(seen.name, "__label");
    EXPECT_EQ(seen.align, "center");
    EXPECT_DOUBLE_EQ(seen.size, 14);
}

// A view in its usual form: the constructor names its symbol, the base builds the children, and
// the children are then bound to typed members. Binding has to come after the base constructor,
// since there is nothing to find before it.
class ButtonView : public SymbolClip {
  public:
    static std::shared_ptr<ButtonView> create(const SymbolLibrary& lib) {
        // The constructor is private, which std::make_shared cannot reach, so the object is
        // created with new and wrapped at once.
        return std::shared_ptr<ButtonView>(new ButtonView(lib));
    }
    std::shared_ptr<Shape> bg;

  private:
    explicit ButtonView(const SymbolLibrary& lib) : SymbolClip("mcButton", lib) {
        bg = bind<Shape>("bg");
    }
};

// Asks for a child that mcPanel's button does not have. The bind throws inside the constructor, so
// no BrokenView object ever comes to exist.
class BrokenView : public SymbolClip {
  public:
    explicit BrokenView(const SymbolLibrary& lib) : SymbolClip("mcPanel", lib) {
        bind<MovieClip>("clipBuddy.btnMissing");
    }
};

TEST_F(SymbolFixture, ViewClassesBindChildrenAndNameWhatIsMissing) {
    auto view = ButtonView::create(lib);
    EXPECT_TRUE(view->bg);
    EXPECT_EQ(view->symbolName(), "mcButton");
    // Written out as try and catch because EXPECT_THROW checks only the type, while the text
    // matters here: it must name both the symbol and the full path. FAIL ends the test if the
    // constructor returns normally.
    try {
        BrokenView broken(lib);
        FAIL();
    } catch (const MissingChildError& e) {
        EXPECT_EQ(std::string(e.what()), "mcPanel: no child 'clipBuddy.btnMissing'");
    }
    // An unknown symbol already fails in the base constructor, with SymbolError, before a derived
    // class could bind anything.
    EXPECT_THROW(
        {
            struct Unknown : SymbolClip {
                explicit Unknown(const SymbolLibrary& l) : SymbolClip("mcUnknown", l) {}
            } u(lib);
        },
        SymbolError);
}

// A view whose owner checks it before showing it: what is missing becomes an empty stand-in of
// the class asked for, and the first problem is kept.
class StandInView : public SymbolClip {
  public:
    // The three binds cover a missing path, a good one and one of the wrong type. Their order
    // matters: the first problem is the one kept, so buildProblem tells of the missing child and
    // not of the wrong type.
    StandInView(const std::string& symbol, const SymbolLibrary& lib)
        : SymbolClip(symbol, OnDamage::STAND_IN, lib) {
        missing = bind<MovieClip>("clipBuddy.btnMissing");
        present = bind<DisplayObject>("clipBuddy");
        wrongType = bind<Shape>("clipBuddy");
    }
    std::shared_ptr<MovieClip> missing;
    std::shared_ptr<DisplayObject> present;
    std::shared_ptr<Shape> wrongType;
};

TEST_F(SymbolFixture, StandInViewsNoteWhatIsMissingInsteadOfThrowing) {
    StandInView incomplete("mcPanel", lib);
    ASSERT_TRUE(incomplete.missing);
    EXPECT_EQ(incomplete.missing->parent(), nullptr);
    EXPECT_EQ(incomplete.present, incomplete.findPath("clipBuddy"));
    ASSERT_TRUE(incomplete.wrongType);
    EXPECT_EQ(incomplete.buildProblem(), "mcPanel of test.json: no child 'clipBuddy.btnMissing'");

    StandInView unknown("mcUnknown", lib);
    EXPECT_EQ(unknown.numChildren(), 0);
    EXPECT_TRUE(unknown.missing && unknown.present && unknown.wrongType);
    EXPECT_EQ(unknown.buildProblem(), "no symbol mcUnknown");
}

TEST_F(SymbolFixture, RegisteredClassesAreBuiltWhereverTheSymbolIsPlaced) {
    // Once registered, the class is used for placements inside other symbols as well. The panel
    // has one button as a direct child and one in an inline group, and both must come out as
    // ButtonView.
    lib.registerClass("mcButton", [this] { return ButtonView::create(lib); });
    auto panel = lib.createClip("mcPanel");
    EXPECT_TRUE(std::dynamic_pointer_cast<ButtonView>(panel->findPath("clipBuddy")));
    EXPECT_TRUE(std::dynamic_pointer_cast<ButtonView>(panel->findPath("group.btnInner")));
    lib.registerClass("mcButton", nullptr);
}

TEST(SymbolLibrary, BadSymbolsAreReportedAndTheRestKept) {
    SymbolLibrary lib;
    // The expected text is searched for as a part of the error, so wording around it may change.
    // Children are named in errors by their name, or by their index when they have none, as in
    // "child 0". A label on frame 0 is refused because frames count from 1.
    struct Case {
        const char* json;
        const char* expect;
    } cases[] = {
        {"not json", "test.json: not valid JSON"},
        {R"({"other": {}})", "needs an object \"symbols\""},
        {R"({"symbols": {"a": {"children": [{"shape": {"rect": [0, 0]}}]}}})", "a: child 0: rect"},
        {R"({"symbols": {"a": {"children": [{"name": "b", "bitmap": "../../etc/passwd"}]}}})",
         "a: child b: art path must stay inside"},
        {R"({"symbols": {"a": {"children": [{"name": "b", "symbol": "x", "blendMode": "glow"}]}}})",
         "unknown blend mode"},
        {R"({"symbols": {"a": {"children": [{"name": "b", "shape": {"path": "M 0 0 L x"}}]}}})",
         "bad path"},
        {R"({"symbols": {"a": {"labels": {"X": 0}}}})", "label X"},
        {R"({"symbols": {"a": {"children": [{"symbol": "x", "keys": [{"frame": 5}, {"frame": 2}]}]}}})",
         "frame order"},
    };
    // One library takes all the cases in turn, and each must yield exactly one error, so earlier
    // refusals leave nothing behind that is reported again.
    for (auto& c : cases) {
        auto errors = lib.loadString(c.json, "test.json");
        ASSERT_EQ(errors.size(), 1u) << c.json;
        EXPECT_NE(errors[0].find(c.expect), std::string::npos) << errors[0];
    }
    // Refusal works per symbol, not per file: the empty "good" is kept while "bad", whose children
    // are a number, is dropped. createClip answers null for it, where a SymbolClip constructor
    // would throw.
    auto errors =
        lib.loadString(R"({"symbols": {"good": {}, "bad": {"children": 3}}})", "mixed.json");
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(lib.has("good"));
    EXPECT_FALSE(lib.has("bad"));
    EXPECT_EQ(lib.createClip("bad"), nullptr);
}

// Files written by hand or cut short: each bad one is refused with a reason and nothing is
// converted out of range or recursed into without bound.
TEST(SymbolLibrary, HostileFilesAreRefusedWithAReason) {
    // Wraps one shape in the given number of inline groups; a depth of 2 gives {"children":
    // [{"children": [shape]}]}. Each opening is closed by its own "]}", so the JSON is well formed
    // at any depth.
    auto nested = [](int depth) {
        std::string s = R"({"symbols": {"deep": )";
        for (int i = 0; i < depth; ++i) {
            s += R"({"children": [)";
        }
        s += R"({"shape": {"rect": [0, 0, 1, 1]}})";
        for (int i = 0; i < depth; ++i) {
            s += "]}";
        }
        return s + "}}";
    };
    std::string arrays = R"({"symbols": {"a": {"children": [{"shape": {"rect": )" +
                         std::string(100000, '[') + std::string(100000, ']') + "}}]}}}";
    // Depth 10000 must be stopped by some nesting limit, depth 100 by the one for inline children.
    // Several numbers are valid JSON but too large for a 32-bit int, whose maximum is 2147483647:
    // 3e9, 1e12 and 99999999999 are such.
    struct Case {
        std::string json;
        const char* expect;
    } cases[] = {
        {nested(10000), "nested deeper"},
        {nested(100), "inline children nested deeper"},
        {arrays, "nested deeper"},
        {R"({"symbols": {"a": {"frames": 1e300}}})", "'frames' is out of range"},
        {R"({"symbols": {"a": {"children": [{"symbol": "x", "from": -1e300}]}}})", "out of range"},
        {R"({"symbols": {"a": {"children": [{"symbol": "x", "to": 3e9}]}}})", "out of range"},
        {R"({"symbols": {"a": {"children": [{"symbol": "x", "filters": [{"type": "blur", "quality": 1e19}]}]}}})",
         "out of range"},
        {R"({"symbols": {"a": {"children": [{"shape": {"rect": [0, 0, 1e300, 1]}}]}}})",
         "out of range"},
        {R"({"symbols": {"a": {"labels": {"X": 99999999999}}}})", "label X"},
        {R"({"symbols": {"a": {"stops": [1e12]}}})", "stops holds a number out of range"},
        {R"({"symbols": {"a": {"stops": [0]}}})", "bad stop"},
        {R"({"symbols": {"a": {"children": [{"symbol": "x", "x": 1e308}]}}})", "out of range"},
        {R"({"symbols": {"a": {"children": [{"shape": {"rect": [0, 0, 1, 1], "fill": [[[1]]]}}]}}})",
         "bad fill"},
        // Two places of itself: about 2^33 objects before the depth limit stops it.
        {R"({"symbols": {"mcFork": {"children": [{"name": "a", "symbol": "mcFork"},
                                                 {"name": "b", "symbol": "mcFork"}]}}})",
         "hostile.json: mcFork: builds more than"},
    };
    for (auto& c : cases) {
        // A new library for each case, so that the empty name list below proves that this file
        // left no symbol behind.
        SymbolLibrary lib;
        auto errors = lib.loadString(c.json, "hostile.json");
        // Only the start of the JSON is printed on failure, as some cases run to hundreds of
        // thousands of characters.
        ASSERT_EQ(errors.size(), 1u) << c.json.substr(0, 200);
        EXPECT_NE(errors[0].find(c.expect), std::string::npos) << errors[0];
        EXPECT_TRUE(lib.symbolNames().empty());
    }
    SymbolLibrary lib;
    EXPECT_TRUE(lib.loadString(nested(20), "ok.json").empty()) << "real nesting stays allowed";
}

// What one placed symbol builds, nested symbols and every frame included, has a budget: a file
// that goes over it is damaged, whichever file holds the symbol that multiplies.
TEST(SymbolLibrary, ExpansionsBeyondTheBudgetAreRefusedWithTheirFile) {
    // Writes one symbol with the given number of children, named c0, c1 and so on: placements of
    // the named child symbol, or 1 by 1 shapes when that name is empty. The result is a bare
    // "name": {...} entry, so several can be joined with commas inside "symbols".
    auto fanOut = [](const std::string& name, const std::string& child, int count) {
        std::string s = "\"" + name + "\": {\"children\": [";
        for (int i = 0; i < count; ++i) {
            s += std::string(i ? "," : "") + "{\"name\": \"c" + std::to_string(i) + "\", " +
                 (child.empty() ? std::string("\"shape\": {\"rect\": [0, 0, 1, 1]}")
                                : "\"symbol\": \"" + child + "\"") +
                 "}";
        }
        return s + "]}";
    };
    SymbolLibrary lib;
    // Within the budget: a wide symbol, and one that holds itself once (the depth limit ends it).
    EXPECT_TRUE(
        lib.loadString("{\"symbols\": {" + fanOut("mcRow", "", 100) + ", " +
                           fanOut("mcGrid", "mcRow", 100) +
                           R"(, "mcLoop": {"children": [{"name": "me", "symbol": "mcLoop"}]}}})",
                       "fine.json")
            .empty());
    // A page placing a symbol of a file not read yet is counted again once that file is read.
    EXPECT_TRUE(lib.loadString(R"({"symbols": {"mcPage": {"children": [
                                   {"name": "grid", "symbol": "mcGrid"},
                                   {"name": "f", "symbol": "mcFork"}]}}})",
                               "page.json")
                    .empty());
    ASSERT_TRUE(lib.has("mcPage"));
    auto errors = lib.loadString(R"({"symbols": {"mcFork": {"children": [
                                     {"name": "a", "symbol": "mcFork"},
                                     {"name": "b", "symbol": "mcFork"}]}}})",
                                 "fork.json");
    // The order in which the two files are reported is not promised, so the errors are sorted
    // before comparing. Each names the file its symbol came from, page.json included, although
    // only fork.json was being loaded.
    std::sort(errors.begin(), errors.end());
    std::string budget = std::to_string(SymbolLibrary::MAX_OBJECTS);
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "fork.json: mcFork: builds more than " + budget + " objects",
                          "page.json: mcPage: builds more than " + budget + " objects"}));
    EXPECT_FALSE(lib.has("mcFork"));
    EXPECT_FALSE(lib.has("mcPage"));
    EXPECT_EQ(lib.createClip("mcPage"), nullptr);
    for (const char* kept : {"mcRow", "mcGrid", "mcLoop"}) {
        EXPECT_TRUE(lib.has(kept)) << kept;
    }
    // Placed over and over, a symbol within the budget still goes over it.
    errors = lib.loadString("{\"symbols\": {" + fanOut("mcWall", "mcGrid", 3) + "}}", "wall.json");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("wall.json: mcWall: builds more than"), std::string::npos);
    EXPECT_TRUE(lib.has("mcGrid"));
}

TEST(SymbolLibrary, LoadsTheShippedSymbolsWithTheirArt) {
    SymbolLibrary lib;
    auto errors = lib.loadDirectory(std::string(VELTO_DATA_DIR) + "/symbols");
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(lib.has("mcDemo"));
    // Beyond loading without errors, the demo symbol must offer these nested paths.
    EXPECT_TRUE(
        lib.checkContract("mcDemo", {"btnPlay.__label", "card.txtCard", "clipStripes.stripes"}, {})
            .empty());
}

}  // namespace
}  // namespace rt
