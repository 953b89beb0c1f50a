#include "app/wrap_text.h"

#include "app/text.h"

#include <algorithm>
#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace vorla::app {

static std::vector<std::string_view> split_words(std::string_view text)
{
    std::vector<std::string_view> words;
    int32_t length = int32_t(std::min<size_t>(text.size(), INT32_MAX));
    int32_t word_start = -1;
    int32_t at = 0;
    while (at < length) {
        int32_t here = at;
        UChar32 c;
        U8_NEXT(text.data(), at, length, c);
        // Invalid bytes (c < 0) belong to words.
        bool space = c >= 0 && u_isUWhiteSpace(c);
        if (space && word_start >= 0) {
            words.push_back(text.substr(size_t(word_start), size_t(here - word_start)));
            word_start = -1;
        } else if (!space && word_start < 0) {
            word_start = here;
        }
    }
    if (word_start >= 0)
        words.push_back(text.substr(size_t(word_start), size_t(length - word_start)));
    return words;
}

std::vector<std::string> wrap_text(MeasureText const& measure, std::string_view text, float max_width)
{
    std::vector<std::string> lines;
    std::string line;
    for (auto word : split_words(text)) {
        if (line.empty()) {
            line = word;
            continue;
        }
        std::string candidate = line + ' ' + std::string(word);
        if (measure(candidate) <= max_width) {
            line = std::move(candidate);
        } else {
            lines.push_back(std::move(line));
            line = word;
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> wrap_text(Text& fonts, uint8_t font, float px, std::string_view text, float max_width)
{
    return wrap_text([&](std::string_view run) { return fonts.measure(font, px, run); }, text, max_width);
}

std::string fit_line(MeasureText const& measure, std::string_view text, float max_width)
{
    if (measure(text) <= max_width)
        return std::string(text);
    // Where each character ends; the start up to one of these can be cut off.
    std::vector<int32_t> ends;
    int32_t length = int32_t(std::min<size_t>(text.size(), INT32_MAX));
    for (int32_t at = 0; at < length;) {
        UChar32 c;
        U8_NEXT(text.data(), at, length, c);
        ends.push_back(at);
    }
    auto shortened = [&](size_t count) {
        std::string_view start = text.substr(0, count == 0 ? 0 : size_t(ends[count - 1]));
        while (!start.empty() && (start.back() == ' ' || start.back() == '\t'))
            start.remove_suffix(1);
        return std::string(start) + "\u2026";
    };
    // The widest start that fits: widths grow with the count, so search for it.
    size_t low = 0, high = ends.size();
    if (measure(shortened(0)) > max_width)
        return {};
    while (low < high) {
        size_t middle = (low + high + 1) / 2;
        if (measure(shortened(middle)) <= max_width)
            low = middle;
        else
            high = middle - 1;
    }
    return shortened(low);
}

}
