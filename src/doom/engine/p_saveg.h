#pragma once

// Savegames. Owned by the savegame module; only what the foundation calls is declared so far.

#include <cstdint>

namespace vorla::doom::engine {

// The file name of savegame slot `slot`.
char const* P_SlotSaveName(int32_t slot);

}
