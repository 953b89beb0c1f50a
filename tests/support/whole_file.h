#pragma once

// Whole files for the tools and the test-ROM runners. An error names the file and gives the
// system's reason, e.g. "nope.wad: No such file or directory".

#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vorla::test {

// Larger than any ROM, IWAD, log or picture a tool is given; a larger file is refused unread.
inline constexpr uint64_t largest_input_file = 1ull << 30;

// A regular file's bytes; a folder, a device or a pipe is refused without reading.
Result<std::vector<uint8_t>, std::string> read_whole_file(std::filesystem::path const& path);

// Creates or replaces the file with `bytes`.
Status<std::string> write_whole_file(std::filesystem::path const& path, std::span<uint8_t const> bytes);

}
