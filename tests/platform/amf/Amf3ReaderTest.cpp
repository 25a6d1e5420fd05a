/*
 * Tests the AMF3 decoder on round trips through Amf3Writer, on bytes written by hand and on input
 * that must be refused. Strings, objects and traits each have their own reference table, filled in
 * reading order, and much of the hand-written input is about indexes into them. The static
 * decode() wants exactly one value and refuses trailing bytes, while a reader object reads values
 * one after another and keeps its tables, its position and its first error. The limits are checked
 * against the values as expanded, not against the size of the input.
 */
#include "platform/amf/Amf3Reader.h"

#include <gtest/gtest.h>
#include <cmath>

#include "platform/amf/Amf3Writer.h"
#include "platform/amf/AmfTestSupport.h"

using amftest::deepEquals;
using amftest::hex;
using rt::Value;
using rt::amf::Amf3Reader;
using rt::amf::Amf3Writer;
using rt::amf::DecodeLimits;

namespace {

// A failed decode is reported and then replaced by an undefined value, so the caller's comparisons
// still run instead of reading a missing result.
Value decodeOk(const std::vector<std::uint8_t>& bytes) {
    auto r = Amf3Reader::decode(bytes);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : Value();
}

// The bytes are printed when a decode succeeds against expectation, as there is then no error text
// to show.
std::string decodeError(const std::vector<std::uint8_t>& bytes, DecodeLimits limits = {}) {
    auto r = Amf3Reader::decode(bytes, limits);
    EXPECT_FALSE(r.ok()) << amftest::toHex(bytes);
    return r.error();
}

}  // namespace

TEST(Amf3ReaderTest, EveryTypeSurvivesARoundTrip) {
    // Built by hand to give a class name to an object with members of different types.
    rt::Object typedMixed;
    typedMixed.className = "com.example.Player";
    typedMixed.set("id", 42);
    typedMixed.set("name", "Zoé");
    // AMF3 integers have 29 bits, from -268435456 to 268435455, so 268435456 has to travel as a
    // double. So does negative zero, which an integer cannot express.
    struct Case {
        const char* name;
        Value v;
    } cases[] = {
        {"undefined", Value()},
        {"null", Value(nullptr)},
        {"false", Value(false)},
        {"true", Value(true)},
        {"zero", Value(0)},
        {"negative integer", Value(-268435456)},
        {"largest integer", Value(268435455)},
        {"beyond the integers", Value(268435456)},
        {"fraction", Value(-0.25)},
        {"negative zero", Value(-0.0)},
        {"not a number", Value(NAN)},
        {"infinity", Value(-INFINITY)},
        {"empty text", Value("")},
        {"text", Value("héllo wörld")},
        {"long text", Value(std::string(70000, 'x'))},
        {"date", Value::date(1700000000123.0)},
        {"xml", Value::xml("<r><a id='1'/></r>")},
        {"bytes", Value::bytes({0, 1, 254, 255})},
        {"empty bytes", Value::bytes({})},
        {"empty array", Value::array()},
        {"array", Value::array({1, "two", Value::array({3.5}), nullptr})},
        {"empty object", Value::object()},
        {"object", Value::object({{"a", 1}, {"b", Value::object({{"c", "d"}})}})},
        {"typed object", Value(typedMixed)},
        {"typed without members", amftest::typed("Empty", {})},
        {"deep", amftest::nested(200)},
    };
    for (const auto& c : cases) {
        auto r = Amf3Reader::decode(Amf3Writer::encode(c.v));
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
        EXPECT_TRUE(deepEquals(r.value(), c.v)) << c.name;
    }
}

TEST(Amf3ReaderTest, IntegersAreSignExtendedAndIntegralDoublesAccepted) {
    // Three bytes give 7 bits each and the fourth gives 8, 29 in all. All ones is -1, and the
    // highest bit alone, C0 80 80 00, is -268435456.
    EXPECT_EQ(decodeOk(hex("04 FF FF FF FF")).asNumber(), -1);
    EXPECT_EQ(decodeOk(hex("04 C0 80 80 00")).asNumber(), -268435456);
    EXPECT_EQ(decodeOk(hex("04 BF FF FF FF")).asNumber(), 268435455);
    // The 40 in the second byte is shifted by 15 places: 64 * 32768 = 2097152.
    EXPECT_EQ(decodeOk(hex("04 80 C0 80 00")).asNumber(), 2097152);
    EXPECT_EQ(decodeOk(hex("05 40 45 00 00 00 00 00 00")).asNumber(), 42);
}

TEST(Amf3ReaderTest, ReadsTheReferenceExamples) {
    // 0B announces a dynamic object with its traits inline and no sealed names. Pairs of name and
    // value follow until the empty name 01.
    Value o = decodeOk(hex("0A 0B 01 03 61 04 01 03 62 06 03 78 01"));
    EXPECT_TRUE(deepEquals(o, Value::object({{"a", 1}, {"b", "x"}})));

    // 23 is 35, which announces two sealed names and no dynamic part, so only values follow the
    // names. The second object starts with 01, a reference to traits 0, and gives just its two
    // values.
    Value pts = decodeOk(hex("09 05 01 0A 23 05 50 74 03 78 03 79 04 01 04 02 0A 01 04 03 04 04"));
    EXPECT_TRUE(deepEquals(pts, Value::array({amftest::typed("Pt", {{"x", 1}, {"y", 2}}),
                                              amftest::typed("Pt", {{"x", 3}, {"y", 4}})})));
    EXPECT_TRUE(deepEquals(decodeOk(hex("08 01 00 00 00 00 00 00 00 00")), Value::date(0)));
}

TEST(Amf3ReaderTest, ReferencesResolveToTheSameValue) {
    // Strings: "ab" then a reference to it; a member name by reference.
    Value s = decodeOk(hex("09 07 01 06 05 61 62 06 00 0A 0B 01 00 04 07 01"));
    // The member name 00 is string 0, "ab". The empty strings read before and after that text take
    // no place in the table, or the index would be off.
    EXPECT_EQ(s[0].asString(), "ab");
    EXPECT_EQ(s[1].asString(), "ab");
    EXPECT_EQ(s[2]["ab"].asNumber(), 7);
    // Objects: #0 the array, #1 the object; the second item is the very same object.
    Value shared = decodeOk(hex("09 05 01 0A 0B 01 03 6B 04 01 01 0A 02"));
    // In 0A 02 the low bit is clear, which marks a reference; the rest, 02 / 2 = 1, is the index.
    EXPECT_TRUE(shared[0].strictEquals(shared[1]));
    // A sealed-and-dynamic typed object, then one more by traits reference.
    Value mixed =
        decodeOk(hex("09 05 01 0A 1B 05 50 74 03 78 04 01 03 7A 04 02 01 0A 01 04 05 01"));
    // 1B means one sealed name and a dynamic part. The traits reference brings the dynamic flag
    // along, so the second object needs its closing 01 even though it adds no members.
    EXPECT_TRUE(deepEquals(mixed, Value::array({amftest::typed("Pt", {{"x", 1}, {"z", 2}}),
                                                amftest::typed("Pt", {{"x", 5}})})));
}

TEST(Amf3ReaderTest, WriterReferencesReadBackAsSharedValues) {
    Value item = Value::object({{"name", "n"}});
    Value bytes = Value::bytes({1, 2, 3});
    Value graph = Value::array({item, item, bytes, bytes, "name", "name"});
    Value back = decodeOk(Amf3Writer::encode(graph));
    EXPECT_TRUE(deepEquals(back, graph));
    // Equal content is not enough here: the objects and the byte arrays must come back as one
    // shared value each.
    EXPECT_TRUE(back[0].strictEquals(back[1]));
    EXPECT_TRUE(back[2].strictEquals(back[3]));
}

TEST(Amf3ReaderTest, ReadsTheTypesOnlyOtherPeersWrite) {
    // Some types have no counterpart and are mapped: vectors become arrays, a dictionary becomes
    // an object with its integer key 2 as "2", and an array with named members becomes an object
    // whose items are named "0" and "1". The array collection is replaced by the array inside it.
    struct Case {
        const char* name;
        const char* bytes;
        Value expected;
    } cases[] = {
        {"legacy xml document", "07 07 3C 61 3E", Value::xml("<a>")},
        {"vector of int", "0D 05 00 FF FF FF FF 00 00 00 02", Value::array({-1, 2})},
        {"vector of uint", "0E 03 01 FF FF FF FF", Value::array({4294967295.0})},
        {"vector of double", "0F 03 00 3F F8 00 00 00 00 00 00", Value::array({1.5})},
        {"vector of object", "10 05 00 03 2A 04 01 06 03 61", Value::array({1, "a"})},
        {"dictionary", "11 05 00 06 03 6B 04 01 04 02 06 03 76",
         Value::object({{"k", 1}, {"2", "v"}})},
        {"array with named members", "09 05 03 6E 06 03 76 01 04 01 04 02",
         Value::object({{"n", "v"}, {"0", 1}, {"1", 2}})},
        {"array collection",
         "0A 07 43 66 6C 65 78 2E 6D 65 73 73 61 67 69 6E 67 2E 69 6F 2E 41 72"
         " 72 61 79 43 6F 6C 6C 65 63 74 69 6F 6E 09 03 01 04 07",
         Value::array({7})},
    };
    for (const auto& c : cases) {
        auto r = Amf3Reader::decode(hex(c.bytes));
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
        EXPECT_TRUE(deepEquals(r.value(), c.expected)) << c.name;
    }
}

TEST(Amf3ReaderTest, ReadsValuesInARowAndStopsWhereEachEnds) {
    // A header object followed by raw bytes, as in a spectrum file.
    auto bytes =
        amftest::concat(Amf3Writer::encode(Value::object({{"c", 2}, {"s", 1}})), hex("7F 80"));
    Amf3Reader reader(bytes);
    auto header = reader.read();
    ASSERT_TRUE(header.ok()) << header.error();
    EXPECT_EQ(header.value()["c"].asNumber(), 2);
    // The reader must stop right behind the header, since the caller takes the raw bytes from
    // position() on.
    EXPECT_EQ(bytes.size() - reader.position(), 2u);

    // Tables last across reads: the second string is a reference to the first.
    auto twoStrings = hex("06 05 61 62 06 00");
    Amf3Reader two(twoStrings);
    // The second read sees only 06 00, which can be resolved only if the string table survives the
    // first read.
    EXPECT_EQ(two.read().value().asString(), "ab");
    EXPECT_EQ(two.read().value().asString(), "ab");
    EXPECT_TRUE(two.atEnd());
}

TEST(Amf3ReaderTest, EveryTruncationOfAValidValueFails) {
    rt::Object player;
    player.className = "Player";
    player.set("id", 1);
    player.set("friends", Value::array({Value::object({{"n", "a"}}), Value::object({{"n", "b"}})}));
    // Mixes sealed types, nested objects and a repeated text, so that cuts also fall inside names,
    // lengths and references.
    Value v = Value::array({Value(player), Value::date(5), Value::bytes({1, 2}), Value::xml("<x/>"),
                            1.5, "text", "text"});
    auto bytes = Amf3Writer::encode(v);
    // Cuts at each length from empty to one byte short. The check after the loop shows that the
    // whole input is valid.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_FALSE(Amf3Reader::decode(cut).ok()) << "cut at " << n;
    }
    EXPECT_TRUE(Amf3Reader::decode(bytes).ok());
}

TEST(Amf3ReaderTest, MalformedInputIsRefusedWithAReason) {
    // A reference is out of range when its index has not been filled yet: 06 02 asks for string 1
    // of an empty table. It is cyclic when it points at a value still being read, as 09 00 does
    // inside array 0. The huge counts must be refused by comparing them with the bytes left,
    // before that many items are made.
    struct Case {
        const char* name;
        const char* bytes;
        const char* reason;
    } cases[] = {
        {"unknown marker", "12", "marker"},
        {"string reference out of range", "06 02", "string reference"},
        {"member name reference out of range", "0A 0B 01 04 04 01 01", "string reference"},
        {"object reference out of range", "09 03 01 09 02", "object reference"},
        {"traits reference out of range", "0A 05", "traits reference"},
        {"cyclic object", "0A 0B 01 03 61 0A 00 01", "cyclic"},
        {"cyclic array", "09 03 01 09 00", "cyclic"},
        {"huge string length", "06 FF FF FF FF 61", "beyond the input"},
        {"huge array length", "09 BF FF FF FF 01 01", "beyond the input"},
        {"huge byte array", "0C 81 80 80 01", "beyond the input"},
        {"huge vector", "0F BF FF FF FF 00", "beyond the input"},
        {"huge sealed count", "0A BF FF FF F3 01", "beyond the input"},
        {"huge dictionary", "11 BF FF FF FF 00", "beyond the input"},
        {"unknown externalizable class", "0A 07 03 58 00", "externalizable"},
        {"trailing bytes", "01 01", "trailing"},
        {"empty input", "", "truncated"},
    };
    for (const auto& c : cases) {
        std::string error = decodeError(hex(c.bytes));
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(Amf3ReaderTest, NestingDeeperThanTheLimitIsRefused) {
    // Arrays of one item, `levels` deep, around a null.
    auto deep = [](int levels) {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < levels; ++i) {
            // Array marker, length 1 written as 3, and 01 for no named members.
            bytes.insert(bytes.end(), {0x09, 0x03, 0x01});
        }
        bytes.push_back(0x01);
        return bytes;
    };
    // 256 levels are the most allowed, the null inside not counting as one. With 100000 levels the
    // same refusal must come, so the depth of the input cannot exhaust the stack.
    EXPECT_TRUE(Amf3Reader::decode(deep(256)).ok());
    EXPECT_NE(decodeError(deep(257)).find("nested"), std::string::npos);
    EXPECT_NE(decodeError(deep(100000)).find("nested"), std::string::npos);
}

TEST(Amf3ReaderTest, LimitsBoundTheValuesAsExpandedTrees) {
    DecodeLimits small;
    small.maxElements = 100;
    std::vector<std::uint8_t> nulls = hex("09 82 37 01");  // 155 items
    // 82 37 is 2 * 128 + 55 = 311, and 311 / 2 gives the 155 items. They are all present, so only
    // the limit of 100 can refuse them.
    nulls.insert(nulls.end(), 155, 0x01);
    EXPECT_NE(decodeError(nulls, small).find("too many elements"), std::string::npos);

    // A_k = [A_k-1, A_k-1], the second by reference: few bytes, 2^30 values once expanded.
    const int N = 30;
    std::vector<std::uint8_t> bomb;
    // Opens the arrays from the outside in, so A_30 becomes object 0 and A_k object 30 - k.
    for (int k = N; k >= 1; --k) {
        bomb.insert(bomb.end(), {0x09, 0x05, 0x01});
    }
    // The innermost array, A_0, holds two nulls and becomes object 30.
    bomb.insert(bomb.end(), {0x09, 0x05, 0x01, 0x01, 0x01});
    for (int k = 1; k <= N; ++k) {
        bomb.push_back(0x09);
        // Closes each array with its second item, a reference to A_k-1, which is object 30 - k +
        // 1. For k = 1 that is object 30, written as 60; every index here fits one byte. The whole
        // input is only 155 bytes.
        bomb.push_back(static_cast<std::uint8_t>(2 * (N - k + 1)));
    }
    std::string error = decodeError(bomb);
    EXPECT_NE(error.find("too many elements"), std::string::npos) << error;

    // A long text referenced many times counts each time.
    DecodeLimits fewBytes;
    // The packet is 755 bytes and would itself fit in 1000. Its text counts 250 times 250 bytes,
    // 62500 in all, and that is what goes over.
    fewBytes.maxBytes = 1000;
    std::vector<std::uint8_t> texts = hex("09 83 75 01 06 83 75");  // 250 items, text of 250
    texts.insert(texts.end(), 250, 'x');
    // Starts at 1 because the first of the 250 items is the text itself; the others are references
    // to string 0.
    for (int i = 1; i < 250; ++i) {
        texts.insert(texts.end(), {0x06, 0x00});
    }
    EXPECT_NE(decodeError(texts, fewBytes).find("too many bytes"), std::string::npos);
    EXPECT_TRUE(Amf3Reader::decode(texts).ok());

    // What the values hold in all, each value counted as well as its text: a packet a quarter
    // of whose values it could hold is refused, one they fit is read.
    DecodeLimits room;
    // Twice the packet is 1510 bytes, far less than the 62500 of text it stands for.
    room.maxMemory = texts.size() * 2;
    EXPECT_NE(decodeError(texts, room).find("values too large for their packet"),
              std::string::npos);
    // Room for the text of all 250 items and for 500 values, about twice the 251 the packet holds.
    room.maxMemory = 250 * 250 + 500 * DecodeLimits::ELEMENT_BYTES;
    EXPECT_TRUE(Amf3Reader::decode(texts, room).ok());
}

TEST(Amf3ReaderTest, ASealedNameGivenTwiceKeepsItsLastValue) {
    // Traits with the sealed names "a" and "a" (the second by string reference).
    auto r = Amf3Reader::decode(amftest::hex("0A 23 01 03 61 00 04 01 04 02"));
    ASSERT_TRUE(r) << r.error();
    // The second value replaces the first under the same name, so one member is left.
    ASSERT_EQ(r.value().size(), 1u);
    EXPECT_EQ(r.value()["a"].toInt(), 2);
}

TEST(Amf3ReaderTest, AFailedReaderKeepsFailing) {
    // 12 is not a known marker, while the 01 behind it would be a valid null.
    auto bytes = hex("12 01");
    Amf3Reader reader(bytes);
    EXPECT_FALSE(reader.read().ok());
    // The second read must not go on to that null: after an error the position means nothing, so
    // the first error is given again.
    auto again = reader.read();
    EXPECT_FALSE(again.ok());
    EXPECT_NE(again.error().find("marker"), std::string::npos);
}
