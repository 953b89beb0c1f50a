#pragma once

// The five choices that outlive a run, kept in settings.json in the data folder.

#include "app/files.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vorla::app {

struct Settings {
    uint8_t filter { 2 };          // NES, Mega Drive and DOOM: 0 Sharp, 1 Scanlines, other CRT
    uint8_t handheld_filter { 0 }; // Game Boy and Game Boy Color, same codes
    float volume { 0.8f };         // taken as the audio gain unchanged, whatever its range
    bool fullscreen { false };
    bool run_ahead { true };

    bool operator==(Settings const&) const = default;

    // None when the file is not valid; one bad value discards all five.
    static std::optional<Settings> from_json(std::span<uint8_t const> json);
    std::string to_json() const;

    // The data folder's settings.json, or the defaults when it is missing or unusable (an
    // unusable file is set aside first, so the next save does not destroy it).
    static Settings load(fs::path const& dir);
    // False when the file could not be written; the previous file then stays.
    bool save(fs::path const& dir) const;
};

}
