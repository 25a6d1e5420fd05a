/*
 * Feeds sound lists to the parser and checks whether each is read at all and how many entries
 * remain.
 */
#include "utils/SoundList.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

// Text that is not a JSON array is refused whole, while a bad entry in a good array is only
// dropped. Of the six paths that test the folder limit, only "buzzers/ok..mp3" stays: its two dots
// are part of a file name, not a step upwards.
TEST(SoundListTest, DamagedListsAreRefusedAndFilesStayInTheFolder) {
    struct Case {
        const char* what;
        std::string text;
        bool read;
        std::size_t entries;
    } cases[] = {
        {"the shipped form", R"([{"name":"coin","source":"coin.mp3"},
                                 {"name":"music","source":"music.waiting"}])",
         true, 2},
        {"truncated", R"([{"name":"coin","source":"coin.m)", false, 0},
        {"empty", "", false, 0},
        {"random bytes", std::string("\x89\x00\xff[{", 5), false, 0},
        {"an object, not a list", R"({"name":"coin","source":"coin.mp3"})", false, 0},
        {"deep nesting", std::string(100000, '['), false, 0},
        {"entries of the wrong type", R"([1, "coin", null, {"name": 3, "source": "a.mp3"}])", true,
         0},
        {"files that climb out", R"([{"name":"a","source":"../../etc/passwd.mp3"},
                                     {"name":"b","source":"/etc/x.mp3"},
                                     {"name":"c","source":"buzzers/../../x.mp3"},
                                     {"name":"d","source":"x\\y.mp3"},
                                     {"name":"e","source":"buzzers//x.mp3"},
                                     {"name":"f","source":"buzzers/ok..mp3"}])",
         true, 1},
    };
    for (auto& c : cases) {
        auto list = SoundList::parse(c.text);
        // Stops at the first mismatch; the entry count is compared only for lists that were read.
        ASSERT_EQ(list.has_value(), c.read) << c.what;
        if (list) {
            EXPECT_EQ(list->size(), c.entries) << c.what;
        }
    }
}

}  // namespace
}  // namespace velto
