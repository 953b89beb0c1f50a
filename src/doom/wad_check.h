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

// A WAD the engine can start: a whole directory, a first episode or first map, and none of
// the lumps that mark the sister games' IWADs.
Status<core::LoadError> check_iwad(std::span<uint8_t const> wad, std::string_view name);

}
