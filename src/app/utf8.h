#pragma once

// UTF-8 decoding for text that comes from outside (titles, file names): never trusts the bytes.

#include <cstddef>
#include <string_view>

namespace vorla::app {

inline constexpr char32_t replacement_character = 0xFFFD;

// Decodes the scalar value at `position` and moves `position` past it. A malformed sequence
// (overlong, surrogate, beyond U+10FFFF, cut short by the end) gives U+FFFD and skips its
// longest valid-looking prefix, at least one byte; nothing past the end is read.
// `position` must be below text.size().
char32_t next_scalar(std::string_view text, size_t& position);

}
