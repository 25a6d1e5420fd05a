/*
 * Checks the AMF3 encoder against bytes written out by hand, so a change in wire format shows up
 * as a readable hex difference. Most tests go through the static encode, where one call covers one
 * root value and the reference tables fill up as its parts are written. One test drives a writer
 * object instead: write appends, the tables carry over between writes until resetReferences, and
 * take hands back the collected bytes. Expected reference numbers depend on the order in which
 * strings, traits and objects are first met, so reordering the input of a test changes its bytes.
 */
#include "platform/amf/Amf3Writer.h"

#include <gtest/gtest.h>
#include <cmath>

#include "platform/amf/AmfTestSupport.h"

using amftest::hex;
using amftest::toHex;
using rt::Value;
using rt::amf::Amf3Writer;

// An integer carries seven bits per byte with the high bit meaning that more follow, except that a
// fourth byte carries eight, 29 bits in all. So 128 is 1 * 128 + 0 and becomes 81 00, while
// 2097152 (bit 21) already needs the four-byte layout 80 C0 80 00. A negative number has 2^29
// added first: -1 turns into 29 one bits, FF FF FF FF.
TEST(Amf3WriterTest, IntegersUseTheVariableLengthFormWithTwosComplement) {
    struct Case {
        double n;
        const char* bytes;
    } cases[] = {
        {0, "04 00"},
        {127, "04 7F"},
        {128, "04 81 00"},
        {255, "04 81 7F"},
        {16383, "04 FF 7F"},
        {16384, "04 81 80 00"},
        {2097151, "04 FF FF 7F"},
        {2097152, "04 80 C0 80 00"},
        {268435455, "04 BF FF FF FF"},
        {-1, "04 FF FF FF FF"},
        {-2, "04 FF FF FF FE"},
        {-268435456, "04 C0 80 80 00"},
    };
    for (const auto& c : cases) {
        // The expected text passes through hex and toHex as well, which evens out its spacing
        // before the strings are compared.
        EXPECT_EQ(toHex(Amf3Writer::encode(Value(c.n))), toHex(hex(c.bytes))) << c.n;
    }
}

// The integer form holds -2^28 to 2^28 - 1; the first value past either end switches to marker 05
// and a big-endian double. Negative zero takes that route too, because the integer form would lose
// its sign.
TEST(Amf3WriterTest, NumbersOutsideTheIntegerRangeAreDoubles) {
    struct Case {
        double n;
        const char* bytes;
    } cases[] = {
        {268435456, "05 41 B0 00 00 00 00 00 00"}, {1.5, "05 3F F8 00 00 00 00 00 00"},
        {-0.0, "05 80 00 00 00 00 00 00 00"},      {-268435457, "05 C1 B0 00 00 01 00 00 00"},
        {INFINITY, "05 7F F0 00 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toHex(Amf3Writer::encode(Value(c.n))), toHex(hex(c.bytes))) << c.n;
    }
    // NaN has many bit patterns, so just the marker and the total of nine bytes are fixed here.
    auto nan = Amf3Writer::encode(Value(NAN));
    ASSERT_EQ(nan.size(), 9u);
    EXPECT_EQ(nan[0], 0x05);
}

// Inline lengths are written as 2n + 1, the low bit saying that the data follows: three array
// elements give 07, the four characters of the XML give 09. In an object header the member count
// sits above four flag bits, so two sealed members give 2 * 16 + 3 = 23. The anonymous object has
// header 0B, no sealed members, and name-value pairs that end with the empty name 01.
TEST(Amf3WriterTest, WritesTheReferenceExamples) {
    struct Case {
        const char* name;
        Value v;
        const char* bytes;
    } cases[] = {
        {"anonymous object", Value::object({{"a", 1}, {"b", "x"}}),
         "0A 0B 01 03 61 04 01 03 62 06 03 78 01"},
        {"dense array", Value::array({1, 2, 3}), "09 07 01 04 01 04 02 04 03"},
        {"sealed typed object", amftest::typed("Pt", {{"x", 1}, {"y", 2}}),
         "0A 23 05 50 74 03 78 03 79 04 01 04 02"},
        {"epoch date", Value::date(0), "08 01 00 00 00 00 00 00 00 00"},
        {"simple values", Value::array({Value(), nullptr, false, true}), "09 09 01 00 01 02 03"},
        {"empty string", Value(""), "06 01"},
        {"xml", Value::xml("<a/>"), "0B 09 3C 61 2F 3E"},
        {"bytes", Value::bytes({1, 2}), "0C 05 01 02"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toHex(Amf3Writer::encode(c.v)), toHex(hex(c.bytes))) << c.name;
    }
}

// A string reference is the index shifted left by one with a zero low bit, so #0 is 00 and #1 is
// 02. A traits reference keeps one more flag bit, which makes traits #0 the header 01. Strings and
// traits are numbered separately, and class names share the string table with member names and
// values.
TEST(Amf3WriterTest, RepeatedStringsAndTraitsAreReferenced) {
    // "ab" twice: inline then reference #0; the empty string is never referenced.
    EXPECT_EQ(toHex(Amf3Writer::encode(Value::array({"ab", "ab", "", ""}))),
              "09 09 01 06 05 61 62 06 00 06 01 06 01");
    // A second Pt reuses traits #0; its member names are not written again.
    EXPECT_EQ(toHex(Amf3Writer::encode(Value::array({amftest::typed("Pt", {{"x", 1}, {"y", 2}}),
                                                     amftest::typed("Pt", {{"x", 3}, {"y", 4}})}))),
              "09 05 01 0A 23 05 50 74 03 78 03 79 04 01 04 02 0A 01 04 03 04 04");
    // A class sent with other members gets traits #1 of its own; the first shape still reads #0.
    EXPECT_EQ(toHex(Amf3Writer::encode(Value::array({amftest::typed("Pt", {{"x", 1}}),
                                                     amftest::typed("Pt", {{"x", 1}, {"y", 2}}),
                                                     amftest::typed("Pt", {{"x", 3}})}))),
              "09 07 01 0A 13 05 50 74 03 78 04 01 0A 23 00 02 03 79 04 01 04 02 0A 01 04 03");
    // Two anonymous objects share their traits and their member names.
    EXPECT_EQ(toHex(Amf3Writer::encode(
                  Value::array({Value::object({{"a", 1}}), Value::object({{"a", 2}})}))),
              "09 05 01 0A 0B 01 03 61 04 01 01 0A 01 00 04 02 01");
}

// Identity decides here, not equal content: both copies of a Value placed in the array still stand
// for one object. Index 1 is written as 02 and index 2 as 04.
TEST(Amf3WriterTest, SharedValuesAreWrittenOnceAndReferenced) {
    Value shared = Value::object({{"k", 1}});
    Value bytes = Value::bytes({9});
    // Object #0 is the outer array, #1 the object, #2 the byte array.
    EXPECT_EQ(toHex(Amf3Writer::encode(Value::array({shared, shared, bytes, bytes}))),
              "09 09 01 0A 0B 01 03 6B 04 01 01 0A 02 0C 03 09 0C 04");
    // Dates and XML take an index too, though they are never referenced.
    EXPECT_EQ(toHex(Amf3Writer::encode(Value::array({Value::date(0), shared, shared}))),
              "09 07 01 08 01 00 00 00 00 00 00 00 00 0A 0B 01 03 6B 04 01 01 0A 04");
}

TEST(Amf3WriterTest, TablesLastAcrossWritesUntilReset) {
    Amf3Writer w;
    w.write("abc");
    w.write("abc");
    w.resetReferences();
    w.write("abc");
    EXPECT_EQ(toHex(w.take()), "06 07 61 62 63 06 00 06 07 61 62 63");
}

// An empty name marks the end of the dynamic members, so writing one as a member would make a
// reader stop there and misread what follows.
TEST(Amf3WriterTest, MembersWithAnEmptyNameAreLeftOutOfDynamicObjects) {
    Value o = Value::object({{"", 1}, {"a", 2}});
    EXPECT_EQ(toHex(Amf3Writer::encode(o)), "0A 0B 01 03 61 04 02 01");
}

// The input holds MAX_DEPTH + 6 arrays, counting the empty one in the middle, so the limit is
// certain to be reached.
TEST(Amf3WriterTest, ValuesNestedTooDeeplyAreWrittenAsNull) {
    auto bytes = Amf3Writer::encode(amftest::nested(Amf3Writer::MAX_DEPTH + 5));
    // Every level above the limit is "09 03 01"; the one below it is null.
    std::size_t arrays = 0;
    // Each level takes three bytes: the array marker, 03 for one element, and 01 for the empty
    // name that ends the associative part. Stepping by three lands on the marker of the next
    // level.
    std::size_t i = 0;
    while (i + 2 < bytes.size() && bytes[i] == 0x09) {
        ++arrays;
        i += 3;
    }
    // Depth counts from zero, so levels 0 to MAX_DEPTH are written as arrays, one more than the
    // constant.
    EXPECT_EQ(arrays, static_cast<std::size_t>(Amf3Writer::MAX_DEPTH) + 1);
    ASSERT_LT(i, bytes.size());
    EXPECT_EQ(bytes[i], 0x01);
    // The null is the last byte: nothing of the levels below it is written.
    EXPECT_EQ(i + 1, bytes.size());
}
