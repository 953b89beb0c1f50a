/*
 * Passes host calls into the engine. A posted event's integers are wrapped into an EngineEvent and
 * queued in the event ring. The input mode is derived from the menu flag, the game state and demo
 * playback. The host bindings overwrite the engine's control variables.
 */
#include "doom/engine/game/d_engine.h"

#include "doom/engine/game/d_event.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/game/m_controls.h"
#include "doom/engine/screens/m_menu.h"

namespace vorla::doom::engine {

void D_EnginePostEvent(int32_t type, int32_t data1, int32_t data2, int32_t data3, int32_t data4)
{
    // The host's type numbers 0 to 3 must keep the order of EventType: KeyDown, KeyUp, Mouse,
    // Joystick.
    D_QueueEvent(EngineEvent { EventType(type), data1, data2, data3, data4 });
}

InputMode D_EngineInputMode()
{
    if (menu_active)
        return InputMode::Menu;
    if (game_state == GameState::Level && !demo_playback)
        return InputMode::Playing;
    return InputMode::Other;
}

void D_EngineHostBindings()
{
    key_up = 'w';
    key_down = 's';
    key_strafeleft = 'a';
    key_straferight = 'd';
    key_left = KEY_LEFT_ARROW;
    key_right = KEY_RIGHT_ARROW;
    // The host posts Space as 'e' while Playing, so it uses.
    key_use = 'e';
    key_fire = KEY_CTRL;
    key_speed = KEY_SHIFT;
    key_strafe = KEY_ALT;
    key_prevweapon = 'q';
    key_nextweapon = 'r';
    // Bit 0 is mouse data1 value 1 (left) and bit 1 is value 2 (right).
    mouseb_fire = 0;
    mouseb_strafe = -1;
    mouseb_forward = -1;
    mouseb_use = 1;
    // Button numbers are bit positions: the wheel reports 16 (up) and 8 (down).
    mouseb_prevweapon = 4;
    mouseb_nextweapon = 3;
    // The joystick bits follow post_pad's data1: 1 fire, 2 use, 4 previous weapon, 8 next weapon.
    joyb_fire = 0;
    joyb_use = 1;
    joyb_prevweapon = 2;
    joyb_nextweapon = 3;
    joyb_strafe = -1;
    // 20 or more: the game always runs.
    joyb_speed = 29;
}

}
