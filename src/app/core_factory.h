#pragma once

// The one place where the front end turns a game's bytes into a running core.

#include "core/core.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorla::app {

// What a core is built from.
struct CoreSource {
    core::SystemKind system { core::SystemKind::Nes };
    std::vector<uint8_t> bytes; // the ROM image, or the IWAD for DOOM
    std::string wad_name;       // DOOM only: the name the IWAD is registered and started under
};

// Builds a core, or says why it cannot; a session takes any function of this shape so that
// tests can hand it cores of their own.
using CoreFactory = std::function<core::LoadResult(CoreSource)>;

// Game Boy games are always built with colour allowed; DOOM gets no PWADs.
core::LoadResult create_core(CoreSource source);

}
