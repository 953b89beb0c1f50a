/*
 * Weak definitions of the menu, heads-up message and mouse gauge entry points that do nothing,
 * report no screen active, claim no event and give 0 as the next chat character; only
 * M_OpenMainMenu records anything, counting into `calls.menus_opened`.
 */
#include "support/doom_ui_fakes.h"

#include "doom/engine/hu_messages.h"
#include "doom/engine/m_menu.h"
#include "doom/engine/v_video.h"

namespace vorla::test::doom_ui_fakes {

Calls calls;

}

namespace vorla::doom::engine {

using vorla::test::doom_ui_fakes::calls;

[[gnu::weak]] bool menu_active = false;
[[gnu::weak]] bool help_screen_active = false;
[[gnu::weak]] void M_Init() { }
[[gnu::weak]] bool M_HandleEvent(EngineEvent const&) { return false; }
[[gnu::weak]] void M_Tick() { }
[[gnu::weak]] void M_DrawMenu() { }
[[gnu::weak]] void M_OpenMainMenu() { ++calls.menus_opened; }

[[gnu::weak]] void HU_Init() { }
[[gnu::weak]] void HU_EraseAll() { }
[[gnu::weak]] void HU_DrawAll() { }
[[gnu::weak]] void HU_StartLevel() { }
[[gnu::weak]] void HU_Tick() { }
[[gnu::weak]] bool HU_HandleEvent(EngineEvent const&) { return false; }
[[gnu::weak]] char HU_NextChatChar() { return 0; }


[[gnu::weak]] void V_DrawMouseGauge(int32_t) { }

}
