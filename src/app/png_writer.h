#pragma once

// Encodes 8-bit RGBA pictures as PNG files.

#include "core/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorla::app {

// `pixels`: width x height RGBA bytes, top row first. The bytes of the whole file; the error
// is the encoder's text.
Result<std::vector<uint8_t>, std::string> encode_png(uint32_t width, uint32_t height, std::span<uint8_t const> pixels);

}
