#pragma once

// The status bar. Owned by the status-bar module; only what the foundation calls is declared
// so far.

namespace vorla::doom::engine {

void ST_Init();
void ST_DrawBar(bool full_screen, bool refresh);

}
