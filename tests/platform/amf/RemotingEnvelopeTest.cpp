/*
 * Checks how remoting packets are built, encoded, decoded and matched to the calls they answer.
 * Two hand-written packets, one call and one reply, anchor both directions: encoding must produce
 * exactly those bytes, and decoding must recover the fields from them. Other tests encode an
 * envelope and decode it again, or feed in altered packets that must be refused or tolerated.
 * Decoding yields either an envelope or an error, so tests assert ok before they reach into the
 * result. A reply is found through the call id at the front of its target URI, as in "/1/onResult"
 * for call "/1".
 */
#include "platform/amf/RemotingEnvelope.h"

#include <gtest/gtest.h>

#include "platform/amf/AmfTestSupport.h"

using amftest::deepEquals;
using amftest::hex;
using amftest::toHex;
using rt::Value;
using rt::amf::RemotingEnvelope;

namespace {

// QBELL_SVC.ping(12, "abc") with the session credential "k1" as header authKey.
const char* const PING_REQUEST =
    "00 03"                                            // version 3
    "00 01"                                            // one header
    "00 07 61 75 74 68 4B 65 79"                       // "authKey"
    "00"                                               // not required
    "00 00 00 05"                                      // value length
    "11 06 05 6B 31"                                   // switch, AMF3 string "k1"
    "00 01"                                            // one message
    "00 0E 51 42 45 4C 4C 5F 53 56 43 2E 70 69 6E 67"  // "QBELL_SVC.ping"
    "00 02 2F 31"                                      // "/1"
    "00 00 00 0E"                                      // body length
    "0A 00 00 00 02 11 04 0C 11 06 07 61 62 63";       // [12, "abc"]

// The reply to "/1" with the result {a: 1, b: "x"}.
const char* const RESULT_REPLY =
    "00 03 00 00 00 01"
    "00 0B 2F 31 2F 6F 6E 52 65 73 75 6C 74"  // "/1/onResult"
    "00 04 6E 75 6C 6C"                       // "null"
    "00 00 00 0E"
    "11 0A 0B 01 03 61 04 01 03 62 06 03 78 01";

}  // namespace

// Call arguments travel as an AMF0 strict array, 0A and a four-byte count, in which each element
// switches to AMF3 with 11. The body length is therefore 5 + 3 + 6 = 14, or 0E, for a small
// integer and "abc".
TEST(RemotingEnvelopeTest, EncodesACallByteForByte) {
    auto e = RemotingEnvelope::request("QBELL_SVC.ping", "/1", {12, "abc"},
                                       {{"authKey", false, Value("k1")}});
    EXPECT_EQ(toHex(e.encode()), toHex(hex(PING_REQUEST)));

    // Without the header argument the header count is zero and the message count follows at once.
    auto profile = RemotingEnvelope::request("UserService.getProfile", "/1", {42, "abc"});
    EXPECT_EQ(toHex(profile.encode()),
              toHex(hex("00 03 00 00 00 01"
                        "00 16 55 73 65 72 53 65 72 76 69 63 65 2E 67 65 74 50 72 6F 66 69 6C 65"
                        "00 02 2F 31 00 00 00 0E"
                        "0A 00 00 00 02 11 04 2A 11 06 07 61 62 63")));
}

// A reply body is the bare result after a single switch marker, not an argument array. Its target
// is built from the call id, and its response URI is the text "null", since no answer is expected.
TEST(RemotingEnvelopeTest, EncodesAReplyByteForByte) {
    auto e = RemotingEnvelope::reply("/1", Value::object({{"a", 1}, {"b", "x"}}));
    EXPECT_EQ(toHex(e.encode()), toHex(hex(RESULT_REPLY)));
}

TEST(RemotingEnvelopeTest, DecodesACall) {
    auto r = RemotingEnvelope::decode(hex(PING_REQUEST));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->version, 3);
    ASSERT_NE(r->header("authKey"), nullptr);
    EXPECT_FALSE(r->header("authKey")->mustUnderstand);
    EXPECT_EQ(r->header("authKey")->value.asString(), "k1");
    // An absent header gives a null pointer, so callers must test before they read the value.
    EXPECT_EQ(r->header("other"), nullptr);
    ASSERT_EQ(r->messages.size(), 1u);
    EXPECT_EQ(r->messages[0].targetUri, "QBELL_SVC.ping");
    EXPECT_EQ(r->messages[0].responseUri, "/1");
    // The target names a service method and not a call id with a reply suffix.
    EXPECT_FALSE(r->messages[0].isReply());
    EXPECT_TRUE(deepEquals(r->messages[0].body, Value::array({12, "abc"})));
}

TEST(RemotingEnvelopeTest, DecodesResultAndStatusReplies) {
    auto r = RemotingEnvelope::decode(hex(RESULT_REPLY));
    ASSERT_TRUE(r.ok()) << r.error();
    const auto* reply = r->replyTo("/1");
    ASSERT_NE(reply, nullptr);
    EXPECT_TRUE(reply->isResult());
    // This is the four-character string from the packet, not a null value.
    EXPECT_EQ(reply->responseUri, "null");
    EXPECT_TRUE(deepEquals(reply->body, Value::object({{"a", 1}, {"b", "x"}})));

    Value fault = Value::object({{"faultCode", "40002"}, {"faultString", "expired"}});
    // The last argument of reply selects the status form, which changes the target suffix from
    // onResult to onStatus. The fault object itself goes through like any other body.
    auto status = RemotingEnvelope::decode(RemotingEnvelope::reply("/2", fault, true).encode());
    ASSERT_TRUE(status.ok()) << status.error();
    ASSERT_NE(status->replyTo("/2"), nullptr);
    EXPECT_EQ(status->messages[0].targetUri, "/2/onStatus");
    EXPECT_TRUE(status->replyTo("/2")->isStatus());
    EXPECT_TRUE(deepEquals(status->replyTo("/2")->body, fault));
    // The packet does hold a reply, but to another call, so the lookup finds nothing.
    EXPECT_EQ(status->replyTo("/1"), nullptr);
}

// One packet may mix results and faults in any order. The ids "/1" and "/12" share a prefix, yet
// each must lead to its own message, so the id has to match as a whole.
TEST(RemotingEnvelopeTest, BatchedRepliesAreMatchedByTheirCallNotTheirOrder) {
    RemotingEnvelope e;
    e.messages.push_back({"/3/onResult", "null", Value("three")});
    e.messages.push_back({"/1/onStatus", "null", Value::object({{"code", "X"}})});
    e.messages.push_back({"/12/onResult", "null", Value(12)});
    auto r = RemotingEnvelope::decode(e.encode());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->replyTo("/3")->body.asString(), "three");
    EXPECT_TRUE(r->replyTo("/1")->isStatus());
    EXPECT_EQ(r->replyTo("/12")->body.asNumber(), 12);
    EXPECT_EQ(r->replyTo("/2"), nullptr);
}

TEST(RemotingEnvelopeTest, AmfZeroPacketsRoundTrip) {
    RemotingEnvelope e = RemotingEnvelope::request(
        "Svc.m", "/4", {Value::object({{"k", "v"}}), Value::date(2), "t"},
        {{"Credentials", true, Value::object({{"userid", "u"}, {"password", "p"}})}});
    // The field is changed after request has built the envelope; encode reads it at the time of
    // the call, and the packet starts with 00 00.
    e.version = 0;
    auto bytes = e.encode();
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x00);
    auto r = RemotingEnvelope::decode(bytes);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->version, 0);
    EXPECT_TRUE(r->headers[0].mustUnderstand);
    // The decoded parts are compared with the envelope they came from, which covers an object in a
    // header as well as an object, a date and a string in the body.
    EXPECT_TRUE(deepEquals(r->headers[0].value, e.headers[0].value));
    EXPECT_TRUE(deepEquals(r->messages[0].body, e.messages[0].body));
}

TEST(RemotingEnvelopeTest, LengthsAreNotTrusted) {
    // The length field starts at 25: six bytes of version and counts, 2 + 11 for the target and 2
    // + 4 for the response URI come before it.
    auto bytes = hex(RESULT_REPLY);
    // The body length "00 00 00 0E" becomes "unknown".
    for (std::size_t i = 25; i < 29; ++i) {
        bytes[i] = 0xFF;
    }
    auto r = RemotingEnvelope::decode(bytes);
    ASSERT_TRUE(r.ok()) << r.error();
    // The body value marks its own end, so it can be read in full although the length field says
    // FF FF FF FF.
    EXPECT_EQ(r->replyTo("/1")->body["b"].asString(), "x");
}

// Cuts each packet at all lengths from zero to one byte short of complete. A cut may fall inside a
// count, a string or a value, and each must give an error rather than a partial envelope.
TEST(RemotingEnvelopeTest, EveryTruncationFails) {
    for (const char* packet : {PING_REQUEST, RESULT_REPLY}) {
        auto bytes = hex(packet);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            // Iterator offsets are signed, hence the cast.
            std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
            EXPECT_FALSE(RemotingEnvelope::decode(cut).ok()) << "cut at " << n;
        }
    }
}

// The counts and lengths here claim far more than the input holds, such as 65535 headers followed
// by nothing. In the last case the second body asks for string #0, which exists in the first body
// alone, so decoding must fail instead of returning "ab".
TEST(RemotingEnvelopeTest, MalformedPacketsAreRefused) {
    struct Case {
        const char* name;
        const char* bytes;
    } cases[] = {
        {"many headers, no bytes", "00 03 FF FF"},
        {"many messages, no bytes", "00 03 00 00 FF FF"},
        {"header name beyond the input", "00 03 00 01 FF FF 61"},
        {"bad value marker", "00 03 00 00 00 01 00 01 61 00 01 62 00 00 00 01 12"},
        // The second body refers to a string of the first: each body has tables of its own.
        {"reference into another body",
         "00 03 00 00 00 02 00 01 61 00 01 62 00 00 00 05 11 06 05 61 62"
         " 00 01 63 00 01 64 00 00 00 03 11 06 00"},
    };
    for (const auto& c : cases) {
        auto r = RemotingEnvelope::decode(hex(c.bytes));
        EXPECT_FALSE(r.ok()) << c.name;
        // A refusal must also carry a message that callers can report.
        EXPECT_FALSE(r.error().empty()) << c.name;
    }
}

// The element budget is shared by all bodies of a packet. Counted per body, two values would stay
// well below ten and a packet could get past the limit just by holding many messages.
TEST(RemotingEnvelopeTest, LimitsHoldForTheWholePacket) {
    rt::amf::DecodeLimits small;
    small.maxElements = 10;
    RemotingEnvelope e;
    for (int i = 0; i < 6; ++i) {
        e.messages.push_back({"/" + std::to_string(i) + "/onResult", "null", Value::array({1})});
    }
    // Each body is two values; six bodies need twelve.
    EXPECT_FALSE(RemotingEnvelope::decode(e.encode(), small).ok());
    // The same bytes pass under the default limits, so it was the small budget that refused them.
    EXPECT_TRUE(RemotingEnvelope::decode(e.encode()).ok());
}
