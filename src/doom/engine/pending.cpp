// TEMPORARY: stand-ins for engine functions and values whose modules are not written yet, so
// the engine links. Each function stops the engine with a clear message if it is ever
// reached. They are weak: the real definition (or a test's) replaces them. Whoever
// implements one deletes its stand-in here; when this file is empty, delete it.

#include "doom/engine/hu_messages.h"
#include "doom/engine/i_system.h"
#include "doom/engine/m_menu.h"
#include "doom/engine/v_video.h"

namespace vorla::doom::engine {

namespace {

[[noreturn]] void not_built(char const* name) { I_FatalError("%s is not built yet", name); }

}

// Menus (m_menu.h).
[[gnu::weak]] bool menu_active = false;
[[gnu::weak]] bool help_screen_active = false;
[[gnu::weak]] void M_Init() { not_built("M_Init"); }
[[gnu::weak]] bool M_HandleEvent(EngineEvent const&) { not_built("M_HandleEvent"); }
[[gnu::weak]] void M_Tick() { not_built("M_Tick"); }
[[gnu::weak]] void M_DrawMenu() { not_built("M_DrawMenu"); }
[[gnu::weak]] void M_OpenMainMenu() { not_built("M_OpenMainMenu"); }

// Heads-up display (hu_messages.h).
[[gnu::weak]] void HU_Init() { not_built("HU_Init"); }
[[gnu::weak]] void HU_EraseAll() { not_built("HU_EraseAll"); }
[[gnu::weak]] void HU_DrawAll() { not_built("HU_DrawAll"); }
[[gnu::weak]] void HU_StartLevel() { not_built("HU_StartLevel"); }
[[gnu::weak]] void HU_Tick() { not_built("HU_Tick"); }
[[gnu::weak]] bool HU_HandleEvent(EngineEvent const&) { not_built("HU_HandleEvent"); }
[[gnu::weak]] char HU_NextChatChar() { not_built("HU_NextChatChar"); }


// Video: the control test's mouse gauge (v_video.h).
[[gnu::weak]] void V_DrawMouseGauge(int32_t) { not_built("V_DrawMouseGauge"); }

}
