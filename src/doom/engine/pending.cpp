// TEMPORARY: stand-ins for engine functions and values whose modules are not written yet, so
// the engine links. Each function stops the engine with a clear message if it is ever
// reached. They are weak: the real definition (or a test's) replaces them. Whoever
// implements one deletes its stand-in here; when this file is empty, delete it.

#include "doom/engine/am_map.h"
#include "doom/engine/i_system.h"
#include "doom/engine/st_bar.h"

namespace vorla::doom::engine {

namespace {

[[noreturn]] void not_built(char const* name) { I_FatalError("%s is not built yet", name); }

}

// Status bar (st_bar.h).
[[gnu::weak]] void ST_Init() { not_built("ST_Init"); }
[[gnu::weak]] void ST_DrawBar(bool, bool) { not_built("ST_DrawBar"); }
[[gnu::weak]] void ST_StartLevel() { not_built("ST_StartLevel"); }
[[gnu::weak]] void ST_Tick() { not_built("ST_Tick"); }
[[gnu::weak]] bool ST_HandleEvent(EngineEvent const&) { not_built("ST_HandleEvent"); }

// Automap (am_map.h).
[[gnu::weak]] bool automap_active = false;
[[gnu::weak]] void AM_Draw() { not_built("AM_Draw"); }
[[gnu::weak]] void AM_Close() { not_built("AM_Close"); }
[[gnu::weak]] void AM_Tick() { not_built("AM_Tick"); }
[[gnu::weak]] bool AM_HandleEvent(EngineEvent const&) { not_built("AM_HandleEvent"); }

}
