#include "support/doom_ui_fakes.h"

#include "doom/engine/am_map.h"
#include "doom/engine/st_bar.h"

namespace vorla::test::doom_ui_fakes {

Calls calls;

}

namespace vorla::doom::engine {

[[gnu::weak]] void ST_Init() { }
[[gnu::weak]] void ST_DrawBar(bool, bool) { }
[[gnu::weak]] void ST_StartLevel() { }
[[gnu::weak]] void ST_Tick() { }
[[gnu::weak]] bool ST_HandleEvent(EngineEvent const&) { return false; }

[[gnu::weak]] bool automap_active = false;
[[gnu::weak]] void AM_Draw() { }
[[gnu::weak]] void AM_Close() { automap_active = false; }
[[gnu::weak]] void AM_Tick() { }
[[gnu::weak]] bool AM_HandleEvent(EngineEvent const&) { return false; }

}
