#include "doom/engine/game/g_demo.h"
#include "doom/engine/game/m_config.h"
#include "doom/engine/game/p_saveg.h"
#include "doom/engine/level/p_spec.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_enemy.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/mf_file.h"

#include "game_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vorla::doom::engine {

namespace {

// Everything a savegame keeps of the running game, in a comparable form. Heights and offsets
// are kept in whole units, as the file keeps them; a thing's floor and ceiling heights are
// found afresh by a load and its links to other things are not kept at all.
std::vector<int64_t> game_fingerprint()
{
    std::vector<int64_t> out { game_skill, game_episode, game_map, level_time };
    auto add = [&](std::initializer_list<int64_t> values) { out.insert(out.end(), values); };
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        add({ player_in_game[i] });
        if (!player_in_game[i])
            continue;
        Player const& p = players[i];
        add({ int32_t(p.player_state), p.cmd.forward, p.cmd.side, p.cmd.turn, p.cmd.buttons, p.view_z, p.eye_height,
            p.eye_height_delta, p.bob, p.health, p.armor_points, p.armor_type, p.backpack, p.ready_weapon,
            p.pending_weapon, p.attack_down, p.use_down, p.cheats, p.refire, p.kill_count, p.item_count, p.secret_count,
            p.damage_count, p.bonus_count, p.extra_light, p.fixed_colormap, p.did_secret });
        for (int32_t const* array : { p.powers, p.cards })
            out.insert(out.end(), array, array + 6);
        out.insert(out.end(), p.weapon_owned, p.weapon_owned + NUM_WEAPONS);
        out.insert(out.end(), p.ammo, p.ammo + NUM_AMMO);
        out.insert(out.end(), p.max_ammo, p.max_ammo + NUM_AMMO);
        for (WeaponSprite const& sprite : p.weapon_sprites)
            add({ P_StateNumber(sprite.state), sprite.tics, sprite.x, sprite.y });
        add({ p.thing ? p.thing->x : -1, p.thing ? p.thing->y : -1 });
    }
    for (int32_t i = 0; i < sector_count; ++i) {
        Sector const& s = sectors[i];
        add({ s.floor_height >> 16, s.ceiling_height >> 16, s.floor_pic, s.ceiling_pic, s.light_level, s.special, s.tag,
            s.special_data != nullptr });
    }
    for (int32_t i = 0; i < line_count; ++i) {
        Line const& line = lines[i];
        add({ line.flags, line.special, line.tag });
        for (uint16_t side : line.side_num) {
            if (side != NO_SIDE)
                add({ sides[side].texture_offset >> 16, sides[side].row_offset >> 16, sides[side].top_texture,
                    sides[side].bottom_texture, sides[side].mid_texture });
        }
    }
    for (Thinker* t = thinker_head.next; t != &thinker_head; t = t->next) {
        if (!P_IsMapObject(t))
            continue;
        MapObject const& m = *P_AsMapObject(t);
        add({ m.x, m.y, m.z, m.angle, m.sprite, m.frame, m.radius, m.height, m.vel_x, m.vel_y, m.vel_z, m.type,
            m.tics_left, P_StateNumber(m.state), m.flags, m.health, m.movedir, m.move_count, m.reaction_tics,
            m.chase_lock, m.player ? int32_t(m.player - players) : -1, m.look_start, m.spawn_point.x, m.spawn_point.y,
            m.spawn_point.type });
    }
    // Movers and light effects, by kind: the file keeps them in a section of their own.
    for (Thinker* t = thinker_head.next; t != &thinker_head; t = t->next) {
        if (t->think == P_DoorThink) {
            auto const& d = *reinterpret_cast<DoorMover const*>(t);
            add({ 1, d.type, d.sector - sectors, d.top_height, d.speed, d.direction, d.top_wait, d.top_countdown });
        } else if (t->think == P_PlatThink) {
            auto const& p = *reinterpret_cast<PlatMover const*>(t);
            add({ 3, p.sector - sectors, p.speed, p.low, p.high, p.wait, p.count, p.status, p.type });
        } else if (t->think == P_FloorThink) {
            auto const& f = *reinterpret_cast<FloorMover const*>(t);
            add({ 2, f.type, f.sector - sectors, f.direction, f.texture, f.dest_height, f.speed });
        } else if (t->think == P_LightFlashThink) {
            auto const& l = *reinterpret_cast<LightFlash const*>(t);
            add({ 4, l.sector - sectors, l.count, l.max_light, l.min_light });
        } else if (t->think == P_StrobeThink) {
            auto const& l = *reinterpret_cast<Strobe const*>(t);
            add({ 5, l.sector - sectors, l.count, l.min_light, l.max_light });
        } else if (t->think == P_GlowThink) {
            auto const& l = *reinterpret_cast<Glow const*>(t);
            add({ 6, l.sector - sectors, l.min_light, l.max_light, l.direction });
        }
    }
    return out;
}

std::vector<uint8_t> file_bytes(char const* name)
{
    MemFile const* file = MF_Find(name);
    if (!file)
        return {};
    uint8_t const* data = MF_Data(file);
    return { data, data + file->length };
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

int32_t get32(std::vector<uint8_t> const& bytes, size_t at)
{
    return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16
        | uint32_t(bytes[at + 3]) << 24);
}

size_t aligned(size_t at) { return (at + 3) & ~size_t(3); }

// The first special record of each class in a savegame: its place among the specials and
// where its fields begin (after the class byte and the padding).
struct SpecialRecord {
    int32_t index = -1;
    size_t at = 0;
};

std::vector<SpecialRecord> first_specials(std::vector<uint8_t> const& bytes, size_t first_object)
{
    constexpr size_t OBJECT_SIZE = 154;
    constexpr size_t SPECIAL_SIZES[] = { 48, 40, 42, 56, 36, 36, 28 };
    size_t at = first_object;
    while (bytes[at] == 1)
        at = aligned(at + 1) + OBJECT_SIZE;
    ++at; // the end of the map objects
    std::vector<SpecialRecord> found(std::size(SPECIAL_SIZES));
    for (int32_t index = 0; bytes[at] < std::size(SPECIAL_SIZES); ++index) {
        uint8_t kind = bytes[at];
        at = aligned(at + 1);
        if (found[kind].index < 0)
            found[kind] = { index, at };
        at += SPECIAL_SIZES[kind];
    }
    return found;
}

// The lowest and the highest of the running level's floors and ceilings.
struct LevelHeights {
    Fixed bottom = INT32_MAX;
    Fixed top = INT32_MIN;
};

LevelHeights level_heights()
{
    LevelHeights heights;
    for (int32_t i = 0; i < sector_count; ++i) {
        for (Fixed height : { sectors[i].floor_height, sectors[i].ceiling_height }) {
            heights.bottom = std::min(heights.bottom, height);
            heights.top = std::max(heights.top, height);
        }
    }
    return heights;
}

// The classes of the specials section.
enum : int32_t { CLASS_CEILING, CLASS_DOOR, CLASS_FLOOR, CLASS_PLAT, CLASS_FLASH, CLASS_STROBE, CLASS_GLOW };

// Where the sections of a single-player savegame of the running level begin.
struct SaveLayout {
    size_t player = 52; // after the 50-byte header and 2 bytes of padding
    size_t world = 52 + 280;
    size_t first_object = 0; // the class byte of the first map object
};

SaveLayout layout_of_running_level()
{
    SaveLayout layout;
    size_t world = size_t(sector_count) * 14;
    for (int32_t i = 0; i < line_count; ++i)
        world += 6 + 10 * size_t((lines[i].side_num[0] != NO_SIDE) + (lines[i].side_num[1] != NO_SIDE));
    layout.first_object = layout.world + world;
    return layout;
}

// A game in the middle of E1M3, as the second demo leaves it after 1800 tics: monsters awake
// and dead, doors and lifts moving, lights flickering.
class Savegames : public vorla::test::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        G_RequestDemo("demo2");
        for (int32_t i = 0; i < 1800; ++i)
            vorla::test::run_tic();
        G_EndDemo();
        title_advance_requested = false;
        ASSERT_EQ(game_state, GameState::Level);
    }

    void save(int32_t slot)
    {
        save_slot = slot;
        std::strcpy(save_description, "in the middle");
        G_WriteSavedGame();
    }

    void load(char const* name)
    {
        G_RequestLoad(name);
        G_LoadSavedGame();
    }

    // Saves the running game in the slot and loads it back, which must give the game saved.
    void expect_loads_back(int32_t slot)
    {
        std::vector<int64_t> saved_game = game_fingerprint();
        save(slot);
        load(P_SlotSaveName(slot));
        EXPECT_STREQ(save_fault, "");
        EXPECT_EQ(game_fingerprint(), saved_game);
    }
};

}

TEST_F(Savegames, ALoadedGameIsTheSavedGame)
{
    std::vector<int64_t> saved_game = game_fingerprint();
    save(0);
    EXPECT_STREQ(players[console_player].message, "game saved.");
    EXPECT_EQ(save_description[0], 0);
    EXPECT_EQ(MF_Find(P_TempSaveName()), nullptr);

    std::vector<uint8_t> bytes = file_bytes(P_SlotSaveName(0));
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(bytes.data()), 13), "in the middle");
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(bytes.data()) + 24), "version 109");
    EXPECT_EQ(bytes[40], 2); // skill
    EXPECT_EQ(bytes[41], 1); // episode
    EXPECT_EQ(bytes[42], 3); // map
    EXPECT_EQ(bytes[43], 1);
    EXPECT_EQ(bytes[44], 0);
    EXPECT_EQ(bytes[47] << 16 | bytes[48] << 8 | bytes[49], level_time);
    EXPECT_EQ(bytes[50], 0); // padding before the player
    EXPECT_EQ(bytes[51], 0);
    EXPECT_EQ(bytes[layout_of_running_level().first_object], 1);
    EXPECT_EQ(bytes.back(), SAVE_END_MARKER);

    // Play on and change the game, then come back.
    for (int32_t i = 0; i < 200; ++i)
        vorla::test::run_tic({ 25, 0, 256, 0, BTN_ATTACK, 0 });
    G_BeginGame(0, 1, 9);
    ASSERT_NE(game_fingerprint(), saved_game);
    load(P_SlotSaveName(0));
    EXPECT_EQ(game_fingerprint(), saved_game);
    EXPECT_EQ(game_action, GameAction::None);

    // The loaded game saves to a file of the same size, and plays on.
    save(1);
    EXPECT_EQ(file_bytes(P_SlotSaveName(1)).size(), bytes.size());
    for (int32_t i = 0; i < 100; ++i)
        vorla::test::run_tic({ 25, 0, 0, 0, BTN_ATTACK, 0 });
    EXPECT_EQ(game_state, GameState::Level);
}

// The load's checks take every level of the game as play leaves it, its things awake and
// moving, at every skill's own number of things.
TEST_F(Savegames, EveryLevelLoadsBackAsItWasSaved)
{
    for (int32_t skill : { 0, 2, 4 }) {
        for (int32_t map = 1; map <= 9; ++map) {
            SCOPED_TRACE("skill " + std::to_string(skill) + ", E1M" + std::to_string(map));
            G_BeginGame(skill, 1, map);
            for (int32_t i = 0; i < 70; ++i)
                vorla::test::run_tic({ 25, 0, 0, 0, BTN_ATTACK, 0 });
            expect_loads_back(3);
        }
    }
}

// A map with a second start for a player leaves a doll that also belongs to the player,
// earlier in the thinker list than the body; the file keeps both, and the body stays the body.
TEST_F(Savegames, ADollOfThePlayerLoadsBack)
{
    MapObject* body = players[console_player].thing;
    MapObject* doll = P_ThingCreate(body->x + 64 * FIXED_ONE, body->y, SPAWN_ON_FLOOR, THING_PLAYER);
    doll->player = &players[console_player];
    Thinker* thinker = &doll->thinker;
    thinker->prev->next = thinker->next;
    thinker->next->prev = thinker->prev;
    thinker->prev = &thinker_head;
    thinker->next = thinker_head.next;
    thinker_head.next->prev = thinker;
    thinker_head.next = thinker;
    expect_loads_back(0);
    ASSERT_TRUE(P_IsMapObject(thinker_head.next));
    EXPECT_EQ(P_AsMapObject(thinker_head.next)->player, &players[console_player]);
    EXPECT_NE(players[console_player].thing, P_AsMapObject(thinker_head.next));
}

// Floors and stairs as play starts them: every kind but the two that give the sector a new flat
// on arrival leaves the mover's flat at 0, which numbers the first flat marker. A game saved
// while they move loads back.
TEST_F(Savegames, MovingFloorsAndStairsLoadBack)
{
    struct Case {
        char const* what;
        bool (*start)(Line* line);
    };
    Case const cases[] = {
        { "a floor raised to the next", [](Line* line) { return EV_FloorAction(line, FLOOR_RAISE_TO_NEXT); } },
        { "a floor lowered to the lowest", [](Line* line) { return EV_FloorAction(line, FLOOR_LOWER_TO_LOWEST); } },
        { "a floor lowered and changed", [](Line* line) { return EV_FloorAction(line, FLOOR_LOWER_AND_CHANGE); } },
        { "stairs", [](Line* line) { return EV_StairsAction(line, 0); } },
    };
    int16_t tag = 0;
    for (int32_t i = 0; i < sector_count; ++i)
        tag = std::max(tag, sectors[i].tag);
    int32_t sector = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A sector no mover holds, under a tag of its own.
        while (sector < sector_count && sectors[sector].special_data)
            ++sector;
        ASSERT_LT(sector, sector_count);
        Line line {};
        line.tag = ++tag;
        sectors[sector].tag = line.tag;
        ASSERT_TRUE(c.start(&line));
        ASSERT_NE(sectors[sector].special_data, nullptr);
        expect_loads_back(2);
    }
}

// A floor can be raised above other sectors' ceilings and a ceiling lowered below their floors
// (a map can start a sector so), carrying what stands on the one and what is in the air under
// the other past every height the level had. A game saved so loads back.
TEST_F(Savegames, PlanesMovedPastTheOtherSectorsLoadBack)
{
    struct Case {
        char const* what;
        PlaneWhich plane;
        int32_t direction;
        int32_t crush;
        int32_t falling_type; // a thing in the air above the item, carried instead of it; -1 for none
    };
    Case const cases[] = {
        // Items and decorations do not stop a floor.
        { "a floor raised above every ceiling", PLANE_FLOOR, 1, 0, -1 },
        // A crushing ceiling keeps pressing down on a monster it has not killed.
        { "a ceiling lowered below every floor", PLANE_CEILING, -1, 1, THING_IMP },
    };
    // Each case starts from the game as the demo left it.
    save(1);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        load(P_SlotSaveName(1));
        ASSERT_STREQ(save_fault, "");
        LevelHeights const before = level_heights();
        // Further past the level's heights than the tallest thing is tall.
        Fixed const height = c.direction > 0 ? before.top + 256 * FIXED_ONE : before.bottom - 256 * FIXED_ONE;
        // The sector of an item no mover holds, away from the player.
        MapObject* carried = nullptr;
        for (Thinker* t = thinker_head.next; t != &thinker_head && !carried; t = t->next) {
            MapObject* item = P_IsMapObject(t) ? P_AsMapObject(t) : nullptr;
            if (!item || (item->flags & (TF_SHOOTABLE | TF_DROPPED)) || item->z != item->floor_z)
                continue;
            Sector* sector = item->subsector->sector;
            if (sector->special_data || sector == players[console_player].thing->subsector->sector)
                continue;
            MapObject* thing = item;
            if (c.falling_type >= 0)
                thing = P_ThingCreate(item->x, item->y, item->z + 8 * FIXED_ONE, c.falling_type);
            Fixed const& plane = c.plane == PLANE_FLOOR ? sector->floor_height : sector->ceiling_height;
            // In one step that lands on the height, as the last step of a mover does.
            P_PlaneMove(sector, (height - plane) * c.direction, height, c.crush, c.plane, c.direction);
            if (plane == height)
                carried = thing;
            else if (thing != item)
                P_ThingDestroy(thing);
        }
        ASSERT_NE(carried, nullptr);
        if (c.direction > 0)
            ASSERT_GT(carried->z, before.top + 128 * FIXED_ONE);
        else
            ASSERT_LT(carried->z, before.bottom - 128 * FIXED_ONE);
        expect_loads_back(2);
    }
}

// A player's view is placed before the body moves in the tic, so a falling body is a tic's
// fall below its view, and that grows without limit down a deep pit. A game saved mid-fall
// loads back.
TEST_F(Savegames, AViewTrailingAFallingBodyLoadsBack)
{
    Player& player = players[console_player];
    MapObject* body = player.thing;
    Sector* sector = body->subsector->sector;
    Fixed const ceiling = sector->floor_height + 4096 * FIXED_ONE;
    P_PlaneMove(sector, ceiling - sector->ceiling_height, ceiling, 0, PLANE_CEILING, 1);
    ASSERT_EQ(sector->ceiling_height, ceiling);
    // As fast as two hundred tics of falling make it.
    body->z = sector->floor_height + 4000 * FIXED_ONE;
    body->vel_z = -200 * FIXED_ONE;
    vorla::test::run_tic();
    ASSERT_GT(player.view_z - body->z, 128 * FIXED_ONE);
    expect_loads_back(2);
}

// The view at either end of the heights the load lets it have, an eye's reach past the level's
// lowest and highest planes, loads and is drawn.
TEST_F(Savegames, AViewAtTheEdgeOfTheLevelLoadsAndIsDrawn)
{
    save(0);
    std::vector<uint8_t> const good = file_bytes(P_SlotSaveName(0));
    SaveLayout const layout = layout_of_running_level();
    LevelHeights const heights = level_heights();
    for (Fixed view : { heights.bottom - 128 * FIXED_ONE, heights.top + 128 * FIXED_ONE }) {
        SCOPED_TRACE(view);
        std::vector<uint8_t> bytes = good;
        put32(bytes, layout.player + 16, uint32_t(view));
        MF_WriteFile("doomsav5.dsg", bytes.data(), bytes.size());
        load(P_SlotSaveName(5));
        EXPECT_STREQ(save_fault, "");
        EXPECT_EQ(players[console_player].view_z, view);
        EXPECT_EQ(vorla::test::engine_error([] { R_DrawPlayerView(&players[console_player]); }), "no error");
    }
}

TEST_F(Savegames, AFileOfAnotherVersionIsPassedOverSilently)
{
    save(0);
    std::vector<uint8_t> bytes = file_bytes(P_SlotSaveName(0));
    bytes[24 + 10] = '8'; // "version 108"
    MF_WriteFile("doomsav6.dsg", bytes.data(), bytes.size());
    players[console_player].message = nullptr;
    std::vector<int64_t> before = game_fingerprint();
    load(P_SlotSaveName(6));
    EXPECT_EQ(game_fingerprint(), before);
    EXPECT_EQ(players[console_player].message, nullptr);
    // A slot with no file at all, likewise.
    load(P_SlotSaveName(7));
    EXPECT_EQ(game_fingerprint(), before);
}

// A damaged savegame is reported and not loaded: the game goes on as it was and the file
// stays as it is.
TEST_F(Savegames, ADamagedFileIsReportedAndChangesNothing)
{
    // A special of each kind with counters, so the file has a record of each to damage.
    auto* door = P_NewSpecialThinker<DoorMover>(P_DoorThink);
    *door = { door->thinker, DOOR_NORMAL, &sectors[1], sectors[1].ceiling_height, 2 * FIXED_ONE, 0, 150, 100 };
    auto* plat = P_NewSpecialThinker<PlatMover>(P_PlatThink);
    *plat = { plat->thinker, &sectors[2], FIXED_ONE, sectors[2].floor_height, sectors[2].floor_height, 105, 50,
        PLAT_WAITING, PLAT_UP, 0, 0, PLAT_DOWN_WAIT_UP };
    P_AddActivePlat(plat);
    // Of the kind that gives the sector its flat on arrival, so the flat it carries matters.
    auto* floor = P_NewSpecialThinker<FloorMover>(P_FloorThink);
    *floor = { floor->thinker, FLOOR_LOWER_AND_CHANGE, 0, &sectors[3], -1, 0, sectors[3].floor_pic,
        sectors[3].floor_height - 8 * FIXED_ONE, FIXED_ONE };
    P_LightFlashStart(&sectors[4]);
    P_StrobeStart(&sectors[5], 15, false);
    save(0);
    std::vector<uint8_t> const good = file_bytes(P_SlotSaveName(0));
    SaveLayout const layout = layout_of_running_level();
    size_t const object = aligned(layout.first_object + 1); // the first map object's record
    std::string const object_type = std::to_string(get32(good, object + 88));
    std::string const object_state = std::to_string(get32(good, object + 100));
    size_t const first_line = layout.world + size_t(sector_count) * 14;
    std::vector<SpecialRecord> const special = first_specials(good, layout.first_object);
    auto index_of = [&](int32_t kind) { return std::to_string(special[size_t(kind)].index); };
    int32_t const line_flags = int16_t(good[first_line] | good[first_line + 1] << 8);
    // A view more than an eye's reach past the level's heights.
    LevelHeights const heights = level_heights();
    Fixed const view_above = heights.top + 128 * FIXED_ONE + 1;
    Fixed const view_below = heights.bottom - 128 * FIXED_ONE - 1;
    struct Case {
        char const* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::string fault;
    };
    Case const cases[] = {
        { "empty", [](auto& b) { b.clear(); }, "the file ends inside its header" },
        { "cut in the header", [](auto& b) { b.resize(45); }, "the file ends inside its header" },
        { "cut in the player", [](auto& b) { b.resize(200); }, "the file ends inside the players" },
        { "cut in the world", [&](auto& b) { b.resize(layout.world + 100); }, "the file ends inside the world" },
        { "cut in a map object", [&](auto& b) { b.resize(object + 50); }, "the file ends inside the map objects" },
        { "cut before the end marker", [](auto& b) { b.pop_back(); }, "the file ends inside its end marker" },
        { "wrong end marker", [](auto& b) { b.back() = 0x1E; }, "the end marker is 30, not 29" },
        { "only player 2 in the game", [](auto& b) { b[43] = 0, b[44] = 1; }, "player 1, who views the game, is not in it" },
        { "weapon", [&](auto& b) { put32(b, layout.player + 112, 77); }, "player 1 holds weapon 77" },
        { "weapon state", [&](auto& b) { put32(b, layout.player + 244, 5000); }, "player 1 has weapon state 5000" },
        { "flat", [&](auto& b) { b[layout.world + 4] = 0xFF; b[layout.world + 5] = 0x7F; }, "sector 0 has flat 32767" },
        { "object class", [&](auto& b) { b[layout.first_object] = 9; }, "Unknown tclass 9 in savegame" },
        { "object type", [&](auto& b) { put32(b, object + 88, 137); }, "map object 0 has type 137" },
        { "object state", [&](auto& b) { put32(b, object + 100, 967); }, "map object 0 has state 967" },
        { "object direction", [&](auto& b) { put32(b, object + 112, 9); }, "map object 0 walks in direction 9" },
        { "object player", [&](auto& b) { put32(b, object + 132, 3); }, "map object 0 belongs to player 3, who is not in the game" },
        { "object look start", [&](auto& b) { put32(b, object + 136, 0x7FFFFFFF); }, "map object 0 looks first for player 2147483648" },
        // Values no game makes, which the screens and play would carry out of their tables or
        // past 32 bits.
        { "damage count below 0", [&](auto& b) { put32(b, layout.player + 220, uint32_t(-5)); }, "player 1 has a damage count of -5" },
        { "damage count above 100", [&](auto& b) { put32(b, layout.player + 220, 101); }, "player 1 has a damage count of 101" },
        { "bonus count below 0", [&](auto& b) { put32(b, layout.player + 224, uint32_t(-1)); }, "player 1 has a count of -1" },
        { "weapon owned twice", [&](auto& b) { put32(b, layout.player + 120 + 4 * WP_SHOTGUN, 2); }, "player 1 owns weapon 2 2 times" },
        { "weapon owned below none", [&](auto& b) { put32(b, layout.player + 120 + 4 * WP_CHAINGUN, uint32_t(-2)); },
            "player 1 owns weapon 3 -2 times" },
        { "health below 0", [&](auto& b) { put32(b, layout.player + 32, uint32_t(-1)); }, "player 1 has health -1" },
        { "health above 200", [&](auto& b) { put32(b, layout.player + 32, 201); }, "player 1 has health 201" },
        { "armour", [&](auto& b) { put32(b, layout.player + 36, 201); put32(b, layout.player + 40, 1); },
            "player 1 has 201 armour of kind 1" },
        { "armour kind", [&](auto& b) { put32(b, layout.player + 36, 100); put32(b, layout.player + 40, 3); },
            "player 1 has 100 armour of kind 3" },
        { "invulnerability", [&](auto& b) { put32(b, layout.player + 44, 30 * 35 + 1); }, "player 1 has power 0 at 1051" },
        { "strength below 0", [&](auto& b) { put32(b, layout.player + 48, uint32_t(-1)); }, "player 1 has power 1 at -1" },
        { "frags", [&](auto& b) { put32(b, layout.player + 100, 0x80000000); }, "player 1 has -2147483648 frags of player 2" },
        { "ammunition above its maximum", [&](auto& b) { put32(b, layout.player + 156, 201); put32(b, layout.player + 172, 200); },
            "player 1 has 201 of at most 200 ammunition of kind 0" },
        { "maximum above a backpack's", [&](auto& b) { put32(b, layout.player + 160, 0); put32(b, layout.player + 176, 101); },
            "player 1 has 0 of at most 101 ammunition of kind 1" },
        { "kills", [&](auto& b) { put32(b, layout.player + 204, 1 << 24); }, "player 1 has a count of 16777216" },
        { "extra light", [&](auto& b) { put32(b, layout.player + 232, 3); }, "player 1 has extra light 3" },
        { "weapon sprite tics", [&](auto& b) { put32(b, layout.player + 248, uint32_t(-2)); }, "player 1 has a weapon sprite of -2 tics" },
        { "weapon sprite far off", [&](auto& b) { put32(b, layout.player + 252, 0x7FFFFFF0); put32(b, layout.player + 256, 0); },
            "player 1 has a weapon sprite at (2147483632, 0)" },
        { "a weapon the one-episode game cannot draw", [&](auto& b) { put32(b, layout.player + 112, WP_PLASMA); },
            "player 1 holds weapon 5, which this game cannot draw" },
        { "a weapon state it cannot draw", [&](auto& b) { put32(b, layout.player + 244, 74); },
            "player 1 has weapon state 74, which this game cannot draw" },
        { "the eye far above the body", [&](auto& b) { put32(b, layout.player + 20, 200 * FIXED_ONE); put32(b, layout.player + 24, 0); },
            "player 1 has the eye at 13107200 moving by 0" },
        { "a view far above the level", [&](auto& b) { put32(b, layout.player + 16, 0x7FFF0000); },
            "player 1 sees from height 2147418112, outside the level" },
        { "a view just above the level", [&](auto& b) { put32(b, layout.player + 16, uint32_t(view_above)); },
            "player 1 sees from height " + std::to_string(view_above) + ", outside the level" },
        { "a view just below the level", [&](auto& b) { put32(b, layout.player + 16, uint32_t(view_below)); },
            "player 1 sees from height " + std::to_string(view_below) + ", outside the level" },
        { "object height below 0", [&](auto& b) { put32(b, object + 68, uint32_t(-1)); },
            "map object 0 of height -1 is at height " + std::to_string(get32(good, object + 20)) },
        { "object above every ceiling", [&](auto& b) { put32(b, object + 20, 0x7FFF0000); },
            "map object 0 of height " + std::to_string(get32(good, object + 68)) + " is at height 2147418112" },
        { "object below every floor", [&](auto& b) { put32(b, object + 20, 0x80000000); },
            "map object 0 of height " + std::to_string(get32(good, object + 68)) + " is at height -2147483648" },
        { "object tics", [&](auto& b) { put32(b, object + 96, uint32_t(-2)); }, "map object 0 waits -2 tics" },
        { "object radius", [&](auto& b) { put32(b, object + 64, 129 * FIXED_ONE); }, "map object 0 has radius 8454144" },
        { "object health", [&](auto& b) { put32(b, object + 108, 1 << 24); }, "map object 0 has health 16777216" },
        { "object move count", [&](auto& b) { put32(b, object + 116, 0x80000000); }, "map object 0 has a move count of -2147483648" },
        { "object reaction", [&](auto& b) { put32(b, object + 124, uint32_t(-1)); put32(b, object + 128, 0); },
            "map object 0 waits -1 tics to react and 0 to change target" },
        { "a player's body of another type", [&](auto& b) { put32(b, object + 88, THING_IMP); put32(b, object + 132, 1); },
            "map object 0 of type 11 is the body of player 1" },
        { "a type the one-episode game cannot draw", [&](auto& b) { put32(b, object + 88, THING_CYBERDEMON); put32(b, object + 132, 0); },
            "map object 0 of type 21 in state " + object_state + " shows frames this game cannot draw" },
        { "a state the one-episode game cannot draw", [&](auto& b) { put32(b, object + 100, 74); },
            "map object 0 of type " + object_type + " in state 74 shows frames this game cannot draw" },
        { "a sector special the game does not know", [&](auto& b) { b[layout.world + 10] = 99; b[layout.world + 11] = 0; },
            "sector 0 has special 99" },
        { "a light special the level start clears", [&](auto& b) { b[layout.world + 10] = 1; b[layout.world + 11] = 0; },
            "sector 0 has special 1" },
        { "a flat marker", [&](auto& b) { b[layout.world + 4] = 0; b[layout.world + 5] = 0; }, "sector 0 has flat 0" },
        { "a line made two-sided", [&](auto& b) { b[first_line] ^= LINE_TWO_SIDED; },
            "line 0 has flags " + std::to_string(line_flags ^ LINE_TWO_SIDED) },
        { "door countdown", [&](auto& b) { put32(b, special[CLASS_DOOR].at + 32, 150); put32(b, special[CLASS_DOOR].at + 36, uint32_t(-1)); },
            "door " + index_of(CLASS_DOOR) + " waits 150 tics, -1 left" },
        { "plat count", [&](auto& b) { put32(b, special[CLASS_PLAT].at + 28, 30); put32(b, special[CLASS_PLAT].at + 32, 0x80000000); },
            "plat " + index_of(CLASS_PLAT) + " waits 30 tics, -2147483648 left" },
        { "light flash count", [&](auto& b) { put32(b, special[CLASS_FLASH].at + 16, uint32_t(-1)); },
            "light flash " + index_of(CLASS_FLASH) + " counts -1 tics" },
        { "strobe dark time", [&](auto& b) { put32(b, special[CLASS_STROBE].at + 28, 0x80000000); },
            "strobe " + index_of(CLASS_STROBE) + " counts -2147483648 tics" },
        { "floor special", [&](auto& b) { put32(b, special[CLASS_FLOOR].at + 28, 99); },
            "floor " + index_of(CLASS_FLOOR) + " leaves special 99" },
        { "floor flat marker", [&](auto& b) { b[special[CLASS_FLOOR].at + 32] = 0; b[special[CLASS_FLOOR].at + 33] = 0; },
            "floor " + index_of(CLASS_FLOOR) + " leaves flat 0" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        MF_WriteFile("doomsav5.dsg", bytes.data(), bytes.size());
        players[console_player].message = nullptr;
        std::vector<int64_t> before = game_fingerprint();
        load(P_SlotSaveName(5));
        EXPECT_EQ(save_fault, c.fault);
        EXPECT_STREQ(players[console_player].message, "bad savegame: not loaded.");
        EXPECT_EQ(game_fingerprint(), before);
        EXPECT_EQ(file_bytes(P_SlotSaveName(5)), bytes);
        EXPECT_EQ(file_bytes(P_SlotSaveName(0)), good);
    }
}

// Bytes changed at random either load or are reported; nothing reads outside the level.
TEST_F(Savegames, RandomDamageNeverCrashes)
{
    save(0);
    std::vector<uint8_t> const good = file_bytes(P_SlotSaveName(0));
    std::mt19937 random(1234);
    int32_t reported = 0;
    for (int32_t round = 0; round < 150; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int32_t hits = 1 + round % 4; hits > 0; --hits)
            bytes[random() % bytes.size()] = uint8_t(random());
        MF_WriteFile("doomsav4.dsg", bytes.data(), bytes.size());
        load(P_SlotSaveName(4));
        if (save_fault[0])
            ++reported;
        ASSERT_EQ(game_state, GameState::Level);
    }
    EXPECT_GT(reported, 0);
}

// The level boss's spitter aims at the spawn targets of the running game only: after a load,
// whether its list was never filled in this start (a game loaded right after start-up) or was
// filled before the save (with things the load throws away), and after a new level is set up.
// The shareware IWAD has no pictures of the spitter (a savegame with one would be refused), so
// the spitter is made after the load, and none of its sounds (they are kept quiet).
TEST_F(Savegames, TheSpitterAimsAtTheRunningGamesTargets)
{
    int32_t const volume = effects_volume;
    effects_volume = 0;
    struct Case {
        char const* what;
        bool woken_before;
        bool loaded; // else a new level is set up
        size_t targets_after;
    };
    Case const cases[] = {
        { "never woken in this start, then a game loaded", false, true, 2 },
        { "woken, then a game loaded", true, true, 2 },
        { "woken, then a new level set up", true, false, 0 },
    };
    save(6);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        load(P_SlotSaveName(6));
        MapObject const* player = players[console_player].thing;
        Fixed const x = player->x;
        Fixed const y = player->y;
        for (Fixed dx : { -64 * FIXED_ONE, 64 * FIXED_ONE })
            P_ThingCreate(x + dx, y + 256 * FIXED_ONE, player->z, THING_SPAWN_TARGET);
        if (c.woken_before) {
            MapObject* woken = P_ThingCreate(x, y - 256 * FIXED_ONE, SPAWN_ON_FLOOR, THING_SPITTER);
            AI_SpitterInit(woken);
            P_ThingDestroy(woken);
        }
        if (c.loaded) {
            save(1);
            load(P_SlotSaveName(1));
            ASSERT_STREQ(save_fault, "");
        } else {
            G_BeginGame(game_skill, 1, 2);
        }

        MapObject* spitter = P_ThingCreate(x, y - 256 * FIXED_ONE, SPAWN_ON_FLOOR, THING_SPITTER);
        P_ThingEnterState(spitter, thing_infos[THING_SPITTER].see_state + 1); // spits at once
        std::vector<MapObject const*> targets;
        std::vector<MapObject const*> cubes;
        for (Thinker* t = thinker_head.next; t != &thinker_head; t = t->next) {
            if (!P_IsMapObject(t))
                continue;
            MapObject const* thing = P_AsMapObject(t);
            if (thing->type == THING_SPAWN_TARGET)
                targets.push_back(thing);
            if (thing->type == THING_SPAWN_CUBE)
                cubes.push_back(thing);
        }
        ASSERT_EQ(targets.size(), c.targets_after);
        EXPECT_EQ(cubes.size(), targets.empty() ? 0u : 1u);
        if (!cubes.empty() && !targets.empty()) {
            EXPECT_EQ(cubes[0]->target, targets[0]);
        }
    }
    effects_volume = volume;
}

// A game too large for the original executables' savegame buffer is not saved, and the slot
// keeps its earlier file; without that limit it is saved.
TEST_F(Savegames, TooLargeForTheOldBufferIsNotSaved)
{
    save(2);
    std::vector<uint8_t> const earlier = file_bytes(P_SlotSaveName(2));
    MapObject const* player = players[console_player].thing;
    for (int32_t i = 0; i < 1200; ++i)
        P_ThingCreate(player->x, player->y, player->z, THING_PUFF);
    davevir_savegame_limit = 1;
    save(2);
    EXPECT_STREQ(players[console_player].message, "game not saved: savegame buffer overrun.");
    EXPECT_EQ(file_bytes(P_SlotSaveName(2)), earlier);
    EXPECT_EQ(MF_Find(P_TempSaveName()), nullptr);
    davevir_savegame_limit = 0;
    save(2);
    EXPECT_STREQ(players[console_player].message, "game saved.");
    EXPECT_GT(file_bytes(P_SlotSaveName(2)).size(), size_t(SAVE_BUFFER_LIMIT));
}

TEST(SavegameNames, SlotAndTemporaryFiles)
{
    EXPECT_STREQ(P_SlotSaveName(3), "doomsav3.dsg");
    EXPECT_STREQ(P_SlotSaveName(0), "doomsav0.dsg");
    EXPECT_STREQ(P_TempSaveName(), "temp.dsg");
}

}
