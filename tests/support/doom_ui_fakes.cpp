#include "support/doom_ui_fakes.h"

#include "doom/engine/am_map.h"
#include "doom/engine/f_finale.h"
#include "doom/engine/st_bar.h"
#include "doom/engine/wi_intermission.h"

namespace vorla::test::doom_ui_fakes {

Calls calls;

}

namespace vorla::doom::engine {

using vorla::test::doom_ui_fakes::calls;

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

[[gnu::weak]] void WI_Draw() { }
[[gnu::weak]] void WI_Begin(LevelSummary* summary)
{
    ++calls.intermissions;
    calls.summary = *summary;
}
[[gnu::weak]] void WI_Tick() { }
[[gnu::weak]] void WI_Finish() { }

[[gnu::weak]] void F_Draw() { }
[[gnu::weak]] void F_Begin()
{
    ++calls.finales;
    game_action = GameAction::None;
    game_state = GameState::Finale;
}
[[gnu::weak]] void F_Tick() { }
[[gnu::weak]] bool F_HandleEvent(EngineEvent const&) { return false; }

}
