#include "support/doom_ui_fakes.h"

#include "doom/engine/f_finale.h"
#include "doom/engine/wi_intermission.h"

// The intermission and the finale as quiet stand-ins that count their starts; a test that
// wants the real screens leaves this file out.

namespace vorla::doom::engine {

using vorla::test::doom_ui_fakes::calls;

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
