/*
 * Checks the log from the call that joins its values, through the record sent to listeners, to the
 * AMF3 buffer and the text and HTML lines made from it. A manual clock and a fixed time zone make
 * the printed times exact. The log's state is static, so it is reset around each test. The buffer
 * is also read from a second thread, and diagnostics of the runtime are led into the same log.
 */
#include "utils/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/amf/Amf3Writer.h"
#include "platform/core/Clock.h"
#include "platform/core/Diagnostics.h"
#include "platform/input/Clipboard.h"

namespace velto {
namespace {

// 2021-03-04 09:05:07.000 UTC.
constexpr double NINE_OH_FIVE = 1614848707000.0;

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Lines print local time, so the zone is pinned; tzset makes the C library take up the
        // changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        Log::reset();
    }
    void TearDown() override {
        rt::Diagnostics::setSink(nullptr);
        Log::reset();
    }

    // getline drops the line breaks, and a final one adds no empty entry, so n ended lines give n
    // strings.
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }

    // Set up with the fixture, so records made without a time get this one. The 42 milliseconds
    // show that the field is padded to three digits, as in "042".
    rt::ScopedManualClock clock_{NINE_OH_FIVE + 42};
};

// Values are joined by ", ", while an array keeps its own plain comma: {1, 2} gives "1,2". A null
// pointer, a null value and an empty optional all read "null". A call without values still sends a
// record, with an empty message.
TEST_F(LogTest, ValuesAreJoinedByCommaAndBlank) {
    std::vector<std::string> seen;
    Log::added().add([&](const Log& r) { seen.push_back(r.message()); });
    Log::info("[A::b]", 3, nullptr, true);
    Log::info("[A::b]", rt::Value::null(), rt::Value::array({1, 2}), 0.5, std::string("s"));
    Log::info();
    Log::warning("[A::b]", std::optional<std::string>(), 'c', -1);
    EXPECT_EQ(seen, (std::vector<std::string>{"[A::b], 3, null, true", "[A::b], null, 1,2, 0.5, s",
                                              "", "[A::b], null, c, -1"}));
}

// Fifteen hours after 09:05:07 passes midnight and prints 00:05:07, as the line carries no date. A
// level outside the known ones, here 3 or -1, gives an empty line.
TEST_F(LogTest, LineGivesLocalTimeLevelAndMessage) {
    struct Case {
        double time;
        int level;
        const char* line;
    };
    const std::vector<Case> cases = {
        {NINE_OH_FIVE + 42, Log::LEVEL_WARNING, "[09:05:07-042] WARNING : x"},
        {NINE_OH_FIVE + 7, Log::LEVEL_INFO, "[09:05:07-007] INFO : x"},
        {NINE_OH_FIVE + 999, Log::LEVEL_ERROR, "[09:05:07-999] ERROR : x"},
        {NINE_OH_FIVE + 15 * 3600000.0, Log::LEVEL_INFO, "[00:05:07-000] INFO : x"},
        {NINE_OH_FIVE, 3, ""},
        {NINE_OH_FIVE, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Log("x", c.level, c.time).toString(), c.line);
    }
}

TEST_F(LogTest, RecordTakesTheCurrentTimeByDefault) {
    Log r("m");
    EXPECT_EQ(r.time(), NINE_OH_FIVE + 42);
    EXPECT_EQ(r.level(), Log::LEVEL_INFO);
    rt::Value v = r.valueOf();
    EXPECT_EQ(v["message"].toString(), "m");
    EXPECT_EQ(v["time"].toNumber(), NINE_OH_FIVE + 42);
    EXPECT_EQ(v["level"].toInt(), 0);
}

// The colour argument applies to info lines only; warnings and errors keep their own. The message
// is escaped, so markup typed in a chat shows as text inside the font tag. An unknown level gives
// an empty string here too.
TEST_F(LogTest, HtmlLineIsColouredByLevelAndEscapesTheMessage) {
    Log warn("a", Log::LEVEL_WARNING, NINE_OH_FIVE);
    Log err("a", Log::LEVEL_ERROR, NINE_OH_FIVE);
    Log info("a", Log::LEVEL_INFO, NINE_OH_FIVE);
    EXPECT_EQ(warn.toHtmlString(), "<font color='#FF9933'>[09:05:07-000] WARNING : a</font>");
    EXPECT_EQ(err.toHtmlString("#123456"), "<font color='#FF0000'>[09:05:07-000] ERROR : a</font>");
    EXPECT_EQ(info.toHtmlString(), "<font color='#000000'>[09:05:07-000] INFO : a</font>");
    EXPECT_EQ(info.toHtmlString("#0080FF"), "<font color='#0080FF'>[09:05:07-000] INFO : a</font>");

    Log chat("<font color='red'>Tom & \"Jo\"</font>", Log::LEVEL_INFO, NINE_OH_FIVE);
    EXPECT_EQ(chat.toHtmlString(),
              "<font color='#000000'>[09:05:07-000] INFO : &lt;font color=&apos;red&apos;&gt;Tom "
              "&amp; &quot;Jo&quot;&lt;/font&gt;</font>");
    EXPECT_EQ(Log("a", 9, NINE_OH_FIVE).toHtmlString(), "");
}

TEST_F(LogTest, BufferHoldsEveryRecordOldestFirst) {
    EXPECT_EQ(Log::bufferToString(), "");
    // There is no buffer at all until the log is used, so callers have to expect null; the text
    // form is then empty.
    EXPECT_EQ(Log::buffer(), nullptr);
    Log::info("[A::a]", 1);
    clock_.advance(1);
    Log::warning("[A::b]");
    clock_.advance(1);
    Log::error("[A::c]", "é ü");
    EXPECT_EQ(Log::bufferToString(),
              "[09:05:07-042] INFO : [A::a], 1\n"
              "[09:05:07-043] WARNING : [A::b]\n"
              "[09:05:07-044] ERROR : [A::c], é ü\n");

    // The raw bytes must decode to the same records, including the letters outside ASCII and the
    // time in milliseconds.
    auto records = Log::readRecords(Log::buffer()->bytes());
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].message(), "[A::c], é ü");
    EXPECT_EQ(records[2].level(), Log::LEVEL_ERROR);
    EXPECT_EQ(records[2].time(), NINE_OH_FIVE + 44);
}

TEST_F(LogTest, BufferRecordsAreAnonymousAmf3Objects) {
    Log::add("m", Log::LEVEL_WARNING);
    auto expected = rt::amf::Amf3Writer::encode(
        rt::Value::object({{"message", "m"}, {"time", NINE_OH_FIVE + 42}, {"level", 1}}));
    // Byte for byte what the AMF3 writer gives for a plain object with these three fields; 0x0A is
    // the AMF3 object marker.
    EXPECT_EQ(Log::buffer()->bytes(), expected);
    EXPECT_EQ(expected[0], 0x0A);
}

TEST_F(LogTest, ReadingStopsAtADamagedRecord) {
    Log::info("good");
    auto bytes = Log::buffer()->bytes();
    bytes.push_back(0x0A);
    // 0x0A opens an object, and 0xFF begins a number whose high bit announces further bytes that
    // never come. Reading ends there and keeps the records before it.
    bytes.push_back(0xFF);
    auto records = Log::readRecords(bytes);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message(), "good");
}

TEST_F(LogTest, RecordsBelowTheLogLevelAreDropped) {
    int dispatched = 0;
    Log::added().add([&](const Log&) { ++dispatched; });
    Log::setLogLevel(Log::LEVEL_WARNING);
    Log::info("dropped");
    // The buffer already exists, though the dropped record left nothing in it and no listener was
    // called.
    ASSERT_NE(Log::buffer(), nullptr);
    EXPECT_EQ(Log::buffer()->size(), 0u);
    EXPECT_EQ(dispatched, 0);
    Log::warning("kept");
    EXPECT_EQ(dispatched, 1);
    EXPECT_EQ(Log::bufferToString(), "[09:05:07-042] WARNING : kept\n");
}

TEST_F(LogTest, TheClipboardReceivesTheBuffer) {
    Log::info("a");
    Log::copyBufferToClipboard();
    EXPECT_EQ(rt::Clipboard::getText(), "[09:05:07-042] INFO : a\n");
    // The clipboard outlives the test, so its text is cleared.
    rt::Clipboard::setText("");
}

TEST_F(LogTest, SecondThreadReadsWholeRecordsWhileTheMainThreadAppends) {
    constexpr int COUNT = 3000;
    // The first record creates the buffer; taken before it, the shared pointer would be null.
    Log::info("m0");
    std::shared_ptr<LogBuffer> shared = Log::buffer();
    std::atomic<bool> done{false};
    std::atomic<bool> bad{false};
    std::thread reader([&] {
        std::size_t seen = 0;
        // Being done is not enough to stop: the reader goes on until one pass has seen all 3000
        // records.
        while (!done.load() || seen < COUNT) {
            auto records = Log::readRecords(shared->bytes());
            // Records are only appended, so a later pass must never find fewer than an earlier
            // one.
            if (records.size() < seen) {
                bad = true;
            }
            seen = records.size();
            for (std::size_t i = 0; i < records.size(); ++i) {
                // Record i must read "m" + i, so a record that is half written, missing or out of
                // order shows up here.
                if (records[i].message() != "m" + std::to_string(i)) {
                    bad = true;
                }
            }
            if (bad) {
                break;
            }
        }
    });
    // Starts at 1 because "m0" is already in the buffer, which makes COUNT records in all.
    for (int i = 1; i < COUNT; ++i) {
        Log::info("m" + std::to_string(i));
    }
    done = true;
    reader.join();
    EXPECT_FALSE(bad);
    EXPECT_EQ(lines(Log::bufferToString(*shared)).size(), static_cast<std::size_t>(COUNT));
}

TEST_F(LogTest, RuntimeDiagnosticsReachTheLog) {
    std::vector<std::string> seen;
    Log::added().add([&](const Log& r) { seen.push_back(r.toString()); });
    Log::installRuntimeSink();
    rt::Diagnostics::warning("[Socket] closed");
    std::thread other([] { rt::Diagnostics::error("[Worker] from elsewhere"); });
    // Joining first ensures the error is in the buffer, and after the warning, before the checks
    // run.
    other.join();
    // Only the installing thread's message is announced; both are kept.
    EXPECT_EQ(seen, std::vector<std::string>{"[09:05:07-042] WARNING : [Socket] closed"});
    EXPECT_EQ(Log::bufferToString(),
              "[09:05:07-042] WARNING : [Socket] closed\n"
              "[09:05:07-042] ERROR : [Worker] from elsewhere\n");
}

}  // namespace
}  // namespace velto
