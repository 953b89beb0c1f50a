#pragma once

// The status bar. Owned by the status-bar module; only what the play simulation calls is
// declared so far.

namespace vorla::doom::engine {

// When the console player's body is spawned at a level start.
void ST_StartLevel();

}
