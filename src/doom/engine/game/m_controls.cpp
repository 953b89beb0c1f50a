/*
 * Defines every control binding with its starting value: keyboard entries hold engine key codes
 * (lower-case ASCII for printable keys), while mouse and joystick entries hold button numbers.
 */
#include "doom/engine/game/m_controls.h"

namespace vorla::doom::engine {

// 160..163 are codes no host key produces: strafing and firing start unbound on keys.
int32_t key_right = KEY_RIGHT_ARROW, key_left = KEY_LEFT_ARROW, key_up = KEY_UP_ARROW, key_down = KEY_DOWN_ARROW,
        key_strafeleft = 160, key_straferight = 161, key_fire = 163, key_use = 162, key_strafe = KEY_ALT,
        key_speed = KEY_SHIFT;
// Only the first three mouse buttons start bound; -1 leaves an action without a button.
int32_t mouseb_fire = 0, mouseb_strafe = 1, mouseb_forward = 2, mouseb_strafeleft = -1, mouseb_straferight = -1,
        mouseb_use = -1, mouseb_backward = -1, mouseb_prevweapon = -1, mouseb_nextweapon = -1;
// Joystick buttons 0 to 3 start on fire, strafe, speed and use; the rest start at -1.
int32_t joyb_fire = 0, joyb_strafe = 1, joyb_use = 3, joyb_speed = 2, joyb_menu_activate = -1, joyb_strafeleft = -1,
        joyb_straferight = -1, joyb_prevweapon = -1, joyb_nextweapon = -1;
int32_t dclick_use = 1;
int32_t key_pause = KEY_PAUSE, key_message_refresh = KEY_ENTER;
int32_t key_weapons[8] = { '1', '2', '3', '4', '5', '6', '7', '8' };
int32_t key_prevweapon = 0, key_nextweapon = 0;
// The map keys reuse the arrow codes that move the player, and '=' and '-' match the screen-size
// keys below.
int32_t key_map_north = KEY_UP_ARROW, key_map_south = KEY_DOWN_ARROW, key_map_east = KEY_RIGHT_ARROW,
        key_map_west = KEY_LEFT_ARROW, key_map_zoomin = '=', key_map_zoomout = '-', key_map_toggle = KEY_TAB,
        key_map_maxzoom = '0', key_map_follow = 'f', key_map_grid = 'g', key_map_mark = 'm', key_map_clearmark = 'c';
// Function keys count up from KEY_F1 to F10: KEY_F1 + 7 is 194, the F8 key.
int32_t key_menu_activate = KEY_ESCAPE, key_menu_up = KEY_UP_ARROW, key_menu_down = KEY_DOWN_ARROW,
        key_menu_left = KEY_LEFT_ARROW, key_menu_right = KEY_RIGHT_ARROW, key_menu_back = KEY_BACKSPACE,
        key_menu_forward = KEY_ENTER, key_menu_confirm = 'y', key_menu_abort = 'n', key_menu_help = KEY_F1,
        key_menu_save = KEY_F1 + 1, key_menu_load = KEY_F1 + 2, key_menu_volume = KEY_F1 + 3,
        key_menu_detail = KEY_F1 + 4, key_menu_qsave = KEY_F1 + 5, key_menu_endgame = KEY_F1 + 6,
        key_menu_messages = KEY_F1 + 7, key_menu_qload = KEY_F1 + 8, key_menu_quit = KEY_F10,
        key_menu_gamma = KEY_F11, key_menu_incscreen = '=', key_menu_decscreen = '-', key_menu_screenshot = 0,
        key_demo_quit = 'q', key_spy = KEY_F12;
int32_t key_multi_msg = 't';
// One key per player, in player order.
int32_t key_multi_msgplayer[4] = { 'g', 'i', 'b', 'r' };

}
