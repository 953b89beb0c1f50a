#pragma once

// Game identification: the system, the CRC-32 and SHA-1 of the whole file, and a title.

#include "core/core.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorla::gamedb {

struct GameInfo {
    std::string title;
    std::string region; // region and tags of the title table's line; empty when not named there
    std::string sha1;   // 40 lower-case hex digits
    uint32_t crc32 { 0 };
    bool known { false }; // a title table named the game
    core::SystemKind system { core::SystemKind::Nes };

    // The first 16 hex digits of the SHA-1: the game's id on the shelf and the key of its files.
    std::string short_id() const { return sha1.substr(0, 16); }
};

uint32_t crc32_of(std::span<uint8_t const> bytes);
std::string sha1_hex(std::span<uint8_t const> bytes);

// Pure function of the bytes and the name; none when the file is not a game.
std::optional<GameInfo> identify(std::span<uint8_t const> bytes, std::string_view name);

}
