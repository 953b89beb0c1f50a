#include "doom/engine/game/p_saveg.h"

#include "doom/engine/game/g_demo.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/m_config.h"
#include "doom/engine/level/p_setup.h"
#include "doom/engine/level/p_spec.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_inter.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/play/p_pspr.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/render/r_things.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_bytes.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/rt_format.h"
#include "doom/engine/system/rt_string.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <initializer_list>

namespace vorla::doom::engine {

MemStream* save_stream = nullptr;
bool save_error = false;
SaveReadPass save_read_pass = SaveReadPass::Load;
char save_fault[160];
SaveHeader save_header;

namespace {

// Classes of the map objects and specials sections.
constexpr uint8_t CLASS_END_OBJECTS = 0;
constexpr uint8_t CLASS_MAP_OBJECT = 1;
enum SpecialClass : uint8_t {
    CLASS_CEILING,
    CLASS_DOOR,
    CLASS_FLOOR,
    CLASS_PLAT,
    CLASS_FLASH,
    CLASS_STROBE,
    CLASS_GLOW,
    CLASS_END_SPECIALS,
};

// The colormaps a player's view can be fixed to.
constexpr int32_t COLORMAP_COUNT = 34;
// Tallies, health and tic counters from a file stay below this: no game comes near it (it is
// 133 hours of tics), and a hundred times it still fits in 32 bits, so the percentages, sums
// and steps the game makes of them cannot overflow.
constexpr int32_t COUNT_LIMIT = 1 << 24;
// How far from the screen's origin a weapon sprite may be placed; its steps of a few units
// then stay far from overflowing.
constexpr Fixed WEAPON_REACH = 1024 * FIXED_ONE;
// How far a player's eye may be from the body's feet, and how fast it may move: the view sits
// 41 units up, sinks to 6 when dead and dips by a step or a hard landing.
constexpr Fixed EYE_REACH = 128 * FIXED_ONE;
// The gun flashes light the view by up to two steps.
constexpr int32_t MOST_EXTRA_LIGHT = 2;
// The largest damage count: the palette shows at most this much pain.
constexpr int32_t MOST_DAMAGE_COUNT = 100;
// Health and armour never go above this.
constexpr int32_t MOST_HEALTH = 200;
constexpr int32_t MOST_ARMOR = 200;
// Armour kinds: none, green, blue.
constexpr int32_t ARMOR_KINDS = 3;
// How long each power lasts when picked up; strength and the computer map are held for the
// rest of the level (strength counts the tics since; the map is 1).
constexpr int32_t POWER_LIMIT[NUM_POWERS] = { 30 * 35, COUNT_LIMIT, 60 * 35, 60 * 35, 1, 120 * 35 };
// Map lumps after the level's marker.
constexpr int32_t MAP_LINEDEFS = 2;
constexpr int32_t MAP_SECTORS = 8;
constexpr int32_t MAP_LUMPS = 10;
constexpr int32_t LINEDEF_SIZE = 14;
constexpr int32_t SECTOR_SIZE = 26;
constexpr int32_t SECTOR_SPECIAL_AT = 22;
constexpr int32_t FLAT_BYTES = 64 * 64;

bool loading() { return save_read_pass == SaveReadPass::Load; }

bool in_range(int32_t value, int32_t low, int32_t high) { return value >= low && value < high; }

// Records the first fault; always false, so a reader can return it.
[[gnu::format(printf, 1, 2)]] bool fault(char const* format, ...)
{
    if (save_fault[0])
        return false;
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(save_fault, sizeof save_fault, format, arguments);
    va_end(arguments);
    // A fault in the load pass means the check pass let something through that the load
    // cannot take; the level is half loaded by then.
    if (loading())
        I_FatalError("Bad savegame");
    return false;
}

bool truncated(char const* where)
{
    if (!save_error)
        return false;
    fault("the file ends inside %s", where);
    return true;
}

// The level the file will be loaded into: in the check pass the map lumps of the level the
// header names, in the load pass the level itself.
struct LevelShape {
    int32_t sectors;
    int32_t lines;
    uint8_t const* linedefs; // check pass: the LINEDEFS lump
    int32_t linedefs_lump;
    uint8_t const* sector_records; // check pass: the SECTORS lump
    int32_t sectors_lump;
};
LevelShape shape;

bool line_has_side(int32_t line, int32_t side)
{
    if (loading())
        return lines[line].side_num[side] != NO_SIDE;
    return M_ReadU16(shape.linedefs + int64_t(line) * LINEDEF_SIZE + 10 + 2 * side) != NO_SIDE;
}

// Flat numbers run over the lumps between the flat markers, the markers too.
bool real_flat(int32_t flat) { return in_range(flat, 0, flat_count) && W_LumpLength(first_flat + flat) >= FLAT_BYTES; }

// The map's own flags of a line (check pass).
int16_t map_line_flags(int32_t line) { return int16_t(M_ReadU16(shape.linedefs + int64_t(line) * LINEDEF_SIZE + 4)); }

// Whether a sector may carry this special in play. Standing on a sector runs its special, and
// a kind the game does not know there stops the engine; the level's start clears the light
// and door kinds, so a running level holds only the kinds below, and whatever unknown kinds
// its map gives (left to play as the map has them). Floors that change a sector's kind copy
// it from another sector, so any sector's map kind will do.
bool sector_special_allowed(int32_t special)
{
    switch (special) {
    case 0: case 4: case 5: case 7: case 9: case 11: case 16:
        return true;
    case 1: case 2: case 3: case 8: case 10: case 12: case 13: case 14: case 17:
        return false;
    default:
        break;
    }
    // Only the check pass asks: the load pass takes what the check passed.
    for (int32_t i = 0; i < shape.sectors; ++i) {
        if (int16_t(M_ReadU16(shape.sector_records + int64_t(i) * SECTOR_SIZE + SECTOR_SPECIAL_AT)) == special)
            return true;
    }
    return false;
}

bool frame_exists(ThingState const& row)
{
    return !sprites || (in_range(row.sprite, 0, NUM_SPRITES) && (row.frame & FRAME_MASK) < sprites[row.sprite].frame_count);
}

// Whether a state and every state it leads to show frames the game's sprites have: the
// renderer stops the engine on a frame it cannot find, and an IWAD may lack whole sprites
// (the one-episode IWAD has no plasma gun).
bool state_drawable(int32_t state)
{
    // A chain ends in the null state or comes round again within the table's length. A state
    // of no tics is passed through at once, never shown.
    for (int32_t step = 0; step < NUM_STATES && state != STATE_NULL; ++step) {
        ThingState const& row = thing_states[state];
        if (row.tics != 0 && !frame_exists(row))
            return false;
        state = row.next_state;
        if (!in_range(state, 0, NUM_STATES))
            return false;
    }
    return true;
}

// The states a thing of this type can be sent to besides its current chain.
bool type_drawable(int32_t type)
{
    ThingInfo const& info = thing_infos[type];
    for (int32_t state : { info.spawn_state, info.see_state, info.pain_state, info.melee_state, info.missile_state,
             info.death_state, info.gib_state, info.raise_state }) {
        if (!state_drawable(state))
            return false;
    }
    return true;
}

bool weapon_drawable(int32_t weapon)
{
    WeaponInfo const& info = weapon_infos[weapon];
    for (int32_t state : { info.up_state, info.down_state, info.ready_state, info.attack_state, info.flash_state }) {
        if (!state_drawable(state))
            return false;
    }
    return true;
}

// Links are stored as opaque words; a present link is written as 1 so that equal games give
// equal files.
uint32_t reference(void const* object) { return object ? 1 : 0; }

void save_reference(void const* object) { P_SaveU32(reference(object)); }
void skip_words(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        P_LoadU32();
}

void save_i32(int32_t value) { P_SaveU32(uint32_t(value)); }
int32_t load_i32() { return int32_t(P_LoadU32()); }
void save_i16(int32_t value) { P_SaveU16(uint16_t(value)); }
int16_t load_i16() { return int16_t(P_LoadU16()); }

void save_pad()
{
    int32_t position = ftell(save_stream);
    for (int32_t i = (4 - (position & 3)) & 3; i > 0; --i)
        saveg_write8(0);
}

void load_pad()
{
    int32_t position = ftell(save_stream);
    for (int32_t i = (4 - (position & 3)) & 3; i > 0; --i)
        saveg_read8();
}

int32_t sector_count_now() { return loading() ? sector_count : shape.sectors; }
int32_t sector_number(Sector const* sector) { return int32_t(sector - sectors); }

void save_thinker(Thinker const* thinker)
{
    save_reference(thinker->prev);
    save_reference(thinker->next);
    P_SaveU32(reference(reinterpret_cast<void const*>(thinker->think)));
}

// The think word of a special; zero only for a mover in stasis.
uint32_t load_thinker()
{
    skip_words(2);
    return P_LoadU32();
}

// The sector field of a special record.
bool load_sector(Sector** sector, char const* what, int32_t index)
{
    int32_t number = load_i32();
    if (!in_range(number, 0, sector_count_now()))
        return fault("%s %i names sector %i of %i", what, index, number, sector_count_now());
    *sector = loading() ? &sectors[number] : nullptr;
    return true;
}

void save_weapon_sprite(WeaponSprite const& sprite)
{
    save_i32(sprite.state ? P_StateNumber(sprite.state) : 0);
    save_i32(sprite.tics);
    save_i32(sprite.x);
    save_i32(sprite.y);
}

bool load_weapon_sprite(WeaponSprite& sprite, int32_t player)
{
    int32_t state = load_i32();
    if (!in_range(state, 0, NUM_STATES))
        return fault("player %i has weapon state %i", player + 1, state);
    // A weapon sprite shows its state's frame, even one the sprite would pass through.
    if (!state_drawable(state) || (state != STATE_NULL && !frame_exists(thing_states[state])))
        return fault("player %i has weapon state %i, which this game cannot draw", player + 1, state);
    sprite.state = state > 0 ? &thing_states[state] : nullptr;
    sprite.tics = load_i32();
    sprite.x = load_i32();
    sprite.y = load_i32();
    // -1 is for ever; the count falls by one a tic.
    if (!in_range(sprite.tics, -1, COUNT_LIMIT))
        return fault("player %i has a weapon sprite of %i tics", player + 1, sprite.tics);
    if (!in_range(sprite.x, -WEAPON_REACH, WEAPON_REACH + 1) || !in_range(sprite.y, -WEAPON_REACH, WEAPON_REACH + 1))
        return fault("player %i has a weapon sprite at (%i, %i)", player + 1, sprite.x, sprite.y);
    return true;
}

// The player's tallies, counters and possessions, each within what play can make of it.
bool check_player(Player const& player, int32_t number)
{
    int32_t const shown = number + 1;
    if (!in_range(player.eye_height, -EYE_REACH, EYE_REACH + 1) || !in_range(player.eye_height_delta, -EYE_REACH, EYE_REACH + 1))
        return fault("player %i has the eye at %i moving by %i", shown, player.eye_height, player.eye_height_delta);
    if (!in_range(player.health, 0, MOST_HEALTH + 1))
        return fault("player %i has health %i", shown, player.health);
    if (!in_range(player.armor_points, 0, MOST_ARMOR + 1) || !in_range(player.armor_type, 0, ARMOR_KINDS))
        return fault("player %i has %i armour of kind %i", shown, player.armor_points, player.armor_type);
    for (int32_t i = 0; i < NUM_POWERS; ++i) {
        if (!in_range(player.powers[i], 0, POWER_LIMIT[i] + 1))
            return fault("player %i has power %i at %i", shown, i, player.powers[i]);
    }
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!in_range(player.frags[i], 0, COUNT_LIMIT))
            return fault("player %i has %i frags of player %i", shown, player.frags[i], i + 1);
    }
    if (!weapon_drawable(player.ready_weapon))
        return fault("player %i holds weapon %i, which this game cannot draw", shown, player.ready_weapon);
    if (player.pending_weapon != WEAPON_NONE && !weapon_drawable(player.pending_weapon))
        return fault("player %i changes to weapon %i, which this game cannot draw", shown, player.pending_weapon);
    // Owned or not: the status bar shows one of two pictures for each.
    for (int32_t i = 0; i < NUM_WEAPONS; ++i) {
        if (!in_range(player.weapon_owned[i], 0, 2))
            return fault("player %i owns weapon %i %i times", shown, i, player.weapon_owned[i]);
    }
    for (int32_t i = 0; i < NUM_AMMO; ++i) {
        // A backpack doubles what can be carried.
        if (!in_range(player.max_ammo[i], 0, 2 * default_max_ammo[i] + 1) || !in_range(player.ammo[i], 0, player.max_ammo[i] + 1))
            return fault("player %i has %i of at most %i ammunition of kind %i", shown, player.ammo[i], player.max_ammo[i], i);
    }
    for (int32_t value : { player.refire, player.kill_count, player.item_count, player.secret_count, player.bonus_count }) {
        if (!in_range(value, 0, COUNT_LIMIT))
            return fault("player %i has a count of %i", shown, value);
    }
    if (!in_range(player.damage_count, 0, MOST_DAMAGE_COUNT + 1))
        return fault("player %i has a damage count of %i", shown, player.damage_count);
    if (!in_range(player.extra_light, 0, MOST_EXTRA_LIGHT + 1))
        return fault("player %i has extra light %i", shown, player.extra_light);
    return true;
}

void save_words(int32_t const* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        save_i32(values[i]);
}

void load_words(int32_t* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        values[i] = load_i32();
}

void save_player(Player const& player)
{
    save_reference(player.thing);
    save_i32(int32_t(player.player_state));
    saveg_write8(uint8_t(player.cmd.forward));
    saveg_write8(uint8_t(player.cmd.side));
    save_i16(player.cmd.turn);
    P_SaveU16(player.cmd.consistency);
    saveg_write8(player.cmd.chat_char);
    saveg_write8(player.cmd.buttons);
    for (Fixed value : { player.view_z, player.eye_height, player.eye_height_delta, player.bob, player.health,
             player.armor_points, player.armor_type })
        save_i32(value);
    save_words(player.powers, NUM_POWERS);
    save_words(player.cards, NUM_CARDS);
    save_i32(player.backpack);
    save_words(player.frags, MAX_PLAYERS);
    save_i32(player.ready_weapon);
    save_i32(player.pending_weapon);
    save_words(player.weapon_owned, NUM_WEAPONS);
    save_words(player.ammo, NUM_AMMO);
    save_words(player.max_ammo, NUM_AMMO);
    for (int32_t value : { player.attack_down, player.use_down, player.cheats, player.refire, player.kill_count,
             player.item_count, player.secret_count })
        save_i32(value);
    save_reference(player.message);
    save_i32(player.damage_count);
    save_i32(player.bonus_count);
    save_reference(player.attacker);
    save_i32(player.extra_light);
    save_i32(player.fixed_colormap);
    save_i32(player.colormap);
    save_weapon_sprite(player.weapon_sprites[0]);
    save_weapon_sprite(player.weapon_sprites[1]);
    save_i32(player.did_secret);
}

// Reads one player record; the player's thing, message and attacker come out as none.
bool load_player(Player& player, int32_t number)
{
    player = {};
    P_LoadU32();
    int32_t state = load_i32();
    if (!in_range(state, 0, int32_t(PlayerState::Reborn) + 1))
        return fault("player %i has state %i", number + 1, state);
    player.player_state = PlayerState(state);
    player.cmd.forward = int8_t(saveg_read8());
    player.cmd.side = int8_t(saveg_read8());
    player.cmd.turn = load_i16();
    player.cmd.consistency = uint8_t(P_LoadU16());
    player.cmd.chat_char = saveg_read8();
    player.cmd.buttons = saveg_read8();
    for (Fixed* value : { &player.view_z, &player.eye_height, &player.eye_height_delta, &player.bob, &player.health,
             &player.armor_points, &player.armor_type })
        *value = load_i32();
    load_words(player.powers, NUM_POWERS);
    load_words(player.cards, NUM_CARDS);
    player.backpack = load_i32();
    load_words(player.frags, MAX_PLAYERS);
    player.ready_weapon = load_i32();
    player.pending_weapon = load_i32();
    if (!in_range(player.ready_weapon, 0, NUM_WEAPONS))
        return fault("player %i holds weapon %i", number + 1, player.ready_weapon);
    if (player.pending_weapon != WEAPON_NONE && !in_range(player.pending_weapon, 0, NUM_WEAPONS))
        return fault("player %i changes to weapon %i", number + 1, player.pending_weapon);
    load_words(player.weapon_owned, NUM_WEAPONS);
    load_words(player.ammo, NUM_AMMO);
    load_words(player.max_ammo, NUM_AMMO);
    for (int32_t* value : { &player.attack_down, &player.use_down, &player.cheats, &player.refire,
             &player.kill_count, &player.item_count, &player.secret_count })
        *value = load_i32();
    P_LoadU32();
    player.damage_count = load_i32();
    player.bonus_count = load_i32();
    P_LoadU32();
    player.extra_light = load_i32();
    player.fixed_colormap = load_i32();
    if (!in_range(player.fixed_colormap, 0, COLORMAP_COUNT))
        return fault("player %i has view colormap %i", number + 1, player.fixed_colormap);
    player.colormap = load_i32();
    if (!load_weapon_sprite(player.weapon_sprites[0], number) || !load_weapon_sprite(player.weapon_sprites[1], number))
        return false;
    player.did_secret = load_i32();
    return !truncated("the players") && check_player(player, number);
}

void save_map_object(MapObject const& thing)
{
    save_thinker(&thing.thinker);
    save_i32(thing.x);
    save_i32(thing.y);
    save_i32(thing.z);
    save_reference(thing.sector_next);
    save_reference(thing.sector_prev);
    P_SaveU32(thing.angle);
    save_i32(thing.sprite);
    save_i32(thing.frame);
    save_reference(thing.block_next);
    save_reference(thing.block_prev);
    save_reference(thing.subsector);
    for (Fixed value : { thing.floor_z, thing.ceiling_z, thing.radius, thing.height, thing.vel_x, thing.vel_y,
             thing.vel_z, thing.check_stamp, thing.type })
        save_i32(value);
    save_reference(thing.info);
    save_i32(thing.tics_left);
    save_i32(P_StateNumber(thing.state));
    P_SaveU32(thing.flags);
    for (int32_t value : { thing.health, thing.movedir, thing.move_count })
        save_i32(value);
    save_reference(thing.target);
    save_i32(thing.reaction_tics);
    save_i32(thing.chase_lock);
    save_i32(thing.player ? int32_t(thing.player - players) + 1 : 0);
    save_i32(thing.look_start);
    for (int16_t value : { thing.spawn_point.x, thing.spawn_point.y, thing.spawn_point.angle, thing.spawn_point.type,
             thing.spawn_point.options })
        save_i16(value);
    save_reference(thing.homing_target);
}

// Which players have a map object among those read so far: the body, or one of the dolls a
// map's extra starts leave, which also belong to the player.
bool has_body[MAX_PLAYERS];
// The players' views, checked against the level's heights.
Fixed view_heights[MAX_PLAYERS];
// The lowest and the highest of the floors and ceilings of the world section read: a floor
// can be raised above other sectors' ceilings and a ceiling lowered below their floors.
int64_t world_bottom;
int64_t world_top;

// The largest radius and height of any type, taken once before the map objects are read.
// Things keep their type's height, a quarter of it as corpses, none as remains.
Fixed largest_radius;
Fixed largest_height;

Fixed largest_of(Fixed ThingInfo::*field)
{
    Fixed largest = 0;
    for (ThingInfo const& info : thing_infos)
        largest = std::max(largest, info.*field);
    return largest;
}

bool load_map_object(int32_t index)
{
    MapObject thing {};
    skip_words(3);
    thing.x = load_i32();
    thing.y = load_i32();
    thing.z = load_i32();
    skip_words(2);
    thing.angle = P_LoadU32();
    thing.sprite = load_i32();
    thing.frame = load_i32();
    skip_words(3);
    for (Fixed* value : { &thing.floor_z, &thing.ceiling_z, &thing.radius, &thing.height, &thing.vel_x, &thing.vel_y,
             &thing.vel_z, &thing.check_stamp })
        *value = load_i32();
    thing.type = load_i32();
    P_LoadU32();
    thing.tics_left = load_i32();
    int32_t state = load_i32();
    thing.flags = P_LoadU32();
    thing.health = load_i32();
    thing.movedir = load_i32();
    thing.move_count = load_i32();
    P_LoadU32();
    thing.reaction_tics = load_i32();
    thing.chase_lock = load_i32();
    int32_t player = load_i32();
    thing.look_start = load_i32();
    for (int16_t* value : { &thing.spawn_point.x, &thing.spawn_point.y, &thing.spawn_point.angle,
             &thing.spawn_point.type, &thing.spawn_point.options })
        *value = load_i16();
    P_LoadU32();
    if (truncated("the map objects"))
        return false;

    if (!in_range(thing.type, 0, NUM_THING_TYPES))
        return fault("map object %i has type %i", index, thing.type);
    if (!in_range(state, 0, NUM_STATES))
        return fault("map object %i has state %i", index, state);
    if (!in_range(thing.sprite, 0, NUM_SPRITES))
        return fault("map object %i has sprite %i", index, thing.sprite);
    // The renderer draws only frames the sprite has.
    if (sprites && (thing.frame & FRAME_MASK) >= sprites[thing.sprite].frame_count)
        return fault("map object %i shows frame %i of sprite %s", index, thing.frame & FRAME_MASK, sprite_names[thing.sprite]);
    // 0-7 the eight directions, 8 none.
    if (!in_range(thing.movedir, 0, 9))
        return fault("map object %i walks in direction %i", index, thing.movedir);
    if (!in_range(thing.look_start, 0, MAX_PLAYERS))
        return fault("map object %i looks first for player %lld", index, (long long)thing.look_start + 1);
    if (!in_range(player, 0, MAX_PLAYERS + 1))
        return fault("map object %i belongs to player %i", index, player);
    if (player > 0) {
        if (!save_header.in_game[player - 1])
            return fault("map object %i belongs to player %i, who is not in the game", index, player);
        // The player's tic runs the player's states and actions on it.
        if (thing.type != THING_PLAYER)
            return fault("map object %i of type %i is the body of player %i", index, thing.type, player);
        has_body[player - 1] = true;
    }
    // The renderer draws every state a thing goes on to or its type sends it to.
    if (!state_drawable(state) || !type_drawable(thing.type))
        return fault("map object %i of type %i in state %i shows frames this game cannot draw", index, thing.type, state);
    // -1 is for ever; the others fall by one a tic.
    if (!in_range(thing.tics_left, -1, COUNT_LIMIT))
        return fault("map object %i waits %i tics", index, thing.tics_left);
    // The radius sets how many blocks of the map a move looks through.
    if (!in_range(thing.radius, 0, largest_radius + 1))
        return fault("map object %i has radius %i", index, thing.radius);
    // Play keeps a thing between the floors and ceilings (one that does not fit hangs from the
    // ceiling), so the views and the sprites the renderer is given stay within the level.
    if (!in_range(thing.height, 0, largest_height + 1) || thing.z < world_bottom - largest_height || thing.z > world_top)
        return fault("map object %i of height %i is at height %i", index, thing.height, thing.z);
    if (!in_range(thing.health, -COUNT_LIMIT, COUNT_LIMIT))
        return fault("map object %i has health %i", index, thing.health);
    // Monsters count their steps down below 0 when they cannot move.
    if (!in_range(thing.move_count, -COUNT_LIMIT, COUNT_LIMIT))
        return fault("map object %i has a move count of %i", index, thing.move_count);
    if (!in_range(thing.reaction_tics, 0, COUNT_LIMIT) || !in_range(thing.chase_lock, 0, COUNT_LIMIT))
        return fault("map object %i waits %i tics to react and %i to change target", index, thing.reaction_tics,
            thing.chase_lock);
    if (!loading())
        return true;

    auto* live = static_cast<MapObject*>(Z_Malloc(int32_t(sizeof(MapObject)), PU_LEVEL, nullptr));
    *live = thing;
    live->state = &thing_states[state];
    if (player > 0) {
        live->player = &players[player - 1];
        live->player->thing = live;
    }
    P_LinkThing(live);
    live->info = &thing_infos[live->type];
    live->floor_z = live->subsector->sector->floor_height;
    live->ceiling_z = live->subsector->sector->ceiling_height;
    live->thinker.think = P_ThingThink;
    P_ThinkerLink(&live->thinker);
    return true;
}

template<class T, size_t N>
bool listed(T* const (&slots)[N], Thinker const* thinker)
{
    for (T* slot : slots) {
        if (slot && &slot->thinker == thinker)
            return true;
    }
    return false;
}

void save_ceiling(CeilingMover const& mover)
{
    saveg_write8(CLASS_CEILING);
    save_pad();
    save_thinker(&mover.thinker);
    save_i32(mover.type);
    save_i32(sector_number(mover.sector));
    for (int32_t value : { mover.bottom_height, mover.top_height, mover.speed, mover.crush, mover.direction,
             mover.tag, mover.old_direction })
        save_i32(value);
}

void save_plat(PlatMover const& mover)
{
    saveg_write8(CLASS_PLAT);
    save_pad();
    save_thinker(&mover.thinker);
    save_i32(sector_number(mover.sector));
    for (int32_t value : { mover.speed, mover.low, mover.high, mover.wait, mover.count, mover.status,
             mover.old_status, mover.crush, mover.tag, mover.type })
        save_i32(value);
}

void save_special(Thinker const* thinker)
{
    ThinkFn think = thinker->think;
    if (!think) {
        // Movers in stasis keep their place in the active lists and stay in stasis. (A plat
        // in stasis is kept as well: leaving it out would lose it.)
        if (listed(active_ceilings, thinker))
            save_ceiling(*reinterpret_cast<CeilingMover const*>(thinker));
        else if (listed(active_plats, thinker))
            save_plat(*reinterpret_cast<PlatMover const*>(thinker));
        return;
    }
    if (think == P_CeilingThink) {
        save_ceiling(*reinterpret_cast<CeilingMover const*>(thinker));
    } else if (think == P_DoorThink) {
        auto const& mover = *reinterpret_cast<DoorMover const*>(thinker);
        saveg_write8(CLASS_DOOR);
        save_pad();
        save_thinker(thinker);
        save_i32(mover.type);
        save_i32(sector_number(mover.sector));
        for (int32_t value : { mover.top_height, mover.speed, mover.direction, mover.top_wait, mover.top_countdown })
            save_i32(value);
    } else if (think == P_FloorThink) {
        auto const& mover = *reinterpret_cast<FloorMover const*>(thinker);
        saveg_write8(CLASS_FLOOR);
        save_pad();
        save_thinker(thinker);
        save_i32(mover.type);
        save_i32(mover.crush);
        save_i32(sector_number(mover.sector));
        save_i32(mover.direction);
        save_i32(mover.new_special);
        save_i16(mover.texture);
        save_i32(mover.dest_height);
        save_i32(mover.speed);
    } else if (think == P_PlatThink) {
        save_plat(*reinterpret_cast<PlatMover const*>(thinker));
    } else if (think == P_LightFlashThink) {
        auto const& flash = *reinterpret_cast<LightFlash const*>(thinker);
        saveg_write8(CLASS_FLASH);
        save_pad();
        save_thinker(thinker);
        save_i32(sector_number(flash.sector));
        for (int32_t value : { flash.count, flash.max_light, flash.min_light, flash.max_time, flash.min_time })
            save_i32(value);
    } else if (think == P_StrobeThink) {
        auto const& strobe = *reinterpret_cast<Strobe const*>(thinker);
        saveg_write8(CLASS_STROBE);
        save_pad();
        save_thinker(thinker);
        save_i32(sector_number(strobe.sector));
        for (int32_t value : { strobe.count, strobe.min_light, strobe.max_light, strobe.dark_time, strobe.bright_time })
            save_i32(value);
    } else if (think == P_GlowThink) {
        auto const& glow = *reinterpret_cast<Glow const*>(thinker);
        saveg_write8(CLASS_GLOW);
        save_pad();
        save_thinker(thinker);
        save_i32(sector_number(glow.sector));
        for (int32_t value : { glow.min_light, glow.max_light, glow.direction })
            save_i32(value);
    }
}

// A special read into `record` joins the level in the load pass: a zone copy of it, with its
// think routine, linked into the thinker list.
template<class T>
T* place_special(T const& record, ThinkFn think)
{
    if (truncated("the specials") || !loading())
        return nullptr;
    auto* live = static_cast<T*>(Z_Malloc(int32_t(sizeof(T)), PU_LEVSPEC, nullptr));
    *live = record;
    live->thinker.think = think;
    P_ThinkerLink(&live->thinker);
    return live;
}

bool load_ceiling(int32_t index)
{
    CeilingMover mover {};
    uint32_t think = load_thinker();
    mover.type = load_i32();
    if (!load_sector(&mover.sector, "ceiling", index))
        return false;
    for (int32_t* value : { &mover.bottom_height, &mover.top_height, &mover.speed, &mover.crush, &mover.direction,
             &mover.tag, &mover.old_direction })
        *value = load_i32();
    if (CeilingMover* live = place_special(mover, think ? P_CeilingThink : nullptr)) {
        live->sector->special_data = &live->thinker;
        P_CeilingListAdd(live);
    }
    return !save_error;
}

bool load_door(int32_t index)
{
    DoorMover mover {};
    load_thinker();
    mover.type = load_i32();
    if (!load_sector(&mover.sector, "door", index))
        return false;
    for (int32_t* value : { &mover.top_height, &mover.speed, &mover.direction, &mover.top_wait, &mover.top_countdown })
        *value = load_i32();
    if (truncated("the specials"))
        return false;
    // The countdown falls by one a tic while the door waits, and starts again from the wait.
    if (!in_range(mover.top_wait, 0, COUNT_LIMIT) || !in_range(mover.top_countdown, 0, COUNT_LIMIT))
        return fault("door %i waits %i tics, %i left", index, mover.top_wait, mover.top_countdown);
    if (DoorMover* live = place_special(mover, P_DoorThink))
        live->sector->special_data = &live->thinker;
    return !save_error;
}

bool load_floor(int32_t index)
{
    FloorMover mover {};
    load_thinker();
    mover.type = load_i32();
    mover.crush = load_i32();
    if (!load_sector(&mover.sector, "floor", index))
        return false;
    mover.direction = load_i32();
    mover.new_special = load_i32();
    mover.texture = load_i16();
    mover.dest_height = load_i32();
    mover.speed = load_i32();
    if (truncated("the specials"))
        return false;
    // Only the kinds that change the floor's flat when they arrive carry a real one; the others
    // leave the field at 0, which numbers the first flat marker, and never read it.
    bool changes_flat = mover.type == FLOOR_DONUT_RAISE || mover.type == FLOOR_LOWER_AND_CHANGE;
    if (changes_flat ? !real_flat(mover.texture) : !in_range(mover.texture, 0, flat_count))
        return fault("floor %i leaves flat %i", index, int32_t(mover.texture));
    // The sector takes the kind when the floor arrives (as 16 bits).
    if (!loading() && !sector_special_allowed(int16_t(mover.new_special)))
        return fault("floor %i leaves special %i", index, mover.new_special);
    if (FloorMover* live = place_special(mover, P_FloorThink))
        live->sector->special_data = &live->thinker;
    return !save_error;
}

int32_t plats_read = 0;

bool load_plat(int32_t index)
{
    PlatMover mover {};
    uint32_t think = load_thinker();
    if (!load_sector(&mover.sector, "plat", index))
        return false;
    for (int32_t* value : { &mover.speed, &mover.low, &mover.high, &mover.wait, &mover.count, &mover.status,
             &mover.old_status, &mover.crush, &mover.tag, &mover.type })
        *value = load_i32();
    if (truncated("the specials"))
        return false;
    if (!in_range(mover.wait, 0, COUNT_LIMIT) || !in_range(mover.count, 0, COUNT_LIMIT))
        return fault("plat %i waits %i tics, %i left", index, mover.wait, mover.count);
    if (++plats_read > MAX_ACTIVE_PLATS)
        return fault("more than %i plats move", MAX_ACTIVE_PLATS);
    if (PlatMover* live = place_special(mover, think ? P_PlatThink : nullptr)) {
        live->sector->special_data = &live->thinker;
        P_AddActivePlat(live);
    }
    return !save_error;
}

// `counters` are the fields that count tics down or start such a count.
template<class T>
bool load_light(int32_t index, char const* what, ThinkFn think, std::initializer_list<int32_t T::*> fields,
    std::initializer_list<int32_t T::*> counters)
{
    T light {};
    load_thinker();
    if (!load_sector(&light.sector, what, index))
        return false;
    for (int32_t T::*field : fields)
        light.*field = load_i32();
    if (truncated("the specials"))
        return false;
    for (int32_t T::*counter : counters) {
        if (!in_range(light.*counter, 0, COUNT_LIMIT))
            return fault("%s %i counts %i tics", what, index, light.*counter);
    }
    place_special(light, think);
    return !save_error;
}

}

void saveg_write8(uint8_t value)
{
    if (fwrite(&value, 1, 1, save_stream) < 1 && !save_error) {
        fprintf(stderr, "saveg_write8: Error while writing save game\n");
        save_error = true;
    }
}

uint8_t saveg_read8()
{
    uint8_t value = 0;
    if (fread(&value, 1, 1, save_stream) < 1 && !save_error) {
        // The check pass tells what is wrong; the load pass never reads past the end.
        if (loading())
            fprintf(stderr, "saveg_read8: Unexpected end of file while reading save game\n");
        save_error = true;
    }
    return value;
}

void P_SaveU16(uint16_t value)
{
    saveg_write8(uint8_t(value));
    saveg_write8(uint8_t(value >> 8));
}

void P_SaveU32(uint32_t value)
{
    P_SaveU16(uint16_t(value));
    P_SaveU16(uint16_t(value >> 16));
}

uint16_t P_LoadU16()
{
    uint16_t low = saveg_read8();
    return uint16_t(low | saveg_read8() << 8);
}

uint32_t P_LoadU32()
{
    uint32_t low = P_LoadU16();
    return low | uint32_t(P_LoadU16()) << 16;
}

namespace {

void version_text(char (&text)[SAVE_HEADER_VERSION])
{
    std::memset(text, 0, sizeof text);
    M_Format(text, sizeof text, "version %i", int32_t(G_DemoVersionCode()));
}

}

void P_WriteSaveHeader(char const* description)
{
    size_t length = strlen(description);
    for (size_t i = 0; i < SAVE_HEADER_DESCRIPTION; ++i)
        saveg_write8(i < length ? uint8_t(description[i]) : 0);
    char version[SAVE_HEADER_VERSION];
    version_text(version);
    for (char c : version)
        saveg_write8(uint8_t(c));
    saveg_write8(uint8_t(game_skill));
    saveg_write8(uint8_t(game_episode));
    saveg_write8(uint8_t(game_map));
    for (bool in_game : player_in_game)
        saveg_write8(in_game);
    saveg_write8(uint8_t(level_time >> 16));
    saveg_write8(uint8_t(level_time >> 8));
    saveg_write8(uint8_t(level_time));
}

bool P_ReadSaveHeader()
{
    for (int32_t i = 0; i < SAVE_HEADER_DESCRIPTION; ++i)
        saveg_read8();
    char found[SAVE_HEADER_VERSION + 1] = {};
    for (int32_t i = 0; i < SAVE_HEADER_VERSION; ++i)
        found[i] = char(saveg_read8());
    if (truncated("its header"))
        return false;
    char expected[SAVE_HEADER_VERSION];
    version_text(expected);
    if (strncmp(found, expected, SAVE_HEADER_VERSION) != 0)
        return false;
    save_header.skill = saveg_read8();
    save_header.episode = saveg_read8();
    save_header.map = saveg_read8();
    for (bool& in_game : save_header.in_game)
        in_game = saveg_read8() != 0;
    int32_t high = saveg_read8();
    int32_t middle = saveg_read8();
    save_header.level_time = high << 16 | middle << 8 | saveg_read8();
    if (truncated("its header"))
        return false;
    if (loading()) {
        for (int32_t i = 0; i < MAX_PLAYERS; ++i)
            player_in_game[i] = save_header.in_game[i];
    }
    return true;
}

void P_EndSaveCheck()
{
    if (shape.linedefs)
        W_ReleaseLumpNum(shape.linedefs_lump);
    if (shape.sector_records)
        W_ReleaseLumpNum(shape.sectors_lump);
    shape = {};
}

bool P_BeginSaveCheck()
{
    int32_t skill = save_header.skill;
    int32_t episode = save_header.episode;
    int32_t map = save_header.map;
    G_ClampNewGame(&skill, &episode, &map);
    char name[9];
    P_MapLumpName(episode, map, name);
    int32_t marker = W_FindLump(name);
    if (marker < 0 || int64_t(marker) + MAP_LUMPS >= int64_t(lump_count))
        return fault("its level %s is not in the game's files", name);
    shape.linedefs_lump = marker + MAP_LINEDEFS;
    shape.lines = W_LumpLength(shape.linedefs_lump) / LINEDEF_SIZE;
    shape.sectors = W_LumpLength(marker + MAP_SECTORS) / SECTOR_SIZE;
    shape.linedefs = static_cast<uint8_t const*>(W_CacheLumpNum(shape.linedefs_lump, PU_STATIC));
    shape.sectors_lump = marker + MAP_SECTORS;
    shape.sector_records = static_cast<uint8_t const*>(W_CacheLumpNum(shape.sectors_lump, PU_STATIC));
    bool any_player = false;
    for (bool in_game : save_header.in_game)
        any_player = any_player || in_game;
    if (!any_player)
        return fault("no player is in the game");
    // The loaded game is viewed from the console player, the first one when it replaces a
    // demo's; without a body the view would have nothing to stand on.
    int32_t viewer = demo_playback ? 0 : console_player;
    if (!save_header.in_game[viewer])
        return fault("player %i, who views the game, is not in it", viewer + 1);
    return true;
}

void P_SavePlayers()
{
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!player_in_game[i])
            continue;
        save_pad();
        save_player(players[i]);
    }
}

bool P_LoadPlayers()
{
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!save_header.in_game[i])
            continue;
        load_pad();
        Player player;
        if (!load_player(player, i) || truncated("the players"))
            return false;
        view_heights[i] = player.view_z;
        if (loading())
            players[i] = player;
    }
    return true;
}

void P_SaveWorld()
{
    for (int32_t i = 0; i < sector_count; ++i) {
        Sector const& sector = sectors[i];
        for (int32_t value : { sector.floor_height >> FIXED_BITS, sector.ceiling_height >> FIXED_BITS,
                 int32_t(sector.floor_pic), int32_t(sector.ceiling_pic), int32_t(sector.light_level),
                 int32_t(sector.special), int32_t(sector.tag) })
            save_i16(value);
    }
    for (int32_t i = 0; i < line_count; ++i) {
        Line const& line = lines[i];
        save_i16(line.flags);
        save_i16(line.special);
        save_i16(line.tag);
        for (uint16_t side_number : line.side_num) {
            if (side_number == NO_SIDE)
                continue;
            Side const& side = sides[side_number];
            for (int32_t value : { side.texture_offset >> FIXED_BITS, side.row_offset >> FIXED_BITS,
                     int32_t(side.top_texture), int32_t(side.bottom_texture), int32_t(side.mid_texture) })
                save_i16(value);
        }
    }
}

bool P_LoadWorld()
{
    int32_t line_total = loading() ? line_count : shape.lines;
    world_bottom = INT32_MAX;
    world_top = INT32_MIN;
    for (int32_t i = 0; i < sector_count_now(); ++i) {
        int16_t values[7];
        for (int16_t& value : values)
            value = load_i16();
        // Past the end the values read are zeros, which need not pass the checks.
        if (truncated("the world"))
            return false;
        for (int32_t flat : { 2, 3 }) {
            if (!real_flat(values[flat]))
                return fault("sector %i has flat %i", i, int32_t(values[flat]));
        }
        if (!loading() && !sector_special_allowed(values[5]))
            return fault("sector %i has special %i", i, int32_t(values[5]));
        for (int32_t plane : { 0, 1 }) {
            world_bottom = std::min<int64_t>(world_bottom, int64_t(values[plane]) << FIXED_BITS);
            world_top = std::max<int64_t>(world_top, int64_t(values[plane]) << FIXED_BITS);
        }
        if (!loading())
            continue;
        Sector& sector = sectors[i];
        sector.floor_height = Fixed(uint32_t(int32_t(values[0])) << FIXED_BITS);
        sector.ceiling_height = Fixed(uint32_t(int32_t(values[1])) << FIXED_BITS);
        sector.floor_pic = values[2];
        sector.ceiling_pic = values[3];
        sector.light_level = values[4];
        sector.special = values[5];
        sector.tag = values[6];
        sector.special_data = nullptr;
        sector.sound_target = nullptr;
    }
    for (int32_t i = 0; i < line_total; ++i) {
        int16_t flags = load_i16();
        int16_t special = load_i16();
        int16_t tag = load_i16();
        if (truncated("the world"))
            return false;
        // Play never changes which lines are two-sided; a one-sided line taken for two-sided
        // would be looked through into a sector it does not have.
        if (!loading() && (flags & LINE_TWO_SIDED) != (map_line_flags(i) & LINE_TWO_SIDED))
            return fault("line %i has flags %i", i, int32_t(flags));
        if (loading()) {
            lines[i].flags = flags;
            lines[i].special = special;
            lines[i].tag = tag;
        }
        for (int32_t which = 0; which < 2; ++which) {
            if (!line_has_side(i, which))
                continue;
            int16_t values[5];
            for (int16_t& value : values)
                value = load_i16();
            if (truncated("the world"))
                return false;
            for (int32_t texture : { 2, 3, 4 }) {
                if (!in_range(values[texture], 0, texture_count))
                    return fault("line %i has texture %i", i, int32_t(values[texture]));
            }
            if (!loading())
                continue;
            Side& side = sides[lines[i].side_num[which]];
            side.texture_offset = Fixed(uint32_t(int32_t(values[0])) << FIXED_BITS);
            side.row_offset = Fixed(uint32_t(int32_t(values[1])) << FIXED_BITS);
            side.top_texture = values[2];
            side.bottom_texture = values[3];
            side.mid_texture = values[4];
        }
    }
    return !truncated("the world");
}

void P_SaveMapObjects()
{
    for (Thinker* thinker = thinker_head.next; thinker != &thinker_head; thinker = thinker->next) {
        if (!P_IsMapObject(thinker))
            continue;
        saveg_write8(CLASS_MAP_OBJECT);
        save_pad();
        save_map_object(*P_AsMapObject(thinker));
    }
    saveg_write8(CLASS_END_OBJECTS);
}

bool P_LoadMapObjects()
{
    if (loading()) {
        Thinker* thinker = thinker_head.next;
        while (thinker != &thinker_head) {
            Thinker* next = thinker->next;
            if (P_IsMapObject(thinker))
                P_ThingDestroy(P_AsMapObject(thinker));
            else
                Z_Free(thinker);
            thinker = next;
        }
        P_ThinkerListClear();
    }

    for (bool& body : has_body)
        body = false;
    largest_radius = largest_of(&ThingInfo::radius);
    largest_height = largest_of(&ThingInfo::height);
    for (int32_t index = 0;; ++index) {
        uint8_t kind = saveg_read8();
        if (truncated("the map objects"))
            return false;
        if (kind == CLASS_END_OBJECTS)
            break;
        if (kind != CLASS_MAP_OBJECT)
            return fault("Unknown tclass %i in savegame", kind);
        load_pad();
        if (!load_map_object(index))
            return false;
    }
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!save_header.in_game[i])
            continue;
        if (!has_body[i])
            return fault("player %i has no body", i + 1);
        // A view of 1 marks a level whose first tic has not run: that tic places the view. The
        // view trails a falling body by a tic's fall, which has no limit, so it is held only to
        // the level's heights, with an eye's reach over them.
        Fixed view = view_heights[i];
        if (view != 1 && (view < world_bottom - EYE_REACH || view > world_top + EYE_REACH))
            return fault("player %i sees from height %i, outside the level", i + 1, view);
    }
    return true;
}

void P_SaveSpecials()
{
    for (Thinker* thinker = thinker_head.next; thinker != &thinker_head; thinker = thinker->next)
        save_special(thinker);
    saveg_write8(CLASS_END_SPECIALS);
}

bool P_UnarchiveSpecials()
{
    plats_read = 0;
    for (int32_t index = 0;; ++index) {
        uint8_t kind = saveg_read8();
        if (truncated("the specials"))
            return false;
        if (kind == CLASS_END_SPECIALS)
            return true;
        if (kind > CLASS_END_SPECIALS)
            return fault("P_UnarchiveSpecials:Unknown tclass %i in savegame", kind);
        load_pad();
        bool read = false;
        switch (kind) {
        case CLASS_CEILING:
            read = load_ceiling(index);
            break;
        case CLASS_DOOR:
            read = load_door(index);
            break;
        case CLASS_FLOOR:
            read = load_floor(index);
            break;
        case CLASS_PLAT:
            read = load_plat(index);
            break;
        case CLASS_FLASH:
            read = load_light<LightFlash>(index, "light flash", P_LightFlashThink,
                { &LightFlash::count, &LightFlash::max_light, &LightFlash::min_light, &LightFlash::max_time,
                    &LightFlash::min_time },
                { &LightFlash::count });
            break;
        case CLASS_STROBE:
            read = load_light<Strobe>(index, "strobe", P_StrobeThink,
                { &Strobe::count, &Strobe::min_light, &Strobe::max_light, &Strobe::dark_time, &Strobe::bright_time },
                { &Strobe::count, &Strobe::dark_time, &Strobe::bright_time });
            break;
        case CLASS_GLOW:
            read = load_light<Glow>(index, "glow", P_GlowThink, { &Glow::min_light, &Glow::max_light, &Glow::direction }, {});
            break;
        }
        if (!read)
            return false;
    }
}

void P_WriteSaveEnd() { saveg_write8(SAVE_END_MARKER); }

bool P_ReadSaveEnd()
{
    uint8_t marker = saveg_read8();
    if (truncated("its end marker"))
        return false;
    if (marker != SAVE_END_MARKER)
        return fault("the end marker is %i, not %i", marker, SAVE_END_MARKER);
    return true;
}

char const* P_TempSaveName()
{
    static char* name = nullptr;
    if (!name)
        name = M_StringJoin(savegame_dir, "temp.dsg", nullptr);
    return name;
}

char const* P_SlotSaveName(int32_t slot)
{
    // One buffer per slot, so the menus may hold all eight names at once.
    static char names[9][LOAD_NAME_SIZE];
    char base[32];
    M_Format(base, sizeof base, "doomsav%d.dsg", slot);
    char* name = names[slot >= 0 && slot < 8 ? slot : 8];
    M_Format(name, LOAD_NAME_SIZE, "%s%s", savegame_dir, base);
    return name;
}

}
