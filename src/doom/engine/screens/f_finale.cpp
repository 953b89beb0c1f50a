// The finale's frame: choosing the story text, typing it out over the tiled flat, the art
// screens of the first game and the picture scroll of its third episode. The cast call of
// the commercial game is in f_cast.cpp.

#include "doom/engine/screens/f_finale.h"

#include "doom/engine/game/d_main.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/screens/hu_messages.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include <cstring>

namespace vorla::doom::engine {

// Drives the finale stage by stage through this shared record. F_Begin leaves play and picks the
// text with F_ChooseText. F_Tick counts tics and moves from the text to the art screen; in the
// commercial game it instead waits for a button to leave or to start the cast call. F_Draw shows
// whichever stage is current. The text is typed one character per TEXT_SPEED tics over a tiled
// flat, and the third episode's art is a two-picture scroll ending in a growing END picture.
Finale finale;

namespace {

constexpr int32_t WIDTH = 320;
constexpr int32_t HEIGHT = 200;
constexpr int32_t FLAT_SIZE = 64;
constexpr int32_t TEXT_X = 10;
constexpr int32_t TEXT_Y = 10;
constexpr int32_t LINE_HEIGHT = 11;
constexpr int32_t GAP_WIDTH = 4;
// The typing starts this many tics into the text screen.
constexpr int32_t TEXT_DELAY = 10;

// The scroll: when it starts moving, when the END pictures appear and how fast they grow.
constexpr int32_t SCROLL_START = 230;
// These are tics of the art stage's own counter, which F_Tick resets to 0 on leaving the text.
// END0 shows from 1130, then from 1180 the picture advances one stage every 5 tics, reaching END6
// at 1210.
constexpr int32_t END_FIRST = 1130;
constexpr int32_t END_GROWS = 1180;
constexpr int32_t END_STAGE_TICS = 5;
constexpr int32_t END_LAST_STAGE = 6;
// Centres a 104 by 64 area: (320 - 104) / 2 = 108 across and (200 - 64) / 2 = 68 down.
constexpr int32_t END_X = (WIDTH - 13 * 8) / 2;
constexpr int32_t END_Y = (HEIGHT - 8 * 8) / 2;

// In a Chex version run the first game's texts follow this map instead of map 8.
constexpr int32_t CHEX_LAST_MAP = 5;

bool commercial() { return game_mode == GameMode::Commercial; }

// The games that reuse another's texts count as it.
GameMission text_mission()
{
    switch (game_mission) {
    case GameMission::Chex:
        return GameMission::Doom;
    case GameMission::Hacx:
        return GameMission::Doom2;
    default:
        return game_mission;
    }
}

void draw_art()
{
    char const* name = nullptr;
    // Episode 3 draws the scroll instead of a single picture; an episode outside 1 to 4 draws
    // nothing.
    switch (game_episode) {
    case 1:
        name = game_mode == GameMode::Retail ? "CREDIT" : "HELP2";
        break;
    case 2:
        name = "VICTORY2";
        break;
    case 3:
        F_DrawScroll();
        return;
    case 4:
        name = "ENDPIC";
        break;
    default:
        return;
    }
    V_DrawPatch(0, 0, V_CachePatchByName(name, PU_CACHE));
}

}

void F_Begin()
{
    // Leaves play: any pending action is dropped, and the 3D view and automap are switched off
    // before the first finale frame.
    game_action = GameAction::None;
    game_state = GameState::Finale;
    view_active = false;
    automap_active = false;
    // The first game's texts, Chex included, get the victory music; all others get the commercial
    // text music.
    S_SwitchTrack(text_mission() == GameMission::Doom ? MUSIC_VICTORY : MUSIC_COMMERCIAL_TEXT, true);
    F_ChooseText();
    finale.stage = FinaleStage::ShowText;
    finale.counter = 0;
}

void F_Tick()
{
    // In the commercial game, once SKIP_DELAY tics have passed, any player whose command has a
    // button set ends the text. Map 30 leads into the cast call; any other map returns to the game
    // through WorldDone.
    if (commercial() && finale.counter > SKIP_DELAY) {
        for (Player const& player : players) {
            if (!player.cmd.buttons)
                continue;
            if (game_map == 30)
                F_BeginCast();
            else
                game_action = GameAction::WorldDone;
            break;
        }
    }
    ++finale.counter;
    // This is also reached in the tic F_BeginCast ran, so the first walking state loses a tic at
    // once.
    if (finale.stage == FinaleStage::ShowCast) {
        F_CastTick();
        return;
    }
    // The commercial game never leaves the text stage by itself; only the button check above moves
    // it on.
    if (commercial())
        return;
    // The text lasts TEXT_SPEED tics per character plus TEXT_WAIT. A 320-character text moves to
    // the art at counter 1211, since 320 * 3 + 250 = 1210.
    if (finale.stage == FinaleStage::ShowText
        && finale.counter > int32_t(std::strlen(finale.text)) * TEXT_SPEED + TEXT_WAIT) {
        // counter restarts so the scroll's timings count from the art screen's first tic.
        finale.counter = 0;
        finale.stage = FinaleStage::ShowArt;
        wipe_game_state = -1;
        if (game_episode == 3)
            S_SwitchTrack(MUSIC_BUNNY, false);
    }
}

void F_Draw()
{
    switch (finale.stage) {
    case FinaleStage::ShowText:
        F_DrawText();
        break;
    case FinaleStage::ShowArt:
        draw_art();
        break;
    case FinaleStage::ShowCast:
        F_DrawCast();
        break;
    }
}

void F_ChooseText()
{
    GameMission const mission = text_mission();
    // This writes into the shared table, so the change lasts for the rest of the run; repeating it
    // sets the same value again.
    if (game_version == GameVersion::Chex) {
        for (TextScreen& screen : text_screens) {
            if (screen.mission == GameMission::Doom)
                screen.map = CHEX_LAST_MAP;
        }
    }
    // A map with no text of its own (an episode beyond the table) shows an empty one.
    finale.text = "";
    finale.flat = text_screens[0].flat;
    // The whole table is scanned with no early exit, so a later matching row would win. For
    // example, the Doom2 mission on map 15 takes the RROCK13 row.
    for (TextScreen const& screen : text_screens) {
        if (screen.mission != mission || screen.map != game_map)
            continue;
        // Only the first game's rows are told apart by episode; the others have episode 0 and
        // match on map alone.
        if (mission == GameMission::Doom && screen.episode != game_episode)
            continue;
        finale.text = screen.text;
        finale.flat = screen.flat;
    }
}

void F_DrawText()
{
    int32_t lump = W_GetNumForName(finale.flat);
    // The tiling reads a full 64 x 64 block, so a shorter lump is a fatal error.
    if (W_LumpLength(lump) < FLAT_SIZE * FLAT_SIZE)
        I_FatalError("F_DrawText: %s is too short", finale.flat);
    auto const* flat = static_cast<uint8_t const*>(W_CacheLumpNum(lump, PU_CACHE));
    // Tile rows start at y = 0, 64, 128 and 192, and the last is cut to 200 - 192 = 8 lines. Five
    // tiles fill the 320 columns exactly.
    for (int32_t y = 0; y < HEIGHT; y += FLAT_SIZE) {
        int32_t rows = HEIGHT - y < FLAT_SIZE ? HEIGHT - y : FLAT_SIZE;
        for (int32_t x = 0; x < WIDTH; x += FLAT_SIZE)
            V_DrawBlock(x, y, FLAT_SIZE, rows, flat);
    }

    // Below counter 13 this is 0 or negative and nothing is typed. Each character costs one step,
    // newlines included.
    int32_t shown = (finale.counter - TEXT_DELAY) / TEXT_SPEED;
    int32_t x = TEXT_X;
    int32_t y = TEXT_Y;
    for (char const* next = finale.text; shown > 0 && *next; --shown, ++next) {
        if (*next == '\n') {
            x = TEXT_X;
            y += LINE_HEIGHT;
            continue;
        }
        Patch const* glyph = HU_Glyph(*next);
        if (!glyph) {
            x += GAP_WIDTH;
            continue;
        }
        // A glyph that would cross the right edge stops the rest of the text; lines are not
        // wrapped.
        if (x + glyph->width > WIDTH)
            break;
        V_DrawPatch(x, y, glyph);
        x += glyph->width;
    }
}

void F_DrawScroll()
{
    auto const* left = V_CachePatchByName("PFUB2", PU_LEVEL);
    auto const* right = V_CachePatchByName("PFUB1", PU_LEVEL);
    // Before counter 230 this is above 320 and clamps to 320, showing all of PFUB1. It then drops
    // one column every 2 tics and reaches 0 at 870, showing all of PFUB2. At 550, 160 columns of
    // each show.
    int32_t scrolled = WIDTH - (finale.counter - SCROLL_START) / 2;
    scrolled = scrolled > WIDTH ? WIDTH : scrolled < 0 ? 0 : scrolled;
    for (int32_t x = 0; x < WIDTH; ++x) {
        // Screen column x shows column x + scrolled of a 640-column strip made of PFUB2 followed
        // by PFUB1.
        int32_t column = x + scrolled;
        if (column < WIDTH)
            V_DrawPatchColumn(x, left, column);
        else
            V_DrawPatchColumn(x, right, column - WIDTH);
    }

    if (finale.counter < END_FIRST)
        return;
    if (finale.counter < END_GROWS) {
        V_DrawPatch(END_X, END_Y, V_CachePatchByName("END0", PU_CACHE));
        finale.last_end_stage = 0;
        return;
    }
    int32_t stage = (finale.counter - END_GROWS) / END_STAGE_TICS;
    if (stage > END_LAST_STAGE)
        stage = END_LAST_STAGE;
    // The pistol sounds once each time the stage rises, six shots for END1 to END6; while END0
    // shows, last_end_stage is held at 0.
    if (stage > finale.last_end_stage) {
        S_PlayEffect(nullptr, SFX_PISTOL);
        finale.last_end_stage = stage;
    }
    // Nine bytes hold END, one digit and the terminator with room to spare.
    char name[9];
    M_Format(name, sizeof name, "END%i", stage);
    V_DrawPatch(END_X, END_Y, V_CachePatchByName(name, PU_CACHE));
}

}
