/*
 * Feeds small XML files to the Texts store and checks what lookups return: filled placeholders,
 * plural forms, converted markup, fallbacks and the records of missing or repeated ids. Texts and
 * Config are reached through static calls, so the base fixture resets both around each test.
 * TextsLoadTest adds a temporary application folder, a manual clock and the wall timers, so that a
 * load moves on only when a test runs the timers, pumps the transport or advances the clock.
 */
#include "utils/Texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/WallTimers.h"
#include "support/StalledHttpPeer.h"
#include "utils/Asset.h"
#include "utils/AssetManager.h"
#include "utils/Config.h"
#include "utils/TimedRequest.h"

namespace velto {
namespace {

const char* FILE_HEAD = "<?xml version=\"1.0\" encoding=\"utf-8\"?><datas><texts>\n";
const char* FILE_TAIL = "</texts></datas>\n";

std::string textsFile(const std::string& body) {
    return FILE_HEAD + body + FILE_TAIL;
}

class TextsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Config::reset();
        // The separator must be in place before a test processes its first file, because a later
        // change has no effect on the store.
        Config::setValue("TEXTS_PLURAL_SEPARATOR", "###");
        Texts::resetForTests();
    }
    void TearDown() override {
        Texts::resetForTests();
        Config::reset();
    }
};

TEST_F(TextsTest, LookupFillsPlaceholdersChoosesPluralsAndConvertsMarkup) {
    Texts::setLang("en");
    Texts::processFile(
        "texts.xml",
        textsFile(R"(<text id="points" en="$0 point question###$0 point questions" fr="x"/>
<text id="MINUS" en="[c=FF3333]-$0[/c]"/>
<text id="NESTED" en="[s=20]a[c=00ff00]b[/c][/s]"/>
<text id="MANY" en="$0 $10 $1"/>
<text id="HTML" en="a&lt;br/&gt;b"/>
<text id="EMPTY_EN" en="###plural" fr="le texte"/>
<text id="EMPTY_BOTH" en=""/>
<text id="NAME" en="Hello $0, you have $1"/>
<text id="UNCLOSED" en="[c=FF0000]x [/c][c=00FF00]y"/>
<text id="BACKWARDS" en="[/c]z[c=123456]w[/c]"/>)"));

    rt::Array eleven;
    // Only index 1 holds a word, which makes the reading of "$10" visible: it is taken as "$1"
    // followed by a plain 0 and gives "one0", although a value with index 10 exists.
    for (int i = 0; i < 11; ++i) {
        eleven.push_back(i == 1 ? rt::Value("one") : rt::Value(i));
    }
    struct Case {
        const char* id;
        rt::Array values;
        std::string expected;
    };
    // The first value picks the form: 1 takes the part before "###", 3 or "3" the part after it,
    // and no value gives the singular with "$0" left in place. An array inside the array is
    // unwrapped. EMPTY_EN has an empty English singular, so the French text stands in; an unknown
    // id is shown itself, with its placeholders filled.
    const std::vector<Case> cases = {
        {"POINTS", {1}, "1 point question"},
        {"POINTS", {3}, "3 point questions"},
        {"POINTS", {"3"}, "3 point questions"},
        {"POINTS", {}, "$0 point question"},
        {"POINTS", {rt::Value::array({5})}, "5 point questions"},
        {"MINUS", {2}, "<font color='#FF3333'>-2</font>"},
        {"NESTED", {}, "<font size='20'>a<font color='#00ff00'>b</font></font>"},
        {"MANY", eleven, "0 one0 one"},
        {"HTML", {}, "a<br/>b"},
        {"EMPTY_EN", {}, "le texte"},
        {"EMPTY_BOTH", {}, ""},
        {"", {}, ""},
        {"NO_SUCH_ID", {}, "NO_SUCH_ID"},
        {"NO_SUCH_ID_$0", {7}, "NO_SUCH_ID_7"},
        // A value is inserted as it is and never read as a placeholder itself.
        {"NAME", {"$1", 3}, "Hello $1, you have 3"},
        {"UNCLOSED", {}, "<font color='#FF0000'>x </font>[c=00FF00]y"},
        {"BACKWARDS", {}, "[/c]z<font color='#123456'>w</font>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " / " + rt::Value(c.values).toJson());
        EXPECT_EQ(Texts::get(c.id, c.values), c.expected);
    }
    // A single value may be passed without wrapping it in an array.
    EXPECT_EQ(Texts::get("POINTS", 3), "3 point questions");
    EXPECT_TRUE(Texts::untranslatedIds().count("EMPTY_EN"));
    EXPECT_TRUE(Texts::missingIds().count("NO_SUCH_ID"));
    EXPECT_TRUE(Texts::exists("POINTS"));
    // Ids are stored in upper case ("points" became "POINTS"), but the id asked for is compared as
    // given.
    EXPECT_FALSE(Texts::exists("points"));
    EXPECT_EQ(Texts::getFilename("POINTS"), "texts.xml:2");
    // NESTED is the third text element; the count starts at 2, so its position is 4.
    EXPECT_EQ(Texts::getFilename("NESTED"), "texts.xml:4");
    EXPECT_EQ(Texts::getFilename("NOPE"), "undefined id : NOPE");
}

// Texts full of tags and of characters to normalise, as a hostile file holds them: read in one
// pass each (the time is not measured here), with every tag paired as in a short text.
TEST_F(TextsTest, TextsFullOfTagsConvertLikeShortOnes) {
    std::string many, expected;
    for (int i = 0; i < 20000; ++i) {
        many += "[c=00FF00]a[s=12]b[/s][/c]";
        expected += "<font color='#00FF00'>a<font size='12'>b</font></font>";
    }
    EXPECT_EQ(Texts::replaceSize(Texts::replaceColor(many)), expected);
    // There are 20000 openers and one closer. The first opener takes the closer and the other
    // 19999 stay as plain text, so the length changes by one converted pair: minus 10 and plus 22
    // for the opener, minus 4 and plus 7 for the closer.
    std::string nested;
    for (int i = 0; i < 20000; ++i) {
        nested += "[c=FF0000]";
    }
    nested += "x[/c]";
    std::string out = Texts::replaceColor(nested);
    EXPECT_EQ(out.substr(0, 22), "<font color='#FF0000'>");
    EXPECT_EQ(out.substr(out.size() - 9), "]x</font>");
    EXPECT_EQ(out.size(), nested.size() - 10 + 22 - 4 + 7);
    std::string quotes;
    for (int i = 0; i < 200000; ++i) {
        // The literal is split because a hex escape takes in every hex digit that follows: joined,
        // the "a" would become part of "\x99". Each round adds 5 bytes, and the three-byte quote
        // turns into a one-byte apostrophe, so 200000 rounds give 600000 bytes.
        quotes +=
            "l\xE2\x80\x99"
            "a";
    }
    Texts::processFile("big.xml",
                       "<datas><texts><text id=\"Q\" en=\"" + quotes + "\"/></texts></datas>");
    Texts::setLang("en");
    std::string q = Texts::get("Q");
    ASSERT_EQ(q.size(), 600000u);
    EXPECT_EQ(q.substr(0, 6), "l'al'a");
}

TEST_F(TextsTest, ParsingNormalisesIdsCharactersAndSeparators) {
    Texts::setLang("fr");
    // The input starts with a byte order mark, has blanks around and inside an id, and uses a
    // typographic ellipsis, an apostrophe and a no-break space. The id loses its blanks and is put
    // in upper case like the group name, and the characters become plain ASCII.
    Texts::processFile(
        "a.xml",
        "\xEF\xBB\xBF" + textsFile("<text id=\" my id \" fr=\"Wait\xE2\x80\xA6 it\xE2\x80\x99s"
                                   "\xC2\xA0here\" group=\"tips\"/>\n<text />\n"
                                   "<text id=\"LATER\" fr=\"x\"/>"));
    EXPECT_EQ(Texts::get("MYID"), "Wait... it's here");
    // The element without an id adds no text but still counts, so LATER is at 4 and not 3.
    EXPECT_EQ(Texts::getFilename("LATER"), "a.xml:4");
    ASSERT_EQ(Texts::groups().count("TIPS"), 1u);
    EXPECT_EQ(Texts::groups().at("TIPS").at(0).id, "MYID");
    // The plural separator is read once, at the first file.
    EXPECT_EQ(Texts::pluralSeparator(), std::optional<std::string>("###"));
    Config::setValue("TEXTS_PLURAL_SEPARATOR", "|");
    // If "|" had taken effect, "one###two" would hold no separator and there would be no second
    // form to return.
    Texts::processFile("b.xml", textsFile(R"(<text id="P" fr="one###two"/>)"));
    EXPECT_EQ(Texts::get("P", 2), "two");
}

TEST_F(TextsTest, LaterFileWinsAndDuplicatesAreRecorded) {
    Texts::setLang("en");
    Texts::processFile("one.xml", textsFile(R"(<text id="A" en="first"/>)"));
    Texts::processFile("two.xml", textsFile(R"(<text id="X" en="-"/><text id="A" en="second"/>)"));
    EXPECT_EQ(Texts::get("A"), "second");
    ASSERT_EQ(Texts::duplicates().count("A"), 1u);
    // The number counts text elements, not lines of the file: X and A share one line in two.xml,
    // yet A is reported at 3.
    EXPECT_EQ(Texts::duplicates().at("A"), (std::vector<std::string>{"one.xml:2", "two.xml:3"}));
}

TEST_F(TextsTest, BrokenFileKeepsWhatWasReadAndNeverThrows) {
    Texts::setLang("en");
    Texts::processFile("bad.xml", "<datas><texts><text id=\"A\" en=\"a\"/><text id=");
    // The explicit length is needed because the data begins with a zero byte; built from the
    // pointer alone, the string would be empty.
    Texts::processFile("garbage.xml", std::string("\x00\xff\xfe<", 4));
    Texts::processFile("good.xml", textsFile(R"(<text id="B" en="b"/>)"));
    EXPECT_EQ(Texts::get("B"), "b");
}

TEST_F(TextsTest, RandomPickShowsEveryMemberOnceBeforeAnyTwice) {
    Texts::setLang("en");
    const std::string tips = textsFile(R"(<text id="T1" en="one" group="tips"/>
<text id="T2" en="two" group="tips"/>
<text id="T3" en="three $0" group="tips"/>)");
    Texts::processFile("tips.xml", tips);
    std::mt19937 engine(1234);
    // The lambda holds the engine by reference, so nothing may draw from this source once the test
    // body has ended. The fixed seed makes the draws repeatable.
    Texts::setRandom([&] { return std::uniform_real_distribution<double>(0, 1)(engine); });
    std::map<std::string, int> seen;
    for (int round = 0; round < 2; ++round) {
        std::map<std::string, int> thisRound;
        // Three draws from a group of three must give three different texts, and the second round
        // must do the same, which leaves each text seen twice.
        for (int i = 0; i < 3; ++i) {
            std::string t = Texts::getRandom("TIPS", 9);
            ++seen[t];
            ++thisRound[t];
        }
        EXPECT_EQ(thisRound.size(), 3u) << "round " << round;
    }
    EXPECT_EQ(seen, (std::map<std::string, int>{{"one", 2}, {"three 9", 2}, {"two", 2}}));

    // Over many draws the ties are broken evenly.
    std::map<std::string, int> firsts;
    for (int i = 0; i < 3000; ++i) {
        // Starting afresh makes each draw a first one, with all three texts tied. Without this,
        // the rule that prefers the least shown text would even out the totals by itself and hide
        // a lopsided tie-break. The expected count is 3000 / 3 = 1000 each.
        Texts::reset();
        Texts::processFile("tips.xml", tips);
        ++firsts[Texts::getRandom("TIPS")];
    }
    for (const auto& [text, n] : firsts) {
        EXPECT_NEAR(n, 1000, 120) << text;
    }
    EXPECT_EQ(Texts::getRandom("NOPE_$0", 1), "NOPE_1");
}

TEST_F(TextsTest, BeforeAnyLoadIdsShowAsThemselves) {
    EXPECT_FALSE(Texts::isLoaded());
    EXPECT_EQ(Texts::get("MSG_$0", 4), "MSG_4");
    EXPECT_EQ(Texts::getRandom("TIPS"), "TIPS");
    EXPECT_FALSE(Texts::exists("MSG"));
}

TEST_F(TextsTest, LanguageCodesThatNameAFolderAreChecked) {
    Config::setValue("ALLOWED_LANGUAGES", "fr,en, pt-BR ,de");
    struct Case {
        const char* code;
        bool valid;
    };
    // Two-letter codes pass in either case even when unlisted, as "zz" does. A longer code has to
    // be in the list: "pt-BR" is found despite the blanks around it, while "es-MX" is refused.
    // Separators, dots, escapes, blanks and accented letters are refused as well.
    const std::vector<Case> cases = {
        {"fr", true},     {"EN", true},   {"pt-BR", true},      {"zz", true},  {"../x", false},
        {"", false},      {"f", false},   {"fr/", false},       {"..", false}, {"es-MX", false},
        {"fr%2F", false}, {"d e", false}, {"f\xC3\xA9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Texts::isValidLanguage(c.code), c.valid);
    }
    EXPECT_EQ(Texts::languageLocation("data/texts/$LANG/", "pt-BR"),
              std::optional<std::string>("data/texts/pt-BR/"));
    EXPECT_EQ(Texts::languageLocation("data/texts/$LANG/", "../../etc"), std::nullopt);
    EXPECT_TRUE(Texts::setLang("en"));
    // A refused code leaves the language as it was, so "en" still holds on the next line.
    EXPECT_FALSE(Texts::setLang("../en"));
    EXPECT_EQ(Texts::lang(), "en");
}

class TextsLoadTest : public TextsTest {
  protected:
    void SetUp() override {
        TextsTest::SetUp();
        AssetManager::reset();
        rt::WallTimers::reset();
        // Naming the folder after the running test keeps the tests of this fixture out of each
        // other's files.
        root = std::filesystem::temp_directory_path() /
               ("velto-texts-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "data/texts/en");
        previousFolder = Asset::applicationFolder();
        Asset::setApplicationFolder(root.string());
    }
    void TearDown() override {
        Asset::setApplicationFolder(previousFolder);
        AssetManager::reset();
        rt::WallTimers::reset();
        std::filesystem::remove_all(root);
        TextsTest::TearDown();
    }
    void write(const std::string& name, const std::string& content) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test starts its load.
        std::ofstream(root / name, std::ios::binary) << content;
    }
    // Loading local files goes on from timer callbacks even while the clock stands still. Several
    // passes are made so that a callback queued during one pass gets its turn in the next.
    void pump() {
        for (int i = 0; i < 5; ++i) {
            rt::WallTimers::run();
        }
    }

    // As a member, the manual clock is in force before SetUp runs and until TearDown has finished,
    // so timers never see the real time.
    rt::ScopedManualClock clock;
    std::filesystem::path root;
    std::string previousFolder;
};

TEST_F(TextsLoadTest, FilesLoadInOrderAndAFailedOneIsSkipped) {
    write("data/texts/en/a.xml", textsFile(R"(<text id="A" en="from a"/><text id="B" en="a"/>)"));
    write("data/texts/en/c.xml", textsFile(R"(<text id="B" en="from c"/>)"));
    Texts::setLang("en");
    Texts::addFile("data/texts/en/a.xml");
    Texts::addFile("data/texts/en/missing.xml");
    Texts::addFile("data/texts/en/c.xml");
    // Were a.xml read again after c.xml, its own B would win and the last step would be "loaded
    // a".
    Texts::addFile("data/texts/en/a.xml");  // listed once
    std::vector<std::string> steps;
    Texts::onLoaded().add([&] { steps.push_back("loaded " + Texts::get("B")); });
    Texts::load([&] { steps.push_back("complete " + Texts::get("B")); },
                [&](double p) { steps.push_back("progress " + rt::Value(p).toString()); });
    // The flag is set by the call to load itself, while no file has been parsed and no callback
    // has run.
    EXPECT_TRUE(Texts::isLoaded());
    EXPECT_TRUE(steps.empty());
    pump();
    // The completion runs before the parse; onLoaded after it.
    ASSERT_GE(steps.size(), 2u);
    // B still shows as its own id here, which proves that the completion comes before the parse.
    EXPECT_EQ(steps[steps.size() - 2], "complete B");
    EXPECT_EQ(steps.back(), "loaded from c");
    EXPECT_EQ(Texts::get("A"), "from a");
    for (std::size_t i = 0; i + 2 < steps.size(); ++i) {
        EXPECT_EQ(steps[i].rfind("progress ", 0), 0u) << steps[i];
    }
}

TEST_F(TextsLoadTest, NoFilesCompletesAtOnceWithoutOnLoaded) {
    int loaded = 0;
    int complete = 0;
    Texts::onLoaded().add([&] { ++loaded; });
    // There is no pump in this test: the completion has to run inside the call.
    Texts::load([&] { ++complete; });
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(loaded, 0);
}

TEST_F(TextsLoadTest, AFileNameThatLeavesItsFolderEndsAsAFailure) {
    write("secret.xml", textsFile(R"(<text id="S" en="secret"/>)"));
    Texts::setLang("en");
    Texts::setFilesDirectory("data/texts/en/");
    Texts::addFile("../../secret.xml");
    int loaded = 0;
    Texts::onLoaded().add([&] { ++loaded; });
    Texts::load();
    pump();
    // A failed file still counts as finished; otherwise the load would wait for ever and onLoaded
    // would not fire.
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(Texts::get("S"), "S");
}

TEST_F(TextsLoadTest, AStalledServerEndsTheLoadByItsTimeOut) {
    testsupport::StalledHttpPeer peer;
    ASSERT_NE(peer.port(), 0);
    rt::CurlTransport transport;
    // The transport is installed by address and lives on this stack frame, so it must be
    // uninstalled before the test returns. The checks after this point are EXPECTs, which don't
    // return early and so let the last line run.
    rt::HttpTransport::install(&transport);
    write("data/texts/en/a.xml", textsFile(R"(<text id="A" en="from a"/>)"));
    Texts::setLang("en");
    Texts::addFile("data/texts/en/a.xml");
    Texts::addFile(peer.url("/texts/en/b.xml"));
    int loaded = 0;
    Texts::onLoaded().add([&] { ++loaded; });
    Texts::load();
    // The peer takes the connection and the request, and says nothing.
    for (int i = 0; i < 5; ++i) {
        transport.pump(0);
        rt::WallTimers::run();
    }
    // Stopping one millisecond short and then adding it pins the time-out to its exact limit.
    clock.advance(TimedRequest::DOWNLOAD_TIMEOUT_MS - 1);
    rt::WallTimers::run();
    EXPECT_EQ(loaded, 0);
    clock.advance(1);
    rt::WallTimers::run();
    transport.pump(0);
    EXPECT_EQ(loaded, 1);
    // The file that arrived is still parsed, although its neighbour timed out.
    EXPECT_EQ(Texts::get("A"), "from a");
    EXPECT_EQ(transport.pending(), 0u);
    rt::HttpTransport::install(nullptr);
}

}  // namespace
}  // namespace velto
