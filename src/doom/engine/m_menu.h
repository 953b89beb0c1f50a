#pragma once

// The engine's menus. Owned by the menu module; only what other modules call is declared so
// far.

#include "doom/engine/d_event.h"

namespace vorla::doom::engine {

// A menu is open (the level freezes under it).
extern bool menu_active;
// Set by the help-page drawers for the main loop; cleared at each M_DrawMenu.
extern bool help_screen_active;

void M_Init();
// True when the menu took the event.
bool M_HandleEvent(EngineEvent const& event);
void M_Tick();
void M_DrawMenu();
// Opens the main page if the menu is closed.
void M_OpenMainMenu();

}
