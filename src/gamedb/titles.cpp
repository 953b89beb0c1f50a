/*
 * Makes readable titles for unnamed games, either by cleaning a cartridge header field into
 * title-cased words or by cutting a file name down to its stem.
 */
#include "gamedb/titles.h"
#include "gamedb/text.h"

namespace vorla::gamedb {

std::string title_case(std::string_view word)
{
    std::string cased(word);
    for (size_t i = 0; i < cased.size(); ++i)
        cased[i] = i == 0 ? ascii_upper(cased[i]) : ascii_lower(cased[i]);
    return cased;
}

std::optional<std::string> header_title(std::span<uint8_t const> field)
{
    std::string title;
    std::string word;
    auto flush = [&] {
        if (word.empty())
            return;
        if (!title.empty())
            title += ' ';
        title += title_case(word);
        word.clear();
    };
    for (uint8_t byte : field) {
        // Bytes 33 to 126 build a word; blanks, control bytes and bytes above 126 end it, so
        // "SUPER  GAME\0\0" gives "Super Game".
        if (byte > 32 && byte <= 126)
            word += char(byte);
        else
            flush();
    }
    flush();
    if (title.empty())
        return std::nullopt;
    return title;
}

std::string_view last_path_part(std::string_view name)
{
    auto slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string file_name_title(std::string_view name)
{
    auto part = last_path_part(name);
    auto dot = part.rfind('.');
    auto stem = dot == std::string_view::npos ? part : part.substr(0, dot);

    std::string kept;
    int64_t depth = 0;
    for (char c : stem) {
        // One depth counts both bracket kinds together; text is kept only outside every group.
        if (c == '(' || c == '[')
            ++depth;
        else if (c == ')' || c == ']')
            --depth;
        else if (depth == 0)
            kept += c == '_' ? ' ' : c;
    }
    auto trimmed = trim_white_space(kept);
    // When nothing is left, as for "(Beta).gb", the untrimmed stem "(Beta)" is returned rather
    // than an empty title.
    return std::string(trimmed.empty() ? stem : trimmed);
}

}
