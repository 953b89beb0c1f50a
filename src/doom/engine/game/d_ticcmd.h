#pragma once

// One player's input for one tic, built from the held keys, mouse and joystick.

#include <cstdint>

namespace vorla::doom::engine {

struct TicCommand {
    int8_t forward; // negative = backward
    int8_t side;    // positive = to the right
    int16_t turn;   // << 16 is an Angle added to the player's direction (positive = left)
    uint8_t chat_char;
    uint8_t buttons;
    uint8_t consistency;
};

enum : uint8_t {
    BTN_ATTACK = 0x01,
    BTN_USE = 0x02,
    BTN_CHANGE = 0x04,      // the weapon number is in bits 3-5
    BTN_WEAPON_MASK = 0x38,
    BTN_WEAPON_SHIFT = 3,
    BTN_SPECIAL = 0x80,     // bits 0-1 then mean the special kind, bits 2-4 the save slot
    BTN_SPECIAL_MASK = 0x03,
    BTN_PAUSE = 0x01,
    BTN_SAVE_GAME = 0x02,
    BTN_SAVE_MASK = 0x1C,
    BTN_SAVE_SHIFT = 2,
};

}
