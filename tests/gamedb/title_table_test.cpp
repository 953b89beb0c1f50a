/*
 * Tests find_title over text tables with one line per entry: an 8-digit hex key, then an optional
 * tab-separated title and region. The checks cover a hand-built table with edge keys and missing
 * fields, a random table of 3000 lines of varied length, and the built-in tables' format, sort
 * order and cross-table uniqueness. They also check that each built-in line comes back through
 * lookup_title.
 */
#include "gamedb/title_table.h"
#include "support/shared_data.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace vorla::gamedb;
using vorla::core::SystemKind;

TEST(TitleTable, BinarySearchOverBytePositions)
{
    // Lines are sorted by key. The title and region may be missing, and everything after the
    // second tab, tabs included, is the region.
    std::string const table = "00000001\tFirst\tWorld\n"
                              "0000ABCD\tLeading Zeros\tUSA, Europe\n"
                              "0000ABCE\tNo Region\n"
                              "12345678\n"
                              "7FFFFFFF\tTabs\tin\tregion\n"
                              "FFFFFFFF\tLast\tJapan, Rev 1\n";
    struct Case {
        uint32_t crc;
        char const* title;
        char const* region;
    };
    Case const found[] {
        { 0x00000001, "First", "World" },
        { 0x0000ABCD, "Leading Zeros", "USA, Europe" },
        { 0x0000ABCE, "No Region", "" },
        { 0x12345678, "", "" },
        { 0x7FFFFFFF, "Tabs", "in\tregion" },
        { 0xFFFFFFFF, "Last", "Japan, Rev 1" },
    };
    for (auto const& c : found) {
        auto line = find_title(table, c.crc);
        ASSERT_TRUE(line) << std::hex << c.crc;
        EXPECT_EQ(line->title, c.title);
        EXPECT_EQ(line->region, c.region);
    }
    // These keys sit just beside listed ones or between them, so the search must compare whole
    // keys, not stop near them.
    for (uint32_t absent : { 0u, 0xABCD0000u, 0x0000ABCCu, 0x80000000u, 0xFFFFFFFEu })
        EXPECT_FALSE(find_title(table, absent)) << std::hex << absent;
    EXPECT_FALSE(find_title("", 0));
    // An empty table and a line too short to hold a key both give nothing.
    EXPECT_FALSE(find_title("0000000", 0)) << "a line shorter than its key";
}

TEST(TitleTable, FindsEveryKeyOfALargeTable)
{
    // A fixed seed makes the table and probes the same on each run. The set keeps keys distinct
    // and ascending, giving the sorted table the search needs.
    std::mt19937 random(7);
    std::set<uint32_t> keys;
    while (keys.size() < 3000)
        keys.insert(uint32_t(random()));
    std::string table;
    char line[64];
    for (auto key : keys) {
        // Lines of varied length, so middles land anywhere inside a line.
        snprintf(line, sizeof line, "%08X\tGame %u%.*s\tUSA\n", key, key, int(key % 17), "xxxxxxxxxxxxxxxxx");
        table += line;
    }
    for (auto key : keys)
        ASSERT_TRUE(find_title(table, key)) << std::hex << key;
    // A random probe must be found exactly when the set holds it.
    for (int i = 0; i < 3000; ++i) {
        uint32_t key = uint32_t(random());
        EXPECT_EQ(find_title(table, key).has_value(), keys.count(key) == 1);
    }
}

TEST(TitleTable, BuiltInTablesAreWellFormed)
{
    if (!vorla::test::titles_dir() || title_table(SystemKind::Nes).empty())
        GTEST_SKIP() << "built without the title tables";
    EXPECT_TRUE(title_table(SystemKind::Doom).empty());
    std::set<std::string_view> all_keys;
    size_t lines = 0;
    for (auto system : { SystemKind::Nes, SystemKind::GameBoy, SystemKind::GameBoyColor, SystemKind::MegaDrive }) {
        auto table = title_table(system);
        ASSERT_FALSE(table.empty());
        // The trailing newline ensures find always returns a position, so the last line is cut
        // like the others.
        ASSERT_EQ(table.back(), '\n');
        std::string_view previous;
        size_t start = 0;
        while (start < table.size()) {
            size_t end = table.find('\n', start);
            auto line = table.substr(start, end - start);
            start = end + 1;
            ++lines;
            // At least the key, a tab and one more character.
            ASSERT_GE(line.size(), 10u) << line;
            auto key = line.substr(0, 8);
            // Uppercase digits only, so comparing keys as strings matches their numeric order.
            for (char c : key)
                ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << line;
            ASSERT_EQ(line[8], '\t') << line;
            auto rest = line.substr(9);
            auto tab = rest.find('\t');
            ASSERT_NE(tab, std::string_view::npos) << line;
            // Exactly two tabs: the built-in regions contain none.
            ASSERT_EQ(rest.find('\t', tab + 1), std::string_view::npos) << line;
            for (char c : line)
                ASSERT_TRUE(c == '\t' || (c >= 32 && c < 127)) << line;
            // previous starts empty, so the first key passes, and each later key must be strictly
            // greater.
            ASSERT_LT(previous, key) << "sorted, no key twice";
            previous = key;
            // A key may appear in only one of the four tables.
            ASSERT_TRUE(all_keys.insert(key).second) << "key in two tables: " << key;

            // Each line is parsed back through lookup_title, and the title and region must match
            // the text split at the tab.
            auto found = lookup_title(system, uint32_t(std::stoul(std::string(key), nullptr, 16)));
            ASSERT_TRUE(found) << line;
            ASSERT_EQ(found->title, rest.substr(0, tab));
            ASSERT_EQ(found->region, rest.substr(tab + 1));
        }
    }
    EXPECT_GT(lines, 20000u);
}
