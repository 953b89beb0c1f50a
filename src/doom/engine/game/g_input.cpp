// The player's input: events update the held keys, buttons, axes and mouse motion; once per
// tic they become the console player's tic command.

#include "doom/engine/game/d_loop.h"
#include "doom/engine/game/d_main.h"
#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/m_config.h"
#include "doom/engine/game/m_controls.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/screens/f_finale.h"
#include "doom/engine/screens/hu_messages.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/engine/screens/st_bar.h"

namespace vorla::doom::engine {

namespace {

// note_presses writes only indices 0 up to the count, so slot 0, reached through index -1, is only
// ever set false.
bool mouse_button_slots[MOUSE_BUTTONS + 1];
bool joy_button_slots[JOY_BUTTONS + 1];

// Tics of turning held: the first few turn slowly, for fine aiming by keys.
constexpr int32_t SLOW_TURN_TICS = 6;

// Counted up in tic_dup steps while the turn keys or the joystick's x axis are held, and reset by
// any tic without them.
int32_t turn_held = 0;

// state is the last accepted button state, count the presses in the current run, and time the tics
// since the last accepted change.
struct DoubleClick {
    bool state;
    int32_t count;
    int32_t time;
};
DoubleClick forward_click;
DoubleClick strafe_click;

int16_t turn_carry = 0;

bool key_held(int32_t key) { return key >= 0 && key < 256 && game_keys[key]; }
bool mouse_held(int32_t button) { return button >= -1 && button < MOUSE_BUTTONS && mouse_buttons[button]; }
bool joy_held(int32_t button) { return button >= -1 && button < JOY_BUTTONS && joy_buttons[button]; }

// Two presses of a button within 20 tics count as a use.
bool double_clicked(DoubleClick& click, bool state)
{
    // A change is taken only once time exceeds 1. With tic_dup 1, a press accepted at one call
    // (count 1, time 0) lets a release through three calls later, and a press three calls after
    // that makes count 2 and returns true. More than 20 tics without a change clears count and
    // state, so a button held that long counts as a new first press.
    if (state != click.state && click.time > 1) {
        click.state = state;
        if (state)
            click.count += 1;
        if (click.count == 2) {
            click.count = 0;
            return true;
        }
        click.time = 0;
    } else {
        click.time += tic_dup;
        if (click.time > 20) {
            click.count = 0;
            click.state = false;
        }
    }
    return false;
}

struct WeaponStep {
    int32_t weapon;
    int32_t number;
};
// Cycle order of the previous/next weapon steps; number is the weapon slot sent in the tic
// command, shared by fist and chainsaw (0) and by the two shotguns (2).
constexpr WeaponStep weapon_order[] = {
    { WP_FIST, 0 },
    { WP_CHAINSAW, 0 },
    { WP_PISTOL, 1 },
    { WP_SHOTGUN, 2 },
    { WP_SUPER_SHOTGUN, 2 },
    { WP_CHAINGUN, 3 },
    { WP_MISSILE, 4 },
    { WP_PLASMA, 5 },
    { WP_BFG, 6 },
};
constexpr int32_t WEAPON_ORDER_COUNT = int32_t(sizeof weapon_order / sizeof weapon_order[0]);

// The fist is skipped while the chainsaw is owned without the strength power, and the super
// shotgun in the Doom and Chex missions.
bool weapon_selectable(Player const& player, int32_t weapon)
{
    bool first_game = game_mission == GameMission::Doom || game_mission == GameMission::Chex;
    if (weapon == WP_SUPER_SHOTGUN && first_game)
        return false;
    // The one-episode IWAD has no pictures for these two.
    if ((weapon == WP_PLASMA || weapon == WP_BFG) && game_mission == GameMission::Doom
        && game_mode == GameMode::Shareware)
        return false;
    if (!player.weapon_owned[weapon])
        return false;
    if (weapon == WP_FIST && player.weapon_owned[WP_CHAINSAW] && !player.powers[PW_STRENGTH])
        return false;
    return true;
}

// Bit i of bits is button i. Only a button going from up to down sets next_weapon, so a held
// button steps once; a binding of -1 matches no i.
void note_presses(bool* buttons, int32_t count, int32_t bits, int32_t previous, int32_t next)
{
    for (int32_t i = 0; i < count; ++i) {
        bool down = (bits >> i) & 1;
        if (down && !buttons[i]) {
            if (i == previous)
                next_weapon = -1;
            else if (i == next)
                next_weapon = 1;
        }
        buttons[i] = down;
    }
}

}

bool game_keys[256];
bool* const mouse_buttons = mouse_button_slots + 1;
bool* const joy_buttons = joy_button_slots + 1;
int32_t joy_x = 0, joy_y = 0, joy_strafe = 0;
int32_t mouse_x = 0, mouse_y = 0;
int32_t next_weapon = 0;
bool send_pause = false;
bool send_save = false;
uint8_t consistency[MAX_PLAYERS][CONSISTENCY_TICS];

// Starts from the pending weapon if one is switching in, else the ready one. Example: ready pistol
// (index 2), direction +1, shotgun owned: index 3, number 2; owning nothing selectable, the walk
// comes back to index 2 and gives the pistol's 1.
int32_t G_NextWeaponNumber(int32_t direction)
{
    Player const& player = players[console_player];
    int32_t current = player.pending_weapon == WEAPON_NONE ? player.ready_weapon : player.pending_weapon;
    int32_t start = WEAPON_ORDER_COUNT;
    for (int32_t i = 0; i < WEAPON_ORDER_COUNT; ++i) {
        if (weapon_order[i].weapon == current) {
            start = i;
            break;
        }
    }
    // At most one full round: a player who owns nothing selectable ends where the round ends.
    int32_t i = start;
    for (int32_t steps = 0; steps < WEAPON_ORDER_COUNT; ++steps) {
        i = (i + direction + WEAPON_ORDER_COUNT) % WEAPON_ORDER_COUNT;
        if (i == start || weapon_selectable(player, weapon_order[i].weapon))
            break;
    }
    return weapon_order[i].number;
}

void G_MakeTicCommand(TicCommand* command, int64_t tic)
{
    *command = {};
    command->consistency = consistency[console_player][tic % CONSISTENCY_TICS];

    bool strafe = key_held(key_strafe) || mouse_held(mouseb_strafe) || joy_held(joyb_strafe);
    // A binding beyond the real keys or buttons means "always run".
    int32_t run = (key_speed >= 256 || joyb_speed >= JOY_BUTTONS || key_held(key_speed) || joy_held(joyb_speed)) ? 1 : 0;

    if (joy_x != 0 || key_held(key_right) || key_held(key_left))
        turn_held += tic_dup;
    else
        turn_held = 0;
    // With tic_dup 1, the first five tics of a held turn (turn_held 1 to 5) use the slow entry 2;
    // from the sixth, run picks entry 0 or 1.
    int32_t turn_index = turn_held < SLOW_TURN_TICS ? 2 : run;

    int32_t forward = 0;
    int32_t side = 0;
    int32_t turn = 0;
    // Holding strafe makes the turn keys and joystick x move sideways; the joystick counts only by
    // the sign of its axis.
    if (strafe) {
        if (key_held(key_right))
            side += side_move[run];
        if (key_held(key_left))
            side -= side_move[run];
        if (joy_x > 0)
            side += side_move[run];
        if (joy_x < 0)
            side -= side_move[run];
    } else {
        if (key_held(key_right))
            turn -= turn_speed[turn_index];
        if (key_held(key_left))
            turn += turn_speed[turn_index];
        if (joy_x > 0)
            turn -= turn_speed[turn_index];
        if (joy_x < 0)
            turn += turn_speed[turn_index];
    }

    if (key_held(key_up))
        forward += forward_move[run];
    if (key_held(key_down))
        forward -= forward_move[run];
    if (joy_y < 0)
        forward += forward_move[run];
    if (joy_y > 0)
        forward -= forward_move[run];

    if (key_held(key_strafeleft) || joy_held(joyb_strafeleft) || mouse_held(mouseb_strafeleft) || joy_strafe < 0)
        side -= side_move[run];
    if (key_held(key_straferight) || joy_held(joyb_straferight) || mouse_held(mouseb_straferight) || joy_strafe > 0)
        side += side_move[run];

    command->chat_char = HU_NextChatChar();

    if (key_held(key_fire) || mouse_held(mouseb_fire) || joy_held(joyb_fire))
        command->buttons |= BTN_ATTACK;
    if (key_held(key_use) || joy_held(joyb_use) || mouse_held(mouseb_use)) {
        command->buttons |= BTN_USE;
        forward_click.count = 0;
    }

    // A previous/next step, taken only in a level, wins over weapon keys; otherwise the first held
    // key_weapons entry sends its index. next_weapon is cleared either way, so a step asked for
    // outside a level is dropped.
    if (game_state == GameState::Level && next_weapon != 0) {
        command->buttons |= BTN_CHANGE | G_NextWeaponNumber(next_weapon) << BTN_WEAPON_SHIFT;
    } else {
        for (int32_t i = 0; i < 8; ++i) {
            if (key_held(key_weapons[i])) {
                command->buttons |= BTN_CHANGE | i << BTN_WEAPON_SHIFT;
                break;
            }
        }
    }
    next_weapon = 0;

    if (mouse_held(mouseb_forward))
        forward += forward_move[run];
    if (mouse_held(mouseb_backward))
        forward -= forward_move[run];

    if (dclick_use) {
        if (double_clicked(forward_click, mouse_held(mouseb_forward)))
            command->buttons |= BTN_USE;
        if (double_clicked(strafe_click, mouse_held(mouseb_strafe) || joy_held(joyb_strafe)))
            command->buttons |= BTN_USE;
    }

    // Mouse y adds straight to forward; mouse x moves sideways at 2 units a count when strafing,
    // else turns at 8. Zeroing them afterwards means each motion feeds one command only.
    forward += mouse_y;
    if (strafe)
        side += mouse_x * 2;
    else
        turn -= mouse_x * 8;
    if (mouse_x == 0)
        test_controls_mouse_speed = 0;
    mouse_x = mouse_y = 0;

    // Forward and side are capped at forward_move[1], turn is not: running (50) plus a mouse_y of
    // 80 gives 130, sent as 50.
    int32_t limit = forward_move[1];
    forward = forward > limit ? limit : forward < -limit ? -limit : forward;
    side = side > limit ? limit : side < -limit ? -limit : side;
    // The fields wrap like the 8- and 16-bit values they are (a large turbo scale overflows).
    command->forward = int8_t(command->forward + forward);
    command->side = int8_t(command->side + side);
    command->turn = int16_t(command->turn + turn);

    // Pause and save overwrite the whole button byte, dropping this tic's attack, use and weapon
    // change; with both pending, save wins as it is written last.
    if (send_pause) {
        send_pause = false;
        command->buttons = BTN_SPECIAL | BTN_PAUSE;
    }
    if (send_save) {
        send_save = false;
        command->buttons = uint8_t(BTN_SPECIAL | BTN_SAVE_GAME | (save_slot << BTN_SAVE_SHIFT));
    }

    // Short demos keep only the high byte of a turn: round to it and carry the rest over.
    if (low_res_turn) {
        // Example: a turn of 640 with no carry gives (640 + 128) & 0xFF00 = 768 and carry -128;
        // the next 640 gives 512 and carry 0, so the two tics still total 1280.
        int16_t desired = int16_t(command->turn + turn_carry);
        command->turn = int16_t((desired + 128) & 0xFF00);
        turn_carry = int16_t(desired - command->turn);
    }
}

bool G_HandleEvent(EngineEvent const& event)
{
    // The spy key steps display_player to the next player in the game, wrapping, and stops at
    // console_player if no one else plays: console 0 with players 0 and 2 goes from 0 to 2.
    if (game_state == GameState::Level && event.type == EventType::KeyDown && event.data1 == key_spy
        && (single_demo || deathmatch_mode == 0)) {
        do {
            display_player = (display_player + 1) % MAX_PLAYERS;
        } while (!player_in_game[display_player] && display_player != console_player);
        return true;
    }

    // With no action pending, during a demo or on the demo screen, a key press or a mouse or
    // joystick event with a button down opens the main menu; every other event is refused here and
    // reaches no held input.
    if (game_action == GameAction::None && !single_demo && (demo_playback || game_state == GameState::DemoScreen)) {
        bool press = event.type == EventType::KeyDown
            || ((event.type == EventType::Mouse || event.type == EventType::Joystick) && event.data1 != 0);
        if (press) {
            M_OpenMainMenu();
            return true;
        }
        return false;
    }

    if (game_state == GameState::Level) {
        if (HU_HandleEvent(event) || ST_HandleEvent(event) || AM_HandleEvent(event))
            return true;
    } else if (game_state == GameState::Finale) {
        if (F_HandleEvent(event))
            return true;
    }

    if (test_controls && event.type == EventType::Mouse)
        test_controls_mouse_speed = event.data2 < 0 ? -event.data2 : event.data2;

    if (event.type == EventType::KeyDown) {
        if (event.data1 == key_prevweapon)
            next_weapon = -1;
        else if (event.data1 == key_nextweapon)
            next_weapon = 1;
    }

    switch (event.type) {
    case EventType::KeyDown:
        // The pause key only requests a pause and is never marked held. Key downs are reported as
        // taken, key ups never, though they still clear the key.
        if (event.data1 == key_pause)
            send_pause = true;
        else if (event.data1 >= 0 && event.data1 < 256)
            game_keys[event.data1] = true;
        return true;
    case EventType::KeyUp:
        if (event.data1 >= 0 && event.data1 < 256)
            game_keys[event.data1] = false;
        return false;
    case EventType::Mouse:
        note_presses(mouse_buttons, MOUSE_BUTTONS, event.data1, mouseb_prevweapon, mouseb_nextweapon);
        // Assigned, not added, so of several mouse events before one command only the last counts.
        // The integer scale is (sensitivity + 5) / 10: sensitivity 0 turns 7 into 3.
        mouse_x = event.data2 * (mouse_sensitivity + 5) / 10;
        mouse_y = event.data3 * (mouse_sensitivity + 5) / 10;
        return true;
    case EventType::Joystick:
        note_presses(joy_buttons, JOY_BUTTONS, event.data1, joyb_prevweapon, joyb_nextweapon);
        joy_x = event.data2;
        joy_y = event.data3;
        joy_strafe = event.data4;
        return true;
    }
    return false;
}

// Called by level start: nothing held carries into a new level.
void G_ClearInput()
{
    for (auto& key : game_keys)
        key = false;
    for (auto& button : mouse_button_slots)
        button = false;
    for (auto& button : joy_button_slots)
        button = false;
    joy_x = joy_y = joy_strafe = 0;
    mouse_x = mouse_y = 0;
    send_pause = send_save = false;
}

}
