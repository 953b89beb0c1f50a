#pragma once

// Checks made on a WAD before the engine sees it. The engine stops the whole program on a
// broken file, so whatever can be told from the directory alone is refused up front with a
// load error instead.

#include "core/errors.h"
#include "core/result.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace vorla::doom {

// The header and directory lie inside the file and every lump lies inside the file.
Status<core::LoadError> check_wad_directory(std::span<uint8_t const> wad, std::string_view name);

// A WAD the engine can start and draw every screen of: a whole directory, a first episode or
// first map, none of the lumps that mark the sister games' IWADs, and every lump that the
// start-up and the screens of its kind of game (by its name, else by its first map) take
// by name, with a whole set of palettes and enough colormaps. `name` is the name the
// engine is started with.
Status<core::LoadError> check_iwad(std::span<uint8_t const> wad, std::string_view name);

}
