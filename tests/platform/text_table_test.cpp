#include "platform/core/text_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tunora {
namespace {

TEST(SharedTextTable, NumbersTextsInTheOrderAddedAndFindsThemThroughGrowth) {
    SharedTextTable table;
    EXPECT_EQ(table.find("title"), SharedTextTable::kAbsent);
    // Views of bytes that stay put while the table lives.
    std::vector<std::string> bytes;
    for (int i = 0; i < 1000; ++i) {
        bytes.push_back("key" + std::to_string(i));
    }
    bytes.push_back("");
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(table.find(bytes[i]), SharedTextTable::kAbsent) << bytes[i];
        EXPECT_EQ(table.add(bytes[i], QString::fromStdString(bytes[i])), std::uint32_t(i));
    }
    EXPECT_EQ(table.size(), bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Found by content, not by address.
        const std::string copy = bytes[i];
        const std::uint32_t id = table.find(copy);
        ASSERT_EQ(id, std::uint32_t(i)) << bytes[i];
        EXPECT_EQ(table.text(id), QString::fromStdString(bytes[i]));
    }
    EXPECT_EQ(table.find("key1000"), SharedTextTable::kAbsent);
    // Room made up front changes neither the numbers nor what is found.
    SharedTextTable reserved;
    reserved.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        EXPECT_EQ(reserved.add(bytes[i], QString::fromStdString(bytes[i])), std::uint32_t(i));
    }
    EXPECT_EQ(reserved.find("key999"), 999u);
    EXPECT_EQ(table.find("key"), SharedTextTable::kAbsent);  // a prefix is another text
}

TEST(SharedTextTable, TellsTextsOfEverySizeApartByEachByte) {
    // Texts of each length up to 40 bytes, and for each one text differing
    // from it in a single byte at each position, all in one table.
    SharedTextTable table;
    std::vector<std::string> bytes;
    for (std::size_t n = 0; n <= 40; ++n) {
        std::string base;
        for (std::size_t i = 0; i < n; ++i) {
            base.push_back(char('a' + (i * 7 + n) % 26));
        }
        bytes.push_back(base);
        for (std::size_t i = 0; i < n; ++i) {
            std::string other = base;
            other[i] = '#';
            bytes.push_back(other);
        }
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(table.find(bytes[i]), SharedTextTable::kAbsent) << bytes[i];
        table.add(bytes[i], QString::fromStdString(bytes[i]));
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::string copy = bytes[i];
        EXPECT_EQ(table.find(copy), std::uint32_t(i)) << bytes[i];
    }
}

}  // namespace
}  // namespace tunora
