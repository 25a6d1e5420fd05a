#include "RequestFramer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using devserver::RequestFramer;
using Kind = RequestFramer::Kind;

// Where a request read so far ends, as the HTTP parser behind will read it: a worker is handed
// exactly one whole request, never one it would have to wait on.
TEST(RequestFramerTest, FindsTheEndOfEachRequest) {
    const std::string get = "GET /ping?time=1 HTTP/1.1\r\nHost: h\r\n\r\n";
    const std::string post = "POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\n";
    const std::string chunked = "POST /p HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n";
    const struct {
        const char* what;
        std::string bytes;
        Kind kind;
        std::size_t length;
    } cases[] = {
        {"nothing yet", "", Kind::INCOMPLETE, 0},
        {"headers cut", "GET / HTTP/1.1\r\nHost: h\r\n", Kind::INCOMPLETE, 0},
        {"a bare GET", get, Kind::COMPLETE, get.size()},
        {"pipelined", get + get, Kind::COMPLETE, get.size()},
        {"body cut", post + "abc", Kind::INCOMPLETE, 0},
        {"body whole", post + "abcde", Kind::COMPLETE, post.size() + 5},
        {"body and more", post + "abcdeGET", Kind::COMPLETE, post.size() + 5},
        {"no length, no body", "POST /p HTTP/1.1\r\n\r\nxyz", Kind::COMPLETE, 20},
        {"length of any case", "POST / HTTP/1.1\r\ncontent-length:  2 \r\n\r\nab", Kind::COMPLETE,
         42},
        {"length over the limit", "POST / HTTP/1.1\r\nContent-Length: 1001\r\n\r\n",
         Kind::TOO_LARGE, 0},
        {"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
         Kind::TOO_LARGE, 0},
        {"length not a number", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", Kind::BAD, 0},
        {"lengths that differ",
         "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", Kind::BAD, 0},
        {"headers over the limit", "GET / HTTP/1.1\r\nX: " + std::string(600, 'x'), Kind::BAD, 0},
        {"chunks whole", chunked + "3\r\nabc\r\n0\r\n\r\n", Kind::COMPLETE, chunked.size() + 13},
        {"chunk extension, trailer", chunked + "3;x=y\r\nabc\r\n0\r\nT: 1\r\n\r\nGET",
         Kind::COMPLETE, chunked.size() + 23},
        {"chunk cut", chunked + "a\r\nabc", Kind::INCOMPLETE, 0},
        {"last chunk without its end", chunked + "0\r\n", Kind::INCOMPLETE, 0},
        {"chunks over the limit", chunked + "3e9\r\n", Kind::TOO_LARGE, 0},
        {"chunk size not hex", chunked + "zz\r\n", Kind::BAD, 0},
        {"chunk size line endless", chunked + std::string(2000, '1'), Kind::BAD, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = RequestFramer::frame(c.bytes, 512, 1000);
        EXPECT_EQ(f.kind, c.kind);
        if (c.kind == Kind::COMPLETE) {
            EXPECT_EQ(f.length, c.length);
        }
    }
}

// A client that waits for "100 Continue" is told so once its headers are whole, and the header
// is found so that it can be taken out before the request is handed over.
TEST(RequestFramerTest, FindsAnExpectContinue) {
    const std::string head = "POST / HTTP/1.1\r\nexpect: 100-Continue\r\nContent-Length: 3\r\n\r\n";
    auto f = RequestFramer::frame(head, 512, 1000);
    EXPECT_EQ(f.kind, Kind::INCOMPLETE);
    EXPECT_TRUE(f.expectsContinue);
    EXPECT_EQ(f.headerBytes, head.size());
    EXPECT_EQ(head.substr(f.expectAt, f.expectBytes), "expect: 100-Continue\r\n");
    EXPECT_FALSE(
        RequestFramer::frame("POST / HTTP/1.1\r\nExpect: x\r\n\r\n", 512, 1000).expectsContinue);
}

}  // namespace
