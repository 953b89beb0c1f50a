#pragma once

// Heads-up messages and text widgets. Owned by the heads-up module;
// only what the play simulation calls is declared so far.

namespace vorla::doom::engine {

// When the console player's body is spawned at a level start.
void HU_StartLevel();

}
