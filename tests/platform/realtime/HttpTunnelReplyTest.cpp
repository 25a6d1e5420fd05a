/*
 * Table-driven checks of how a raw HTTP answer held in a string is taken apart: the head into a
 * status and a length, the body plain or chunked, and the body into lines. The same output string
 * carries the body on success and the reason on failure, so the tests compare both through one
 * field. The last two tests cover the steps around that: deciding whether enough bytes have come,
 * and handing out ended lines until the callback says stop.
 */
#include "platform/realtime/HttpTunnelReply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rt::HttpTunnelReply;

// Answers a hostile or broken tunnel server may give: each is read to a body or to a reason,
// and a length that is no number of bytes never passes for one.
TEST(HttpTunnelReplyTest, AnswersReadToABodyOrAReason) {
    struct Case {
        std::string answer;
        bool ok;
        std::string bodyOrReason;
    };
    // Chunk sizes are hexadecimal: 10 announces 16 bytes, but only the 5 of "short" follow, so the
    // answer is malformed. In the first case the length of 5 cuts off "+more". A status that is
    // not a number is reported as 0.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello+more", true, "hello"},
        {"HTTP/1.1 200 OK\r\ncontent-length:3\r\n\r\nabc", true, "abc"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
         true, "abcde"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\nab\r\n",
         false, "malformed answer"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nshort", false,
         "malformed answer"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, "malformed answer"},
        {"HTTP/1.1 404 Not Found\r\n\r\n", false, "HTTP status 404"},
        {"HTTP/1.1 2x0 OK\r\n\r\nbody", false, "HTTP status 0"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 4", false, "no answer"},
        {"", false, "no answer"},
        {"\r\n\r\n", false, "HTTP status 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::string body;
        EXPECT_EQ(HttpTunnelReply::body(c.answer, body), c.ok);
        EXPECT_EQ(body, c.bodyOrReason);
    }
}

TEST(HttpTunnelReplyTest, LengthsThatAreNoNumberOfBytesAreNone) {
    for (const char* length : {"-5", "99999999999999999999999", "12abc", "+7", "", "0x10", "1 2"}) {
        SCOPED_TRACE(length);
        std::string answer =
            std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + length + "\r\n\r\nbody";
        // A length of -1 means none was given, so the 4 bytes of "body" cannot prove the answer
        // complete.
        EXPECT_EQ(HttpTunnelReply::parseHead(answer).contentLength, -1);
        EXPECT_FALSE(HttpTunnelReply::hasWholeBody(answer)) << "waits for the connection's end";
    }
    // A blank after the digits is allowed, unlike one between them. With 4 the body is whole, with
    // 5 one byte is still awaited.
    EXPECT_TRUE(HttpTunnelReply::hasWholeBody("HTTP/1.1 200 OK\r\nContent-Length: 4 \r\n\r\nbody"));
    EXPECT_FALSE(HttpTunnelReply::hasWholeBody("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nbody"));
}

TEST(HttpTunnelReplyTest, MessagesAreTheEndedLinesOfABody) {
    std::vector<std::string> lines;
    // The carriage return is cut from "one", the empty line is skipped, and the tail without a
    // newline is held back.
    HttpTunnelReply::forEachMessage("one\r\n\ntwo\nunfinished", [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
    lines.clear();
    HttpTunnelReply::forEachMessage("a\nb\nc\n", [&](std::string_view line) {
        lines.emplace_back(line);
        return lines.size() < 2;
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"})) << "stops when told";
}

}  // namespace
