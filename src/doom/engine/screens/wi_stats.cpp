// The intermission's three tables: the single player's kills, items, secrets, time and par;
// the cooperative table of every player's percentages and frags; the deathmatch table of
// frags by killer and victim. Each counts up stage by stage (odd stages are pauses) with the
// pistol ticking, jumps to its end on a skip, and leaves on the next skip.

#include "doom/engine/screens/wi_intermission.h"

#include "doom/engine/render/v_video.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/i_clock.h"

#include <algorithm>

namespace vorla::doom::engine {

namespace {

// Solo and cooperative percentages rise by 2 per tic; times rise by 3 seconds per tic.
constexpr int32_t PERCENT_STEP = 2;
constexpr int32_t SECONDS_STEP = 3;
// Deathmatch cells and totals are held within -99..99 while counting, matching their two-digit
// cells.
constexpr int32_t TABLE_LIMIT = 99;

constexpr int32_t SOLO_X = 50;
constexpr int32_t SOLO_Y = 50;
// The percent signs sit at x 270, 50 pixels from the right edge, mirroring the headings at x 50.
constexpr int32_t SOLO_PERCENT_X = 320 - SOLO_X;
constexpr int32_t TIME_X = 16;
constexpr int32_t TIME_Y = 168;
// Par's heading starts in the right half at x 176, and WI_DrawSoloStats ends its time at x 304
// (320 - 16).
constexpr int32_t PAR_X = 160 + TIME_X;

constexpr int32_t NET_Y = 50;
constexpr int32_t NET_COLUMN = 64;
// The vertical distance between player rows in the cooperative and deathmatch tables.
constexpr int32_t ROW_SPACING = 33;

constexpr int32_t TABLE_X = 42;
constexpr int32_t TABLE_Y = 68;
constexpr int32_t TABLE_COLUMN = 40;
constexpr int32_t TOTALS_X = 269;
constexpr int32_t KILLERS_X = 10;
constexpr int32_t KILLERS_Y = 100;
constexpr int32_t VICTIMS_X = 5;
constexpr int32_t VICTIMS_Y = 50;

// Reads the summary's player flags, not the live game's.
bool in_game(int32_t player) { return intermission.summary->players[player].in_game != 0; }

void play(int32_t effect) { S_PlayEffect(nullptr, effect); }

// The pistol ticks on every fourth tic while numbers count.
void tick_sound()
{
    // count rises once per tic, so the pistol sounds on tics 4, 8, 12 and so on.
    if ((intermission.count & 3) == 0)
        play(SFX_PISTOL);
}

// Counts `value` up toward `target` by `step`; true when it got there.
bool count_up(int32_t& value, int32_t target, int32_t step)
{
    // A step past the target is pulled back: 97 toward 98 by 2 gives 98 and true. A value already
    // above a lower target also ends at once: 0 toward -3 by 1 becomes -3 on the first call.
    value += step;
    if (value >= target) {
        value = target;
        return true;
    }
    return false;
}

// The last stage waits for a press, which leaves the table with `effect`.
void leave_on_skip(int32_t effect)
{
    // skip is not cleared here; WI_LeaveCounting clears it through WI_GoWaiting or WI_GoShowMap.
    if (intermission.skip) {
        play(effect);
        WI_LeaveCounting();
    }
}

// The odd stages wait before the next column.
void pause_stage()
{
    Intermission& w = intermission;
    // Each odd stage lasts STAGE_PAUSE_TICS tics. pause is then refilled for the next pause.
    if (--w.pause == 0) {
        ++w.stage;
        w.pause = STAGE_PAUSE_TICS;
    }
}

// In 64 bits: a tally of more than 21 million would overflow the product.
int32_t percent_of(int32_t count, int32_t most)
{
    // The division truncates toward zero: 37 of 50 gives 74, and 1 of 3 gives 33. After WI_Begin,
    // most is at least 1.
    return int32_t(std::clamp<int64_t>(int64_t(count) * 100 / most, -INT32_MAX, INT32_MAX));
}

int32_t kills_percent(int32_t player)
{
    return percent_of(intermission.summary->players[player].kills, intermission.summary->max_kills);
}
int32_t items_percent(int32_t player)
{
    return percent_of(intermission.summary->players[player].items, intermission.summary->max_items);
}
int32_t secrets_percent(int32_t player)
{
    return percent_of(intermission.summary->players[player].secrets, intermission.summary->max_secrets);
}

// 120 becomes 99, -150 becomes -99, and 42 stays 42.
int32_t clamp_table(int32_t value) { return value > TABLE_LIMIT ? TABLE_LIMIT : value < -TABLE_LIMIT ? -TABLE_LIMIT : value; }

// Counts one column of every player in the game; true when all reached their values.
bool count_players(int32_t (&counted)[MAX_PLAYERS], int32_t (*target)(int32_t), int32_t step)
{
    // Every player in the game is stepped each tic, even those already done. The column ends only
    // when all have reached their targets on the same call.
    bool done = true;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (in_game(i) && !count_up(counted[i], target(i), step))
            done = false;
    }
    return done;
}

}

int32_t WI_FragSum(int32_t player)
{
    PlayerSummary const& summary = intermission.summary->players[player];
    int32_t sum = 0;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        // Frags against players not in the game are left out.
        if (in_game(i) && i != player)
            sum += summary.frags[i];
    }
    // Self-frags are subtracted: 3 and 2 against others with 1 against itself gives 4.
    return sum - summary.frags[player];
}

void WI_TickSoloStats()
{
    Intermission& w = intermission;
    LevelSummary const& summary = *w.summary;
    WI_UpdateBackground();

    // Seconds, truncated: the tic totals are divided by TICRATE.
    int32_t const final_time = summary.players[w.me].time / TICRATE;
    int32_t const final_par = summary.par_time / TICRATE;
    // A press before the last stage fills every value at once and jumps there. skip is cleared, so
    // leaving needs another press at the last stage.
    if (w.skip && w.stage != SOLO_LAST_STAGE) {
        w.skip = false;
        w.kills = kills_percent(w.me);
        w.items = items_percent(w.me);
        w.secrets = secrets_percent(w.me);
        w.time = final_time;
        w.par = final_par;
        play(SFX_BAREXP);
        w.stage = SOLO_LAST_STAGE;
    }

    // Stages 2, 4 and 6 each pick one percentage column, and the shared counting below steps it.
    int32_t* counted = nullptr;
    int32_t target = 0;
    switch (w.stage) {
    case 2:
        counted = &w.kills, target = kills_percent(w.me);
        break;
    case 4:
        counted = &w.items, target = items_percent(w.me);
        break;
    case 6:
        counted = &w.secrets, target = secrets_percent(w.me);
        break;
    case 8: {
        // Stage 8 counts time and par together. Time is stepped every tic, and the stage ends only
        // when par has arrived and time has too.
        tick_sound();
        count_up(w.time, final_time, SECONDS_STEP);
        if (count_up(w.par, final_par, SECONDS_STEP) && w.time >= final_time) {
            play(SFX_BAREXP);
            ++w.stage;
        }
        return;
    }
    case SOLO_LAST_STAGE:
        leave_on_skip(SFX_SGCOCK);
        return;
    default:
        // Odd stages are pauses. Stage 1 is where WI_Begin starts, so the first column waits
        // STAGE_PAUSE_TICS tics.
        if (w.stage & 1)
            pause_stage();
        return;
    }
    tick_sound();
    // On arrival the explosion sound plays and the next stage, a pause, begins.
    if (count_up(*counted, target, PERCENT_STEP)) {
        play(SFX_BAREXP);
        ++w.stage;
    }
}

void WI_TickNetStats()
{
    Intermission& w = intermission;
    WI_UpdateBackground();

    if (w.skip && w.stage != NET_LAST_STAGE) {
        w.skip = false;
        for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
            if (!in_game(i))
                continue;
            w.net_kills[i] = kills_percent(i);
            w.net_items[i] = items_percent(i);
            w.net_secrets[i] = secrets_percent(i);
            // Frags are filled only when their column shows; otherwise net_frags stay at the 0 set
            // by WI_BeginNetStats.
            if (w.show_frags)
                w.net_frags[i] = WI_FragSum(i);
        }
        play(SFX_BAREXP);
        w.stage = NET_LAST_STAGE;
    }

    int32_t(*counted)[MAX_PLAYERS] = nullptr;
    int32_t (*target)(int32_t) = nullptr;
    int32_t step = PERCENT_STEP;
    int32_t end_sound = SFX_BAREXP;
    // Most stages move on to the following pause; stage 6 may jump ahead.
    int32_t next_stage = w.stage + 1;
    switch (w.stage) {
    case 2:
        counted = &w.net_kills, target = kills_percent;
        break;
    case 4:
        counted = &w.net_items, target = items_percent;
        break;
    case 6:
        counted = &w.net_secrets, target = secrets_percent;
        // Without the frag column its stage and pause are passed over.
        next_stage = w.show_frags ? 7 : 9;
        break;
    case 8:
        // Frags step by 1 and end with a death sound instead of the explosion.
        counted = &w.net_frags, target = WI_FragSum, step = 1, end_sound = SFX_PLDETH;
        break;
    case NET_LAST_STAGE:
        leave_on_skip(SFX_SGCOCK);
        return;
    default:
        if (w.stage & 1)
            pause_stage();
        return;
    }
    tick_sound();
    // Steps every in-game player's entry in the chosen column and moves on once all have arrived.
    if (count_players(*counted, target, step)) {
        play(end_sound);
        w.stage = next_stage;
    }
}

void WI_TickDeathmatch()
{
    Intermission& w = intermission;
    LevelSummary const& summary = *w.summary;
    WI_UpdateBackground();

    if (w.skip && w.stage != DEATHMATCH_LAST_STAGE) {
        w.skip = false;
        for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
            if (!in_game(i))
                continue;
            for (int32_t j = 0; j < MAX_PLAYERS; ++j) {
                if (in_game(j))
                    w.table_frags[i][j] = summary.players[i].frags[j];
            }
            w.table_totals[i] = WI_FragSum(i);
        }
        play(SFX_BAREXP);
        w.stage = DEATHMATCH_LAST_STAGE;
    }

    // Stage 2 moves every cell one frag per tic from the 0 set by WI_BeginDeathmatch, in the
    // direction of its target's sign.
    if (w.stage == 2) {
        tick_sound();
        bool moved = false;
        for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
            if (!in_game(i))
                continue;
            for (int32_t j = 0; j < MAX_PLAYERS; ++j) {
                int32_t const frags = summary.players[i].frags[j];
                int32_t& entry = w.table_frags[i][j];
                if (!in_game(j) || entry == frags)
                    continue;
                // An entry held at the table's limit has stopped moving.
                int32_t const stepped = clamp_table(entry + (frags < 0 ? -1 : 1));
                // moved records whether any cell changed this tic. A cell held at ±99 short of its
                // target no longer counts as moving.
                moved = moved || stepped != entry;
                entry = stepped;
            }
            // Totals are not counted up: each tic shows the whole clamped frag sum.
            w.table_totals[i] = clamp_table(WI_FragSum(i));
        }
        // The stage ends on the first tic where no cell changed, meaning every cell equals its
        // target or is held at the limit.
        if (!moved) {
            play(SFX_BAREXP);
            ++w.stage;
        }
    } else if (w.stage == DEATHMATCH_LAST_STAGE) {
        leave_on_skip(SFX_SLOP);
    } else if (w.stage & 1) {
        // Stages 1 and 3 are the pauses.
        pause_stage();
    }
}

void WI_DrawSoloStats()
{
    Intermission const& w = intermission;
    IntermissionGraphics const& g = intermission_graphics;
    WI_DrawStatsBackground();
    // Rows are one and a half digit heights apart: digits 12 pixels high give 18.
    int32_t const line = 3 * g.digits[0]->height / 2;
    V_DrawPatch(SOLO_X, SOLO_Y, g.kills);
    WI_DrawPercent(SOLO_PERCENT_X, SOLO_Y, w.kills);
    V_DrawPatch(SOLO_X, SOLO_Y + line, g.items);
    WI_DrawPercent(SOLO_PERCENT_X, SOLO_Y + line, w.items);
    V_DrawPatch(SOLO_X, SOLO_Y + 2 * line, g.secret_solo);
    WI_DrawPercent(SOLO_PERCENT_X, SOLO_Y + 2 * line, w.secrets);
    V_DrawPatch(TIME_X, TIME_Y, g.time);
    // Time ends at x 144, the screen's middle less TIME_X.
    WI_PutTime(160 - TIME_X, TIME_Y, w.time);
    // Par is drawn only for summary episodes below 3.
    if (w.summary->episode < 3) {
        V_DrawPatch(PAR_X, TIME_Y, g.par);
        WI_PutTime(320 - TIME_X, TIME_Y, w.par);
    }
}

void WI_DrawNetStats()
{
    Intermission const& w = intermission;
    IntermissionGraphics const& g = intermission_graphics;
    WI_DrawStatsBackground();
    int32_t const percent_width = g.percent->width;
    // The face column sits at 32 plus half the "you" picture. Without frags everything shifts 32
    // to the right to centre the three columns.
    int32_t const base_x = 32 + g.you->width / 2 + (w.show_frags ? 0 : 32);

    // Headings end at the column edges: base_x + 64, + 128 and + 192, plus + 256 for frags.
    V_DrawPatch(base_x + NET_COLUMN - g.kills->width, NET_Y, g.kills);
    V_DrawPatch(base_x + 2 * NET_COLUMN - g.items->width, NET_Y, g.items);
    V_DrawPatch(base_x + 3 * NET_COLUMN - g.secret_net->width, NET_Y, g.secret_net);
    if (w.show_frags)
        V_DrawPatch(base_x + 4 * NET_COLUMN - g.frags->width, NET_Y, g.frags);

    // Rows start below the headings and are packed: only players in the game take a row, each 33
    // pixels lower.
    int32_t y = NET_Y + g.kills->height;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!in_game(i))
            continue;
        int32_t const face_x = base_x - g.faces[i]->width;
        V_DrawPatch(face_x, y, g.faces[i]);
        if (i == w.me)
            V_DrawPatch(face_x, y, g.you);
        // Percentages are placed one sign width left of the column edge, so the sign itself ends
        // at the edge. The numbers sit 10 pixels below the face's top.
        WI_DrawPercent(base_x + NET_COLUMN - percent_width, y + 10, w.net_kills[i]);
        WI_DrawPercent(base_x + 2 * NET_COLUMN - percent_width, y + 10, w.net_items[i]);
        WI_DrawPercent(base_x + 3 * NET_COLUMN - percent_width, y + 10, w.net_secrets[i]);
        if (w.show_frags)
            WI_DrawNumber(base_x + 4 * NET_COLUMN, y + 10, w.net_frags[i], -1);
        y += ROW_SPACING;
    }
}

void WI_DrawDeathmatch()
{
    Intermission const& w = intermission;
    IntermissionGraphics const& g = intermission_graphics;
    WI_DrawStatsBackground();
    // The total heading is centred on TOTALS_X, 10 pixels below the top row of faces.
    V_DrawPatch(TOTALS_X - g.total->width / 2, TABLE_Y - ROW_SPACING + 10, g.total);
    V_DrawPatch(KILLERS_X, KILLERS_Y, g.killers);
    V_DrawPatch(VICTIMS_X, VICTIMS_Y, g.victims);

    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!in_game(i))
            continue;
        int32_t const half = g.faces[i]->width / 2;
        // Player i's column centre is TABLE_X + 40 × (i + 1), so player 0's is at 82; faces are
        // centred on it.
        int32_t const column_x = TABLE_X + TABLE_COLUMN * (i + 1) - half;
        // Rows are fixed by player index here, unlike the cooperative table, so an absent player
        // leaves a gap.
        int32_t const row_y = TABLE_Y + ROW_SPACING * i;
        V_DrawPatch(column_x, TABLE_Y - ROW_SPACING, g.faces[i]);
        V_DrawPatch(TABLE_X - half, row_y, g.faces[i]);
        // The console player's column head gets the dead face, and its row head gets the "you"
        // picture.
        if (i == w.me) {
            V_DrawPatch(column_x, TABLE_Y - ROW_SPACING, g.you_dead);
            V_DrawPatch(TABLE_X - half, row_y, g.you);
        }
    }

    int32_t const digit_width = g.digits[0]->width;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!in_game(i))
            continue;
        int32_t const y = TABLE_Y + 10 + ROW_SPACING * i;
        for (int32_t j = 0; j < MAX_PLAYERS; ++j) {
            if (in_game(j))
                WI_DrawNumber(TABLE_X + TABLE_COLUMN * (j + 1) + digit_width, y, w.table_frags[i][j], 2);
        }
        // Totals use the same two-digit cells, centred on TOTALS_X.
        WI_DrawNumber(TOTALS_X + digit_width, y, w.table_totals[i], 2);
    }
}

}
