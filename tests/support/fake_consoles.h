#pragma once

// A core factory for session tests that answers like the real one would: each system's
// frame rate, picture size and constructor errors, colour detection for the Game Boy, the
// region's rate for the Mega Drive, and for DOOM no save states and one engine per process.
// The cores it builds are ProbeCores, so every call made to them can be checked.

#include "app/core_factory.h"
#include "support/probe_core.h"

#include <optional>
#include <string>
#include <vector>

namespace vorla::test {

inline constexpr double nes_fps = 60.098813897440515;
inline constexpr double game_boy_fps = 59.72750056960583;
inline constexpr double mega_drive_fps = 53693175.0 / 896040.0;
inline constexpr double mega_drive_europe_fps = 53203424.0 / 1070460.0;
inline constexpr double doom_fps = 35.0;

class FakeConsoles {
public:
    // Applied to every core built (its info, states and picture are the system's own).
    ProbeOptions base;
    std::shared_ptr<CallLog> log { std::make_shared<CallLog>() };
    // The core built last, owned by whoever took it; null until one is built.
    ProbeCore* last_core { nullptr };
    // Every request, in order.
    std::vector<app::CoreSource> requests;
    // The name the DOOM engine of this "process" was started with.
    std::optional<std::string> running_wad;
    // Makes the next request fail with this error, whatever it is.
    std::optional<core::LoadError> next_error;

    core::LoadResult build(app::CoreSource source);
    app::CoreFactory factory()
    {
        return [this](app::CoreSource source) { return build(std::move(source)); };
    }
};

// A Game Boy image of `size` bytes (at least 0x150) with the colour flag byte given.
std::vector<uint8_t> game_boy_image(size_t size, uint8_t colour_flag);
// A Mega Drive image of `size` bytes whose region field says Europe or not.
std::vector<uint8_t> mega_drive_image(size_t size, bool europe);
// The smallest IWAD the DOOM core accepts.
std::vector<uint8_t> iwad_image();

}
