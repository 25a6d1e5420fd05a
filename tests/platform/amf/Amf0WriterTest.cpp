/*
 * Pins the exact bytes of the AMF0 encoder, compared as hex text so that a failure shows where the
 * two differ. encode() serves for single values; a writer object is driven by hand where a header,
 * several values and the reference tables have to work together, and take() hands over the bytes.
 */
#include "platform/amf/Amf0Writer.h"

#include <gtest/gtest.h>

#include "platform/amf/AmfTestSupport.h"

using amftest::hex;
using amftest::toHex;
using rt::Value;
using rt::amf::Amf0Writer;

TEST(Amf0WriterTest, WritesEachTypeWithItsMarker) {
    struct Case {
        const char* name;
        Value v;
        const char* bytes;
    } cases[] = {
        {"object", Value::object({{"a", 1}, {"b", "x"}}),
         "03 00 01 61 00 3F F0 00 00 00 00 00 00 00 01 62 02 00 01 78 00 00 09"},
        {"typed object", amftest::typed("Pt", {{"x", 1}}),
         "10 00 02 50 74 00 01 78 00 3F F0 00 00 00 00 00 00 00 00 09"},
        {"strict array", Value::array({true, nullptr, Value()}), "0A 00 00 00 03 01 01 05 06"},
        {"date", Value::date(1), "0B 3F F0 00 00 00 00 00 00 00 00"},
        {"xml", Value::xml("<a/>"), "0F 00 00 00 04 3C 61 2F 3E"},
        {"false", Value(false), "01 00"},
        {"string", Value("hi"), "02 00 02 68 69"},
        {"bytes through the switch", Value::bytes({1, 2}), "11 0C 05 01 02"},
    };
    for (const auto& c : cases) {
        // The expected text goes through hex() and back through toHex(), so its spacing cannot
        // cause a mismatch.
        EXPECT_EQ(toHex(Amf0Writer::encode(c.v)), toHex(hex(c.bytes))) << c.name;
    }
}

TEST(Amf0WriterTest, TextsOver64KiBAreLongStrings) {
    auto bytes = Amf0Writer::encode(Value(std::string(70000, 'x')));
    // The header is the marker and a four-byte length, 70000 being 00 01 11 70. The longest text
    // for the two-byte form is 65535, FF FF.
    ASSERT_EQ(bytes.size(), 5u + 70000u);
    EXPECT_EQ(toHex({bytes.begin(), bytes.begin() + 5}), "0C 00 01 11 70");
    auto edge = Amf0Writer::encode(Value(std::string(65535, 'x')));
    EXPECT_EQ(toHex({edge.begin(), edge.begin() + 3}), "02 FF FF");
}

TEST(Amf0WriterTest, SharedObjectsAreReferenced) {
    Value o = Value::object({{"k", 1}});
    // The array is complex value #0, the object #1.
    EXPECT_EQ(toHex(Amf0Writer::encode(Value::array({o, o}))),
              "0A 00 00 00 02 03 00 01 6B 00 3F F0 00 00 00 00 00 00 00 00 09 07 00 01");
}

TEST(Amf0WriterTest, SwitchedValuesShareTheirTablesUntilReset) {
    Amf0Writer w;
    // The count is written as given. The third value below therefore stands after the array, not
    // in it.
    w.writeStrictArrayHeader(2);
    w.writeAmf3("ab");
    w.writeAmf3("ab");
    // Before the reset the second "ab" is just index 0; after it the table is empty and the text
    // is written in full again.
    w.resetReferences();
    w.writeAmf3("ab");
    EXPECT_EQ(toHex(w.take()), "0A 00 00 00 02 11 06 05 61 62 11 06 00 11 06 05 61 62");
}

TEST(Amf0WriterTest, WritesAnEcmaArray) {
    // One member gives a count of 1, and the empty key with the end marker still follows.
    rt::Object members;
    members.set("0", "a");
    Amf0Writer w;
    w.writeEcmaArray(members);
    EXPECT_EQ(toHex(w.take()), "08 00 00 00 01 00 01 30 02 00 01 61 00 00 09");
}
