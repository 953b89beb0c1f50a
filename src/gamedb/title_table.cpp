/*
 * Finds a game's title line in a per-system table linked into the program between begin and end
 * symbols. lookup_title picks the table and find_title searches it by CRC. The results are views
 * into the table itself.
 */
#include "gamedb/title_table.h"

#include <algorithm>

extern "C" {
extern char const vorla_titles_nes[], vorla_titles_nes_end[];
extern char const vorla_titles_gb[], vorla_titles_gb_end[];
extern char const vorla_titles_gbc[], vorla_titles_gbc_end[];
extern char const vorla_titles_md[], vorla_titles_md_end[];
}

namespace vorla::gamedb {

static std::string_view embedded(char const* begin, char const* end) { return { begin, size_t(end - begin) }; }

std::string_view title_table(core::SystemKind system)
{
    switch (system) {
    case core::SystemKind::Nes:
        return embedded(vorla_titles_nes, vorla_titles_nes_end);
    case core::SystemKind::GameBoy:
        return embedded(vorla_titles_gb, vorla_titles_gb_end);
    case core::SystemKind::GameBoyColor:
        return embedded(vorla_titles_gbc, vorla_titles_gbc_end);
    case core::SystemKind::MegaDrive:
        return embedded(vorla_titles_md, vorla_titles_md_end);
    case core::SystemKind::Doom:
        break;
    }
    return {};
}

static TitleLine split_line(std::string_view line)
{
    auto first_tab = line.find('\t');
    if (first_tab == std::string_view::npos)
        return {};
    auto rest = line.substr(first_tab + 1);
    auto second_tab = rest.find('\t');
    // A line with no region gives the rest as the title and an empty region; a line with no tab
    // gives both empty.
    if (second_tab == std::string_view::npos)
        return { rest, {} };
    return { rest.substr(0, second_tab), rest.substr(second_tab + 1) };
}

std::optional<TitleLine> find_title(std::string_view table, uint32_t crc)
{
    constexpr char digits[] = "0123456789ABCDEF";
    char key_text[8];
    for (int i = 0; i < 8; ++i)
        key_text[i] = digits[(crc >> (28 - 4 * i)) & 0xF];
    std::string_view key(key_text, 8);

    // low and high are always line starts (or the end), so every turn shrinks the range.
    size_t low = 0, high = table.size();
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        // Snaps the midpoint back to the start of its line, just after the last LF before middle,
        // or to the table start.
        auto previous_lf = table.rfind('\n', middle == 0 ? 0 : middle - 1);
        size_t start = (middle == 0 || previous_lf == std::string_view::npos) ? 0 : previous_lf + 1;
        start = std::max(start, low);
        size_t end = table.find('\n', start);
        if (end == std::string_view::npos)
            end = table.size();
        auto line = table.substr(start, end - start);
        int order = line.substr(0, 8).compare(key);
        if (order == 0)
            return split_line(line);
        if (order < 0)
            low = end + 1 > table.size() ? table.size() : end + 1;
        else
            high = start;
    }
    return std::nullopt;
}

std::optional<TitleLine> lookup_title(core::SystemKind system, uint32_t crc)
{
    return find_title(title_table(system), crc);
}

}
