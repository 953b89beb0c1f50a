#pragma once

// Column and span drawers, the view window and its border. Owned by the renderer; only what
// the foundation calls is declared so far.

#include <cstdint>

namespace vorla::doom::engine {

// The view window's top left corner on the screen.
extern int32_t view_window_x;
extern int32_t view_window_y;

void R_FillBackground();
void R_DrawBorderEdges();

}
