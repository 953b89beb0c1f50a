#pragma once

// Writes 8-bit RGBA pictures as PNG files.

#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace vorla::app {

// `pixels`: width x height RGBA bytes, top row first. Creates or replaces the file; the
// error is the system's or the encoder's text.
Status<std::string> write_png(std::filesystem::path const&, uint32_t width, uint32_t height, std::span<uint8_t const> pixels);

}
