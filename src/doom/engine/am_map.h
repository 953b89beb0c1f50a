#pragma once

// The automap. Owned by the automap module; only what the play simulation calls is declared
// so far.

namespace vorla::doom::engine {

// Closes the automap (when the console player dies).
void AM_Close();

}
