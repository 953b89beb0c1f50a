#pragma once

// Which system a game file belongs to, from its content and, failing that, its extension.

#include "core/core.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vorla::gamedb {

using core::SystemKind;

std::optional<SystemKind> detect_system(std::span<uint8_t const> bytes, std::string_view name);

// The content itself shows a Mega Drive image: "SEGA" at 0x100 or 0x101, or the layout of an
// interleaved copier dump (a 512-byte header before 16 KiB blocks, marked 0xAA 0xBB).
bool shows_mega_drive_image(std::span<uint8_t const> bytes);

}
