#pragma once

// Greedy word wrap of a text to a measured width, for the front end's panels.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::app {

class Text;

// The width of a text in pixels, measured with one font at one size.
using MeasureText = std::function<float(std::string_view)>;

// Splits at runs of Unicode white space and fills each line with as many words, joined by
// one space, as fit in `max_width`. A word wider than that stands alone on its line and is
// not broken; a text of nothing but white space gives no lines.
std::vector<std::string> wrap_text(MeasureText const& measure, std::string_view text, float max_width);
// The same, measured with one of the renderer's fonts at a pixel size.
std::vector<std::string> wrap_text(Text& fonts, uint8_t font, float px, std::string_view text, float max_width);

// The same wrapping kept to at most `max_lines` lines that each fit in `max_width`: a word
// wider than a line starts a line of its own and is broken (after a dash or underscore near
// the end of a piece, else between characters), and when text is left over the last line is
// cut short with an ellipsis.
std::vector<std::string> wrap_within(MeasureText const& measure, std::string_view text, float max_width, size_t max_lines);

// The text as it stands when it fits in `max_width`; else its longest start, cut between
// characters and without trailing white space, that fits with an ellipsis after it; empty when
// not even the ellipsis fits.
std::string fit_line(MeasureText const& measure, std::string_view text, float max_width);

}
