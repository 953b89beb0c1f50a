#pragma once

// The control bindings: engine key codes for keys, button numbers for the mouse and the
// joystick (-1 binds nothing). They start at their defaults; the host overrides some right
// after start-up and the menus may change them.

#include <cstdint>

namespace vorla::doom::engine {

// Engine key codes of the non-printing keys (printable keys are their lower-case ASCII).
enum EngineKey : int32_t {
    KEY_TAB = 9,
    KEY_ENTER = 13,
    KEY_ESCAPE = 27,
    KEY_BACKSPACE = 127,
    KEY_CTRL = 157,
    KEY_LEFT_ARROW = 172,
    KEY_UP_ARROW = 173,
    KEY_RIGHT_ARROW = 174,
    KEY_DOWN_ARROW = 175,
    KEY_SHIFT = 182,
    KEY_ALT = 184,
    KEY_F1 = 187, // F1..F10 are 187..196
    KEY_F10 = 196,
    KEY_F11 = 215,
    KEY_F12 = 216,
    KEY_PAUSE = 255,
};

extern int32_t key_right, key_left, key_up, key_down, key_strafeleft, key_straferight, key_fire, key_use, key_strafe,
    key_speed;
extern int32_t mouseb_fire, mouseb_strafe, mouseb_forward, mouseb_strafeleft, mouseb_straferight, mouseb_use,
    mouseb_backward, mouseb_prevweapon, mouseb_nextweapon;
extern int32_t joyb_fire, joyb_strafe, joyb_use, joyb_speed, joyb_menu_activate, joyb_strafeleft, joyb_straferight,
    joyb_prevweapon, joyb_nextweapon;
extern int32_t dclick_use;
extern int32_t key_pause, key_message_refresh;
extern int32_t key_weapons[8]; // key_weapon1 .. key_weapon8
extern int32_t key_prevweapon, key_nextweapon;
extern int32_t key_map_north, key_map_south, key_map_east, key_map_west, key_map_zoomin, key_map_zoomout,
    key_map_toggle, key_map_maxzoom, key_map_follow, key_map_grid, key_map_mark, key_map_clearmark;
extern int32_t key_menu_activate, key_menu_up, key_menu_down, key_menu_left, key_menu_right, key_menu_back,
    key_menu_forward, key_menu_confirm, key_menu_abort, key_menu_help, key_menu_save, key_menu_load, key_menu_volume,
    key_menu_detail, key_menu_qsave, key_menu_endgame, key_menu_messages, key_menu_qload, key_menu_quit,
    key_menu_gamma, key_menu_incscreen, key_menu_decscreen, key_menu_screenshot, key_demo_quit, key_spy;
extern int32_t key_multi_msg;
extern int32_t key_multi_msgplayer[4]; // key_multi_msgplayer1 .. 4

}
