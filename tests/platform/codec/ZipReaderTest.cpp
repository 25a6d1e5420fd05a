/*
 * Checks the ZIP reader against archives made by the ZIP writer, then against altered and cut
 * ones. The writer collects entries with add and reports problems from finish, while single does
 * both for one entry. The reader lists entries at open and inflates one when read is called, by
 * name or by index, with an optional cap on the unpacked size. Failures come back as results that
 * test false, so each test checks a result before using it.
 */
#include "platform/codec/ZipReader.h"

#include <gtest/gtest.h>

#include "platform/codec/ZipWriter.h"

namespace rt {
namespace {

ByteArray bytesOf(const std::string& s) {
    return ByteArray(s.begin(), s.end());
}

TEST(ZipReaderTest, ReadsBackWhatTheWriterWrote) {
    std::string log(100000, 'a');
    // Changing each seventh letter keeps the text from being one long run while it still deflates
    // to well under half its size.
    for (std::size_t i = 0; i < log.size(); i += 7) {
        log[i] = static_cast<char>('a' + i % 26);
    }
    ZipWriter writer;
    writer.add("logs.txt", bytesOf(log));
    writer.add("dir/meta.json", bytesOf("{\"k\":1}"));
    auto zip = writer.finish();
    ASSERT_TRUE(zip) << zip.error();
    EXPECT_LT(zip->size(), log.size() / 2) << "entries are deflated";

    auto reader = ZipReader::open(*zip);
    ASSERT_TRUE(reader) << reader.error();
    ASSERT_EQ(reader->entries().size(), 2u);
    EXPECT_EQ(reader->entries()[0].name, "logs.txt");
    EXPECT_EQ(reader->entries()[0].size, log.size());
    EXPECT_LT(reader->entries()[0].compressedSize, log.size());
    // Entries keep the order in which they were added, so the second has index 1. The fallback 99
    // is no valid index and makes a missing entry fail the comparison.
    EXPECT_EQ(reader->find("dir/meta.json").value_or(99), 1u);
    EXPECT_FALSE(reader->find("nope"));

    auto first = reader->read("logs.txt");
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, bytesOf(log));
    EXPECT_EQ(*reader->read(1), bytesOf("{\"k\":1}"));
    // With two entries, index 2 is the first one out of range.
    EXPECT_FALSE(reader->read(2));
    EXPECT_FALSE(reader->read("nope"));
}

TEST(ZipReaderTest, SingleEntryArchive) {
    auto zip = ZipWriter::single("report.txt", bytesOf("hello"));
    ASSERT_TRUE(zip);
    auto reader = ZipReader::open(*zip);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->entries().size(), 1u);
    EXPECT_EQ(*reader->read("report.txt"), bytesOf("hello"));
}

TEST(ZipReaderTest, EntryOverTheCapIsRefused) {
    auto zip = ZipWriter::single("big.bin", ByteArray(10000, 7));
    ASSERT_TRUE(zip);
    auto reader = ZipReader::open(*zip);
    ASSERT_TRUE(reader);
    // The cap is in unpacked bytes and inclusive: 9999 refuses this entry, 10000 lets it through.
    auto refused = reader->read(0, 9999);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("too large"), std::string::npos);
    EXPECT_TRUE(reader->read(0, 10000));
}

TEST(ZipReaderTest, EntryThatInflatesBeyondItsDeclaredSizeIsStillCapped) {
    auto zip = ZipWriter::single("bomb.bin", ByteArray(50000, 0));
    ASSERT_TRUE(zip);
    ByteArray bytes = *zip;
    // Shrink the declared size (local header offset 22, central directory entry offset 24) so
    // that only the inflated stream tells the truth.
    auto patch = [&](std::size_t at) {
        // Writes 10 as a four-byte little-endian number, the byte order ZIP uses.
        bytes[at] = 10;
        bytes[at + 1] = bytes[at + 2] = bytes[at + 3] = 0;
    };
    // The archive's single entry starts at offset zero, so its local header offset is also the
    // file offset.
    patch(22);
    // Looks for the signature of a central directory entry and keeps the last match. The directory
    // comes after the packed data, so a chance match inside that data is overwritten by the real
    // one.
    std::size_t central = 0;
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2) {
            central = i;
        }
    }
    ASSERT_GT(central, 0u);
    patch(central + 24);
    auto reader = ZipReader::open(bytes);
    // Refusal at open is an equally good outcome, so the test ends there without reading.
    if (!reader) {
        SUCCEED() << "refused at open: " << reader.error();
        return;
    }
    // The cap of 1000 lies between the declared 10 bytes and the real 50000, so a check of the
    // declared size alone would let the entry pass.
    EXPECT_FALSE(reader->read(0, 1000));
}

TEST(ZipReaderTest, DamagedArchivesAreRefused) {
    auto zip = ZipWriter::single("a.txt", bytesOf("abc"));
    ASSERT_TRUE(zip);
    // The last ten bytes belong to the end record, which a reader needs to find the directory.
    ByteArray cut(zip->begin(), zip->begin() + static_cast<long>(zip->size() - 10));
    EXPECT_FALSE(ZipReader::open(cut));
    EXPECT_FALSE(ZipReader::open(ByteArray{}));
    EXPECT_FALSE(ZipReader::open(bytesOf("not a zip at all, just text")));
}

TEST(ZipWriterTest, EmptyAndDuplicateNamesFail) {
    EXPECT_FALSE(ZipWriter::single("", bytesOf("x")));
    ZipWriter w;
    w.add("same", bytesOf("1"));
    w.add("same", bytesOf("2"));
    // The results of add are not looked at here; the repeated name surfaces when the archive is
    // finished.
    EXPECT_FALSE(w.finish());
}

}  // namespace
}  // namespace rt
