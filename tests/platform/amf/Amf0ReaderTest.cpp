/*
 * Tests the AMF0 decoder from several sides: what Amf0Writer encodes must come back equal, bytes
 * written by hand must give a known value, and cut or malformed bytes must give an error that
 * names the reason. decode() returns a result holding either the value or an error text. The depth
 * and element limits are tried across marker 11, which switches to AMF3 inside an AMF0 value,
 * because both formats must then draw on the same count.
 */
#include "platform/amf/Amf0Reader.h"

#include <gtest/gtest.h>
#include <cmath>

#include "platform/amf/Amf0Writer.h"
#include "platform/amf/AmfTestSupport.h"

using amftest::deepEquals;
using amftest::hex;
using rt::Value;
using rt::amf::Amf0Reader;
using rt::amf::Amf0Writer;
using rt::amf::DecodeLimits;

TEST(Amf0ReaderTest, EveryTypeSurvivesARoundTrip) {
    // The text of 70000 bytes is past the 65535 a short string can announce, so it takes the long
    // form. Byte arrays have no AMF0 type and travel through the AMF3 switch. The 200 levels stay
    // below the depth limit tested further down.
    struct Case {
        const char* name;
        Value v;
    } cases[] = {
        {"undefined", Value()},
        {"null", Value(nullptr)},
        {"true", Value(true)},
        {"number", Value(-12.5)},
        {"not a number", Value(NAN)},
        {"empty text", Value("")},
        {"text", Value("héllo")},
        {"long text", Value(std::string(70000, 'y'))},
        {"date", Value::date(1700000000123.0)},
        {"xml", Value::xml("<r/>")},
        {"bytes", Value::bytes({1, 2, 3})},
        {"array", Value::array({1, "a", Value::array({}), nullptr})},
        {"object", Value::object({{"a", 1}, {"b", Value::object({{"c", true}})}})},
        {"typed object", amftest::typed("com.example.Pt", {{"x", 1}, {"y", 2}})},
        {"deep", amftest::nested(200)},
    };
    for (const auto& c : cases) {
        auto r = Amf0Reader::decode(Amf0Writer::encode(c.v));
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
        EXPECT_TRUE(deepEquals(r.value(), c.v)) << c.name;
    }
}

TEST(Amf0ReaderTest, ReadsWhatOnlyOtherPeersWrite) {
    // The array announces 9 members but holds one, so its end marker decides and not the count.
    // The zone FF C4 is -60 and leaves the date unchanged. In the switched pair, the second string
    // is only 06 00, index 0 of a table that must outlive the first switch.
    struct Case {
        const char* name;
        const char* bytes;
        Value expected;
    } cases[] = {
        {"ecma array with a wrong count", "08 00 00 00 09 00 01 30 02 00 01 61 00 00 09",
         Value::object({{"0", "a"}})},
        {"unsupported", "0D", Value()},
        {"date with a time zone", "0B 00 00 00 00 00 00 00 00 FF C4", Value::date(0)},
        {"switched values sharing tables", "0A 00 00 00 02 11 06 05 61 62 11 06 00",
         Value::array({"ab", "ab"})},
        {"boolean other than one", "01 07", Value(true)},
    };
    for (const auto& c : cases) {
        auto r = Amf0Reader::decode(hex(c.bytes));
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
        EXPECT_TRUE(deepEquals(r.value(), c.expected)) << c.name;
    }
}

TEST(Amf0ReaderTest, ReferencesResolveToTheSameValue) {
    auto r = Amf0Reader::decode(
        hex("0A 00 00 00 02 03 00 01 6B 00 3F F0 00 00 00 00 00 00 00 00 09 07 00 01"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value()[0]["k"].asNumber(), 1);
    // Comparing by content would accept a copy; strictEquals asks for the very same object. The
    // array is complex value 0, so 07 00 01 means the object.
    EXPECT_TRUE(r.value()[0].strictEquals(r.value()[1]));
}

TEST(Amf0ReaderTest, EveryTruncationOfAValidValueFails) {
    Value v = Value::array({Value::object({{"name", "a"}, {"when", Value::date(3)}}),
                            amftest::typed("T", {{"b", Value::bytes({1})}}), Value::xml("<x/>"),
                            std::string(300, 'z')});
    auto bytes = Amf0Writer::encode(v);
    // Starts with empty input and ends one byte short of the whole, so an error is due at each
    // length.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_FALSE(Amf0Reader::decode(cut).ok()) << "cut at " << n;
    }
}

TEST(Amf0ReaderTest, MalformedInputIsRefusedWithAReason) {
    // The huge cases announce far more than the few bytes that follow, and must fail on that
    // comparison. In the cyclic case 07 00 00 points at the object that is still being read.
    struct Case {
        const char* name;
        const char* bytes;
        const char* reason;
    } cases[] = {
        {"movie clip", "04", "unsupported"},
        {"record set", "0E", "unsupported"},
        {"object end alone", "09", "unsupported"},
        {"unknown marker", "12", "unsupported"},
        {"empty key without the end marker", "03 00 00 05", "object end"},
        {"reference out of range", "07 00 00", "out of range"},
        {"cyclic reference", "03 00 01 61 07 00 00 00 00 09", "cyclic"},
        {"huge strict array", "0A FF FF FF FF 05", "beyond the input"},
        {"huge long string", "0C FF FF FF FF 61", "truncated"},
        {"huge string", "02 FF FF 61", "truncated"},
        {"bad switched value", "11 12", "marker"},
        {"trailing bytes", "05 05", "trailing"},
    };
    for (const auto& c : cases) {
        auto r = Amf0Reader::decode(hex(c.bytes));
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_NE(r.error().find(c.reason), std::string::npos) << c.name << ": " << r.error();
    }
}

TEST(Amf0ReaderTest, NestingIsCappedAcrossTheSwitchToAmf3) {
    auto strictArrays = [](int levels) {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < levels; ++i) {
            // One level is five bytes: the strict array marker and a four-byte count of 1.
            bytes.insert(bytes.end(), {0x0A, 0x00, 0x00, 0x00, 0x01});
        }
        return bytes;
    };
    auto inner = strictArrays(300);
    inner.push_back(0x05);
    EXPECT_NE(Amf0Reader::decode(inner).error().find("nested"), std::string::npos);

    // 200 AMF0 levels, then 100 AMF3 levels: too deep together.
    auto mixed = strictArrays(200);
    // Neither part is too deep alone: 200 levels pass in the round trip above, and 100 are fewer
    // still. Only a depth carried over the switch reaches 300.
    mixed.push_back(0x11);
    for (int i = 0; i < 100; ++i) {
        // In AMF3 a level is three bytes: the array marker, the length 1 written as 1 * 2 + 1 = 3,
        // and 01 for no named members.
        mixed.insert(mixed.end(), {0x09, 0x03, 0x01});
    }
    mixed.push_back(0x01);
    EXPECT_NE(Amf0Reader::decode(mixed).error().find("nested"), std::string::npos);
}

TEST(Amf0ReaderTest, TheElementLimitCoversSwitchedValues) {
    DecodeLimits small;
    // The outer array and its 40 items make 41 values, which would fit. With the two nulls in each
    // item there are 121, so the limit is passed only if switched contents are counted.
    small.maxElements = 50;
    auto bytes = hex("0A 00 00 00 28");  // 40 items, each a switched array of two nulls
    for (int i = 0; i < 40; ++i) {
        bytes.insert(bytes.end(), {0x11, 0x09, 0x05, 0x01, 0x01, 0x01});
    }
    auto r = Amf0Reader::decode(bytes, small);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("too many elements"), std::string::npos) << r.error();
    // The same bytes are valid under the default limits, so the refusal above comes from the limit
    // alone.
    EXPECT_TRUE(Amf0Reader::decode(bytes).ok());
}
