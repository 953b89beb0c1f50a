#include "doom/engine/screens/st_bar.h"

#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/play/p_pspr.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/screens/st_lib.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/i_video.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

namespace vorla::doom::engine {

int32_t face_index = 0;
int32_t face_timer = 0;
int32_t st_palette = -1;

namespace {

constexpr int32_t PALETTE_BYTES = 768;
// Palettes 1..8 tint red (damage), 9..12 gold (pick-ups), 13 green (radiation suit).
constexpr int32_t FIRST_DAMAGE_PALETTE = 1;
constexpr int32_t DAMAGE_PALETTES = 8;
constexpr int32_t FIRST_BONUS_PALETTE = 9;
constexpr int32_t BONUS_PALETTES = 4;
constexpr int32_t SUIT_PALETTE = 13;

constexpr int32_t FACES_PER_PAIN_LEVEL = 8;
constexpr int32_t PAIN_LEVELS = 5;
constexpr int32_t EVIL_GRIN_TICS = 70;
constexpr int32_t DAMAGE_FACE_TICS = 35;
constexpr int32_t RAMPAGE_DELAY = 70;
// Set at a new straight face; it shows for one tic more than this.
constexpr int32_t STRAIGHT_FACE_TICS = 16;
// A rise in health of more than this in a damaged tic shows the ouch face.
constexpr int32_t OUCH_HEALTH_RISE = 20;

// What the ready-ammunition widget points at for weapons without ammunition.
int32_t const no_ammo = ST_NO_AMMO;

// The ammunition rows: bullets, shells, cells, rockets.
constexpr int32_t AMMO_ROWS[NUM_AMMO] = { 173, 179, 191, 185 };

int32_t palette_lump = -1;

Patch const* bar_patch;
Patch const* arms_background;
Patch const* tall_digits[10];
Patch const* small_digits[10];
Patch const* percent_sign;
Patch const* key_patches[NUM_CARDS];
// Per weapon 2..7: the grey number (not owned), the yellow one (owned).
Patch const* arms_patches[6][2];
Patch const* face_backgrounds[MAX_PLAYERS];
Patch const* faces[ST_FACE_COUNT];

bool running = false;
bool redraw_all = false;
bool bar_on = false;
bool not_deathmatch = false;
bool arms_on = false;
bool frags_on = false;
Player* player = nullptr;
int32_t bar_clock = 0;
int32_t random_number = 0;
int32_t previous_health = -1;
int32_t owned_weapons[NUM_WEAPONS];
int32_t key_boxes[3];
int32_t frag_count = 0;
int32_t face_priority = 0;
int32_t rapid_fire_timer = -1;
int32_t pain_health = -1;
int32_t pain_offset = 0;

StNumber ready_ammo;
StPercent health_widget;
StBinIcon arms_background_widget;
StMultIcon arms_widgets[6];
StNumber frags_widget;
StMultIcon face_widget;
StPercent armor_widget;
StMultIcon key_widgets[3];
StNumber ammo_widgets[NUM_AMMO];
StNumber max_ammo_widgets[NUM_AMMO];

Patch const* load_patch(char const* format, int32_t a = 0, int32_t b = 0)
{
    char name[9];
    M_Format(name, sizeof name, format, a, b);
    return V_CachePatchByName(name, PU_STATIC);
}

void load_graphics()
{
    for (int32_t i = 0; i < 10; ++i) {
        tall_digits[i] = load_patch("STTNUM%d", i);
        small_digits[i] = load_patch("STYSNUM%d", i);
    }
    percent_sign = load_patch("STTPRCNT");
    for (int32_t i = 0; i < NUM_CARDS; ++i)
        key_patches[i] = load_patch("STKEYS%d", i);
    arms_background = load_patch("STARMS");
    for (int32_t i = 0; i < 6; ++i) {
        arms_patches[i][0] = load_patch("STGNUM%d", i + 2);
        arms_patches[i][1] = small_digits[i + 2];
    }
    for (int32_t i = 0; i < MAX_PLAYERS; ++i)
        face_backgrounds[i] = load_patch("STFB%d", i);
    bar_patch = load_patch("STBAR");

    int32_t face = 0;
    for (int32_t pain = 0; pain < PAIN_LEVELS; ++pain) {
        for (int32_t straight = 0; straight < 3; ++straight)
            faces[face++] = load_patch("STFST%d%d", pain, straight);
        faces[face++] = load_patch("STFTR%d0", pain);
        faces[face++] = load_patch("STFTL%d0", pain);
        faces[face++] = load_patch("STFOUCH%d", pain);
        faces[face++] = load_patch("STFEVL%d", pain);
        faces[face++] = load_patch("STFKILL%d", pain);
    }
    faces[face++] = load_patch("STFGOD0");
    faces[face++] = load_patch("STFDEAD0");
}

void load_palette(int32_t number)
{
    if (number < 0 || int64_t(W_LumpLength(palette_lump)) < (int64_t(number) + 1) * PALETTE_BYTES)
        I_FatalError("ST_PaletteEffects: PLAYPAL has no palette %d", number);
    auto const* palettes = static_cast<uint8_t const*>(W_CacheLumpNum(palette_lump, PU_CACHE));
    I_LoadPalette(palettes + int64_t(number) * PALETTE_BYTES);
}

// The count falls by one a tic: each palette of the range lasts eight tics of it, and a larger
// count shows the strongest.
int32_t tint(int32_t count, int32_t first, int32_t steps)
{
    int64_t step = (int64_t(count) + 7) >> 3;
    return int32_t(step > steps - 1 ? steps - 1 : step) + first;
}

int32_t const* ready_ammo_value()
{
    int32_t weapon = player->ready_weapon;
    int32_t type = weapon >= 0 && weapon < NUM_WEAPONS ? weapon_infos[weapon].ammo : AM_NONE;
    return type >= 0 && type < NUM_AMMO ? &player->ammo[type] : &no_ammo;
}

void create_widgets()
{
    STlib_InitNumber(&ready_ammo, 44, 171, tall_digits, ready_ammo_value(), &bar_on, 3);
    STlib_InitPercent(&health_widget, 90, 171, tall_digits, &player->health, &bar_on, percent_sign);
    STlib_InitBinIcon(&arms_background_widget, 104, 168, arms_background, &not_deathmatch, &bar_on);
    for (int32_t i = 0; i < 6; ++i) {
        STlib_InitMultIcon(&arms_widgets[i], 111 + (i % 3) * 12, 172 + (i / 3) * 10, arms_patches[i],
            &player->weapon_owned[i + 1], &arms_on);
    }
    STlib_InitNumber(&frags_widget, 138, 171, tall_digits, &frag_count, &frags_on, 2);
    STlib_InitMultIcon(&face_widget, 143, 168, faces, &face_index, &bar_on);
    STlib_InitPercent(&armor_widget, 221, 171, tall_digits, &player->armor_points, &bar_on, percent_sign);
    for (int32_t i = 0; i < 3; ++i)
        STlib_InitMultIcon(&key_widgets[i], 239, 171 + 10 * i, key_patches, &key_boxes[i], &bar_on);
    for (int32_t i = 0; i < NUM_AMMO; ++i) {
        STlib_InitNumber(&ammo_widgets[i], 288, AMMO_ROWS[i], small_digits, &player->ammo[i], &bar_on, 3);
        STlib_InitNumber(&max_ammo_widgets[i], 314, AMMO_ROWS[i], small_digits, &player->max_ammo[i], &bar_on, 3);
    }
}

int32_t face_pain_offset()
{
    int32_t health = player->health > 100 ? 100 : player->health;
    if (health != pain_health) {
        pain_health = health;
        pain_offset = FACES_PER_PAIN_LEVEL * ((100 - health) * PAIN_LEVELS / 101);
    }
    return pain_offset;
}

// The face looking toward what hurt the player: head-on, to the right or to the left.
int32_t face_toward_attacker()
{
    MapObject const* body = player->thing;
    MapObject const* attacker = player->attacker;
    Angle toward = R_AngleBetween(body->x, body->y, attacker->x, attacker->y);
    Angle facing = body->angle;
    Angle difference;
    bool right;
    if (toward > facing) {
        difference = toward - facing;
        right = difference > ANGLE_180;
    } else {
        difference = facing - toward;
        right = difference <= ANGLE_180;
    }
    if (difference < ANGLE_45)
        return ST_FACE_RAMPAGE;
    return right ? ST_FACE_TURN_RIGHT : ST_FACE_TURN_LEFT;
}

// Chooses the face by priority: dead 9, new weapon 8, damage 7 and 6, rapid fire 5, god 4,
// else the straight face looking about.
void ST_UpdateFace()
{
    // Health never drops below 0; a negative one would index past the faces.
    if (player->health <= 0) {
        face_priority = 9;
        face_index = ST_FACE_DEAD;
        face_timer = 0;
        return;
    }
    int32_t pain = face_pain_offset();
    bool rising = int64_t(player->health) - previous_health > OUCH_HEALTH_RISE;

    bool new_weapon = false;
    if (face_priority < 9 && player->bonus_count) {
        for (int32_t i = 0; i < NUM_WEAPONS; ++i) {
            if (owned_weapons[i] != player->weapon_owned[i]) {
                new_weapon = true;
                owned_weapons[i] = player->weapon_owned[i];
            }
        }
        if (new_weapon) {
            face_priority = 8;
            face_timer = EVIL_GRIN_TICS;
            face_index = pain + ST_FACE_EVIL_GRIN;
        }
    }

    if (!new_weapon) {
        if (face_priority < 8 && player->damage_count && player->attacker && player->attacker != player->thing
            && player->thing) {
            face_priority = 7;
            face_timer = DAMAGE_FACE_TICS;
            face_index = pain + (rising ? ST_FACE_OUCH : face_toward_attacker());
        }
        if (face_priority < 7 && player->damage_count) {
            face_priority = rising ? 7 : 6;
            face_timer = DAMAGE_FACE_TICS;
            face_index = pain + (rising ? ST_FACE_OUCH : ST_FACE_RAMPAGE);
        }
        if (face_priority < 6) {
            if (!player->attack_down) {
                rapid_fire_timer = -1;
            } else if (rapid_fire_timer == -1) {
                rapid_fire_timer = RAMPAGE_DELAY;
            } else if (--rapid_fire_timer == 0) {
                face_priority = 5;
                face_index = pain + ST_FACE_RAMPAGE;
                face_timer = 0;
                rapid_fire_timer = 1; // the face stays while the attack is held
                return;
            }
        }
        if (face_priority < 5 && ((player->cheats & CF_GOD_MODE) || player->powers[PW_INVULNERABILITY])) {
            face_priority = 4;
            face_index = ST_FACE_GOD;
            face_timer = 0;
            return;
        }
    }

    if (face_timer) {
        --face_timer;
    } else {
        face_index = pain + random_number % 3;
        face_timer = STRAIGHT_FACE_TICS;
        face_priority = 0;
    }
}

void ST_UpdateWidgets()
{
    ready_ammo.value = ready_ammo_value();
    for (int32_t i = 0; i < 3; ++i) {
        key_boxes[i] = player->cards[i] ? i : -1;
        if (player->cards[i + 3])
            key_boxes[i] = i + 3;
    }
    ST_UpdateFace();
    not_deathmatch = !deathmatch_mode;
    arms_on = bar_on && !deathmatch_mode;
    frags_on = deathmatch_mode && bar_on;
    frag_count = 0;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i)
        frag_count += i == console_player ? -player->frags[i] : player->frags[i];
}

void ST_PaletteEffects()
{
    int32_t count = player->damage_count;
    if (player->powers[PW_STRENGTH]) {
        int32_t berserk = 12 - (player->powers[PW_STRENGTH] >> 6);
        if (berserk > count)
            count = berserk;
    }
    // Counts only fall to 0 in play; one below would pick a palette before the first.
    int32_t palette = 0;
    if (count > 0)
        palette = tint(count, FIRST_DAMAGE_PALETTE, DAMAGE_PALETTES);
    else if (player->bonus_count > 0)
        palette = tint(player->bonus_count, FIRST_BONUS_PALETTE, BONUS_PALETTES);
    else if (player->powers[PW_IRON_FEET] > 4 * 32 || (player->powers[PW_IRON_FEET] & 8))
        palette = SUIT_PALETTE;
    if (game_version == GameVersion::Chex && palette >= FIRST_DAMAGE_PALETTE && palette < FIRST_BONUS_PALETTE)
        palette = SUIT_PALETTE;
    if (palette != st_palette) {
        st_palette = palette;
        load_palette(palette);
    }
}

void ST_DrawBackground()
{
    if (!bar_on)
        return;
    V_SetTarget(st_background, ST_HEIGHT);
    V_DrawPatch(0, 0, bar_patch);
    if (net_game)
        V_DrawPatch(143, 0, face_backgrounds[console_player]);
    V_ResetTarget();
    V_DrawBlock(0, ST_Y, ST_WIDTH, ST_HEIGHT, st_background);
}

void ST_DrawWidgets(bool forced)
{
    // Also here: the bar may have turned on since the last tic (the automap opened over a
    // full-screen view), and the weapons must show in that first full redraw.
    arms_on = bar_on && !deathmatch_mode;
    frags_on = deathmatch_mode && bar_on;

    STlib_UpdateNumber(&ready_ammo);
    for (int32_t i = 0; i < NUM_AMMO; ++i) {
        STlib_UpdateNumber(&ammo_widgets[i]);
        STlib_UpdateNumber(&max_ammo_widgets[i]);
    }
    STlib_UpdatePercent(&health_widget, forced);
    STlib_UpdatePercent(&armor_widget, forced);
    updateBinIcon(&arms_background_widget, forced);
    for (auto& arms : arms_widgets)
        updateMultIcon(&arms, forced);
    updateMultIcon(&face_widget, forced);
    for (auto& key : key_widgets)
        updateMultIcon(&key, forced);
    STlib_UpdateNumber(&frags_widget);
}

}

void ST_Init()
{
    palette_lump = W_GetNumForName("PLAYPAL");
    load_graphics();
    st_background = static_cast<uint8_t*>(Z_Malloc(ST_WIDTH * ST_HEIGHT, PU_STATIC, nullptr));
    // The minus sign is taken again at each level start; cached here first, it lies with the
    // bar's other pictures instead of wherever the zone's rover stands when the first level
    // starts, in the middle of the memory later levels need.
    STlib_Init();
}

void ST_StartLevel()
{
    if (running) {
        load_palette(0);
        running = false;
    }
    redraw_all = true;
    player = &players[console_player];
    bar_clock = 0;
    bar_on = true;
    face_index = 0;
    st_palette = -1;
    previous_health = -1;
    for (int32_t i = 0; i < NUM_WEAPONS; ++i)
        owned_weapons[i] = player->weapon_owned[i];
    for (int32_t& box : key_boxes)
        box = -1;
    STlib_Init();
    create_widgets();
    running = true;
}

void ST_Tick()
{
    if (!running)
        return;
    ++bar_clock;
    random_number = RNG_MiscRandom();
    ST_UpdateWidgets();
    previous_health = player->health;
}

void ST_DrawBar(bool full_screen, bool refresh)
{
    // Nothing to show before the console player's first spawn (a map without its start).
    if (!running)
        return;
    bar_on = automap_active || !full_screen;
    redraw_all = redraw_all || refresh;
    ST_PaletteEffects();
    if (redraw_all) {
        redraw_all = false;
        ST_DrawBackground();
        ST_DrawWidgets(true);
    } else {
        ST_DrawWidgets(false);
    }
}

void ST_ForceRedraw() { redraw_all = true; }

}
