/*
 * Writes and reads a savegame as a byte stream on save_stream: header, players, world state, map
 * objects, specials, then an end marker. Multi-byte values go low byte first. Every record begins
 * on a 4-byte boundary of the stream position, padded with zeros. Links between objects are
 * written as opaque words and rebuilt or cleared on load. A failed read latches save_error instead
 * of stopping, so loaders call check_not_truncated before they link anything. Indices read back
 * are range-checked, and bad ones abort through bad_savegame. Sections carry no lengths, so the
 * load calls must run in the same order as the save calls. P_LoadMapObjects frees every thinker,
 * so specials must be loaded after it.
 */
#include "doom/engine/p_saveg.h"

#include "doom/engine/g_demo.h"
#include "doom/engine/g_game.h"
#include "doom/engine/i_system.h"
#include "doom/engine/info.h"
#include "doom/engine/m_config.h"
#include "doom/engine/m_misc.h"
#include "doom/engine/p_maputl.h"
#include "doom/engine/p_mobj.h"
#include "doom/engine/p_spec.h"
#include "doom/engine/r_data.h"
#include "doom/engine/rt_string.h"
#include "doom/engine/z_zone.h"

#include <cstring>
#include <initializer_list>

namespace vorla::doom::engine {

MemStream* save_stream = nullptr;
// Set on the first short read or write. Each helper prints its message only while the flag is
// clear.
bool save_error = false;
// Filled by P_ReadSaveHeader, except the player flags, which go straight to player_in_game.
SaveHeader save_header;

namespace {

// Classes of the map objects and specials sections.
constexpr uint8_t CLASS_END_OBJECTS = 0;
constexpr uint8_t CLASS_MAP_OBJECT = 1;
// Written as one byte. CLASS_CEILING shares the value 0 with CLASS_END_OBJECTS, which is harmless
// because they belong to different sections.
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

[[noreturn]] void bad_savegame() { I_FatalError("Bad savegame"); }

// Stops a load whose file ran out: the values read past the end mean nothing.
void check_not_truncated()
{
    if (save_error)
        bad_savegame();
}

// The opaque word for a link: the low bits of its location, never 0 for a real object.
uint32_t reference(void const* object)
{
    // Truncating to 32 bits can give 0 for a non-null address, for example 0x100000000. That case
    // becomes 1, so a reader testing for zero still sees a link.
    auto address = reinterpret_cast<uintptr_t>(object);
    uint32_t word = uint32_t(address);
    return address && !word ? 1 : word;
}

// A null think function is written as 0, which is how a mover in stasis shows up in the stream.
uint32_t think_reference(ThinkFn think) { return think ? reference(reinterpret_cast<void const*>(think)) : 0; }

void save_reference(void const* object) { P_SaveU32(reference(object)); }
// Reads and discards count 32-bit words, used for saved links that carry no meaning after a load.
void skip_words(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        P_LoadU32();
}

// These casts wrap: save_i16(-1) writes 0xFFFF, and load_i16 turns that back into -1.
void save_i32(int32_t value) { P_SaveU32(uint32_t(value)); }
int32_t load_i32() { return int32_t(P_LoadU32()); }
void save_i16(int32_t value) { P_SaveU16(uint16_t(value)); }
int16_t load_i16() { return int16_t(P_LoadU16()); }

// Writes zeros up to the next multiple of 4. At position 13 it writes (4-1)&3 = 3 bytes; at 12 it
// writes none.
void save_pad()
{
    int32_t position = ftell(save_stream);
    for (int32_t i = (4 - (position & 3)) & 3; i > 0; --i)
        saveg_write8(0);
}

// Must mirror save_pad, or every later field is read from the wrong offset.
void load_pad()
{
    int32_t position = ftell(save_stream);
    for (int32_t i = (4 - (position & 3)) & 3; i > 0; --i)
        saveg_read8();
}

// Reads a value and aborts unless it lies in 0..count-1.
int32_t load_index(int32_t count)
{
    int32_t value = load_i32();
    if (value < 0 || value >= count)
        bad_savegame();
    return value;
}

Sector* load_sector() { return &sectors[load_index(sector_count)]; }
// Index by pointer difference; the sector must belong to the sectors array.
int32_t sector_number(Sector const* sector) { return int32_t(sector - sectors); }

int16_t checked_picture(int16_t value, int32_t count)
{
    if (value < 0 || value >= count)
        bad_savegame();
    return value;
}

// Three words: prev link, next link, then the think function.
void save_thinker(Thinker const* thinker)
{
    save_reference(thinker->prev);
    save_reference(thinker->next);
    P_SaveU32(think_reference(thinker->think));
}

// The think word of a loaded special; zero only for a mover in stasis.
uint32_t load_thinker()
{
    // Drops the prev and next links, which P_ThinkerLink rebuilds.
    skip_words(2);
    return P_LoadU32();
}

template<class T>
T* new_special()
{
    // Zeroed so that fields absent from the stream, such as the thinker links, start at zero.
    auto* record = static_cast<T*>(Z_Malloc(int32_t(sizeof(T)), PU_LEVSPEC, nullptr));
    std::memset(static_cast<void*>(record), 0, sizeof(T));
    return record;
}

void save_weapon_sprite(WeaponSprite const& sprite)
{
    // A null state is saved as 0. The loader maps 0 and any negative value back to null.
    save_i32(sprite.state ? P_StateNumber(sprite.state) : 0);
    save_i32(sprite.tics);
    save_i32(sprite.x);
    save_i32(sprite.y);
}

void load_weapon_sprite(WeaponSprite& sprite)
{
    int32_t state = load_i32();
    if (state >= NUM_STATES)
        bad_savegame();
    sprite.state = state > 0 ? &thing_states[state] : nullptr;
    sprite.tics = load_i32();
    sprite.x = load_i32();
    sprite.y = load_i32();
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

// The field order here is the format; load_player reads the same sequence. The forward and side
// commands take one byte each and turn takes 16 bits. The thing, message and attacker pointers go
// out as opaque words.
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

void load_player(Player& player)
{
    // The saved thing link is dropped. load_map_object sets it again when it meets the object that
    // names this player.
    P_LoadU32();
    player.thing = nullptr;
    int32_t state = load_i32();
    // The player state must be one of 0..Reborn.
    if (state < 0 || state > int32_t(PlayerState::Reborn))
        bad_savegame();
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
    player.ready_weapon = load_index(NUM_WEAPONS);
    player.pending_weapon = load_i32();
    // WEAPON_NONE is the one value allowed outside 0..NUM_WEAPONS-1.
    if (player.pending_weapon != WEAPON_NONE && (player.pending_weapon < 0 || player.pending_weapon >= NUM_WEAPONS))
        bad_savegame();
    load_words(player.weapon_owned, NUM_WEAPONS);
    load_words(player.ammo, NUM_AMMO);
    load_words(player.max_ammo, NUM_AMMO);
    for (int32_t* value : { &player.attack_down, &player.use_down, &player.cheats, &player.refire,
             &player.kill_count, &player.item_count, &player.secret_count })
        *value = load_i32();
    P_LoadU32();
    player.message = nullptr;
    player.damage_count = load_i32();
    player.bonus_count = load_i32();
    P_LoadU32();
    player.attacker = nullptr;
    player.extra_light = load_i32();
    // The fixed colormap must be 0..33.
    player.fixed_colormap = load_index(COLORMAP_COUNT);
    player.colormap = load_i32();
    load_weapon_sprite(player.weapon_sprites[0]);
    load_weapon_sprite(player.weapon_sprites[1]);
    player.did_secret = load_i32();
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
    // One-based, so 0 means no player: players[2] is saved as 3.
    save_i32(thing.player ? int32_t(thing.player - players) + 1 : 0);
    save_i32(thing.look_start);
    for (int16_t value : { thing.spawn_point.x, thing.spawn_point.y, thing.spawn_point.angle, thing.spawn_point.type,
             thing.spawn_point.options })
        save_i16(value);
    save_reference(thing.homing_target);
}

// Rebuilds one map object. Saved links (thinker, sector and block chains, subsector, info, target,
// homing target) are read and dropped.
void load_map_object()
{
    auto* thing = static_cast<MapObject*>(Z_Malloc(int32_t(sizeof(MapObject)), PU_LEVEL, nullptr));
    std::memset(static_cast<void*>(thing), 0, sizeof(MapObject));
    skip_words(3);
    thing->x = load_i32();
    thing->y = load_i32();
    thing->z = load_i32();
    skip_words(2);
    thing->angle = P_LoadU32();
    thing->sprite = load_index(NUM_SPRITES);
    thing->frame = load_i32();
    skip_words(3);
    for (Fixed* value : { &thing->floor_z, &thing->ceiling_z, &thing->radius, &thing->height, &thing->vel_x,
             &thing->vel_y, &thing->vel_z, &thing->check_stamp })
        *value = load_i32();
    thing->type = load_index(NUM_THING_TYPES);
    P_LoadU32();
    thing->tics_left = load_i32();
    thing->state = &thing_states[load_index(NUM_STATES)];
    thing->flags = P_LoadU32();
    thing->health = load_i32();
    // 0-7 the eight directions, 8 none.
    thing->movedir = load_index(9);
    thing->move_count = load_i32();
    P_LoadU32();
    thing->reaction_tics = load_i32();
    thing->chase_lock = load_i32();
    // Range 0..MAX_PLAYERS, matching the one-based index written by save_map_object.
    int32_t player = load_index(MAX_PLAYERS + 1);
    thing->look_start = load_index(MAX_PLAYERS);
    for (int16_t* value : { &thing->spawn_point.x, &thing->spawn_point.y, &thing->spawn_point.angle,
             &thing->spawn_point.type, &thing->spawn_point.options })
        *value = load_i16();
    P_LoadU32();
    // Checked before anything is linked, so a short file aborts before a half-read object joins
    // the lists.
    check_not_truncated();

    if (player > 0) {
        thing->player = &players[player - 1];
        thing->player->thing = thing;
    }
    thing->target = nullptr;
    thing->homing_target = nullptr;
    // P_LinkThing must come first, because the next lines read the subsector it sets. The floor
    // and ceiling read from the stream are then replaced by the sector's current heights.
    P_LinkThing(thing);
    thing->info = &thing_infos[thing->type];
    thing->floor_z = thing->subsector->sector->floor_height;
    thing->ceiling_z = thing->subsector->sector->ceiling_height;
    thing->thinker.think = P_ThingThink;
    P_ThinkerLink(&thing->thinker);
}

// True if any non-null slot holds the record whose thinker is this one.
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

// Picks the record type by think function. Thinkers matching none of them, map objects included,
// write nothing. A thinker with a null think function is saved only if it is in active_ceilings or
// active_plats; any other stasis thinker is dropped.
void save_special(Thinker const* thinker)
{
    ThinkFn think = thinker->think;
    if (!think) {
        // Movers in stasis keep their place in the active lists and are kept in stasis.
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

// A zero think word restores the mover in stasis. It joins the ceiling list either way, and its
// sector points back to it through special_data.
void load_ceiling()
{
    auto* mover = new_special<CeilingMover>();
    uint32_t think = load_thinker();
    mover->type = load_i32();
    mover->sector = load_sector();
    for (int32_t* value : { &mover->bottom_height, &mover->top_height, &mover->speed, &mover->crush,
             &mover->direction, &mover->tag, &mover->old_direction })
        *value = load_i32();
    check_not_truncated();
    mover->sector->special_data = &mover->thinker;
    mover->thinker.think = think ? P_CeilingThink : nullptr;
    P_ThinkerLink(&mover->thinker);
    P_CeilingListAdd(mover);
}

// The saved think word is ignored; a door always comes back active.
void load_door()
{
    auto* mover = new_special<DoorMover>();
    load_thinker();
    mover->type = load_i32();
    mover->sector = load_sector();
    for (int32_t* value : { &mover->top_height, &mover->speed, &mover->direction, &mover->top_wait,
             &mover->top_countdown })
        *value = load_i32();
    check_not_truncated();
    mover->sector->special_data = &mover->thinker;
    mover->thinker.think = P_DoorThink;
    P_ThinkerLink(&mover->thinker);
}

void load_floor()
{
    auto* mover = new_special<FloorMover>();
    load_thinker();
    mover->type = load_i32();
    mover->crush = load_i32();
    mover->sector = load_sector();
    mover->direction = load_i32();
    mover->new_special = load_i32();
    // A floor mover's texture is a flat, so it is checked against flat_count.
    mover->texture = checked_picture(load_i16(), flat_count);
    mover->dest_height = load_i32();
    mover->speed = load_i32();
    check_not_truncated();
    mover->sector->special_data = &mover->thinker;
    mover->thinker.think = P_FloorThink;
    P_ThinkerLink(&mover->thinker);
}

// Same pattern as load_ceiling: a zero think word keeps the platform in stasis, and it is added to
// the active plats either way.
void load_plat()
{
    auto* mover = new_special<PlatMover>();
    uint32_t think = load_thinker();
    mover->sector = load_sector();
    for (int32_t* value : { &mover->speed, &mover->low, &mover->high, &mover->wait, &mover->count, &mover->status,
             &mover->old_status, &mover->crush, &mover->tag, &mover->type })
        *value = load_i32();
    check_not_truncated();
    mover->sector->special_data = &mover->thinker;
    mover->thinker.think = think ? P_PlatThink : nullptr;
    P_ThinkerLink(&mover->thinker);
    P_AddActivePlat(mover);
}

// Reads the fields in the order listed, which must match the save order in save_special. Lights do
// not set the sector's special_data.
template<class T>
T* load_light(ThinkFn think, std::initializer_list<int32_t T::*> fields)
{
    auto* light = new_special<T>();
    load_thinker();
    light->sector = load_sector();
    for (int32_t T::*field : fields)
        light->*field = load_i32();
    check_not_truncated();
    light->thinker.think = think;
    P_ThinkerLink(&light->thinker);
    return light;
}

}

void saveg_write8(uint8_t value)
{
    // After a failure, later writes are still attempted; only the message is limited to the first
    // one.
    if (fwrite(&value, 1, 1, save_stream) < 1 && !save_error) {
        fprintf(stderr, "saveg_write8: Error while writing save game\n");
        save_error = true;
    }
}

// Returns 0 when nothing could be read, so callers rely on check_not_truncated to notice.
uint8_t saveg_read8()
{
    uint8_t value = 0;
    if (fread(&value, 1, 1, save_stream) < 1 && !save_error) {
        fprintf(stderr, "saveg_read8: Unexpected end of file while reading save game\n");
        save_error = true;
    }
    return value;
}

// Low byte first: 0x1234 is written as 0x34 then 0x12.
void P_SaveU16(uint16_t value)
{
    saveg_write8(uint8_t(value));
    saveg_write8(uint8_t(value >> 8));
}

// 0x12345678 is written as 78 56 34 12.
void P_SaveU32(uint32_t value)
{
    P_SaveU16(uint16_t(value));
    P_SaveU16(uint16_t(value >> 16));
}

uint16_t P_LoadU16()
{
    // The low byte goes into its own variable because the operands of | are not ordered. The bytes
    // must come off the stream low byte first.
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
    // Zero-filled so the unused bytes compare equal in P_ReadSaveHeader.
    std::memset(text, 0, sizeof text);
    M_Format(text, sizeof text, "version %i", int32_t(G_DemoVersionCode()));
}

}

// The description is cut or zero-padded to SAVE_HEADER_DESCRIPTION bytes. Skill, episode and map
// take one byte each, and each player slot gets one flag byte.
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
    // Only the low 24 bits are kept, high byte first. level_time 70000 (0x011170) is written as 01
    // 11 70.
    saveg_write8(uint8_t(level_time >> 16));
    saveg_write8(uint8_t(level_time >> 8));
    saveg_write8(uint8_t(level_time));
}

// Returns false as soon as the version text differs, before reading the rest. The caller should
// stop there.
bool P_ReadSaveHeader()
{
    for (int32_t i = 0; i < SAVE_HEADER_DESCRIPTION; ++i)
        saveg_read8();
    // The extra byte leaves found terminated after SAVE_HEADER_VERSION characters.
    char found[SAVE_HEADER_VERSION + 1] = {};
    for (int32_t i = 0; i < SAVE_HEADER_VERSION; ++i)
        found[i] = char(saveg_read8());
    char expected[SAVE_HEADER_VERSION];
    version_text(expected);
    if (strncmp(found, expected, SAVE_HEADER_VERSION) != 0)
        return false;
    save_header.skill = saveg_read8();
    save_header.episode = saveg_read8();
    save_header.map = saveg_read8();
    for (bool& in_game : player_in_game)
        in_game = saveg_read8() != 0;
    int32_t high = saveg_read8();
    int32_t middle = saveg_read8();
    save_header.level_time = high << 16 | middle << 8 | saveg_read8();
    return true;
}

// Writes only players in game. P_LoadPlayers skips by the same flags, so P_ReadSaveHeader must set
// them before the load.
void P_SavePlayers()
{
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!player_in_game[i])
            continue;
        save_pad();
        save_player(players[i]);
    }
}

void P_LoadPlayers()
{
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!player_in_game[i])
            continue;
        load_pad();
        load_player(players[i]);
        check_not_truncated();
    }
}

void P_SaveWorld()
{
    for (int32_t i = 0; i < sector_count; ++i) {
        Sector const& sector = sectors[i];
        // Heights are saved in whole map units: 0x00281000 becomes 40, and the fraction 0x1000 is
        // lost. The values are cut to 16 bits.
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
        // Missing sides are skipped here and in P_LoadWorld. The side numbers come from the loaded
        // map, so the save only fits that map.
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

void P_LoadWorld()
{
    for (int32_t i = 0; i < sector_count; ++i) {
        Sector& sector = sectors[i];
        // The shift is done on an unsigned value: -8 becomes 0xFFF80000 without a signed shift.
        sector.floor_height = Fixed(uint32_t(int32_t(load_i16())) << FIXED_BITS);
        sector.ceiling_height = Fixed(uint32_t(int32_t(load_i16())) << FIXED_BITS);
        sector.floor_pic = checked_picture(load_i16(), flat_count);
        sector.ceiling_pic = checked_picture(load_i16(), flat_count);
        sector.light_level = load_i16();
        sector.special = load_i16();
        sector.tag = load_i16();
        // Links to thinkers are cleared; P_UnarchiveSpecials sets special_data again for movers.
        sector.special_data = nullptr;
        sector.sound_target = nullptr;
    }
    for (int32_t i = 0; i < line_count; ++i) {
        Line& line = lines[i];
        line.flags = load_i16();
        line.special = load_i16();
        line.tag = load_i16();
        for (uint16_t side_number : line.side_num) {
            if (side_number == NO_SIDE)
                continue;
            Side& side = sides[side_number];
            side.texture_offset = Fixed(uint32_t(int32_t(load_i16())) << FIXED_BITS);
            side.row_offset = Fixed(uint32_t(int32_t(load_i16())) << FIXED_BITS);
            side.top_texture = checked_picture(load_i16(), texture_count);
            side.bottom_texture = checked_picture(load_i16(), texture_count);
            side.mid_texture = checked_picture(load_i16(), texture_count);
        }
    }
    check_not_truncated();
}

void P_SaveMapObjects()
{
    // Walks the circular thinker list from thinker_head and stops on returning to it.
    for (Thinker* thinker = thinker_head.next; thinker != &thinker_head; thinker = thinker->next) {
        if (!P_IsMapObject(thinker))
            continue;
        saveg_write8(CLASS_MAP_OBJECT);
        save_pad();
        save_map_object(*P_AsMapObject(thinker));
    }
    saveg_write8(CLASS_END_OBJECTS);
}

void P_LoadMapObjects()
{
    // Destroys every current thinker before loading. The next link is taken first because the
    // current thinker is freed. Map objects go through P_ThingDestroy, everything else straight to
    // Z_Free.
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

    for (;;) {
        uint8_t kind = saveg_read8();
        check_not_truncated();
        if (kind == CLASS_END_OBJECTS)
            return;
        // Any tag other than 0 or 1 is fatal.
        if (kind != CLASS_MAP_OBJECT)
            I_FatalError("Unknown tclass %i in savegame", kind);
        load_pad();
        load_map_object();
    }
}

// Walks the whole thinker list; save_special ignores anything that is not a special.
void P_SaveSpecials()
{
    for (Thinker* thinker = thinker_head.next; thinker != &thinker_head; thinker = thinker->next)
        save_special(thinker);
    saveg_write8(CLASS_END_SPECIALS);
}

void P_UnarchiveSpecials()
{
    for (;;) {
        uint8_t kind = saveg_read8();
        check_not_truncated();
        if (kind == CLASS_END_SPECIALS)
            return;
        // Tags 0..6 are records and 7 ends the section; anything larger is fatal.
        if (kind > CLASS_END_SPECIALS)
            I_FatalError("P_UnarchiveSpecials:Unknown tclass %i in savegame", kind);
        load_pad();
        switch (kind) {
        case CLASS_CEILING:
            load_ceiling();
            break;
        case CLASS_DOOR:
            load_door();
            break;
        case CLASS_FLOOR:
            load_floor();
            break;
        case CLASS_PLAT:
            load_plat();
            break;
        case CLASS_FLASH:
            load_light<LightFlash>(P_LightFlashThink, { &LightFlash::count, &LightFlash::max_light,
                                                          &LightFlash::min_light, &LightFlash::max_time,
                                                          &LightFlash::min_time });
            break;
        case CLASS_STROBE:
            load_light<Strobe>(P_StrobeThink, { &Strobe::count, &Strobe::min_light, &Strobe::max_light,
                                                  &Strobe::dark_time, &Strobe::bright_time });
            break;
        case CLASS_GLOW:
            load_light<Glow>(P_GlowThink, { &Glow::min_light, &Glow::max_light, &Glow::direction });
            break;
        }
    }
}

void P_WriteSaveEnd() { saveg_write8(SAVE_END_MARKER); }

// False if the marker differs or if any earlier read failed.
bool P_ReadSaveEnd() { return saveg_read8() == SAVE_END_MARKER && !save_error; }

char const* P_TempSaveName()
{
    // Built on the first call and cached, so a later change to savegame_dir is not seen.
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
    // Slots 0..7 keep their own buffers. Any other slot shares buffer 8, so that name is
    // overwritten by the next out-of-range call.
    char* name = names[slot >= 0 && slot < 8 ? slot : 8];
    M_Format(name, LOAD_NAME_SIZE, "%s%s", savegame_dir, base);
    return name;
}

}
