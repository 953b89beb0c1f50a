/*
 * Checks the game layer over the shared shareware IWAD. It covers how held keys, mouse and
 * joystick become tic commands, which events are taken or passed on, which map and par time follow
 * a finished level, and where a respawn's fog lands. It also covers nightmare's one-time changes,
 * how new games are clamped and how a lowered weapon comes back up. Each case starts E1M1 at skill
 * 2 with input cleared. command() builds one command from the current input state, so consecutive
 * calls act as consecutive tics, and key() sends a press or release through G_HandleEvent.
 */
#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_demo.h"
#include "doom/engine/game/m_controls.h"
#include "doom/engine/math/tables.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/play/p_pspr.h"

#include "game_support.h"
#include "support/doom_screen_fakes.h"

#include <gtest/gtest.h>

#include <optional>

namespace vorla::doom::engine {

using vorla::test::engine_error;

namespace {

// E1M1 at skill 2, with no input held.
class GameFlow : public vorla::test::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The base fixture skips without the shared IWAD, and then there is no game to begin.
        if (IsSkipped())
            return;
        game_mode = GameMode::Shareware;
        G_BeginGame(2, 1, 1);
        // Turned off so turn values keep their full precision in the expectations below.
        low_res_turn = false;
        G_ClearInput();
        // Cleared so no weapon step asked for by an earlier case ends up in these commands.
        next_weapon = 0;
    }

    // Every call builds a fresh command from the held keys and the accumulated mouse motion, so
    // calling it counts as one tic.
    static TicCommand command()
    {
        TicCommand built;
        G_MakeTicCommand(&built, 0);
        return built;
    }

    static void key(int32_t code, bool down)
    {
        G_HandleEvent({ down ? EventType::KeyDown : EventType::KeyUp, code, 0, 0, 0 });
    }

};

}

TEST_F(GameFlow, KeysBuildCommands)
{
    key(key_up, true);
    // Walking forward gives 25; holding the run key doubles it to 50.
    EXPECT_EQ(command().forward, 25);
    key(key_speed, true);
    EXPECT_EQ(command().forward, 50);
    key(key_speed, false);
    key(key_up, false);

    // A run binding beyond the keys or the joystick's buttons means always run.
    int32_t saved_speed = key_speed;
    // 256 is beyond the key range, so running is always on and moving backward gives -50.
    key_speed = 256;
    key(key_down, true);
    EXPECT_EQ(command().forward, -50);
    key_speed = saved_speed;
    key(key_down, false);
    int32_t saved_joy_speed = joyb_speed;
    // 20 is beyond the joystick's buttons, so strafing runs: 40 instead of the walking value.
    joyb_speed = 20;
    key(key_straferight, true);
    EXPECT_EQ(command().side, 40);
    joyb_speed = saved_joy_speed;
    key(key_straferight, false);

    // Turning by keys starts slowly: 320 for five tics, then 640.
    key(key_left, true);
    // The first five commands with the key held turn by 320 and the later ones by 640.
    for (int32_t tic = 0; tic < 8; ++tic)
        EXPECT_EQ(command().turn, tic < 5 ? 320 : 640) << tic;
    key(key_left, false);
    EXPECT_EQ(command().turn, 0);

    key(key_weapons[2], true);
    // The third weapon key asks for a change to weapon number 2, shifted into the buttons.
    EXPECT_EQ(command().buttons, BTN_CHANGE | 2 << BTN_WEAPON_SHIFT);
    key(key_weapons[2], false);
    key(key_fire, true);
    key(key_use, true);
    EXPECT_EQ(command().buttons, BTN_ATTACK | BTN_USE);
    key(key_fire, false);
    key(key_use, false);

    // Pause and save travel as special commands and go out once.
    key(key_pause, true);
    EXPECT_EQ(command().buttons, BTN_SPECIAL | BTN_PAUSE);
    // The pause command goes out once; the next command carries no buttons.
    EXPECT_EQ(command().buttons, 0);
    G_RequestSave(3, "slot three");
    EXPECT_EQ(command().buttons, BTN_SPECIAL | BTN_SAVE_GAME | 3 << BTN_SAVE_SHIFT);
    EXPECT_EQ(save_slot, 3);
    EXPECT_STREQ(save_description, "slot three");
}

TEST_F(GameFlow, MouseMovesAndTurnsWithinTheRunSpeed)
{
    // Mouse motion is scaled by the sensitivity. For example, sensitivity 5 gives 10 * 10 / 10 =
    // 10.
    int32_t const scaled = 10 * (mouse_sensitivity + 5) / 10;
    G_HandleEvent({ EventType::Mouse, 0, 10, 0, 0 });
    EXPECT_EQ(mouse_x, scaled);
    // The turn is -8 times the scaled motion, and building the command uses up the accumulated
    // mouse_x.
    EXPECT_EQ(command().turn, -8 * scaled);
    EXPECT_EQ(mouse_x, 0);

    key(key_strafe, true);
    G_HandleEvent({ EventType::Mouse, 0, 10, 0, 0 });
    // With the strafe key held, horizontal mouse motion becomes sideways movement of twice the
    // scaled value.
    EXPECT_EQ(command().side, 2 * scaled);
    key(key_strafe, false);

    // Keys, mouse and joystick together never exceed the run speed.
    key(key_up, true);
    // Forward mouse motion and the joystick add to the key's 50, yet the total is clamped to the
    // run speed.
    G_HandleEvent({ EventType::Mouse, 0, 0, 400, 0 });
    G_HandleEvent({ EventType::Joystick, 0, 0, -1, 0 });
    EXPECT_EQ(command().forward, 50);
    key(key_up, false);
}

TEST_F(GameFlow, NextWeaponStepsOverWhatCannotBeSelected)
{
    Player& player = players[console_player];
    player.weapon_owned[WP_SHOTGUN] = 1;
    player.weapon_owned[WP_CHAINSAW] = 1;
    // Owned, but the case expects the steps to skip it.
    player.weapon_owned[WP_PLASMA] = 1; // the one-episode IWAD cannot show it
    player.pending_weapon = WEAPON_NONE;
    player.ready_weapon = WP_PISTOL;
    // From the pistol, a step forward gives 2 (the shotgun) and a step back gives 0.
    EXPECT_EQ(G_NextWeaponNumber(1), 2);
    EXPECT_EQ(G_NextWeaponNumber(-1), 0); // the chainsaw
    player.ready_weapon = WP_CHAINSAW;
    // The fist is skipped while a chainsaw is owned without the strength power.
    EXPECT_EQ(G_NextWeaponNumber(-1), 2);
    player.powers[PW_STRENGTH] = 1;
    EXPECT_EQ(G_NextWeaponNumber(-1), 0);
    player.ready_weapon = WP_PISTOL;

    // The step wins over a weapon key held at the same time.
    key_prevweapon = '[';
    key_nextweapon = ']';
    G_HandleEvent({ EventType::KeyDown, key_nextweapon, 0, 0, 0 });
    key(key_weapons[0], true);
    // The step forward from the pistol gives number 2 even though the first weapon key is held.
    // The next command, with only that key still down, asks for 0 alone.
    EXPECT_EQ(command().buttons, BTN_CHANGE | 2 << BTN_WEAPON_SHIFT);
    EXPECT_EQ(command().buttons, BTN_CHANGE);
    key(key_weapons[0], false);
}

TEST_F(GameFlow, EventsAreTakenOrPassedOn)
{
    // A press is taken and recorded in game_keys; a release clears it but is passed on.
    EXPECT_TRUE(G_HandleEvent({ EventType::KeyDown, 'w', 0, 0, 0 }));
    EXPECT_TRUE(game_keys[int('w')]);
    EXPECT_FALSE(G_HandleEvent({ EventType::KeyUp, 'w', 0, 0, 0 }));
    EXPECT_FALSE(game_keys[int('w')]);
    // The spy key keeps the single player's own view.
    EXPECT_TRUE(G_HandleEvent({ EventType::KeyDown, key_spy, 0, 0, 0 }));
    EXPECT_EQ(display_player, console_player);

    // During a demo a press opens the menu; a release is left alone.
    G_RequestDemo("demo3");
    vorla::test::run_tic();
    ASSERT_TRUE(demo_playback);
    // A release and plain mouse motion during playback are passed on. A mouse button press (first
    // field 1) or a key press opens the menu.
    EXPECT_FALSE(G_HandleEvent({ EventType::KeyUp, 'a', 0, 0, 0 }));
    EXPECT_FALSE(G_HandleEvent({ EventType::Mouse, 0, 5, 5, 0 }));
    EXPECT_FALSE(menu_active);
    EXPECT_TRUE(G_HandleEvent({ EventType::Mouse, 1, 0, 0, 0 }));
    EXPECT_TRUE(menu_active);
    menu_active = false;
    EXPECT_TRUE(G_HandleEvent({ EventType::KeyDown, 'a', 0, 0, 0 }));
    EXPECT_TRUE(menu_active);
    menu_active = false;
    G_EndDemo();
}

TEST_F(GameFlow, LevelCompletionPicksTheNextMapAndParTime)
{
    struct Case {
        GameMode mode;
        int32_t episode, map;
        bool secret;
        // next_map is 0-based, so E1M3 leads to 3 (E1M4) and its secret exit to 8 (E1M9).
        int32_t next_map; // 0-based
        int32_t par_seconds;
    };
    Case const cases[] = {
        { GameMode::Shareware, 1, 3, false, 3, 120 },
        { GameMode::Shareware, 1, 3, true, 8, 120 },
        { GameMode::Shareware, 1, 9, false, 3, 165 },
        { GameMode::Registered, 2, 9, false, 5, 170 },
        { GameMode::Registered, 3, 9, false, 6, 135 },
        { GameMode::Retail, 4, 9, false, 2, 90 },
        { GameMode::Retail, 4, 1, false, 1, 90 },
        { GameMode::Commercial, 1, 15, true, 30, 210 },
        { GameMode::Commercial, 1, 31, true, 31, 120 },
        { GameMode::Commercial, 1, 31, false, 15, 120 },
        { GameMode::Commercial, 1, 32, false, 15, 30 },
        { GameMode::Commercial, 1, 33, false, 33, 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.map);
        game_mode = c.mode;
        game_episode = c.episode;
        game_map = c.map;
        secret_exit = c.secret;
        game_state = GameState::Level;
        G_FinishLevel();
        EXPECT_EQ(game_state, GameState::Intermission);
        EXPECT_EQ(vorla::test::doom_screen_fakes::calls.summary.next_map, c.next_map);
        // Par times are kept in tics, 35 to the second.
        EXPECT_EQ(level_summary.par_time, 35 * c.par_seconds);
        EXPECT_EQ(level_summary.last_map, c.map - 1);
        EXPECT_EQ(level_summary.episode, c.episode - 1);
    }
    // The boss level ends the episode instead.
    game_mode = GameMode::Shareware;
    game_map = 8;
    game_state = GameState::Level;
    // E1M8 on the shareware IWAD asks for the victory action instead of an intermission, and the
    // state stays at the level.
    G_FinishLevel();
    EXPECT_EQ(game_action, GameAction::Victory);
    EXPECT_EQ(game_state, GameState::Level);
    game_action = GameAction::None;

    // After the intermission the next map starts, and a secret exit is remembered.
    secret_exit = true;
    level_summary.next_map = 1;
    players[console_player].did_secret = 0;
    // The intermission's end asks for WorldDone and records the secret exit on the player. The
    // next tic loads next_map + 1, which is map 2.
    G_AfterIntermission();
    EXPECT_EQ(game_action, GameAction::WorldDone);
    EXPECT_EQ(players[console_player].did_secret, 1);
    vorla::test::run_tic();
    EXPECT_EQ(game_state, GameState::Level);
    EXPECT_EQ(game_map, 2);
}

TEST_F(GameFlow, RespawnSpotGetsTheFogInFrontOfIt)
{
    MapThing start = player_starts[0];
    struct Case {
        int16_t angle;
        Fixed dx, dy;
    };
    // Directions 4-7 read the entries a negative index into the sine table reached.
    Case const cases[] = {
        { 0, 20 * fine_cosine[0], 20 * fine_sine[0] },
        { 90, 20 * fine_cosine[2048], 20 * fine_sine[2048] },
        { 180, 20 * fine_tangent[2048], Fixed(20u * uint32_t(fine_tangent[0])) },
        { 225, Fixed(20u * uint32_t(fine_tangent[3072])), 20 * fine_tangent[1024] },
        { 315, 20 * fine_sine[1024], Fixed(20u * uint32_t(fine_tangent[3072])) },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.angle);
        MapThing spot = start;
        spot.angle = c.angle;
        ASSERT_TRUE(G_CheckSpot(0, &spot));
        // The fog is the newest thinker, so it sits just before the list head.
        auto const* fog = P_AsMapObject(thinker_head.prev);
        ASSERT_EQ(fog->type, THING_TELEPORT_FOG);
        // The expected position is built in unsigned arithmetic so the shift and the addition wrap
        // without signed overflow.
        EXPECT_EQ(fog->x, Fixed((uint32_t(int32_t(start.x)) << 16) + uint32_t(c.dx)));
        EXPECT_EQ(fog->y, Fixed((uint32_t(int32_t(start.y)) << 16) + uint32_t(c.dy)));
    }
    MapThing odd = start;
    odd.angle = 360;
    // An angle outside the eight directions raises an engine error, which is compared whole.
    EXPECT_EQ(engine_error([&] { G_CheckSpot(0, &odd); }), "DOOM error: G_CheckSpot: unexpected angle 8192");
}

TEST_F(GameFlow, NightmareSpeedsUpDemonsAndFireballsOnce)
{
    // Nightmare halves this state's tics and sets the imp shot's speed; another nightmare start
    // must not halve the tics again, and skill 2 must restore both.
    int32_t const walk_tics = thing_states[477].tics;
    Fixed const fireball = thing_infos[THING_IMP_SHOT].speed;
    G_BeginGame(4, 1, 1);
    EXPECT_EQ(thing_states[477].tics, walk_tics >> 1);
    EXPECT_EQ(thing_infos[THING_IMP_SHOT].speed, 20 * FIXED_ONE);
    EXPECT_TRUE(respawn_monsters);
    G_BeginGame(4, 1, 2);
    EXPECT_EQ(thing_states[477].tics, walk_tics >> 1);
    G_BeginGame(2, 1, 1);
    EXPECT_EQ(thing_states[477].tics, walk_tics);
    EXPECT_EQ(thing_infos[THING_IMP_SHOT].speed, fireball);
    EXPECT_FALSE(respawn_monsters);
}

TEST_F(GameFlow, NewGamesAreClampedToTheIwad)
{
    // Skill, episode and map are clamped to what the shareware IWAD holds: 4, 1 and 9.
    G_RequestNewGame(7, 3, 12);
    vorla::test::run_tic();
    EXPECT_EQ(game_skill, 4);
    EXPECT_EQ(game_episode, 1);
    EXPECT_EQ(game_map, 9);
    EXPECT_EQ(game_state, GameState::Level);
    Player const& player = players[console_player];
    // A new game gives the player full health, the pistol, 50 bullets and a shell capacity of 50.
    EXPECT_EQ(player.health, 100);
    EXPECT_EQ(player.ready_weapon, WP_PISTOL);
    EXPECT_EQ(player.ammo[AM_CLIP], 50);
    EXPECT_EQ(player.max_ammo[AM_SHELL], 50);
}

TEST_F(GameFlow, AWeaponLoweredWithNoneToComeBringsItsOwnBackUp)
{
    // Only a loaded game lowers a weapon with no other pending; the pistol comes back, where
    // taking "none" as the next weapon read past the weapon table.
    Player& player = players[console_player];
    // Lets the pistol finish coming up before it is sent down.
    for (int32_t tic = 0; tic < 10; ++tic)
        vorla::test::run_tic();
    player.pending_weapon = WEAPON_NONE;
    // Puts the pistol into its lowering state with nothing pending.
    P_WeaponSetState(&player, WEAPON_SPRITE, weapon_infos[WP_PISTOL].down_state);
    // Enough tics for the pistol to go down and come back up, ending in its ready state.
    for (int32_t tic = 0; tic < 70; ++tic)
        vorla::test::run_tic();
    EXPECT_EQ(player.ready_weapon, WP_PISTOL);
    EXPECT_EQ(player.pending_weapon, WEAPON_NONE);
    EXPECT_EQ(P_StateNumber(player.weapon_sprites[WEAPON_SPRITE].state), weapon_infos[WP_PISTOL].ready_state);
}

}
