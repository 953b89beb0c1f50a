#pragma once

// Sprites and masked drawing. Owned by the renderer; only what the foundation calls is
// declared so far.

namespace vorla::doom::engine {

// The play start-up: switch list, animations, then the sprite definitions.
void P_Init();

}
