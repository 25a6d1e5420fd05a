/*
 * Pins down how rt::Value converts, shares, compares and stores what it holds, and how rt::Object
 * keeps its members. The conversion tests compare inputs with the exact result expected. The JSON
 * tests read text into values, write it back, and go past the depth, element and byte limits. The
 * storage tests repeat the same checks at sizes on both sides of 16, so a change of inner layout
 * must not change what a caller sees.
 */
#include "platform/core/Value.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>

using rt::Value;

TEST(ValueTest, NumberToTextFollowsTheRuntime) {
    struct Case {
        double n;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {-1, "-1"},
        {0.5, "0.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {1.5e-7, "1.5e-7"},
        {0.000001, "0.000001"},
        {123.456, "123.456"},
        {NAN, "NaN"},
        {INFINITY, "Infinity"},
        {-INFINITY, "-Infinity"},
    };
    // The cases sit on both sides of the switch to an exponent: 1e20 and 0.000001 are written in
    // plain digits, 1e21 and 1.5e-7 are not. 0.1 + 0.2 needs all 17 digits to read back as the
    // same double.
    for (const auto& c : cases) {
        EXPECT_EQ(Value(c.n).toString(), c.text) << c.text;
    }
}

TEST(ValueTest, TextToNumberFollowsTheRuntime) {
    struct Case {
        const char* text;
        double n;
    } cases[] = {{"", 0},       {"  12 ", 12}, {"0x1F", 31},          {"-3.5", -3.5},
                 {"1e3", 1000}, {"+7", 7},     {"Infinity", INFINITY}};
    for (const auto& c : cases) {
        EXPECT_EQ(Value(c.text).toNumber(), c.n) << c.text;
    }
    // The whole text must be a number, so "12px" does not give 12. "inf" and "nan" are forms that
    // strtod accepts, so a conversion that simply trusts strtod fails here.
    for (const char* bad : {"abc", "12px", "inf", "nan", ".", "1,5"}) {
        EXPECT_TRUE(std::isnan(Value(bad).toNumber())) << bad;
    }
    // A default-made value gives NaN but null gives 0, so the two cannot share one branch.
    EXPECT_TRUE(std::isnan(Value().toNumber()));
    EXPECT_EQ(Value(nullptr).toNumber(), 0);
    EXPECT_EQ(Value(true).toNumber(), 1);
}

// The fraction is cut towards zero, then the number wraps modulo 2^32 into the signed range:
// 4294967297 is 2^32 + 1 and gives 1, while 2147483648 is 2^31 and gives the lowest int. NaN has
// no integer and gives 0.
TEST(ValueTest, ToIntWrapsAt32Bits) {
    EXPECT_EQ(Value(3.9).toInt(), 3);
    EXPECT_EQ(Value(-3.9).toInt(), -3);
    EXPECT_EQ(Value(4294967297.0).toInt(), 1);
    EXPECT_EQ(Value(2147483648.0).toInt(), -2147483648);
    EXPECT_EQ(Value(NAN).toInt(), 0);
    EXPECT_EQ(Value("42").toInt(), 42);
}

TEST(ValueTest, Truthiness) {
    EXPECT_FALSE(Value().toBoolean());
    EXPECT_FALSE(Value(nullptr).toBoolean());
    EXPECT_FALSE(Value(0).toBoolean());
    EXPECT_FALSE(Value(NAN).toBoolean());
    EXPECT_FALSE(Value("").toBoolean());
    // The type decides before the content: the text "0" is true although the number 0 is false,
    // and a container is true even with nothing in it.
    EXPECT_TRUE(Value("0").toBoolean());
    EXPECT_TRUE(Value::object().toBoolean());
    EXPECT_TRUE(Value::array().toBoolean());
}

TEST(ValueTest, ArraysAndObjectsAreSharedByReference) {
    Value a = Value::object({{"x", 1}});
    // Copying a Value copies a handle: b and a reach the same object, so the change made through b
    // shows in a. Only clone() gives an object of its own.
    Value b = a;
    b.asObject().set("x", 2);
    EXPECT_EQ(a["x"].toInt(), 2);
    Value c = a.clone();
    c.asObject().set("x", 3);
    EXPECT_EQ(a["x"].toInt(), 2);
    EXPECT_TRUE(a.strictEquals(b));
    EXPECT_FALSE(a.strictEquals(c));
    // Null joins as nothing, hence the two commas in a row.
    EXPECT_EQ(Value::array({1, "a", nullptr, 2.5}).toString(), "1,a,,2.5");
}

TEST(ValueTest, JsonRoundTripKeepsOrderAndTypes) {
    auto v = Value::parseJson(R"({"b":1,"a":"x","c":[true,null,1.5],"d":{}})");
    ASSERT_TRUE(v);
    // "b" was written before "a" and must stay first: members keep the order of the text, not that
    // of their keys.
    EXPECT_EQ(v->asObject().entries().front().first, "b");
    EXPECT_TRUE((*v)["c"][0].isBoolean());
    EXPECT_TRUE((*v)["c"][1].isNull());
    EXPECT_EQ(v->toJson(), R"({"b":1,"a":"x","c":[true,null,1.5],"d":{}})");
    EXPECT_FALSE(Value::parseJson("{bad"));
    // The reader must answer this with an empty result, not by running out of stack 100000 levels
    // down.
    EXPECT_FALSE(Value::parseJson(std::string(100000, '[')));
}

// What a hostile reply or a damaged file holds is refused whole, never read in part nor built
// into values without bound.
TEST(ValueTest, JsonPastItsLimitsIsRefused) {
    auto repeat = [](const std::string& s, std::size_t n) {
        std::string out;
        out.reserve(s.size() * n);
        for (std::size_t i = 0; i < n; ++i) {
            out += s;
        }
        return out;
    };
    std::string nearDepth = repeat("[", Value::MAX_JSON_DEPTH) + repeat("]", Value::MAX_JSON_DEPTH);
    // One level more than the limit, the smallest depth that must be refused.
    std::string pastDepth = "[" + nearDepth + "]";
    // The repeated part holds MAX_JSON_ELEMENTS elements and the closing 1 makes one too many.
    std::string manyElements = "[" + repeat("1,", Value::MAX_JSON_ELEMENTS) + "1]";
    // There are only two distinct keys here, so the limit has to count members as they are read,
    // not the keys that would remain.
    std::string manyMembers = "{" + repeat("\"k\":0,", Value::MAX_JSON_ELEMENTS) + "\"e\":0}";
    // The two quotes bring the text to MAX_JSON_BYTES + 2.
    std::string tooLong = "\"" + std::string(Value::MAX_JSON_BYTES, 'a') + "\"";
    // The texts with a NUL are built with an explicit length, 15 and 11 bytes; built from the bare
    // literal they would end at the NUL and test something else.
    struct Case {
        const char* what;
        std::string text;
        bool read;
    } cases[] = {
        {"a NUL byte then garbage", std::string("{\"a\":1}\0garbage", 15), false},
        {"a NUL byte inside a text", std::string("{\"a\":\"x\0y\"}", 11), false},
        {"depth at the limit", nearDepth, true},
        {"depth past the limit", pastDepth, false},
        {"too many elements", manyElements, false},
        {"too many members", manyMembers, false},
        {"too many bytes", tooLong, false},
        {"a large real reply", "[" + repeat("{\"id\":12345,\"name\":\"player\"},", 20000) + "{}]",
         true},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Value::parseJson(c.text).has_value(), c.read) << c.what;
    }
}

TEST(ValueTest, JsonOfInvalidUtf8IsReplacedNotThrown) {
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \x9f escape.
    Value v = Value::object({{"k", std::string("a\x9f"
                                               "b")}});
    // 9F is a continuation byte with no lead byte. It comes out as U+FFFD, the bytes EF BF BD, and
    // its neighbours are kept.
    EXPECT_EQ(v.toJson(),
              "{\"k\":\"a\xEF\xBF\xBD"
              "b\"}");
}

TEST(ValueTest, ObjectsKeepOrderAndReplaceKeysAtEverySize) {
    // Small objects are searched in order, larger ones through an index: both must agree.
    for (int n : {1, 3, 15, 16, 17, 40}) {
        rt::Object o;
        auto key = [](int i) { return "member number " + std::to_string(i); };
        for (int i = 0; i < n; ++i) {
            o.set(key(i), i);
        }
        for (int i = 0; i < n; i += 2) {
            o.set(key(i), i * 10);  // replaced where it stands
        }
        ASSERT_EQ(o.size(), std::size_t(n)) << n;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(o.entries()[std::size_t(i)].first, key(i)) << n;
            // Even members hold ten times their index: for n = 3 the values are 0, 1 and 20.
            EXPECT_EQ(o.get(key(i)).toInt(), i % 2 ? i : i * 10) << n;
        }
        EXPECT_FALSE(o.has("member number " + std::to_string(n)));
        EXPECT_TRUE(o.get("missing").isUndefined());
        EXPECT_TRUE(o.erase(key(n / 2)));
        EXPECT_FALSE(o.erase(key(n / 2)));
        ASSERT_EQ(o.size(), std::size_t(n - 1));
        // The entries after the erased one have moved down a place, so a lookup by remembered
        // position would go wrong here unless it was brought up to date.
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(o.has(key(i)), i != n / 2) << n << " " << i;
        }
        // With n = 1 the object is now empty and has no last entry. For the larger sizes listed n
        // / 2 is below n - 1, so the last key was not the erased one; a size of 2 would break
        // that.
        if (n > 1) {
            EXPECT_EQ(o.entries().back().first, key(n - 1));
        }
        // A key set again after its erasure is a new member and goes to the end, unlike a replaced
        // one, which keeps its place.
        o.set(key(n / 2), -1);
        EXPECT_EQ(o.entries().back().first, key(n / 2));
        EXPECT_EQ(o.get(key(n / 2)).toInt(), -1);
    }
}

TEST(ValueTest, TextsKeepTheirCharactersAtEveryLength) {
    // Short texts live in the value, longer ones in a shared block: both must read the same.
    for (std::size_t n : {0, 1, 15, 16, 17, 40, 1000}) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) {
            // Index 3 and every seventh after it hold a NUL, so code that measures the text with
            // strlen would see 3 characters.
            s += static_cast<char>(i % 7 == 3 ? '\0' : 'a' + i % 26);
        }
        Value v(s);
        ASSERT_TRUE(v.isString()) << n;
        EXPECT_EQ(v.asString(), s) << n;
        EXPECT_EQ(v.size(), n);
        EXPECT_EQ(v.toString(), s) << n;
        EXPECT_EQ(v.toBoolean(), n > 0) << n;
        // asNumber() does not convert: a text gives 0, where toNumber() would parse it.
        EXPECT_EQ(v.asNumber(), 0) << n;
        Value copy = v;
        EXPECT_TRUE(copy.strictEquals(v)) << n;
        EXPECT_TRUE(Value(std::string(s)).strictEquals(v)) << n;
        // Both may share one block of characters, so giving the copy a new text must leave v's
        // alone.
        copy = Value("other");
        EXPECT_EQ(v.asString(), s) << n;
        Value moved = std::move(v);
        EXPECT_EQ(moved.asString(), s) << n;
        Value xml = Value::xml(s);
        EXPECT_TRUE(xml.isXml());
        EXPECT_EQ(xml.asString(), s) << n;
        // The same characters are not enough: XML and plain text are different types to
        // strictEquals.
        EXPECT_FALSE(xml.strictEquals(moved)) << n;
    }
    EXPECT_EQ(Value("12.5").toNumber(), 12.5);
    // Asking a text for its array yields an empty one, not a failure.
    EXPECT_EQ(Value("a text longer than sixteen").asArray().size(), 0u);
}

TEST(ValueTest, AValueTakesAMemberOfItsOwn) {
    // The member is copied before the object that holds it is let go.
    Value v = Value::object({{"inner", Value::object({{"text", "a text longer than sixteen"}})}});
    v = v["inner"];
    EXPECT_EQ(v["text"].asString(), "a text longer than sixteen");
    v = v["text"];
    EXPECT_EQ(v.asString(), "a text longer than sixteen");
    Value list = Value::array({Value::array({1, 2})});
    list = list[0];
    EXPECT_EQ(list.toString(), "1,2");
}

TEST(ValueTest, ObjectsMadeWithRoomBehaveAsAnyObject) {
    // An object filled within, up to and past the room made for it, then copied and moved out
    // of its value: every copy keeps the order and values, and a changed copy leaves the rest.
    auto key = [](int i) { return "key number " + std::to_string(i); };
    for (std::size_t room : {0, 1, 4, 20}) {
        for (int n : {0, 1, 4, 5, 17, 40}) {
            Value v = Value::objectWithRoom(room, "com.example.Item");
            for (int i = 0; i < n; ++i) {
                v.asObject().append(key(i), i);
            }
            // Replaces the first member or, when n is 0, adds it. That is why the check below
            // expects at least one member.
            v.set(key(0), -1);
            auto check = [&](const rt::Object& o, const char* what) {
                ASSERT_EQ(o.size(), std::size_t(std::max(n, 1))) << what << room << " " << n;
                EXPECT_EQ(o.className, "com.example.Item") << what;
                for (int i = 0; i < n; ++i) {
                    EXPECT_EQ(o.entries()[std::size_t(i)].first, key(i)) << what << n;
                    EXPECT_EQ(o.get(key(i)).toInt(), i == 0 ? -1 : i) << what << n;
                }
            };
            check(v.asObject(), "in place ");
            rt::Object copied = v.asObject();
            check(copied, "copied ");
            // Had the copy shared its members with v, the next check of v would find 7 instead of
            // -1, and one member too many.
            copied.set(key(0), 7);
            copied.set("added", 1);
            check(v.asObject(), "after a copy changed ");
            Value cloned = v.clone();
            check(cloned.asObject(), "cloned ");
            cloned.set(key(0), 8);
            rt::Object assigned;
            // Assignment must drop this member; if it were merged in, the size check would fail.
            assigned.set("stale", 1);
            assigned = v.asObject();
            check(assigned, "assigned ");
            Value other = v;
            // other and v share one object, so this moves the members away from v too, and v is
            // not read again.
            rt::Object moved = std::move(other.asObject());
            check(moved, "moved ");
            // An object whose members were moved out must still accept and find new ones.
            other.set("again", 2);
            EXPECT_EQ(other["again"].toInt(), 2);
            rt::Object moveAssigned;
            moveAssigned.set("stale", 1);
            Value third = Value::objectWithRoom(room, "com.example.Item");
            for (int i = 0; i < n; ++i) {
                third.asObject().append(key(i), i == 0 ? -1 : i);
            }
            // The check expects key 0 even for n = 0, so it is added by hand.
            if (n == 0) {
                third.asObject().append(key(0), -1);
            }
            moveAssigned = std::move(third.asObject());
            check(moveAssigned, "move-assigned ");
            if (n > 2) {
                EXPECT_TRUE(moved.erase(key(1)));
                EXPECT_FALSE(moved.has(key(1)));
                // With key 1 gone, key 2 has moved from index 2 to index 1.
                EXPECT_EQ(moved.entries()[1].first, key(2));
            }
        }
    }
}
