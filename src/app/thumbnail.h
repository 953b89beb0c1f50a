#pragma once

// The thumbnail file: the last picture of a game, shown on the shelf. Little-endian width
// and height (32 bits each), then the rows from the top, `width` pixel words each, no
// padding; each word holds the bytes R, G, B, A in file order.

#include "core/core.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace vorla::app {

struct Thumbnail {
    uint32_t width { 0 };
    uint32_t height { 0 };
    std::vector<uint32_t> pixels; // width * height words, row by row

    bool operator==(Thumbnail const&) const = default;
};

// The file bytes of a picture, its rows taken at `stride` intervals; false (and `out` left
// empty) when the view does not describe a readable picture, holds more pixels than its
// buffer, or is too large for the header.
bool thumbnail_bytes(core::FrameView const& view, std::vector<uint8_t>& out);

// Little-endian words of the pixel part of a thumbnail file.
std::vector<uint32_t> thumb_pixels(std::span<uint8_t const> bytes);

// None when the file cannot be read, is not a regular file, is shorter than the header or
// longer than 64 MiB, has a zero width or height, or is not exactly as long as its header says. The header is
// checked before the pixels are read, so a lying header costs nothing.
std::optional<Thumbnail> read_thumbnail_file(std::filesystem::path const& path);

}
