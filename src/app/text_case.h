#pragma once

// Unicode case mapping for ordering titles on the shelf.

#include <string>
#include <string_view>

namespace vorla::app {

// The full Unicode lower-case mapping of UTF-8 text, context rules included (a capital
// sigma at the end of a word becomes a final sigma). Invalid bytes become U+FFFD.
std::string lower_case(std::string_view utf8);

}
