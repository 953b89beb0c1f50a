// The game flow: one game tic (pending actions, the players' commands, the ticker of the
// current screen), new games and levels, level completion and the hand-over to the
// intermission and the finale, and respawning.

#include "doom/engine/game/g_game.h"

#include "doom/engine/game/d_loop.h"
#include "doom/engine/game/d_main.h"
#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_demo.h"
#include "doom/engine/level/p_setup.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/math/tables.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_map.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/screens/f_finale.h"
#include "doom/engine/screens/hu_messages.h"
#include "doom/engine/screens/st_bar.h"
#include "doom/engine/screens/wi_intermission.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/i_clock.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace vorla::doom::engine {

// A ring of bodies left by respawning players, filled by G_CheckSpot. body_queue_slot counts every
// body ever queued, and slot count mod BODY_QUEUE_SIZE is the next entry, whose old body is
// destroyed once the ring has wrapped.
MapObject* body_queue[BODY_QUEUE_SIZE];
// Held from G_RequestNewGame until the NewGame action starts the game with them.
int32_t new_game_skill = 0, new_game_episode = 0, new_game_map = 0;
int32_t save_slot = 0;
char save_description[SAVE_DESCRIPTION_SIZE];
char load_file_name[LOAD_NAME_SIZE];
// The game state of the previous tic, compared each tic so WI_Finish runs once when the
// intermission is left.
GameState previous_tic_state = GameState::DemoScreen;

namespace {

// The commands for all players handed in by the tic loop, indexed by player number; refreshed in
// G_RunTic before G_Tick reads them.
TicCommand* tic_commands = nullptr;
// Set when a player's forward speed passes TURBO_THRESHOLD, and cleared once that player has been
// announced or a level starts.
bool turbo_marked[MAX_PLAYERS];
char leave_message[80];
char turbo_message[80];

// Above this a forward speed cannot come from the normal controls.
constexpr int32_t TURBO_THRESHOLD = 50;
// Indexed by player number, and used as the prefix of the turbo message.
constexpr char const* player_chat_names[MAX_PLAYERS] = { "Green: ", "Indigo: ", "Brown: ", "Red: " };

// The run, attack and pain states of the demon, whose tics fast monsters halve.
constexpr int32_t FAST_STATE_FIRST = 477;
// Thing types whose speed the fast-monster setting switches, paired by index with
// NORMAL_MISSILE_SPEEDS.
constexpr int32_t FAST_STATE_LAST = 489;
constexpr int32_t FAST_MISSILES[3] = { 16, 31, 32 };
constexpr Fixed NORMAL_MISSILE_SPEEDS[3] = { 15 * FIXED_ONE, 10 * FIXED_ONE, 10 * FIXED_ONE };
constexpr Fixed FAST_MISSILE_SPEED = 20 * FIXED_ONE;
// Whether the tables hold the fast values now, so they are changed once each way.
bool fast_monsters_applied = false;

// Par times in seconds, by episode 1-3 and map 1-9.
constexpr int32_t par_seconds_by_episode[3][9] = {
    { 30, 75, 120, 90, 165, 180, 180, 30, 165 },
    { 90, 90, 90, 120, 90, 360, 240, 30, 170 },
    { 90, 45, 90, 150, 90, 90, 165, 30, 135 },
};
// Par times in seconds. A commercial map N reads entry N-1. Episode 4 reads entry game_map, so
// E4M2 gets entry 2, 120 seconds.
constexpr int32_t par_seconds_by_map[32] = {
    30, 90, 120, 120, 90, 150, 120, 120, 270, 90, 210, 150, 150, 150, 210, 150,
    420, 150, 210, 150, 240, 150, 180, 150, 150, 300, 330, 420, 300, 180, 120, 30,
};

// Level summaries kept under "-statdump". Once 32 are stored, further levels are not kept.
constexpr int32_t STAT_STORE_SIZE = 32;
LevelSummary stat_store[STAT_STORE_SIZE];
int32_t stat_store_count = 0;

// Halves the tics of the listed states and sets the fast missile speeds, or doubles the tics and
// restores the speeds. The flag makes repeated calls with the same value do nothing; without it,
// two calls with true would halve the tics twice.
void set_fast_monsters(bool fast)
{
    if (fast == fast_monsters_applied)
        return;
    for (int32_t state = FAST_STATE_FIRST; state <= FAST_STATE_LAST; ++state)
        thing_states[state].tics = fast ? thing_states[state].tics >> 1 : thing_states[state].tics << 1;
    for (int32_t i = 0; i < 3; ++i)
        thing_infos[FAST_MISSILES[i]].speed = fast ? FAST_MISSILE_SPEED : NORMAL_MISSILE_SPEEDS[i];
    fast_monsters_applied = fast;
}

bool commercial() { return game_mode == GameMode::Commercial; }

// The commercial sky by map: MAP01-11 use SKY1, MAP12-20 use SKY2, MAP21 onward use SKY3.
char const* commercial_sky(int32_t map) { return map < 12 ? "SKY1" : map < 21 ? "SKY2" : "SKY3"; }

// in_game is the tic loop's list of connected players. Any player still marked in game here but
// gone there is dropped with a message. If a recording is running it is ended, since its header no
// longer matches.
void players_leave(int32_t* in_game)
{
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!player_in_game[i] || in_game[i])
            continue;
        M_CopyString(leave_message, "Player 1 left the game", sizeof leave_message);
        // Index 7 is the '1' after "Player ", so player index 2 gives "Player 3 left the game".
        leave_message[7] = char('1' + i);
        players[console_player].message = leave_message;
        player_in_game[i] = false;
        if (demo_recording)
            G_EndDemo();
    }
}

void new_game_action()
{
    // The defaults go first, so a game started from the menu does not keep a demo's deathmatch,
    // respawn or player settings.
    G_SinglePlayerDefaults();
    G_BeginGame(new_game_skill, new_game_episode, new_game_map);
    game_action = GameAction::None;
}

void world_done_action()
{
    game_state = GameState::Level;
    // next_map is 0-based, so index 5 loads map 6.
    game_map = level_summary.next_map + 1;
    G_StartLevel();
    game_action = GameAction::None;
    view_active = true;
}

void screen_shot_action()
{
    V_ScreenShot("DOOM%02i.%s");
    players[console_player].message = "screen shot";
    game_action = GameAction::None;
}

// Runs queued actions until none remain. Each handler is expected to change game_action, mostly to
// None, though one may queue the next: G_FinishLevel can leave Victory, which F_Begin then runs in
// the same pass. A handler that left its own action in place would keep this loop running.
void run_game_actions()
{
    while (game_action != GameAction::None) {
        switch (game_action) {
        case GameAction::None:
            break;
        case GameAction::LoadLevel:
            G_StartLevel();
            break;
        case GameAction::NewGame:
            new_game_action();
            break;
        case GameAction::LoadGame:
            G_LoadSavedGame();
            break;
        case GameAction::SaveGame:
            G_WriteSavedGame();
            break;
        case GameAction::PlayDemo:
            G_StartDemoPlayback();
            break;
        case GameAction::Completed:
            G_FinishLevel();
            break;
        case GameAction::Victory:
            F_Begin();
            break;
        case GameAction::WorldDone:
            world_done_action();
            break;
        case GameAction::ScreenShot:
            screen_shot_action();
            break;
        }
    }
}

// Gives each player in game the tic loop's command. During playback the demo's command replaces
// it, and while recording the command is stored and quantised. The result is then checked for
// turbo and, in net games, for consistency.
void take_commands()
{
    // The consistency ring slot for this tic, counted in tic_dup units, so duplicated tics share
    // one slot.
    auto slot = int32_t((game_tic / tic_dup) % CONSISTENCY_TICS);
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!player_in_game[i])
            continue;
        TicCommand* command = &players[i].cmd;
        *command = tic_commands[i];
        if (demo_playback)
            G_ReadDemoCommand(command);
        if (demo_recording)
            G_RecordDemoCommand(command);

        if (command->forward > TURBO_THRESHOLD)
            turbo_marked[i] = true;
        // Every 32nd tic, one player in turn is checked: at game_tic 96, 96 >> 5 is 3, so only
        // player index 3 can be announced.
        if ((game_tic & 31) == 0 && ((game_tic >> 5) % MAX_PLAYERS) == i && turbo_marked[i]) {
            M_Format(turbo_message, sizeof turbo_message, "%s is turbo!", player_chat_names[i]);
            players[console_player].message = turbo_message;
            turbo_marked[i] = false;
        }

        // Only on the first of each tic_dup group. The check starts after the first
        // CONSISTENCY_TICS tics, while the ring is still being filled. The low byte of the
        // player's x, or of the random index when there is no body, is stored for the command that
        // comes back CONSISTENCY_TICS tics later.
        if (net_game && !net_demo && game_tic % tic_dup == 0) {
            if (game_tic > CONSISTENCY_TICS && command->consistency != consistency[i][slot])
                I_FatalError("consistency failure (%i should be %i)", command->consistency, consistency[i][slot]);
            MapObject const* thing = players[i].thing;
            consistency[i][slot] = uint8_t(thing ? thing->x : play_random_index);
        }
    }
}

// Acts on commands carrying BTN_SPECIAL. Because every player's command is read, a pause or save
// sent by one player takes effect for all.
void run_special_buttons()
{
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!player_in_game[i])
            continue;
        uint8_t buttons = players[i].cmd.buttons;
        if (!(buttons & BTN_SPECIAL))
            continue;
        switch (buttons & BTN_SPECIAL_MASK) {
        case BTN_PAUSE:
            paused = !paused;
            if (paused)
                S_PauseTrack();
            else
                S_ResumeTrack();
            break;
        case BTN_SAVE_GAME:
            // A demo being played is not the user's game (the menu will not save it either):
            // its commands must not write over the user's savegames.
            if (demo_playback)
                break;
            if (!save_description[0])
                M_CopyString(save_description, "NET GAME", sizeof save_description);
            // The slot comes from bits 2-4: buttons 0x8E (special, save, 3 << 2) give slot 3.
            save_slot = (buttons & BTN_SAVE_MASK) >> BTN_SAVE_SHIFT;
            game_action = GameAction::SaveGame;
            break;
        }
    }
}

// Returns the 0-based index of the map after this one; current is the index kept from before.
// Commercial: the secret exit of MAP15 gives 30 (MAP31) and that of MAP31 gives 31 (MAP32); a
// normal exit from MAP31 or MAP32 gives 15 (MAP16); any other normal exit gives game_map, the next
// map. Other modes: a secret exit gives map 9. Leaving map 9 returns to the map after its secret
// exit, for example E2 gives index 5 (E2M6).
int32_t next_map_index(int32_t current)
{
    if (commercial()) {
        if (secret_exit) {
            if (game_map == 15)
                return 30;
            if (game_map == 31)
                return 31;
            return current;
        }
        return game_map == 31 || game_map == 32 ? 15 : game_map;
    }
    if (secret_exit)
        return 8;
    if (game_map == 9) {
        switch (game_episode) {
        case 1: return 3;
        case 2: return 5;
        case 3: return 6;
        case 4: return 2;
        default: return current;
        }
    }
    return game_map;
}

// Par in tics: E1M1 gives TICRATE * 30. Maps outside the tables get 0.
int32_t par_time()
{
    if (commercial())
        return game_map >= 1 && game_map <= 32 ? TICRATE * par_seconds_by_map[game_map - 1] : 0;
    if (game_episode == 4)
        return game_map >= 0 && game_map < 32 ? TICRATE * par_seconds_by_map[game_map] : 0;
    if (game_episode >= 1 && game_episode <= 3 && game_map >= 1 && game_map <= 9)
        return TICRATE * par_seconds_by_episode[game_episode - 1][game_map - 1];
    return 0;
}

}

// Drops any demo and returns to a local game for player 0 only. Player 0's in-game flag is left as
// it is.
void G_SinglePlayerDefaults()
{
    G_ReleaseDemo();
    demo_playback = false;
    net_demo = false;
    net_game = false;
    deathmatch_mode = 0;
    for (int32_t i = 1; i < MAX_PLAYERS; ++i)
        player_in_game[i] = false;
    respawn_option = false;
    fast_option = false;
    no_monsters = false;
    console_player = 0;
}

// In playback the demo's header decides who plays, so players are not dropped. The title advance
// runs before the tick so its effects are seen in this same tic.
void G_RunTic(TicCommand* commands, int32_t* in_game)
{
    if (!demo_playback)
        players_leave(in_game);
    tic_commands = commands;
    if (title_advance_requested)
        D_AdvanceTitle();
    G_Tick();
}

// Reborn players are handled first. In a single-player game that queues LoadLevel, which
// run_game_actions then carries out in this same tic. Commands are taken after the actions, so a
// newly loaded level gets this tic's commands. Special buttons come after commands because they
// read players[i].cmd.
void G_Tick()
{
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (player_in_game[i] && players[i].player_state == PlayerState::Reborn)
            G_RespawnPlayer(i);
    }
    run_game_actions();
    take_commands();
    run_special_buttons();

    if (previous_tic_state == GameState::Intermission && game_state != GameState::Intermission)
        WI_Finish();
    previous_tic_state = game_state;

    switch (game_state) {
    case GameState::Level:
        P_RunTic();
        ST_Tick();
        AM_Tick();
        HU_Tick();
        break;
    case GameState::Intermission:
        WI_Tick();
        break;
    case GameState::Finale:
        F_Tick();
        break;
    case GameState::DemoScreen:
        D_TitleTicker();
        break;
    }
}

// Loads game_episode and game_map for the players in game. Final2 and Chex commercial games pick
// the sky again from the map. Dead players are made Reborn so they respawn, and every player's
// frags are cleared.
void G_StartLevel()
{
    sky_flat = R_FlatNumForName("F_SKY1");
    if (commercial() && (game_version == GameVersion::Final2 || game_version == GameVersion::Chex))
        sky_texture = R_TextureNumForName(commercial_sky(game_map));

    level_start_tic = game_tic;
    // Restarting while already in a level would find no state change, so -1 forces the wipe.
    if (wipe_game_state == int32_t(GameState::Level))
        wipe_game_state = -1;
    game_state = GameState::Level;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        turbo_marked[i] = false;
        if (player_in_game[i] && players[i].player_state == PlayerState::Dead)
            players[i].player_state = PlayerState::Reborn;
        std::memset(players[i].frags, 0, sizeof players[i].frags);
    }

    P_LoadMap(game_episode, game_map, 0, game_skill);
    display_player = console_player;
    game_action = GameAction::None;
    Z_CheckHeap();

    G_ClearInput();
    paused = false;
    if (test_controls)
        players[console_player].message = "Press escape to quit.";
}

// Fits a requested game to what the data can hold. Skill is capped at 4 and map is at least 1;
// outside commercial games, map is at most 9. Before Ultimate the episode is clamped to 1-3; from
// Ultimate on, only 0 becomes 4. Shareware always plays episode 1. Example: episode 0 on V1_9
// becomes 1.
void G_ClampNewGame(int32_t* skill, int32_t* episode, int32_t* map)
{
    if (*skill > 4)
        *skill = 4;
    if (int32_t(game_version) >= int32_t(GameVersion::Ultimate)) {
        if (*episode == 0)
            *episode = 4;
    } else {
        *episode = *episode < 1 ? 1 : *episode > 3 ? 3 : *episode;
    }
    if (game_mode == GameMode::Shareware && *episode >= 2)
        *episode = 1;
    if (*map < 1)
        *map = 1;
    if (*map > 9 && !commercial())
        *map = 9;
}

// Skill 4 turns on both respawning and fast monsters, whatever the options say.
void G_BeginGame(int32_t skill, int32_t episode, int32_t map)
{
    if (paused) {
        paused = false;
        S_ResumeTrack();
    }

    G_ClampNewGame(&skill, &episode, &map);

    RNG_Clear();
    respawn_monsters = skill == 4 || respawn_option;
    set_fast_monsters(fast_option || skill == 4);

    // Every player slot, in game or not, starts as Reborn so each gets a fresh body in the new
    // level.
    for (auto& player : players)
        player.player_state = PlayerState::Reborn;
    user_game = true;
    paused = false;
    demo_playback = false;
    automap_active = false;
    game_episode = episode;
    game_map = map;
    game_skill = skill;
    view_active = true;

    if (commercial()) {
        sky_texture = R_TextureNumForName(commercial_sky(map));
    } else {
        static constexpr char const* episode_skies[] = { "SKY1", "SKY2", "SKY3", "SKY4" };
        // Episodes 2-4 use their own sky; episode 1 and any other value use SKY1.
        sky_texture = R_TextureNumForName(episode >= 2 && episode <= 4 ? episode_skies[episode - 1] : "SKY1");
    }

    G_StartLevel();
}

// Runs as the Completed action. Powers, keys and screen effects that belong to the level are
// removed first. Outside commercial games, map 8 (maps 5 and 8 for Chex) ends the episode with the
// Victory action instead of an intermission. Otherwise it fills level_summary with 0-based episode
// and map numbers and starts the intermission.
void G_FinishLevel()
{
    game_action = GameAction::None;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!player_in_game[i])
            continue;
        Player& player = players[i];
        std::memset(player.powers, 0, sizeof player.powers);
        std::memset(player.cards, 0, sizeof player.cards);
        if (player.thing)
            player.thing->flags &= ~uint32_t(TF_SHADOW);
        player.extra_light = 0;
        player.fixed_colormap = 0;
        player.damage_count = 0;
        player.bonus_count = 0;
    }
    if (automap_active)
        AM_Close();

    if (!commercial()) {
        bool episode_end = game_version == GameVersion::Chex ? (game_map == 5 || game_map == 8) : game_map == 8;
        if (episode_end) {
            game_action = GameAction::Victory;
            return;
        }
        if (game_map == 9) {
            // Leaving map 9 marks every player slot as having done the secret level.
            for (auto& player : players)
                player.did_secret = 1;
        }
    }

    LevelSummary& summary = level_summary;
    summary.did_secret = players[console_player].did_secret;
    summary.episode = game_episode - 1;
    summary.last_map = game_map - 1;
    // Given the previous next_map, which next_map_index returns unchanged when no rule applies.
    summary.next_map = next_map_index(summary.next_map);
    summary.max_kills = total_kills;
    summary.max_items = total_items;
    summary.max_secrets = total_secrets;
    summary.max_frags = 0;
    summary.par_time = par_time();
    summary.console_player = console_player;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        PlayerSummary& entry = summary.players[i];
        entry.in_game = player_in_game[i];
        entry.kills = players[i].kill_count;
        entry.items = players[i].item_count;
        entry.secrets = players[i].secret_count;
        entry.time = level_time;
        std::memcpy(entry.frags, players[i].frags, sizeof entry.frags);
    }

    game_state = GameState::Intermission;
    view_active = false;
    automap_active = false;
    // Summaries are kept only while "-statdump" is given.
    if (M_FindArgWithValues("-statdump", 1) && stat_store_count < STAT_STORE_SIZE)
        stat_store[stat_store_count++] = summary;
    WI_Begin(&summary);
}

void G_LeaveLevel()
{
    secret_exit = false;
    game_action = GameAction::Completed;
}

// In commercial games the secret exit counts only when a map31 lump exists; otherwise it behaves
// as a normal exit.
void G_LeaveLevelSecret()
{
    secret_exit = !commercial() || W_FindLump("map31") >= 0;
    game_action = GameAction::Completed;
}

// Queues the next level, then starts the commercial finale after MAP06, 11, 20 and 30, or after a
// secret exit from MAP15 or 31.
void G_AfterIntermission()
{
    game_action = GameAction::WorldDone;
    if (secret_exit)
        players[console_player].did_secret = 1;
    if (!commercial())
        return;
    switch (game_map) {
    case 15:
    case 31:
        if (secret_exit)
            F_Begin();
        break;
    case 6:
    case 11:
    case 20:
    case 30:
        F_Begin();
        break;
    default:
        break;
    }
}

void G_RequestNewGame(int32_t skill, int32_t episode, int32_t map)
{
    new_game_skill = skill;
    new_game_episode = episode;
    new_game_map = map;
    game_action = GameAction::NewGame;
}

void G_RequestLoad(char const* file_name)
{
    M_CopyString(load_file_name, file_name, sizeof load_file_name);
    game_action = GameAction::LoadGame;
}

// Does not set game_action. The SaveGame action is set in run_special_buttons when a command
// carries the save button, with this slot and description.
void G_RequestSave(int32_t slot, char const* description)
{
    save_slot = slot;
    M_CopyString(save_description, description, sizeof save_description);
    send_save = true;
}

void G_RequestScreenShot() { game_action = GameAction::ScreenShot; }

// Rebuilds a player from nothing but keeps frags and level tallies, so a respawn keeps the scores.
// The new player has 100 health, fist and pistol, and 50 rounds in AM_CLIP.
void G_ResetPlayer(int32_t number)
{
    Player& player = players[number];
    int32_t frags[MAX_PLAYERS];
    std::memcpy(frags, player.frags, sizeof frags);
    int32_t kills = player.kill_count;
    int32_t items = player.item_count;
    int32_t secrets = player.secret_count;

    player = {};
    std::memcpy(player.frags, frags, sizeof frags);
    player.kill_count = kills;
    player.item_count = items;
    player.secret_count = secrets;
    player.attack_down = 1;
    player.use_down = 1;
    player.player_state = PlayerState::Live;
    player.health = 100;
    player.ready_weapon = WP_PISTOL;
    player.pending_weapon = WP_PISTOL;
    player.weapon_owned[WP_FIST] = 1;
    player.weapon_owned[WP_PISTOL] = 1;
    player.ammo[AM_CLIP] = 50;
    static constexpr int32_t max_ammo[NUM_AMMO] = { 200, 50, 300, 50 };
    std::memcpy(player.max_ammo, max_ammo, sizeof max_ammo);
}

namespace {

// A start's type says whose body it makes, and the intercept overrun may have rewritten it: the
// player's number is lent to the start for the spawn, so the player always gets a body (one
// left without would have its corpse queued again every tic). The start then holds its own.
void spawn_at_player_start(int32_t number, int32_t start)
{
    player_starts[start].type = int16_t(number + 1);
    P_PlayerThingSpawn(&player_starts[start]);
    player_starts[start].type = int16_t(start + 1);
}

}

void G_ClearBodyQueue()
{
    body_queue_slot = 0;
    std::fill(std::begin(body_queue), std::end(body_queue), nullptr);
}

// Clears every slot holding thing, so G_CheckSpot later finds the slot empty and does not destroy
// it.
void G_ForgetBody(MapObject const* thing)
{
    for (MapObject*& body : body_queue) {
        if (body == thing)
            body = nullptr;
    }
}

// Without a net game, a dead player restarts the whole level. Otherwise the old body is detached
// from the player and becomes a corpse. A new body is then tried at the player's own start, then
// at each start in order. If none is free, the player's own start is used without a check.
void G_RespawnPlayer(int32_t number)
{
    if (!net_game) {
        game_action = GameAction::LoadLevel;
        return;
    }
    if (players[number].thing)
        players[number].thing->player = nullptr;
    if (deathmatch_mode) {
        G_SpawnDeathmatchPlayer(number);
        return;
    }
    if (G_CheckSpot(number, &player_starts[number])) {
        spawn_at_player_start(number, number);
        return;
    }
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (G_CheckSpot(number, &player_starts[i])) {
            spawn_at_player_start(number, i);
            return;
        }
    }
    spawn_at_player_start(number, number);
}

// Needs at least four deathmatch starts. Twenty random picks are tried; if all are blocked, the
// player's own start is used. The chosen start's type is set to the player's number and left so.
void G_SpawnDeathmatchPlayer(int32_t number)
{
    int32_t count = deathmatch_start_count;
    if (count < 4)
        I_FatalError("Only %i deathmatch spots, 4 required", count);
    for (int32_t attempt = 0; attempt < 20; ++attempt) {
        int32_t i = RNG_PlayRandom() % count;
        if (G_CheckSpot(number, &deathmatch_starts[i])) {
            deathmatch_starts[i].type = int16_t(number + 1);
            P_PlayerThingSpawn(&deathmatch_starts[i]);
            return;
        }
    }
    spawn_at_player_start(number, number);
}

// On success this also queues the player's old body and spawns teleport fog in front of the spot.
// A failed check returns before either happens, so callers may try several spots.
bool G_CheckSpot(int32_t number, MapThing const* start)
{
    // Map coordinates become fixed-point by shifting through unsigned, so negative coordinates
    // shift without signed overflow.
    Fixed x = Fixed(uint32_t(int32_t(start->x)) << FIXED_BITS);
    Fixed y = Fixed(uint32_t(int32_t(start->y)) << FIXED_BITS);
    MapObject* body = players[number].thing;

    // The first spawn of a level: only another player standing exactly here refuses it.
    if (!body) {
        // Only lower-numbered players are compared, since they spawn earlier in the same start-up.
        for (int32_t i = 0; i < number; ++i) {
            MapObject const* other = players[i].thing;
            if (other && other->x == x && other->y == y)
                return false;
        }
        return true;
    }

    if (!P_CanStandAt(body, x, y))
        return false;

    // A slot whose body went some other way is empty.
    if (body_queue_slot >= BODY_QUEUE_SIZE && body_queue[body_queue_slot % BODY_QUEUE_SIZE])
        P_ThingDestroy(body_queue[body_queue_slot % BODY_QUEUE_SIZE]);
    // The body goes into the next ring slot; once the ring has wrapped, the body that held that
    // slot was destroyed just above.
    body_queue[body_queue_slot % BODY_QUEUE_SIZE] = body;
    body_queue_slot += 1;

    Subsector const* subsector = R_SubsectorAt(x, y);
    // The start angle in 45-degree steps: 90 gives 2, so the fog offset is fine_cosine[2048] and
    // fine_sine[2048]. An angle of 360 or more reaches the fatal default.
    int32_t octant = start->angle / 45;
    Fixed offset_x = 0;
    Fixed offset_y = 0;
    // Directions 4-7 read the entries that a negative index into the sine table reached.
    switch (octant) {
    case 0:
    case 1:
    case 2:
    case 3:
        offset_x = fine_cosine[octant * 1024];
        offset_y = fine_sine[octant * 1024];
        break;
    case 4:
        offset_x = fine_tangent[2048];
        offset_y = fine_tangent[0];
        break;
    case 5:
        offset_x = fine_tangent[3072];
        offset_y = fine_tangent[1024];
        break;
    case 6:
        offset_x = fine_sine[0];
        offset_y = fine_tangent[2048];
        break;
    case 7:
        offset_x = fine_sine[1024];
        offset_y = fine_tangent[3072];
        break;
    default:
        I_FatalError("G_CheckSpot: unexpected angle %d\n", octant * 1024);
    }
    // 20 times the far tangent entries overflows: the sums wrap as the 32-bit values they are.
    Fixed fog_x = Fixed(uint32_t(x) + 20u * uint32_t(offset_x));
    Fixed fog_y = Fixed(uint32_t(y) + 20u * uint32_t(offset_y));
    // The fog stands 20 units along the start's facing, on the floor of the spot's sector.
    MapObject* fog = P_ThingCreate(fog_x, fog_y, subsector->sector->floor_height, THING_TELEPORT_FOG);
    // The view height is exactly 1 before a level's first frame: no sound while spawning.
    if (players[console_player].view_z != 1)
        S_PlayEffect(fog, SFX_TELEPT);
    return true;
}

}
