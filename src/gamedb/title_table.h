#pragma once

// The built-in title tables, one per console family: ASCII lines of the form
// KEY TAB TITLE TAB REGION-AND-TAGS LF, KEY being a CRC-32 as eight upper-case hex digits,
// sorted by KEY. They stay in the program image and are searched in place.

#include "core/core.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorla::gamedb {

struct TitleLine {
    std::string_view title;
    std::string_view region; // region and tags
};

// Empty for DOOM, and for every system when the build had no tables.
std::string_view title_table(core::SystemKind);

// Binary search over byte positions of a sorted table.
std::optional<TitleLine> find_title(std::string_view table, uint32_t crc);

std::optional<TitleLine> lookup_title(core::SystemKind, uint32_t crc);

}
