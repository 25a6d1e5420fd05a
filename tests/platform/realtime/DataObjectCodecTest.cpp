/*
 * Turns values into XML and back, checking that types, order and nesting survive and that bad
 * input is refused or contained. Results are compared as JSON text, which shows all of these at
 * once, and the escaping tests read the output with an independent XML parser.
 */
#include "platform/realtime/DataObjectCodec.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

using rt::DataObjectCodec;
using rt::Value;

TEST(DataObjectCodec, RoundTripKeepsTypesNestingAndOrder) {
    Value v = Value::object({{"smallInt", 15},
                             {"price", 1.5},
                             {"ok", true},
                             {"name", "Fish & <chips> 'n' \"more\""},
                             {"none", nullptr},
                             {"list", Value::array({"a", 2, Value::object({{"k", "v"}})})}});
    auto back = DataObjectCodec::deserialize(DataObjectCodec::serialize(v));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toJson(), v.toJson());
}

// Types come from the t attribute, and array items are placed by index: "b" with n='1' arrives
// before "a" with n='0', yet the list reads a, b.
TEST(DataObjectCodec, ReadsTheServersForm) {
    auto v = DataObjectCodec::deserialize(
        "<dataObj>\n\t<var n='_cmd' t='s'>moveOK</var><var n='x' t='n'>3</var>"
        "<var n='b' t='b'>0</var><var n='e' t='s'>&lt;b&gt; &#x41;</var>"
        "<obj t='a' o='list'><var n='1' t='s'>b</var><var n='0' t='s'>a</var></obj>"
        "<obj t='o' o='empty'></obj></dataObj>");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->toJson(),
              R"({"_cmd":"moveOK","x":3,"b":false,"e":"<b> A","list":["a","b"],"empty":{}})");
}

TEST(DataObjectCodec, HostileInputIsBounded) {
    std::string deep = "<dataObj>";
    for (int i = 0; i < 100; ++i) {
        deep += "<obj t='o' o='x'>";
    }
    for (int i = 0; i < 100; ++i) {
        deep += "</obj>";
    }
    deep += "</dataObj>";
    // The limit decides, not the form: the same 100 levels fail at 32 and pass at 200.
    EXPECT_FALSE(DataObjectCodec::deserialize(deep, 32));
    EXPECT_TRUE(DataObjectCodec::deserialize(deep, 200));

    // An index far beyond the items sent does not grow the array.
    auto v = DataObjectCodec::deserialize(
        "<dataObj><obj t='a' o='a'><var n='4000000000' t='n'>1</var></obj></dataObj>");
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["a"].size(), 1u);

    // Broken XML and a wrong root give an empty result instead of a partial one.
    EXPECT_FALSE(DataObjectCodec::deserialize("<dataObj><var"));
    EXPECT_FALSE(DataObjectCodec::deserialize("<other/>"));
}

TEST(DataObjectCodec, CyclesAreCutAtTheDepthCap) {
    Value a = Value::array();
    // Arrays are shared by reference, so this one now contains itself and only the depth cap ends
    // the writing.
    a.push(a);
    std::string xml = DataObjectCodec::serialize(Value::object({{"a", a}}), 5);
    EXPECT_NE(xml.find("</dataObj>"), std::string::npos);
    a.asArray().clear();  // break the cycle so the array is freed
}

TEST(DataObjectCodec, KeysAndCdataCannotEscapeTheirPlace) {
    std::string xml = DataObjectCodec::serialize(Value::object({{"a' b='c", "x"}}));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    // The quote stays inside the attribute, so no second attribute b appears.
    EXPECT_STREQ(doc.child("dataObj").child("var").attribute("n").value(), "a' b='c");

    // The text contains the mark that ends a CDATA section, yet it must read back whole.
    std::string section = DataObjectCodec::cdata("a]]><evil/>b");
    std::string wrapped = "<t>" + section + "</t>";
    ASSERT_TRUE(doc.load_string(wrapped.c_str()));
    EXPECT_FALSE(doc.child("t").child("evil"));
    EXPECT_EQ(DataObjectCodec::text(doc.child("t")), "a]]><evil/>b");
}

}  // namespace
