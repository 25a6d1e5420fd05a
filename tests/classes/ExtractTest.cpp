/*
 * Parses small JSON payloads into Extract and ExtractSource and compares the typed fields that
 * come out, with defaults for falsy values and addresses that may arrive as Base64. Payloads go
 * through J or straight into decodeBase64, and the tests share no state. The question and its
 * sources carry separate encrypted flags, and the address checks turn on which of the two applies.
 */
#include "classes/Extract.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

// The parse result is dereferenced unchecked, so the literal must be valid JSON.
rt::Value J(const char* json) {
    return *rt::Value::parseJson(json);
}

// Zero, false, null and the empty string count like a missing key. Numbers are cut toward zero, so
// 2.7 gives 2 and -1.5 gives -1, and the string "2" is read as 2.
TEST(ExtractTest, FalsyKeysGiveTheDefaults) {
    const struct {
        const char* payload;
        int questType, topicId, points;
    } cases[] = {
        {"{}", 1, 14, 0},
        {R"({"questType":0,"topicId":0,"points":0})", 1, 14, 0},
        {R"({"questType":false,"topicId":"","points":null})", 1, 14, 0},
        {R"({"questType":3,"topicId":7,"points":2.7})", 3, 7, 2},
        {R"({"questType":"2","points":-1.5})", 2, 14, -1},
    };
    for (const auto& c : cases) {
        Extract e(J(c.payload));
        EXPECT_EQ(e.questType, c.questType) << c.payload;
        EXPECT_EQ(e.topicId, c.topicId) << c.payload;
        EXPECT_EQ(e.points, c.points) << c.payload;
    }
}

// A missing key leaves the list unset, while an empty array gives a list of size 0.
TEST(ExtractTest, SourcesAbsentOrEmpty) {
    EXPECT_FALSE(Extract(J("{}")).extracts.has_value());
    Extract empty(J(R"({"extracts":[]})"));
    ASSERT_TRUE(empty.extracts.has_value());
    EXPECT_TRUE(empty.extracts->empty());
    Extract two(
        J(R"({"extracts":[{"previewData":"a.mp3","extractId":5},{"previewData":"b.mp3"}]})"));
    ASSERT_EQ(two.extracts->size(), 2u);
    EXPECT_TRUE((*two.extracts)[0].hasExtractId());
    EXPECT_FALSE((*two.extracts)[1].hasExtractId());
}

// The payload fills all three answer keys, yet the object keeps its empty values.
TEST(ExtractTest, AnswerFieldsNeverComeFromTheQuestion) {
    Extract e(J(R"({"correctAnswer":"Queen","correctAnswerId":2,"altAnswers":["a","b"]})"));
    EXPECT_FALSE(e.correctAnswer.has_value());
    EXPECT_EQ(e.correctAnswerId, 0);
    EXPECT_TRUE(e.altAnswers.empty());
}

TEST(ExtractTest, EncryptedQuestionDecodesPicturesAndStoreButNotPlainAudio) {
    // "http://a/p.jpg", "http://store/t", "http://a/x.mp3"
    Extract e(J(R"({"encrypted":1,
        "pictures":{"artist":"aHR0cDovL2EvcC5qcGc=","album":[{"url":"aHR0cDovL2EvcC5qcGc="}]},
        "extracts":[{"previewData":"http://a/x.mp3","encrypted":0,"storePageUrl":"aHR0cDovL3N0b3JlL3Q=","providerId":3},
                    {"previewData":"aHR0cDovL2EveC5tcDM=","encrypted":1}]})"));
    EXPECT_EQ(e.pictureUrl("artist"), "http://a/p.jpg");
    // A picture entry may be a plain string or an array of objects with a url; both forms give the
    // address.
    EXPECT_EQ(e.pictureUrl("album"), "http://a/p.jpg");
    EXPECT_EQ(e.pictureUrl("other"), "");
    const ExtractSource& first = (*e.extracts)[0];
    // This source has encrypted 0, so its audio address passes unchanged although the question is
    // encrypted. The store address follows the question's flag, which the caller hands in.
    EXPECT_EQ(first.audioUrl(), "http://a/x.mp3");
    EXPECT_EQ(first.storeUrl(e.encrypted == 1), "http://store/t");
    EXPECT_EQ((*e.extracts)[1].audioUrl(), "http://a/x.mp3");

    Extract plain(J(R"({"pictures":{"artist":"http://a/p.jpg"}})"));
    EXPECT_EQ(plain.pictureUrl("artist"), "http://a/p.jpg");
}

TEST(ExtractTest, StoreBadgeByProvider) {
    const struct {
        const char* provider;
        const char* label;
    } cases[] = {{"1", "ITUNES"}, {"3", "SPOTIFY"},     {"4", "DEEZER"},
                 {"2", ""},       {"\"3\"", "SPOTIFY"}, {"null", ""}};
    for (const auto& c : cases) {
        // The provider is pasted in raw, so the table can hold a number, a quoted string or null.
        std::string json = std::string(R"({"providerId":)") + c.provider + "}";
        EXPECT_EQ(ExtractSource::fromValue(J(json.c_str())).storeLabel(), c.label) << c.provider;
    }
}

TEST(ExtractTest, Base64) {
    EXPECT_EQ(ExtractSource::decodeBase64(""), "");
    EXPECT_EQ(ExtractSource::decodeBase64("w6k="), "\xC3\xA9");
    // One character outside the alphabet empties the whole result.
    EXPECT_EQ(ExtractSource::decodeBase64("bad*text"), "");
}

}  // namespace
}  // namespace velto
