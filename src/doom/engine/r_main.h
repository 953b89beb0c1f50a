#pragma once

// The renderer's view setup and BSP walk. Owned by the renderer; only what the foundation
// calls is declared so far.

#include <cstdint>

namespace vorla::doom::engine {

struct Player;

// A view size was requested and not applied yet.
extern bool size_pending;
extern int32_t scaled_view_width;
extern int32_t view_height;

void R_Init();
void R_ApplyViewSize();
void R_DrawPlayerView(Player* player);

}
