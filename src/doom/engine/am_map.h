#pragma once

// The automap. Owned by the automap module; only what the foundation calls is declared so
// far.

namespace vorla::doom::engine {

// Read by the menus, the heads-up display, the status bar and the main loop.
extern bool automap_active;

void AM_Draw();

}
