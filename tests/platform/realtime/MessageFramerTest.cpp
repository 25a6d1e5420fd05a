/*
 * Bytes cut into messages at each NUL, checked for independence from how the reads fall, for the
 * size cap and for stopping early. A framer keeps the unfinished tail between feeds, so one
 * instance has to receive the bytes of a stream in order.
 */
#include "platform/realtime/MessageFramer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds the bytes in pieces of the given size, the last one shorter if need be. The chunk must not
// be zero, or the position would never advance.
std::vector<std::string> feedAll(rt::MessageFramer& f, const std::string& bytes,
                                 std::size_t chunk) {
    std::vector<std::string> out;
    for (std::size_t pos = 0; pos < bytes.size(); pos += chunk) {
        f.feed(bytes.data() + pos, std::min(chunk, bytes.size() - pos), [&](std::string_view m) {
            out.emplace_back(m);
            return true;
        });
    }
    return out;
}

TEST(MessageFramer, SameMessagesWhateverTheReadSizes) {
    // The length is passed because the text holds NULs: 5 + 8 + 1 + 7 = 21 bytes. The lone NUL is
    // an empty message and is delivered as one.
    std::string stream("<a/>\0{\"t\":1}\0\0%xt%x%\0", 21);
    for (std::size_t chunk = 1; chunk <= stream.size(); ++chunk) {
        rt::MessageFramer f;
        auto got = feedAll(f, stream, chunk);
        ASSERT_EQ(got, (std::vector<std::string>{"<a/>", "{\"t\":1}", "", "%xt%x%"}))
            << "chunk " << chunk;
        EXPECT_EQ(f.pendingSize(), 0u);
    }
}

TEST(MessageFramer, MessageOverTheCapIsAnErrorEvenWhenSplit) {
    rt::MessageFramer f(8);
    std::vector<std::string> got;
    auto h = [&](std::string_view m) {
        got.emplace_back(m);
        return true;
    };
    // Eight bytes just fill the cap and wait for their end; the ninth goes over it. From then on
    // even a terminator is refused until reset() clears the state.
    EXPECT_TRUE(f.feed("12345678", 8, h));
    EXPECT_FALSE(f.feed("9", 1, h));
    EXPECT_TRUE(f.overflowed());
    EXPECT_FALSE(f.feed(std::string("\0", 1).data(), 1, h));
    EXPECT_TRUE(got.empty());
    f.reset();
    EXPECT_TRUE(f.feed(std::string("ok\0", 3).data(), 3, h));
    EXPECT_EQ(got, std::vector<std::string>{"ok"});
}

TEST(MessageFramer, HandlerCanStopTheFeed) {
    rt::MessageFramer f;
    std::vector<std::string> got;
    std::string bytes("a\0b\0c\0", 6);
    // Returning false on "b" ends the feed, so "c" is not delivered although it was in the same
    // bytes.
    f.feed(bytes.data(), bytes.size(), [&](std::string_view m) {
        got.emplace_back(m);
        return m != "b";
    });
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
