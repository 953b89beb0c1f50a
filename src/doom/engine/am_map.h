#pragma once

// The automap. Owned by the automap module; only what the play simulation calls is declared
// so far.

namespace vorla::doom::engine {

// Read by the play simulation (and the menus, heads-up display and status bar).
extern bool automap_active;

// Closes the automap (when the console player dies).
void AM_Close();

}
