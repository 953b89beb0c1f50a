#pragma once

// Heads-up messages and text widgets. Owned by the heads-up module; only what the
// foundation calls is declared so far.

namespace vorla::doom::engine {

void HU_Init();
void HU_EraseAll();
void HU_DrawAll();

}
