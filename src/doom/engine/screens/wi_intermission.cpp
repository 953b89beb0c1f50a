// The intermission's frame: its start and its states (counting, the episode map, the short
// wait), the skip buttons, its graphics, the animations of the episode maps, the map screen
// with its splats and pointer, and the number drawing every table shares. The tables
// themselves are counted and drawn in wi_stats.cpp.

#include "doom/engine/screens/wi_intermission.h"

#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/d_ticcmd.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/mf_file.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include <cstdarg>
#include <iterator>

namespace vorla::doom::engine {

// The one intermission under way. WI_Begin sets it up, and every state, tick and draw function
// reads and writes this shared record.
Intermission intermission;
// Every picture of the current intermission. WI_LoadGraphics clears it and then fills it, so a
// picture the current mode does not load stays null; in the commercial game the pointer and splat
// stay null.
IntermissionGraphics intermission_graphics;
// The current episode map's animations, filled from anim_tables by load_anims. Only the first
// background_anim_count entries are live.
BackgroundAnim background_anims[MAX_BACKGROUND_ANIMS];
int32_t background_anim_count = 0;

namespace {

constexpr int32_t WIDTH = 320;
constexpr int32_t HEIGHT = 200;
constexpr int32_t TITLE_Y = 2;
// Only episode indexes 0 to 2 have a map, level positions and animations.
constexpr int32_t EPISODE_MAPS = 3;
constexpr int32_t LEVELS_PER_EPISODE = 9;
// Level index 8 on an episode map is the secret level. It gets a splat only when the summary says
// it was done.
constexpr int32_t SECRET_LEVEL = 8;
constexpr int32_t COMMERCIAL_LEVEL_NAMES = 32;
// The commercial game shows no name for the level after the last one (map 31 is secret).
constexpr int32_t COMMERCIAL_UNNAMED_NEXT = 30;

// One compile-time row of an episode's animation table. load_anims copies it into a BackgroundAnim
// and adds the frame pictures.
struct AnimRow {
    AnimKind kind;
    int32_t period;
    int32_t frame_count;
    int32_t x, y;
    int32_t value1 = 0;
    int32_t value2 = 0;
};

constexpr AnimRow episode1_anims[] = {
    { AnimKind::Always, 11, 3, 224, 104 },
    { AnimKind::Always, 11, 3, 184, 160 },
    { AnimKind::Always, 11, 3, 112, 136 },
    { AnimKind::Always, 11, 3, 72, 112 },
    { AnimKind::Always, 11, 3, 88, 96 },
    { AnimKind::Always, 11, 3, 64, 48 },
    { AnimKind::Always, 11, 3, 192, 40 },
    { AnimKind::Always, 11, 3, 136, 16 },
    { AnimKind::Always, 11, 3, 80, 16 },
    { AnimKind::Always, 11, 3, 64, 24 },
};
// The tower of the second map grows with the levels entered.
constexpr AnimRow episode2_anims[] = {
    { AnimKind::Level, 11, 1, 128, 136, 1 },
    { AnimKind::Level, 11, 1, 128, 136, 2 },
    { AnimKind::Level, 11, 1, 128, 136, 3 },
    { AnimKind::Level, 11, 1, 128, 136, 4 },
    { AnimKind::Level, 11, 1, 128, 136, 5 },
    { AnimKind::Level, 11, 1, 128, 136, 6 },
    { AnimKind::Level, 11, 1, 128, 136, 7 },
    { AnimKind::Level, 11, 3, 192, 144, 8 },
    { AnimKind::Level, 11, 1, 128, 136, 8 },
};
constexpr AnimRow episode3_anims[] = {
    { AnimKind::Always, 11, 3, 104, 168 },
    { AnimKind::Always, 11, 3, 40, 136 },
    { AnimKind::Always, 11, 3, 160, 96 },
    { AnimKind::Always, 11, 3, 104, 80 },
    { AnimKind::Always, 11, 3, 120, 32 },
    { AnimKind::Always, 8, 3, 40, 0 },
};

struct AnimTable {
    AnimRow const* rows;
    int32_t count;
};
// Indexed by the episode map's index. count is the number of live rows that load_anims copies.
constexpr AnimTable anim_tables[EPISODE_MAPS] = {
    { episode1_anims, std::size(episode1_anims) },
    { episode2_anims, std::size(episode2_anims) },
    { episode3_anims, std::size(episode3_anims) },
};
// The second map's last row shows the frames of its fifth.
constexpr int32_t SHARED_FRAMES_EPISODE = 1;
constexpr int32_t SHARED_FRAMES_ROW = 8;
constexpr int32_t SHARED_FRAMES_SOURCE = 4;
// The growing tower's last stage waits for the map screen.
constexpr int32_t LAST_TOWER_ROW = 7;

struct Point {
    int32_t x, y;
};
// The anchor pixel of every level on each episode map, as [episode][level]. draw_on_level places
// splats and the pointer there, and each picture's own offsets set it around that point.
constexpr Point level_positions[EPISODE_MAPS][LEVELS_PER_EPISODE] = {
    { { 185, 164 }, { 148, 143 }, { 69, 122 }, { 209, 102 }, { 116, 89 }, { 166, 55 }, { 71, 56 }, { 135, 29 }, { 71, 24 } },
    { { 254, 25 }, { 97, 50 }, { 188, 64 }, { 128, 78 }, { 214, 92 }, { 133, 130 }, { 208, 136 }, { 148, 140 },
        { 235, 158 } },
    { { 156, 168 }, { 48, 154 }, { 174, 95 }, { 265, 75 }, { 130, 48 }, { 279, 23 }, { 198, 48 }, { 140, 25 },
        { 281, 136 } },
};

// Every lump the graphics hold, released together when the intermission ends.
constexpr int32_t MAX_LOADED_LUMPS = 128;
// The lump numbers handed out by load, in load order, so that WI_Finish can release each of them.
// loaded_count is how many are held.
int32_t loaded_lumps[MAX_LOADED_LUMPS];
int32_t loaded_count = 0;

// Whether the last cooperative table of the run showed frags; it counts toward the next.
bool frags_shown_before = false;

bool commercial() { return game_mode == GameMode::Commercial; }

// The episode map's index, or -1 for the screens without one.
int32_t map_episode()
{
    // Outside the retail game, WI_Begin has already lowered the episode by 3. So only a retail
    // episode index of 3 lands here out of range.
    int32_t episode = intermission.summary->episode;
    return commercial() || episode < 0 || episode >= EPISODE_MAPS ? -1 : episode;
}

// Formats the lump name into a 16-byte buffer, looks it up with W_GetNumForName, records the lump
// for WI_Finish and caches it as a static patch. Example: load("WIMAP%d", 1) loads "WIMAP1".
[[gnu::format(printf, 1, 2)]] Patch const* load(char const* format, ...)
{
    char name[16];
    va_list arguments;
    va_start(arguments, format);
    M_FormatV(name, sizeof name, format, arguments);
    va_end(arguments);
    int32_t lump = W_GetNumForName(name);
    // Every load is given back once: a picture another part holds for good (the status bar's
    // faces) keeps that hold and stays.
    if (loaded_count == MAX_LOADED_LUMPS)
        I_FatalError("WI_LoadGraphics: too many pictures");
    loaded_lumps[loaded_count++] = lump;
    return V_CachePatch(lump, PU_STATIC);
}

void load_anims(int32_t episode)
{
    AnimTable const& table = anim_tables[episode];
    // The count is set before the rows are filled. The tables have 10, 9 and 6 rows, all within
    // MAX_BACKGROUND_ANIMS.
    background_anim_count = table.count;
    for (int32_t row = 0; row < table.count; ++row) {
        AnimRow const& source = table.rows[row];
        BackgroundAnim& anim = background_anims[row];
        // Clearing first leaves next_tic at 0 and any unused frame slots null until
        // WI_InitBackground schedules the row.
        anim = {};
        anim.kind = source.kind;
        anim.period = source.period;
        anim.frame_count = source.frame_count;
        anim.x = source.x;
        anim.y = source.y;
        anim.value1 = source.value1;
        anim.value2 = source.value2;
        // A counter of -1 draws nothing in draw_anims until WI_UpdateBackground advances the row.
        anim.counter = -1;
        // Frame names join episode, row and frame, each padded: episode 0, row 3, frame 2 loads
        // "WIA00302".
        for (int32_t frame = 0; frame < source.frame_count; ++frame) {
            // Row 8 of the second map copies row 4's frame pointers instead of loading them, so
            // those lumps are recorded once and released once through row 4. Rows are filled in
            // order, so row 4 is ready before row 8 copies from it.
            if (episode == SHARED_FRAMES_EPISODE && row == SHARED_FRAMES_ROW)
                anim.frames[frame] = background_anims[SHARED_FRAMES_SOURCE].frames[frame];
            else
                anim.frames[frame] = load("WIA%d%.2d%.2d", episode, row, frame);
        }
    }
}

// Centres the picture on the 320-pixel screen: a picture 100 pixels wide starts at x 110.
void draw_centred(int32_t y, Patch const* patch) { V_DrawPatch((WIDTH - patch->width) / 2, y, patch); }

// The first of the pictures that fits whole on the screen at the level's position.
void draw_on_level(int32_t level, Patch const* const* versions, int32_t version_count)
{
    // Callers reach this only after checking that map_episode() is at least 0, as WI_DrawMapScreen
    // does.
    Point const at = level_positions[map_episode()][level];
    for (int32_t i = 0; i < version_count; ++i) {
        Patch const* patch = versions[i];
        int32_t left = at.x - patch->leftoffset;
        int32_t top = at.y - patch->topoffset;
        // The whole picture, after its offsets, must lie on screen. The right and bottom tests are
        // strict, so a picture touching x 320 or y 200 is rejected and the next version is tried.
        if (left >= 0 && left + patch->width < WIDTH && top >= 0 && top + patch->height < HEIGHT) {
            V_DrawPatch(at.x, at.y, patch);
            return;
        }
    }
    // When no version fits, nothing is drawn and a line goes to standard output on every frame
    // that tries it.
    printf("Could not place patch on level %d\n", level + 1);
}

void draw_entering()
{
    // next_map is a zero-based level index here, since it indexes level_names directly.
    int32_t next = intermission.summary->next_map;
    if (commercial() && next == COMMERCIAL_UNNAMED_NEXT)
        return;
    // A level beyond the name table (a map after the commercial game's 32) has no name.
    int32_t name_count = commercial() ? COMMERCIAL_LEVEL_NAMES : LEVELS_PER_EPISODE;
    if (next < 0 || next >= name_count)
        return;
    IntermissionGraphics const& g = intermission_graphics;
    // The "entering" banner sits at the top and the level's name goes below it, five quarters of
    // the name's height lower. A name 16 pixels high is drawn at y 2 + 20 = 22.
    draw_centred(TITLE_Y, g.entering);
    draw_centred(TITLE_Y + 5 * g.level_names[next]->height / 4, g.level_names[next]);
}

void draw_anims()
{
    // Rows with counter -1 are skipped. These are rows not started yet, Random rows between runs,
    // and Level rows whose level is not the next one.
    for (int32_t i = 0; i < background_anim_count; ++i) {
        BackgroundAnim const& anim = background_anims[i];
        if (anim.counter >= 0)
            V_DrawPatch(anim.x, anim.y, anim.frames[anim.counter]);
    }
}

}

// Resets the shared record, adjusts the summary and loads the graphics, then picks the table by
// game type. Deathmatch wins over net_game, and only single player sets its counters here.
void WI_Begin(LevelSummary* summary)
{
    Intermission& w = intermission;
    w.summary = summary;
    w.skip = false;
    w.count = 0;
    w.state_count = 0;
    w.me = summary->console_player;
    // Outside the retail game, episode indexes from 3 are moved back onto the three maps: index 4
    // becomes 1.
    if (summary->episode >= 3 && game_mode != GameMode::Retail)
        summary->episode -= 3;
    // A maximum of 0 becomes 1 because percent_of in wi_stats.cpp divides by it. A level with no
    // monsters then shows 0% instead of dividing by zero.
    if (summary->max_kills == 0)
        summary->max_kills = 1;
    if (summary->max_items == 0)
        summary->max_items = 1;
    if (summary->max_secrets == 0)
        summary->max_secrets = 1;
    WI_LoadGraphics();

    if (deathmatch_mode) {
        WI_BeginDeathmatch();
    } else if (net_game) {
        WI_BeginNetStats();
    } else {
        w.state = IntermissionState::Counting;
        w.stage = 1;
        // -1 marks each solo value as not drawn yet, because WI_DrawPercent and WI_PutTime skip
        // negatives. The columns therefore appear one by one as their stages start.
        w.kills = w.items = w.secrets = w.time = w.par = -1;
        // Stage 1 is a pause, so the first column starts counting after STAGE_PAUSE_TICS tics.
        w.pause = STAGE_PAUSE_TICS;
    }
    // Schedules the map animations against count 0, so no row shows its first frame before tic 1.
    WI_InitBackground();
}

void WI_BeginNetStats()
{
    Intermission& w = intermission;
    w.state = IntermissionState::Counting;
    w.stage = 1;
    w.pause = STAGE_PAUSE_TICS;
    // Starting at 1 when the previous cooperative table showed frags keeps the frag column on for
    // the rest of the run.
    int32_t frags = frags_shown_before ? 1 : 0;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!w.summary->players[i].in_game)
            continue;
        w.net_kills[i] = w.net_items[i] = w.net_secrets[i] = w.net_frags[i] = 0;
        // The frag sums are added across players. Sums that cancel, such as +2 for one player and
        // -2 for another, give 0 and hide the column unless it was shown before.
        frags += WI_FragSum(i);
    }
    w.show_frags = frags != 0;
    frags_shown_before = w.show_frags;
}

void WI_BeginDeathmatch()
{
    Intermission& w = intermission;
    w.state = IntermissionState::Counting;
    w.stage = 1;
    w.pause = STAGE_PAUSE_TICS;
    // Only cells between two players who are both in the game are zeroed. The other cells are
    // neither counted nor drawn.
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!w.summary->players[i].in_game)
            continue;
        for (int32_t j = 0; j < MAX_PLAYERS; ++j) {
            if (w.summary->players[j].in_game)
                w.table_frags[i][j] = 0;
        }
        w.table_totals[i] = 0;
    }
}

void WI_LoadGraphics()
{
    IntermissionGraphics& g = intermission_graphics;
    // Releasing first gives back the lumps still held from an earlier intermission before
    // loaded_lumps is refilled.
    WI_Finish(); // whatever an earlier intermission still holds
    g = {};
    background_anim_count = 0;
    int32_t episode = intermission.summary->episode;

    // The commercial game and the retail episode index 3 use one plain background. Every other
    // episode loads its own map, such as "WIMAP0".
    if (commercial() || (game_mode == GameMode::Retail && episode == 3))
        g.background = load("INTERPIC");
    else
        g.background = load("WIMAP%d", episode);

    if (commercial()) {
        // Commercial level names are zero-based: map index 0 loads "CWILV00" and index 31 loads
        // "CWILV31".
        for (int32_t i = 0; i < COMMERCIAL_LEVEL_NAMES; ++i)
            g.level_names[i] = load("CWILV%2.2d", i);
    } else {
        // Outside the commercial game, names join episode and level: episode 1, level 4 loads
        // "WILV14".
        for (int32_t i = 0; i < LEVELS_PER_EPISODE; ++i)
            g.level_names[i] = load("WILV%d%d", episode, i);
        g.pointer[0] = load("WIURH0");
        g.pointer[1] = load("WIURH1");
        g.splat = load("WISPLAT");
        // Only the three episode maps have animations; otherwise background_anim_count stays 0.
        if (episode >= 0 && episode < EPISODE_MAPS)
            load_anims(episode);
    }

    for (int32_t i = 0; i < 10; ++i)
        g.digits[i] = load("WINUM%d", i);
    g.minus = load("WIMINUS");
    g.percent = load("WIPCNT");
    g.colon = load("WICOLON");
    g.finished = load("WIF");
    g.entering = load("WIENTER");
    g.kills = load("WIOSTK");
    // The cooperative table uses WIOBJ for its items heading when W_FindLump returns a
    // non-negative index for it. Every other case uses WIOSTI.
    g.items = net_game && !deathmatch_mode && W_FindLump("WIOBJ") >= 0 ? load("WIOBJ") : load("WIOSTI");
    g.secret_solo = load("WISCRT2");
    g.secret_net = load("WIOSTS");
    g.frags = load("WIFRGS");
    g.time = load("WITIME");
    g.par = load("WIPAR");
    g.sucks = load("WISUCKS");
    g.killers = load("WIKILRS");
    g.victims = load("WIVCTMS");
    g.total = load("WIMSTT");
    // Faces are numbered from 0 (STPB0) and grey faces from 1 (WIBP1), so player i loads STPB{i}
    // and WIBP{i+1}.
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        g.faces[i] = load("STPB%d", i);
        g.grey_faces[i] = load("WIBP%d", i + 1);
    }
    g.you = load("STFST01");
    g.you_dead = load("STFDEAD0");
}

void WI_Finish()
{
    // Releases every recorded lump in load order, then drops the count to 0, so a second call
    // releases nothing.
    for (int32_t i = 0; i < loaded_count; ++i)
        W_ReleaseLumpNum(loaded_lumps[i]);
    loaded_count = 0;
}

void WI_CheckSkip()
{
    // Only players in the game can skip.
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!player_in_game[i])
            continue;
        Player& player = players[i];
        // skip is set only on a fresh press. The down flags remember the previous tic, so holding
        // attack or use through many tics skips once, and either button alone is enough.
        if (player.cmd.buttons & BTN_ATTACK) {
            if (!player.attack_down)
                intermission.skip = true;
            player.attack_down = true;
        } else {
            player.attack_down = false;
        }
        if (player.cmd.buttons & BTN_USE) {
            if (!player.use_down)
                intermission.skip = true;
            player.use_down = true;
        } else {
            player.use_down = false;
        }
    }
}

void WI_Tick()
{
    Intermission& w = intermission;
    ++w.count;
    // The music starts on the first tic only, with the track chosen by game mode.
    if (w.count == 1)
        S_SwitchTrack(commercial() ? MUSIC_COMMERCIAL_INTERMISSION : MUSIC_INTERMISSION, true);
    WI_CheckSkip();

    switch (w.state) {
    case IntermissionState::Counting:
        if (deathmatch_mode)
            WI_TickDeathmatch();
        else if (net_game)
            WI_TickNetStats();
        else
            WI_TickSoloStats();
        break;
    case IntermissionState::ShowMap:
        WI_UpdateBackground();
        // The decrement always runs. A press ends the map screen early; otherwise it lasts
        // SHOW_MAP_TICS tics.
        if (--w.state_count == 0 || w.skip)
            WI_GoWaiting();
        else
            w.pointer_visible = (w.state_count & 31) < 20;
        break;
    case IntermissionState::Waiting:
        WI_UpdateBackground();
        // Waiting ignores presses and hands over to the game flow after WAITING_TICS tics.
        if (--w.state_count == 0)
            G_AfterIntermission();
        break;
    }
}

void WI_GoWaiting()
{
    intermission.state = IntermissionState::Waiting;
    // skip is cleared on each state change so that the press ending the previous state does not
    // also end this one.
    intermission.skip = false;
    intermission.state_count = WAITING_TICS;
}

void WI_GoShowMap()
{
    intermission.state = IntermissionState::ShowMap;
    intermission.skip = false;
    intermission.state_count = SHOW_MAP_TICS;
    // Restarts the animations against the current count. Level rows get next_tic = count + 1, so
    // they fire on the next update, including the tower's last row that was held back during
    // counting.
    WI_InitBackground();
}

void WI_LeaveCounting()
{
    // The commercial game has no episode map, so counting goes straight to the wait.
    if (commercial())
        WI_GoWaiting();
    else
        WI_GoShowMap();
}

void WI_InitBackground()
{
    // Screens without an episode map have no animations to schedule.
    if (map_episode() < 0)
        return;
    int32_t const count = intermission.count;
    for (int32_t i = 0; i < background_anim_count; ++i) {
        BackgroundAnim& anim = background_anims[i];
        anim.counter = -1;
        switch (anim.kind) {
        case AnimKind::Always:
            // Always rows start at a random tic within their period, so rows sharing a period do
            // not flip together. A period of 11 puts the first frame 1 to 11 tics ahead.
            anim.next_tic = count + 1 + RNG_MiscRandom() % anim.period;
            break;
        case AnimKind::Random:
            // Random rows wait value2 plus a random 0 to value1 - 1 tics, plus one, before their
            // first run.
            anim.next_tic = count + 1 + anim.value2 + RNG_MiscRandom() % anim.value1;
            break;
        case AnimKind::Level:
            // Level rows are due on the very next tic.
            anim.next_tic = count + 1;
            break;
        }
    }
}

void WI_UpdateBackground()
{
    if (map_episode() < 0)
        return;
    Intermission const& w = intermission;
    for (int32_t i = 0; i < background_anim_count; ++i) {
        BackgroundAnim& anim = background_anims[i];
        // A row fires only when count equals next_tic exactly. count rises by one per tick, so a
        // row whose next_tic is not moved ahead is never due again.
        if (w.count != anim.next_tic)
            continue;
        switch (anim.kind) {
        case AnimKind::Always:
            // Always rows loop their frames: with 3 frames the counter runs 0, 1, 2, 0, and so on.
            if (++anim.counter >= anim.frame_count)
                anim.counter = 0;
            anim.next_tic += anim.period;
            break;
        case AnimKind::Random:
            // After its last frame a Random row hides (-1) and waits value2 plus a random part of
            // value1 tics before running again.
            if (++anim.counter == anim.frame_count) {
                anim.counter = -1;
                anim.next_tic = w.count + anim.value2 + RNG_MiscRandom() % anim.value1;
            } else {
                anim.next_tic += anim.period;
            }
            break;
        case AnimKind::Level:
            // A row left alone here never fires again: its next tic has passed.
            if (!(w.state == IntermissionState::Counting && i == LAST_TOWER_ROW) && w.summary->next_map == anim.value1) {
                if (++anim.counter == anim.frame_count)
                    --anim.counter;
                anim.next_tic += anim.period;
            }
            break;
        }
    }
}

void WI_Draw()
{
    switch (intermission.state) {
    case IntermissionState::Counting:
        if (deathmatch_mode)
            WI_DrawDeathmatch();
        else if (net_game)
            WI_DrawNetStats();
        else
            WI_DrawSoloStats();
        break;
    case IntermissionState::Waiting:
        // While waiting, the pointer stays on and no longer blinks.
        intermission.pointer_visible = true;
        WI_DrawMapScreen();
        break;
    case IntermissionState::ShowMap:
        WI_DrawMapScreen();
        break;
    }
}

void WI_DrawStatsBackground()
{
    V_DrawPatch(0, 0, intermission_graphics.background);
    draw_anims();
    WI_DrawLevelFinished();
}

void WI_DrawMapScreen()
{
    IntermissionGraphics const& g = intermission_graphics;
    LevelSummary const& summary = *intermission.summary;
    V_DrawPatch(0, 0, g.background);
    draw_anims();
    if (!commercial() && map_episode() >= 0) {
        // After the secret level the splats run up to the level it returns to.
        int32_t last = summary.last_map == SECRET_LEVEL ? summary.next_map - 1 : summary.last_map;
        // Splats cover every level up to the last finished one: last_map 3 splats levels 0 to 3.
        // After the secret level with next_map 6, levels 0 to 5 are splatted.
        for (int32_t level = 0; level <= last && level < LEVELS_PER_EPISODE; ++level)
            draw_on_level(level, &g.splat, 1);
        // The secret level's splat depends only on did_secret, not on the range above.
        if (summary.did_secret)
            draw_on_level(SECRET_LEVEL, &g.splat, 1);
        // Both pointer pictures are passed so that draw_on_level can pick whichever fits at the
        // level's position.
        if (intermission.pointer_visible && summary.next_map >= 0 && summary.next_map < LEVELS_PER_EPISODE)
            draw_on_level(summary.next_map, g.pointer, 2);
    }
    // The "entering" title is drawn on every map screen and in the commercial game.
    draw_entering();
}

void WI_DrawLevelFinished()
{
    IntermissionGraphics const& g = intermission_graphics;
    int32_t last = intermission.summary->last_map;
    // Commercial map indexes of 32 or more have no name picture; index 32 returns with nothing
    // drawn.
    if (commercial() && last >= COMMERCIAL_LEVEL_NAMES) {
        if (last == COMMERCIAL_LEVEL_NAMES)
            return;
        // Beyond the name table a screen-sized stand-in that the patch drawer refuses.
        auto* stand_in = static_cast<Patch*>(Z_Malloc(sizeof(Patch), PU_STATIC, nullptr));
        *stand_in = { WIDTH, HEIGHT, 1, 1 };
        V_DrawPatch(0, TITLE_Y, stand_in);
    }
    // Outside the name table no title is drawn.
    if (last < 0 || last >= (commercial() ? COMMERCIAL_LEVEL_NAMES : LEVELS_PER_EPISODE))
        return;
    draw_centred(TITLE_Y, g.level_names[last]);
    // The name sits at the top and the "finished" banner goes below it, five quarters of the
    // name's height lower: 2 + 5 * 12 / 4 = 17.
    draw_centred(TITLE_Y + 5 * g.level_names[last]->height / 4, g.finished);
}

int32_t WI_DrawNumber(int32_t x, int32_t y, int32_t number, int32_t digits)
{
    IntermissionGraphics const& g = intermission_graphics;
    // Every digit is spaced by the width of the zero picture.
    int32_t const digit_width = g.digits[0]->width;
    // A negative digit count uses the number's own length: 0 gives 1 digit, 345 gives 3, and -42
    // gives 2, since the sign is drawn separately.
    if (digits < 0) {
        if (number == 0) {
            digits = 1;
        } else {
            digits = 0;
            for (int32_t rest = number; rest; rest /= 10)
                ++digits;
        }
    }
    bool const negative = number < 0;
    if (negative)
        number = -number;
    if (number == 1994)
        return 0;
    // Digits are drawn right to left, each one digit_width further left. A fixed count pads with
    // zeros, so 5 in 2 digits shows 05, and drops higher digits, so 123 in 2 digits shows 23.
    while (digits--) {
        x -= digit_width;
        V_DrawPatch(x, y, g.digits[number % 10]);
        number /= 10;
    }
    if (negative) {
        // The minus sign goes 8 pixels left of the leftmost digit.
        x -= 8;
        V_DrawPatch(x, y, g.minus);
    }
    // The left edge of what was drawn, which WI_PutTime uses to keep going leftwards.
    return x;
}

void WI_DrawPercent(int32_t x, int32_t y, int32_t percent)
{
    if (percent < 0)
        return;
    // The sign is drawn at x and the number ends at x, so the digits sit just left of the sign.
    V_DrawPatch(x, y, intermission_graphics.percent);
    WI_DrawNumber(x, y, percent, -1);
}

void WI_PutTime(int32_t x, int32_t y, int32_t seconds)
{
    IntermissionGraphics const& g = intermission_graphics;
    if (seconds < 0)
        return;
    // 3600 seconds or more shows the too-long picture, right-aligned at x.
    if (seconds > 3599) {
        V_DrawPatch(x - g.sucks->width, y, g.sucks);
        return;
    }
    // Draws two-digit groups right to left, dividing by 60 more on each pass: 125 seconds draws
    // 05, a colon, then 02, giving 02:05. The seconds group is always followed by a colon, so 30
    // seconds shows :30. Later groups get a colon only while higher units remain.
    int32_t divisor = 1;
    do {
        int32_t part = (seconds / divisor) % 60;
        x = WI_DrawNumber(x, y, part, 2) - g.colon->width;
        divisor *= 60;
        if (divisor == 60 || seconds / divisor)
            V_DrawPatch(x, y, g.colon);
    } while (seconds / divisor);
}

}
