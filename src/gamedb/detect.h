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

}
