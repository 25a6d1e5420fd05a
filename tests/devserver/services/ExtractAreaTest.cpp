/*
 * Checks how music extracts and their spectra are served, how playback errors are recorded, and
 * that the question bank matches the files in the source tree. The fixture writes one extract and
 * one spectrum into the running server's data directory and logs a device in, keeping the user id
 * and key for the error report. The question bank test needs no server and reads the real data
 * directory instead.
 */
#include "services/ExtractArea.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "devserver/DevServerTestSupport.h"
#include "realtime/QuestionBank.h"

using devserver::QuestionBank;
using rt::Value;

namespace {

class ExtractAreaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(running.start());
        // The size decides how many pieces the download takes, so the piece count and the minimum
        // time below both depend on it.
        running.dir.write(running.dir.data() / "extracts/9001.m4a", std::string(20000, 'm'));
        running.dir.write(running.dir.data() / "extracts/9001.spectrum", "zlib bytes");
        auto c = running.client();
        auto r = c.Post("/go/setPlayerAsync",
                        httplib::Params{{"accountType", "device"}, {"deviceId", "extract-a"}});
        ASSERT_TRUE(r);
        auto v = Value::parseJson(r->body);
        ASSERT_TRUE(v);
        userId = (*v)["userId"].toInt();
        key = (*v)["authKey"].toString();
    }

    devtest::RunningServer running;
    int userId = 0;
    std::string key;
};

TEST_F(ExtractAreaTest, ExtractsAreStreamedInPiecesAndCanBeSlowedDown) {
    auto c = running.client();
    std::size_t pieces = 0;
    std::string body;
    // With a content receiver the client leaves the body of the result empty, so the bytes are
    // gathered here. Returning false would cancel the download.
    auto r = c.Get("/extracts/9001.m4a", [&](const char* data, std::size_t n) {
        ++pieces;
        body.append(data, n);
        return true;
    });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), "audio/mp4");
    EXPECT_EQ(r->get_header_value("Content-Length"), "20000");
    EXPECT_EQ(body, std::string(20000, 'm'));
    // The division rounds down and the bound is a minimum, because the client may hand over the
    // data in smaller portions than the server wrote.
    EXPECT_GE(pieces, 20000u / devserver::ExtractArea::PIECE_BYTES);

    // Set after the first download so that only the second one is slowed; the running server picks
    // the change up without a restart.
    running.server->state().setExtractDelayMs(40);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(c.Get("/extracts/9001.m4a"));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    // Five pauses come to 200 ms, and asking for 160 leaves one as slack. There is no upper bound,
    // so a slow machine can't fail the test.
    EXPECT_GE(ms, 4 * 40);  // five pieces, each after its pause

    // In turn: an id with no file, a known id with another extension, an encoded climb out of the
    // directory, and a doubled extension.
    for (const char* path : {"/extracts/9002.mp3", "/extracts/9001.wav", "/extracts/..%2f..",
                             "/extracts/9001.m4a.spectrum"}) {
        auto miss = c.Get(path);
        ASSERT_TRUE(miss) << path;
        EXPECT_EQ(miss->status, 404) << path;
    }
}

TEST_F(ExtractAreaTest, SpectraAreServedRawByExtractIdOnly) {
    auto c = running.client();
    auto r = c.Get("/getmusic/getSpectrum?extractId=9001");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "zlib bytes");
    // 9001.spectrum is the name of a file that exists, yet it is refused: the parameter has to be
    // the bare id.
    for (const char* id : {"9002", "", "../9001", "9001.spectrum", "-1"}) {
        auto miss = c.Get("/getmusic/getSpectrum?extractId=" + std::string(id));
        ASSERT_TRUE(miss) << id;
        EXPECT_EQ(miss->status, 404) << id;
    }
}

TEST_F(ExtractAreaTest, ExtractErrorsAreKeptForTheSessionsUser) {
    auto c = running.client();
    httplib::Params report{{"userId", std::to_string(userId)},
                           {"extractId", "9001"},
                           {"error", "truncated M4A file"},
                           {"url", "http://x/9001.m4a"},
                           {"platform", "ANDROID"},
                           {"mode", "1"},
                           {"version", "1.0"}};
    auto noKey = c.Post("/getmusic/setExtractError", report);
    ASSERT_TRUE(noKey);
    EXPECT_EQ(Value::parseJson(noKey->body).value_or(Value())["errorCode"].toInt(), 40002);
    // A refused report must leave nothing behind, or the count of one below would be off.
    EXPECT_TRUE(running.server->state().extractErrors().empty());

    auto r = c.Post("/getmusic/setExtractError", httplib::Headers{{"authKey", key}}, report);
    ASSERT_TRUE(r);
    EXPECT_TRUE(Value::parseJson(r->body).value_or(Value())["success"].toBoolean());
    auto kept = running.server->state().extractErrors();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["userId"].toInt(), userId);
    EXPECT_EQ(kept[0]["error"].toString(), "truncated M4A file");
    EXPECT_EQ(kept[0]["mode"].toString(), "1");
}

// The question bank and the files the asset tool wrote agree, and no address gives an answer
// away.
TEST(QuestionBankFilesTest, EveryTrackHasItsExtractAndSpectrumAndAnAddressThatTellsNothing) {
    std::filesystem::path data = std::filesystem::path(VELTO_SOURCE_DIR_PATH) / "data";
    EXPECT_GE(QuestionBank::tracks().size(), 16u);
    int m4a = 0;
    for (const auto& t : QuestionBank::tracks()) {
        std::string url = QuestionBank::extractUrl(t, "http://127.0.0.1:1/");
        // Keeps what follows the last slash, which is the file's name under data/extracts.
        std::string file = url.substr(url.rfind('/') + 1);
        EXPECT_TRUE(std::filesystem::exists(data / "extracts" / file)) << file;
        EXPECT_TRUE(std::filesystem::exists(data / "extracts" /
                                            (std::to_string(t.extractId) + ".spectrum")))
            << t.extractId;
        m4a += std::string(t.format) == "m4a";
        for (const std::string& answer : {t.title, t.artist}) {
            std::string n = QuestionBank::normalize(answer);
            // Both sides are normalized so that they are compared in the same form. A title or
            // artist that normalizes to nothing would fail here, as an empty string is found at
            // position 0.
            EXPECT_EQ(QuestionBank::normalize(url).find(n), std::string::npos) << url;
        }
    }
    EXPECT_GE(m4a, 4);
}

}  // namespace
