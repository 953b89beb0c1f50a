#pragma once

// Small text helpers shared by identification, the zip reader and the library.

#include <optional>
#include <string>
#include <string_view>

namespace vorla::gamedb {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
constexpr bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string ascii_lowercase(std::string_view text);

// The text after the last "." with its ASCII letters lower-cased; none when there is no
// ".", empty when the name ends with it.
std::optional<std::string> lowercase_extension(std::string_view name);

// The bytes as UTF-8 text, every ill-formed sequence replaced by U+FFFD (one replacement
// per maximal ill-formed subpart).
std::string utf8_lossy(std::string_view bytes);

// Removes Unicode white space from both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text);

}
