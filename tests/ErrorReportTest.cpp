/*
 * Checks how an error report is named, addressed, packed and stripped of secrets. One record,
 * filled by position, gives both the query summary and the name of the archive's single entry. The
 * body is put together as text first and then zipped under that name.
 */
#include "ErrorReport.h"

#include <gtest/gtest.h>

#include "platform/codec/ZipReader.h"

namespace velto {
namespace {

// Gives each field its own index as value, so that a field out of place shows in the joined
// strings. Fields 0 and 13 then get words with underscores, and field 6 an empty value that has to
// come out as "null".
ErrorReportInfo sample() {
    ErrorReportInfo info;
    for (std::size_t i = 0; i < ErrorReportInfo::FIELD_COUNT; ++i) {
        info.set(i, static_cast<double>(i));
    }
    info.set(0, "AMF-get_info-timeout");
    info.set(13, "buzz_time");
    info.set(6, rt::Value());
    return info;
}

TEST(ErrorReportTest, FieldsReplaceUnderscoresAndJoinDifferentlyForQueryAndEntry) {
    ErrorReportInfo info = sample();
    EXPECT_EQ(info.summary(),
              "AMF-get-info-timeout_1_2_3_4_5_null_7_8_9_10_11_12_buzz-time_14_15_16");
    EXPECT_EQ(info.entryName(),
              "AMF-get-info-timeout,1,2,3,4,5,null,7,8,9,10,11,12,buzz-time,14,15,16.txt");
}

TEST(ErrorReportTest, PathEncodesValuesSoTheyCannotAddQueryKeys) {
    ErrorReportInfo info;
    info.set(0, "x&userId=7 y");
    std::string p = ErrorReport::path(info, "");
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(p.rfind("sendFlashLogs?ext=x%26userId%3D7%20y_", 0), 0u) << p;
    EXPECT_NE(p.find(".zip&userId=0"), std::string::npos) << p;
}

TEST(ErrorReportTest, ArchiveHoldsOneEntryWithTheTextAndDescriptionFirst) {
    ErrorReportInfo info = sample();
    std::string text = ErrorReport::text("it froze", "[00:00:00-000] INFO : a\n");
    EXPECT_EQ(text, "DESCRIPTION : {{{ it froze }}}\n[00:00:00-000] INFO : a\n");
    // An empty description leaves out the DESCRIPTION line altogether.
    EXPECT_EQ(ErrorReport::text("", "line\n"), "line\n");
    auto zip = ErrorReport::archive(info, text);
    ASSERT_TRUE(zip);
    auto reader = rt::ZipReader::open(*zip);
    ASSERT_TRUE(reader.ok());
    ASSERT_EQ(reader.value().entries().size(), 1u);
    EXPECT_EQ(reader.value().entries()[0].name, info.entryName());
    auto body = reader.value().read(0);
    ASSERT_TRUE(body.ok());
    EXPECT_EQ(std::string(body.value().begin(), body.value().end()), text);
}

TEST(ErrorReportTest, RedactHidesEverySecretButLeavesShortWordsAlone) {
    std::string out = ErrorReport::redact("key=SECRETKEY id GUID-1 SECRETKEY a",
                                          {"SECRETKEY", "GUID-1", "a", ""});
    // Replacing the one-letter secret "a" would spoil ordinary words, and an empty one would match
    // everywhere, so neither is applied.
    EXPECT_EQ(out, "key=*** id *** *** a");
}

}  // namespace
}  // namespace velto
