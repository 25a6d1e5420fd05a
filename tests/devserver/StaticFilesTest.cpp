/*
 * Runs one table of request paths against a data folder built for the test and checks which of
 * them resolve to a file there.
 */
#include "StaticFiles.h"

#include <gtest/gtest.h>

#include "devserver/DevServerTestSupport.h"

using devserver::StaticFiles;

TEST(StaticFilesTest, ResolvesOnlyPlainPathsInsideTheFolder) {
    devtest::TempDataDir dir;
    dir.write(dir.data() / "texts/en/a.xml", "a");
    dir.write(dir.outside() / "secret.txt", "s");
    // Both links sit inside the folder but lead out of it, so a path can look plain and still be
    // refused.
    std::filesystem::create_symlink(dir.outside() / "secret.txt", dir.data() / "link.txt");
    std::filesystem::create_directory_symlink(dir.outside(), dir.data() / "up");

    struct Case {
        const char* path;
        bool served;
    } cases[] = {
        {"texts/en/a.xml", true},
        {"texts/en", false},
        {"texts/en/b.xml", false},
        {"../secret.txt", false},
        {"texts/../texts/en/a.xml", false},
        {"./texts/en/a.xml", false},
        {"/etc/passwd", false},
        {"texts//en/a.xml", false},
        {"texts\\en\\a.xml", false},
        {"link.txt", false},
        {"up/secret.txt", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StaticFiles::resolve(dir.data(), c.path).has_value(), c.served) << c.path;
    }
    // The 14 characters of a served path, a zero byte and "x" make 16; without the length the view
    // would end at the zero and name the served file.
    EXPECT_FALSE(StaticFiles::resolve(dir.data(), std::string_view("texts/en/a.xml\0x", 16)));
}
