#include "doom/engine/game/g_state.h"
#include "doom/engine/level/p_init.h"
#include "doom/engine/level/p_setup.h"
#include "doom/engine/play/d_player.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_bsp.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/render/r_draw.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/render/r_plane.h"
#include "doom/engine/render/r_segs.h"
#include "doom/engine/render/r_things.h"

#include "render_support.h"
#include "support/doom_render_fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace vorla::doom::engine {

using vorla::test::engine_error;
using vorla::test::test_screen;

namespace {

// The sprites of the map thing types these tests show (the play simulation's spawning is
// replaced by the test's own, which stands every thing in its first frame).
std::map<int, int32_t> const sprite_of_type = { { 3004, SPR_POSS }, { 3001, SPR_TROO }, { 9, SPR_SPOS }, { 2035, SPR_BAR1 },
    { 2014, SPR_BON1 }, { 2015, SPR_BON2 }, { 2018, SPR_ARM1 }, { 2007, SPR_CLIP }, { 2008, SPR_SHEL }, { 2012, SPR_MEDI },
    { 2011, SPR_STIM }, { 2028, SPR_COLU }, { 48, SPR_ELEC }, { 2001, SPR_SHOT } };

// E1M1 loaded with its things as map objects, and the player at the first start.
class ShareWareView : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorla::test::add_shareware();
        vorla::test::use_test_screen();
        static bool ready = [] {
            screenblocks = 11;
            detaillevel = 0;
            R_Init();
            P_Init();
            return true;
        }();
        ASSERT_TRUE(ready);
        m_trap.emplace();
        P_LoadMap(1, 1, 0, 2);
        sky_flat = R_FlatNumForName("F_SKY1");
        sky_texture = R_TextureNumForName("SKY1");

        things.clear();
        for (MapThing const& spawned : vorla::test::doom_render_fakes::spawned) {
            if (spawned.type == 1) {
                place(player_body, spawned, 0);
            } else if (auto found = sprite_of_type.find(spawned.type); found != sprite_of_type.end()) {
                place(things.emplace_back(), spawned, found->second);
            }
        }
        player = {};
        player.thing = &player_body;
        player.view_z = player_body.z + 41 * FIXED_ONE;
        pistol = {};
        pistol.sprite = SPR_PISG;
        player.weapon_sprites[0] = { &pistol, -1, FIXED_ONE, 32 * FIXED_ONE };
    }

    void place(MapObject& thing, MapThing const& spawned, int sprite)
    {
        thing = {};
        thing.x = spawned.x * FIXED_ONE;
        thing.y = spawned.y * FIXED_ONE;
        thing.angle = Angle(ANGLE_45) * Angle(spawned.angle / 45);
        thing.sprite = sprite;
        thing.subsector = R_SubsectorAt(thing.x, thing.y);
        Sector* sector = thing.subsector->sector;
        thing.z = sector->floor_height;
        if (&thing != &player_body) {
            thing.sector_next = sector->thing_list;
            sector->thing_list = &thing;
        }
    }

    void draw(int32_t blocks, int32_t detail)
    {
        std::fill(std::begin(test_screen), std::end(test_screen), uint8_t(0));
        R_RequestViewSize(blocks, detail);
        R_ApplyViewSize();
        R_DrawPlayerView(&player);
    }

    MapObject player_body {};
    std::deque<MapObject> things;
    Player player {};
    ThingState pistol {};
    std::optional<vorla::test::FatalTrap> m_trap;
};

}

TEST_F(ShareWareView, RendererDataMatchesTheWad)
{
    // The counts the lumps themselves state or delimit.
    auto const* texture1 = static_cast<uint8_t const*>(W_CacheLumpByName("TEXTURE1", PU_CACHE));
    EXPECT_EQ(texture_count, int32_t(texture1[0] | texture1[1] << 8));
    EXPECT_EQ(W_FindLump("TEXTURE2"), -1);
    EXPECT_EQ(flat_count, W_GetNumForName("F_END") - W_GetNumForName("F_START") - 1);
    EXPECT_EQ(sprite_lump_count, W_GetNumForName("S_END") - W_GetNumForName("S_START") - 1);
    EXPECT_EQ(texture_count, 125);
    EXPECT_EQ(flat_count, 56);
    EXPECT_EQ(sprite_lump_count, 483);
    EXPECT_EQ(colormap_count, 34);

    // Names, case-insensitive, and their failures.
    int32_t startan = R_TextureNumForName("startan3");
    EXPECT_EQ(std::string(textures[startan]->name, 8), "STARTAN3");
    EXPECT_EQ(R_TextureNumForName("-"), 0);
    EXPECT_EQ(R_FindTextureNumber("NOSUCH"), -1);
    EXPECT_EQ(engine_error([] { R_TextureNumForName("NOSUCH"); }), "DOOM error: R_TextureNumForName: NOSUCH not found");
    EXPECT_EQ(R_FlatNumForName("FLOOR4_8"), W_GetNumForName("FLOOR4_8") - first_flat);
    EXPECT_EQ(engine_error([] { R_FlatNumForName("NOFLAT12345"); }), "DOOM error: R_FlatNumForName: NOFLAT12 not found");
    EXPECT_EQ(engine_error([] { R_FlatNumForName("PLAYPAL"); }), "DOOM error: R_FlatNumForName: PLAYPAL is not a flat");

    // Sprite sizes come from the picture headers.
    int32_t lump = W_GetNumForName("PLAYA1");
    auto const* patch = static_cast<Patch const*>(W_CacheLumpNum(lump, PU_CACHE));
    EXPECT_EQ(sprite_width[lump - first_sprite_lump], patch->width * FIXED_ONE);
    EXPECT_EQ(sprite_top_offset[lump - first_sprite_lump], patch->topoffset * FIXED_ONE);
    // Every sprite of the game is built; those the shareware episode lacks have no frames.
    EXPECT_EQ(sprite_count, NUM_SPRITES);
    EXPECT_EQ(sprites[SPR_PLAY].frame_count, 23); // A..W
    EXPECT_EQ(sprites[SPR_PLAY].frames[0].rotate, 1);
    EXPECT_EQ(sprites[SPR_BAR1].frames[0].rotate, 0);
    EXPECT_EQ(sprites[SPR_CYBR].frame_count, 0);
}

TEST_F(ShareWareView, TheWalkGoesFrontToBack)
{
    draw(11, 0);
    // Every subsector in the order of a full front-to-back walk; the renderer visits a
    // subsequence of it (hidden subtrees skipped).
    std::vector<int32_t> full_order;
    std::function<void(int32_t)> walk = [&](int32_t n) {
        if (n & NODE_SUBSECTOR) {
            full_order.push_back(n & 0x7FFF);
            return;
        }
        int32_t side = R_NodeSide(view_x, view_y, &nodes[n]);
        walk(nodes[n].children[side]);
        walk(nodes[n].children[side ^ 1]);
    };
    walk(node_count - 1);
    std::vector<int32_t> rank(static_cast<size_t>(subsector_count));
    for (size_t i = 0; i < full_order.size(); ++i)
        rank[size_t(full_order[i])] = int32_t(i);
    auto subsector_of = [](Seg const* seg) {
        for (int32_t i = 0; i < subsector_count; ++i) {
            if (seg >= segs + subsectors[i].first_seg && seg < segs + subsectors[i].first_seg + subsectors[i].seg_count)
                return i;
        }
        return -1;
    };
    ASSERT_GT(wall_record_count, 20);
    // The first walls drawn are those of the viewer's own subsector or the next ones.
    int32_t last_rank = -1;
    for (int32_t i = 0; i < wall_record_count; ++i) {
        int32_t subsector = subsector_of(wall_records[i].seg);
        ASSERT_GE(rank[size_t(subsector)], last_rank) << "record " << i;
        last_rank = rank[size_t(subsector)];
    }
    EXPECT_EQ(full_order[0], R_SubsectorAt(view_x, view_y) - subsectors);

    // One-sided walls close their columns: no two of them share a column.
    std::vector<int> solid_cover(320);
    for (int32_t i = 0; i < wall_record_count; ++i) {
        if (wall_records[i].seg->back_sector)
            continue;
        for (int32_t x = wall_records[i].x1; x <= wall_records[i].x2; ++x)
            ASSERT_EQ(++solid_cover[size_t(x)], 1) << x;
    }
    // After the walk one solid range (swallowing both sentinels) covers the whole view.
    ASSERT_EQ(solid_ranges_end - solid_ranges, 1);
    EXPECT_LT(solid_ranges[0].first, 0);
    EXPECT_GT(solid_ranges[0].last, 319);
}

TEST_F(ShareWareView, E1M1Views)
{
    struct Case {
        char const* name;
        int x, y; // 0, 0: the player start
        Angle angle;
        int32_t blocks;
        int32_t detail;
        void (*setup)(Player& player, std::deque<MapObject>& things);
        uint32_t crc;
    };
    auto plain = [](Player&, std::deque<MapObject>&) {};
    Case const cases[] = {
        { "e1m1-start", 0, 0, 0, 11, 0, plain, 0x8E8E92B0 },
        { "e1m1-start-low", 0, 0, 0, 11, 1, plain, 0x02DA7F5E },
        { "e1m1-start-small", 0, 0, 0, 7, 0, plain, 0x88EA7095 },
        // Sprites behind a masked grate; the nearest zombie as a shadow, the next in a
        // player's colours; the weapon flickering with invisibility.
        { "e1m1-grate", 2600, -4256, 0, 11, 0,
            [](Player& player, std::deque<MapObject>& things) {
                for (MapObject& thing : things) {
                    if (thing.x == 2736 * FIXED_ONE && thing.y == -4256 * FIXED_ONE)
                        thing.flags |= TF_SHADOW;
                    if (thing.x == 2736 * FIXED_ONE && thing.y == -4304 * FIXED_ONE) {
                        thing.sprite = SPR_PLAY; // a marine, whose green shows the translation
                        thing.flags |= 2u << TF_TRANSLATION_SHIFT;
                    }
                }
                player.powers[PW_INVISIBILITY] = 200;
            },
            0x92FAEF58 },
        // The sky stays bright under the invulnerability colormap.
        { "e1m1-court", 1500, -3200, 0, 11, 0, [](Player& player, std::deque<MapObject>&) { player.fixed_colormap = 32; },
            0x0EBFBA66 },
        { "e1m1-computers", 2000, -2500, 0, 10, 1, plain, 0xF7CB3AFA },
    };
    for (Case const& c : cases) {
        SetUp();
        if (c.x != 0 || c.y != 0) {
            player_body.x = c.x * FIXED_ONE;
            player_body.y = c.y * FIXED_ONE;
            player_body.angle = c.angle;
            player_body.subsector = R_SubsectorAt(player_body.x, player_body.y);
            player.view_z = player_body.subsector->sector->floor_height + 41 * FIXED_ONE;
        }
        c.setup(player, things);
        draw(c.blocks, c.detail);
        if (c.blocks < 10) {
            R_FillBackground();
            R_DrawBorderEdges();
        }
        vorla::test::write_screen_png(c.name);
        EXPECT_EQ(vorla::test::screen_crc(), c.crc) << c.name;
    }
}

}
