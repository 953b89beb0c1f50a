#pragma once

// The wall clock, behind a function so that tests can set the time.

#include <cstdint>
#include <functional>
#include <optional>

namespace vorla::gb {

// Whole seconds since 1970-01-01 00:00:00 UTC, or none when the system time lies before it.
using WallClock = std::function<std::optional<uint64_t>()>;

std::optional<uint64_t> system_wall_clock();

}
