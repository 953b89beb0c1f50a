#pragma once

// Heads-up messages and text widgets. Owned by the heads-up module; only what other modules
// call is declared so far.

#include "doom/engine/d_event.h"

namespace vorla::doom::engine {

void HU_Init();
void HU_EraseAll();
void HU_DrawAll();
// When the console player's body is spawned at a level start.
void HU_StartLevel();
void HU_Tick();
// True when the heads-up display took the event.
bool HU_HandleEvent(EngineEvent const& event);
// The next queued chat character, or 0.
char HU_NextChatChar();

}
