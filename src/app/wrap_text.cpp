#include "app/wrap_text.h"

#include "app/text.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace vorla::app {

static constexpr std::string_view ellipsis = "\u2026";

static int32_t clamped_length(std::string_view text)
{
    return int32_t(std::min<size_t>(text.size(), INT32_MAX));
}

static std::vector<std::string_view> split_words(std::string_view text)
{
    std::vector<std::string_view> words;
    int32_t length = clamped_length(text);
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

namespace {

// What becomes of a word wider than the whole line: it stands alone on its line, running past
// the width, or it is broken into pieces that fit.
enum class LongWords : uint8_t { Whole, Break };

// Where the characters of a text end, in bytes, decoded only as far as asked: cutting a long
// text costs what the piece kept costs, not what the whole text would.
class CharacterEnds {
public:
    explicit CharacterEnds(std::string_view text)
        : m_text(text)
    {
    }

    // The bytes of the first `count` characters; nothing when the text has fewer.
    std::optional<std::string_view> start(size_t count)
    {
        int32_t length = clamped_length(m_text);
        while (m_ends.size() < count && m_at < length) {
            UChar32 c;
            U8_NEXT(m_text.data(), m_at, length, c);
            m_ends.push_back(m_at);
        }
        if (m_ends.size() < count)
            return std::nullopt;
        return m_text.substr(0, count == 0 ? 0 : size_t(m_ends[count - 1]));
    }

private:
    std::string_view m_text;
    std::vector<int32_t> m_ends;
    int32_t m_at { 0 };
};

}

// The largest count in 0..limit for which `fits` holds, given that it holds for 0 and that
// once it fails it fails for every larger count. Gallops up from the start, so the cost
// follows the answer rather than the limit.
template<typename Fits>
static size_t largest_fitting(size_t limit, Fits const& fits)
{
    size_t low = 0;
    size_t high = limit;
    for (size_t step = 1; low < limit;) {
        size_t probe = std::min(low + step, limit);
        if (!fits(probe)) {
            high = probe - 1;
            break;
        }
        low = probe;
        step *= 2;
    }
    while (low < high) {
        size_t middle = low + (high - low + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// The longest start of the text, cut between characters and without trailing white space,
// that fits with an ellipsis after it; empty when not even the ellipsis fits.
static std::string cut_with_ellipsis(MeasureText const& measure, std::string_view text, float max_width)
{
    CharacterEnds ends(text);
    auto shortened = [&](std::string_view start) {
        while (!start.empty() && (start.back() == ' ' || start.back() == '\t'))
            start.remove_suffix(1);
        return std::string(start) + std::string(ellipsis);
    };
    if (measure(shortened({})) > max_width)
        return {};
    // There are at most as many characters as bytes; counts past the end do not fit.
    size_t count = largest_fitting(text.size(), [&](size_t n) {
        auto start = ends.start(n);
        return start && measure(shortened(*start)) <= max_width;
    });
    return shortened(*ends.start(count));
}

// The word's first piece that fits in `max_width`, at least one character: the whole word
// when it fits, else after its last dash or underscore when that keeps at least half the
// piece, else as many characters as fit.
static std::string_view first_piece(MeasureText const& measure, std::string_view word, float max_width)
{
    CharacterEnds ends(word);
    size_t count = largest_fitting(word.size(), [&](size_t n) {
        auto start = ends.start(n);
        return start && (n == 0 || measure(*start) <= max_width);
    });
    std::string_view piece = *ends.start(std::max<size_t>(count, 1));
    if (piece.size() == word.size())
        return piece;
    size_t joint = piece.find_last_of("-_");
    if (joint != std::string_view::npos && 2 * (joint + 1) >= piece.size())
        return piece.substr(0, joint + 1);
    return piece;
}

// Greedy filling; stops once `line_limit` lines are finished.
static std::vector<std::string> wrap_lines(MeasureText const& measure, std::string_view text, float max_width, LongWords long_words, size_t line_limit)
{
    std::vector<std::string> lines;
    std::string line;
    auto finish = [&](std::string next) {
        lines.push_back(std::move(line));
        line = std::move(next);
    };
    for (auto word : split_words(text)) {
        if (lines.size() >= line_limit)
            break;
        if (long_words == LongWords::Break && measure(word) > max_width) {
            // A word too wide for any line starts on a line of its own and is broken there.
            if (!line.empty())
                finish({});
            while (!word.empty() && lines.size() < line_limit) {
                auto piece = first_piece(measure, word, max_width);
                if (piece.size() == word.size())
                    break;
                word.remove_prefix(piece.size());
                line = piece;
                finish({});
            }
            line = word;
            continue;
        }
        if (line.empty()) {
            line = word;
            continue;
        }
        std::string candidate = line + ' ' + std::string(word);
        if (measure(candidate) <= max_width)
            line = std::move(candidate);
        else
            finish(std::string(word));
    }
    if (!line.empty() && lines.size() < line_limit)
        lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> wrap_text(MeasureText const& measure, std::string_view text, float max_width)
{
    return wrap_lines(measure, text, max_width, LongWords::Whole, SIZE_MAX);
}

std::vector<std::string> wrap_text(Text& fonts, uint8_t font, float px, std::string_view text, float max_width)
{
    return wrap_text([&](std::string_view run) { return fonts.measure(font, px, run); }, text, max_width);
}

std::vector<std::string> wrap_within(MeasureText const& measure, std::string_view text, float max_width, size_t max_lines)
{
    if (max_lines == 0)
        return {};
    // One line more than kept tells whether text is left over.
    auto lines = wrap_lines(measure, text, max_width, LongWords::Break, max_lines + 1);
    if (lines.size() > max_lines) {
        lines.resize(max_lines);
        lines.back() = cut_with_ellipsis(measure, lines.back(), max_width);
    }
    return lines;
}

std::string fit_line(MeasureText const& measure, std::string_view text, float max_width)
{
    if (measure(text) <= max_width)
        return std::string(text);
    return cut_with_ellipsis(measure, text, max_width);
}

}
