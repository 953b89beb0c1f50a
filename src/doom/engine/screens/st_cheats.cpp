/*
 * Turns the console player's typed keys into cheats outside network games. ST_HandleEvent passes
 * each key-down character to the sequence matchers through CHT_Match, which keeps each sequence's
 * progress between calls, and a completed sequence applies its effect to the player and reports it
 * in player->message. At skill 4 the cheats in single_player_cheats are not offered the key, but
 * warp is. The music and warp cheats read two parameter characters with CHT_Params and check the
 * resulting track or level, and its lump, before acting.
 */
#include "doom/engine/screens/st_cheats.h"

#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/level/p_setup.h"
#include "doom/engine/play/p_inter.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/screens/st_bar.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/w_wad.h"

namespace vorla::doom::engine {

namespace {

// Each matcher keeps its progress inside itself, so these are mutable and live for the whole run.
CheatSeq god_cheat = CHT_Sequence("vexab", 0);
CheatSeq ammo_no_keys_cheat = CHT_Sequence("gurn", 0);
CheatSeq ammo_cheat = CHT_Sequence("jomut", 0);
// The second argument is the number of parameter characters collected after the sequence.
CheatSeq music_cheat = CHT_Sequence("plork", 2);
CheatSeq no_clip_cheat = CHT_Sequence("wexlorbant", 0);
CheatSeq commercial_no_clip_cheat = CHT_Sequence("fenmor", 0);
// One per power, in power order.
CheatSeq power_cheats[NUM_POWERS] = { CHT_Sequence("trasquelv", 0), CHT_Sequence("trasquels", 0),
    CHT_Sequence("trasqueli", 0), CHT_Sequence("trasquelr", 0), CHT_Sequence("trasquela", 0),
    CHT_Sequence("trasquell", 0) };
CheatSeq power_hint_cheat = CHT_Sequence("trasquel", 0);
CheatSeq chainsaw_cheat = CHT_Sequence("murnestalk", 0);
CheatSeq warp_cheat = CHT_Sequence("bantiz", 2);
CheatSeq position_cheat = CHT_Sequence("klavoru", 0);

// Kept outside the function because player->message points into it after the call returns; the
// longest text, with three eight-digit hex numbers, takes 43 bytes.
char position_message[52];

// Whether `track` exists in the table and its lump in the WADs: a missing lump would stop the
// engine, which a typing slip must never do.
bool track_playable(int32_t track)
{
    // Rejects the -1 that change_music uses for an out-of-range number.
    if (track < 1 || track >= MUSIC_TRACK_COUNT)
        return false;
    char name[9];
    M_Format(name, sizeof name, "d_%s", music_tracks[track].name);
    return W_FindLump(name) >= 0;
}

void change_music(Player* player)
{
    player->message = "Music Change";
    char digits[3];
    CHT_Params(&music_cheat, digits);
    int32_t track;
    if (game_mode == GameMode::Commercial || int32_t(game_version) < int32_t(GameVersion::Ultimate)) {
        // Two decimal digits: "07" gives 7 and the track MUSIC_COMMERCIAL_FIRST + 7; anything
        // above 35 becomes -1.
        int32_t number = (digits[0] - '0') * 10 + digits[1] - '0';
        track = number > 35 ? -1 : MUSIC_COMMERCIAL_FIRST + number;
    } else {
        // Episode digit then map digit, both counted from 1: "23" gives (2-1)*9 + (3-1) = 11, so
        // track 12.
        int32_t number = (digits[0] - '1') * 9 + digits[1] - '1';
        track = number > 31 ? -1 : 1 + number;
    }
    // The "Music Change" text set above stays only when the track passes this check.
    if (!track_playable(track)) {
        player->message = "IMPOSSIBLE SELECTION";
        return;
    }
    S_SwitchTrack(track, true);
}

void give_arms(Player* player)
{
    // Each ammunition count is raised to the player's current maximum; the maximum itself is left
    // as it is.
    player->armor_points = 200;
    player->armor_type = 2;
    for (int32_t& owned : player->weapon_owned)
        owned = 1;
    for (int32_t i = 0; i < NUM_AMMO; ++i)
        player->ammo[i] = player->max_ammo[i];
}

void toggle_power(Player* player, int32_t power)
{
    // A power not held is awarded through P_AwardPower; strength is cleared outright, the others
    // are left to run out.
    if (!player->powers[power])
        P_AwardPower(player, power);
    else if (power == PW_STRENGTH)
        player->powers[power] = 0;
    else
        player->powers[power] = 1; // runs out on the next tic
    player->message = "Power-up Toggled";
}

// The cheats that are refused in network games and on nightmare.
void single_player_cheats(Player* player, char typed)
{
    // Chooses which of the two no-clip sequences is offered the key.
    bool first_game = game_mission == GameMission::Doom || game_mission == GameMission::Chex;
    // Because of this else-if chain, once one sequence matches, the later ones in the chain are
    // not offered this character, so their progress neither advances nor restarts on it.
    if (CHT_Match(&god_cheat, typed)) {
        player->cheats ^= CF_GOD_MODE;
        if (player->cheats & CF_GOD_MODE) {
            // Both the body's health and the player's health are set, so the two agree.
            if (player->thing)
                player->thing->health = 100;
            player->health = 100;
            player->message = "Degreelessness Mode On";
        } else {
            player->message = "Degreelessness Mode Off";
        }
    } else if (CHT_Match(&ammo_no_keys_cheat, typed)) {
        give_arms(player);
        player->message = "Ammo (no keys) Added";
    } else if (CHT_Match(&ammo_cheat, typed)) {
        give_arms(player);
        for (int32_t& card : player->cards)
            card = 1;
        player->message = "Very Happy Ammo Added";
    } else if (CHT_Match(&music_cheat, typed)) {
        change_music(player);
    } else if ((first_game && CHT_Match(&no_clip_cheat, typed))
        || (!first_game && CHT_Match(&commercial_no_clip_cheat, typed))) {
        player->cheats ^= CF_NO_CLIP;
        player->message = (player->cheats & CF_NO_CLIP) ? "No Clipping Mode ON" : "No Clipping Mode OFF";
    }

    // Every power sequence sees the key, apart from the chain above.
    for (int32_t power = 0; power < NUM_POWERS; ++power) {
        if (CHT_Match(&power_cheats[power], typed))
            toggle_power(player, power);
    }

    // This sequence is the start of each power sequence, so typing a full power sequence shows
    // this hint one key before the power toggles.
    if (CHT_Match(&power_hint_cheat, typed)) {
        player->message = "inVuln, Str, Inviso, Rad, Allmap, or Lite-amp";
    } else if (CHT_Match(&chainsaw_cheat, typed)) {
        player->weapon_owned[WP_CHAINSAW] = 1;
        player->powers[PW_INVULNERABILITY] = 1;
        player->message = "... doesn't suck - GM";
    } else if (CHT_Match(&position_cheat, typed)) {
        MapObject const* thing = player->thing;
        // Without a body the three numbers print as zero.
        M_Format(position_message, sizeof position_message, "ang=0x%x;x,y=(0x%x,0x%x)", thing ? thing->angle : 0u,
            thing ? uint32_t(thing->x) : 0u, thing ? uint32_t(thing->y) : 0u);
        player->message = position_message;
    }
}

bool warp_allowed(int32_t episode, int32_t map)
{
    // "00" or a zero episode digit ends here.
    if (episode < 1 || map < 1)
        return false;
    switch (game_mode) {
    case GameMode::Shareware:
        return episode == 1 && map <= 9;
    case GameMode::Registered:
        return episode <= 3 && map <= 9;
    case GameMode::Retail:
        return episode <= 4 && map <= 9;
    // Commercial games have a single episode, so the warp digits form the map number.
    case GameMode::Commercial:
        return episode == 1 && map <= 40;
    case GameMode::Unknown:
        return true;
    }
    return false;
}

void warp(Player* player)
{
    char digits[3];
    CHT_Params(&warp_cheat, digits);
    int32_t episode, map;
    // "15" warps to map 15 in commercial games; elsewhere "24" means episode 2, map 4.
    if (game_mode == GameMode::Commercial) {
        episode = 1;
        map = (digits[0] - '0') * 10 + digits[1] - '0';
    } else {
        episode = digits[0] - '0';
        map = digits[1] - '0';
    }
    if (game_version == GameVersion::Chex)
        episode = 1;
    if (!warp_allowed(episode, map))
        return;
    // A level the WADs do not hold would stop the engine when it loads.
    int32_t skill = game_skill, start_episode = episode, start_map = map;
    // The clamped copies only name the lump to look for; the request below still passes the
    // episode and map as typed.
    G_ClampNewGame(&skill, &start_episode, &start_map);
    char lump[9];
    P_MapLumpName(start_episode, start_map, lump);
    if (W_FindLump(lump) < 0)
        return;
    player->message = "Changing Level...";
    G_RequestNewGame(game_skill, episode, map);
}

}

bool CHT_Match(CheatSeq* cheat, char character)
{
    // Until the sequence is complete, a matching key advances and any other key restarts from zero
    // without being tried as the first character: "vvexab" fails, since the second v resets the
    // count and "exab" then never matches.
    if (cheat->matched < cheat->length) {
        if (character == cheat->sequence[cheat->matched])
            ++cheat->matched;
        else
            cheat->matched = 0;
        // Parameters are only collected after a fresh full sequence.
        cheat->parameters_read = 0;
    } else if (cheat->parameters_read < cheat->parameter_count) {
        // Any character is taken as a parameter, digits or not.
        cheat->parameters[cheat->parameters_read++] = character;
    }
    // Both counters restart on success, so the same cheat can be typed again at once; a sequence
    // without parameters succeeds on its last character.
    if (cheat->matched >= cheat->length && cheat->parameters_read >= cheat->parameter_count) {
        cheat->matched = 0;
        cheat->parameters_read = 0;
        return true;
    }
    return false;
}

// `buffer` needs parameter_count + 1 bytes; the callers pass 3 for two parameters.
void CHT_Params(CheatSeq const* cheat, char* buffer)
{
    for (int32_t i = 0; i < cheat->parameter_count; ++i)
        buffer[i] = cheat->parameters[i];
    buffer[cheat->parameter_count] = 0;
}

bool ST_HandleEvent(EngineEvent const& event)
{
    // The automap signals its opening with this key-up so the bar is drawn whole again; the event
    // is still passed on.
    if (event.type == EventType::KeyUp && event.data1 == AM_NOTICE_OPENED) {
        ST_ForceRedraw();
        return false;
    }
    // In network games no key reaches any matcher.
    if (event.type != EventType::KeyDown || net_game)
        return false;
    Player* player = &players[console_player];
    // data2 carries the typed character.
    char typed = char(event.data2);
    // At skill 4 only the warp sequence is matched.
    if (game_skill != 4)
        single_player_cheats(player, typed);
    if (CHT_Match(&warp_cheat, typed))
        warp(player);
    // Never takes the key, so the rest of the game still sees it.
    return false;
}

}
