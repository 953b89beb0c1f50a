/*
 * Weak definitions of the intermission and finale entry points: WI_Begin counts and copies the
 * summary it is given, F_Begin counts and puts the game into its finale state, and the rest do
 * nothing.
 */
#include "support/doom_screen_fakes.h"

#include "doom/engine/screens/f_finale.h"
#include "doom/engine/screens/wi_intermission.h"

namespace vorla::test::doom_screen_fakes {

Calls calls;

}

namespace vorla::doom::engine {

using vorla::test::doom_screen_fakes::calls;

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
