/*
 * Tests the status bar drawn over a running level: which widgets redraw and when, how the face is
 * chosen from health, damage, attacks and pick-ups, how long each face stays, which palette tint
 * is picked, and how the widget library refuses positions outside the bar. The fixture extends the
 * level-screen test and adds helpers over test_screen, a 320-wide buffer of palette indices. Those
 * helpers paint areas with a marker colour and check whether a later draw covered them, and they
 * compare areas against st_background, which starts at row ST_Y. Face cases call ST_Tick directly
 * to step the face logic one tic at a time, reading face_index and face_timer. Some cases pin
 * exact CRCs of the screen or of the presented frame.
 */
#include "doom/engine/game/m_controls.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/math/tables.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_inter.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/screens/st_lib.h"
#include "doom/engine/system/i_video.h"

#include "level_screen_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vorla::doom::engine {

using vorla::test::engine_error;
using vorla::test::screen_crc;
using vorla::test::test_screen;

namespace {

class StatusBar : public vorla::test::LevelScreenTest {
protected:
    // The console player unhurt, with nothing going on, and the face back at rest.
    static void calm()
    {
        // Resets every input the face reacts to. The 80 tics then let any running face expire,
        // since the longest face timed below, the grin, lasts 70.
        Player& p = player();
        p.health = 100;
        p.damage_count = p.bonus_count = p.attack_down = p.cheats = 0;
        p.attacker = nullptr;
        std::memset(p.powers, 0, sizeof p.powers);
        for (int32_t i = 0; i < 80; ++i)
            ST_Tick();
    }

    // Row-major index: point (143, 168) is byte 168*320 + 143 = 53903.
    static uint8_t* screen_at(int32_t x, int32_t y) { return &test_screen[y * 320 + x]; }

    // Whether the screen area shows the bare bar.
    static bool shows_background(int32_t x, int32_t y, int32_t width, int32_t height)
    {
        for (int32_t row = y; row < y + height; ++row) {
            // The background buffer starts at the bar's top row, so rows are offset by ST_Y; y
            // must not lie above the bar.
            if (std::memcmp(screen_at(x, row), st_background + (row - ST_Y) * 320 + x, size_t(width)) != 0)
                return false;
        }
        return true;
    }

    // Paints a marker colour (251 by default) so a later draw shows whether it covered the area.
    static void paint(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t colour = 251)
    {
        for (int32_t row = y; row < y + height; ++row)
            std::memset(screen_at(x, row), colour, size_t(width));
    }

    static bool painted(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t colour = 251)
    {
        for (int32_t row = y; row < y + height; ++row) {
            for (int32_t column = x; column < x + width; ++column) {
                if (*screen_at(column, row) != colour)
                    return false;
            }
        }
        return true;
    }

    // The bar's own pictures, kept static as the bar keeps them (a cache request would let
    // the zone purge them under the bar).
    static Patch const* bar_picture(std::string const& name)
    {
        return static_cast<Patch const*>(W_CacheLumpByName(name.c_str(), PU_STATIC));
    }

    static uint32_t frame_crc()
    {
        // Presenting converts test_screen through the current palette into frame_rgba, so this
        // CRC, unlike screen_crc, also reflects the tint.
        I_PresentFrame();
        return uint32_t(crc32(0, reinterpret_cast<uint8_t const*>(frame_rgba), sizeof frame_rgba));
    }
};

// The face's area and one key box, by their widget positions.
constexpr int32_t FACE_X = 143, FACE_Y = 168, FACE_WIDTH = 24, FACE_HEIGHT = 29;
constexpr int32_t KEY_X = 239, KEY_Y = 171, KEY_WIDTH = 7, KEY_HEIGHT = 5;

}

TEST_F(StatusBar, LevelStartsWithTheWholeBar)
{
    tics(1);
    draw(true);
    vorla::test::write_screen_png("status_e1m1_start");
    // A pinned CRC of the whole screen after the first full draw; any change to a bar graphic or
    // its position changes it.
    EXPECT_EQ(screen_crc(), 1355006063u);
    EXPECT_EQ(st_palette, 0);
    EXPECT_GE(face_index, 0);
    EXPECT_LE(face_index, 2);

    // A full-screen view has no bar; the automap brings it back.
    R_RequestViewSize(11, 0);
    R_ApplyViewSize();
    std::memset(test_screen, 0, sizeof test_screen);
    ST_ForceRedraw();
    ST_DrawBar(true, false);
    // After switching to the full-screen view the bar area stays at the cleared 0 even after a
    // forced redraw, so nothing of the bar is drawn.
    EXPECT_TRUE(painted(0, ST_Y, 320, ST_HEIGHT, 0));
}

TEST_F(StatusBar, WidgetsRedrawOnlyWhenTheyChange)
{
    tics(1);
    draw(true);
    calm();
    // A second draw after calm settles every widget, so the painting below tests unchanged widgets
    // only.
    draw();

    // Unchanged icons are left alone; numbers are drawn every frame.
    paint(FACE_X, FACE_Y, FACE_WIDTH, FACE_HEIGHT);
    paint(KEY_X, KEY_Y, KEY_WIDTH, KEY_HEIGHT);
    paint(60, 171, 30, 16); // the health digits
    draw();
    EXPECT_TRUE(painted(FACE_X, FACE_Y, FACE_WIDTH, FACE_HEIGHT));
    EXPECT_TRUE(painted(KEY_X, KEY_Y, KEY_WIDTH, KEY_HEIGHT));
    // The health digits covered the paint, while the unchanged face and key did not.
    EXPECT_FALSE(painted(60, 171, 30, 16));

    // A new face is drawn over the old one's area; a refresh draws everything.
    player().health = 0;
    ST_Tick();
    draw();
    EXPECT_EQ(face_index, ST_FACE_DEAD);
    EXPECT_FALSE(painted(FACE_X, FACE_Y, FACE_WIDTH, FACE_HEIGHT));
    draw(true);
    EXPECT_TRUE(shows_background(KEY_X, KEY_Y, KEY_WIDTH, KEY_HEIGHT));

    // A key shows when taken; losing it leaves it drawn until the next full redraw.
    player().cards[CARD_BLUE] = 1;
    ST_Tick();
    draw();
    EXPECT_FALSE(shows_background(KEY_X, KEY_Y, KEY_WIDTH, KEY_HEIGHT));
    player().cards[CARD_BLUE] = 0;
    ST_Tick();
    draw();
    // Losing the key does not clear its box; only the full redraw below restores the background.
    EXPECT_FALSE(shows_background(KEY_X, KEY_Y, KEY_WIDTH, KEY_HEIGHT));
    draw(true);
    EXPECT_TRUE(shows_background(KEY_X, KEY_Y, KEY_WIDTH, KEY_HEIGHT));
    // The skull key wins the box over the card of the same colour.
    player().cards[CARD_BLUE] = player().cards[CARD_BLUE_SKULL] = 1;
    ST_Tick();
    draw();
    // Saves the key box's top row while both blue keys are held; it then matches the row with only
    // the skull key, so the skull key was the one shown.
    std::vector<uint8_t> both(screen_at(KEY_X, KEY_Y), screen_at(KEY_X, KEY_Y) + KEY_WIDTH);
    player().cards[CARD_BLUE] = 0;
    ST_Tick();
    draw(true);
    EXPECT_EQ(std::vector<uint8_t>(screen_at(KEY_X, KEY_Y), screen_at(KEY_X, KEY_Y) + KEY_WIDTH), both);

    // Weapons without ammunition show no ready count.
    player().ready_weapon = WP_FIST;
    ST_Tick();
    draw();
    // The ready-ammunition area, columns 2 to 43 and rows 171 to 186, stays bare with the fist.
    EXPECT_TRUE(shows_background(2, 171, 42, 16));
    player().ready_weapon = WP_PISTOL;
    ST_Tick();
    draw();
    EXPECT_FALSE(shows_background(2, 171, 42, 16));

    // The automap's opening notice redraws the whole bar.
    paint(FACE_X, FACE_Y, FACE_WIDTH, FACE_HEIGHT);
    // The automap's opening notice arrives as a key-up event carrying AM_NOTICE_OPENED.
    post(EventType::KeyUp, AM_NOTICE_OPENED, 0);
    draw();
    EXPECT_FALSE(painted(FACE_X, FACE_Y, FACE_WIDTH, FACE_HEIGHT));
}

TEST_F(StatusBar, WeaponsShowTheFirstFrameTheAutomapBringsTheBar)
{
    // The view starts full-screen, so the bar is absent until the automap key brings it back.
    R_RequestViewSize(11, 0);
    R_ApplyViewSize();
    tics(2);
    draw();
    press(key_map_toggle);
    draw();
    auto arms = [] {
        std::vector<uint8_t> area;
        // Collects columns 109 to 146 of rows 172 to 191, the area of the weapon numbers on the
        // arms panel.
        for (int32_t row = 172; row < 192; ++row)
            area.insert(area.end(), screen_at(109, row), screen_at(147, row));
        return area;
    };
    std::vector<uint8_t> first = arms();
    // The weapon numbers stand on the arms panel: drawing the bare panel again hides them.
    V_DrawPatch(104, 168, bar_picture("STARMS"));
    EXPECT_NE(first, arms());
}

TEST_F(StatusBar, FaceFollowsHealthDamageAndWeapons)
{
    tics(1);
    MapObject* body = player().thing;
    body->angle = 0; // east
    MapObject attacker {};
    // Places the attacker dx, dy map units from the body, which faces east, and gives a damage
    // count of 10 so the face reacts to it.
    auto attacker_at = [&](Fixed dx, Fixed dy) {
        attacker.x = body->x + dx * FIXED_ONE;
        attacker.y = body->y + dy * FIXED_ONE;
        player().attacker = &attacker;
        player().damage_count = 10;
    };
    struct Case {
        char const* name;
        std::function<void()> set;
        int32_t tics;
        // The loop below reads 16 as any of 16 to 18, the three straight faces of that set, as -1
        // stands for 0 to 2.
        int32_t face; // -1: any straight face of the first pain level
    };
    Case const cases[] = {
        { "at rest", [] {}, 1, -1 },
        { "overhealed looks unhurt", [] { player().health = 200; }, 1, -1 },
        { "half health", [] { player().health = 50; }, 17, 16 + 0 },
        { "dead at once", [] { player().health = 0; }, 1, ST_FACE_DEAD },
        { "hit head-on", [&] { attacker_at(100, 10); }, 1, ST_FACE_RAMPAGE },
        { "hit from the right", [&] { attacker_at(10, -100); }, 1, ST_FACE_TURN_RIGHT },
        { "hit from the left", [&] { attacker_at(10, 100); }, 1, ST_FACE_TURN_LEFT },
        { "hit from behind on the right", [&] { attacker_at(-100, -20); }, 1, ST_FACE_TURN_RIGHT },
        { "hurt by the floor", [] { player().damage_count = 5; }, 1, ST_FACE_RAMPAGE },
        { "hurt while healed a lot", [] {
             // The first tic records health 40; the jump to 70 while hurt then gives the ouch face
             // of the set at offset 8.
             player().health = 40;
             ST_Tick();
             player().health = 70;
             player().damage_count = 5;
         },
            1, 8 + ST_FACE_OUCH },
        { "new weapon", [] {
             player().bonus_count = 6;
             // Toggling ownership makes the weapon set change whatever it held before; the bonus
             // count must be set as well.
             player().weapon_owned[WP_CHAINGUN] = !player().weapon_owned[WP_CHAINGUN];
         },
            70, ST_FACE_EVIL_GRIN },
        { "hurt while healed from the level start's mark to the most", [] {
             // ST_StartLevel records the health as its mark; the rise to INT32_MAX while hurt
             // still gives the ouch face at offset 0.
             ST_StartLevel();
             player().health = INT32_MAX;
             player().damage_count = 5;
         },
            1, ST_FACE_OUCH },
        { "god mode", [] { player().cheats = CF_GOD_MODE; }, 1, ST_FACE_GOD },
        { "invulnerable", [] { player().powers[PW_INVULNERABILITY] = 100; }, 1, ST_FACE_GOD },
        { "firing a while", [] { player().attack_down = 1; }, 71, ST_FACE_RAMPAGE },
        { "firing a little", [] { player().attack_down = 1; }, 70, -1 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from rest, so no face or timer carries over from the case before.
        calm();
        c.set();
        for (int32_t i = 0; i < c.tics; ++i)
            ST_Tick();
        if (c.face == -1) {
            EXPECT_GE(face_index, 0);
            EXPECT_LE(face_index, 2);
        } else if (c.face == 16) {
            EXPECT_GE(face_index, 16);
            EXPECT_LE(face_index, 18);
        } else {
            EXPECT_EQ(face_index, c.face);
        }
    }
}

TEST_F(StatusBar, FacesLastTheirTime)
{
    tics(1);
    // The number of tics a face shows from the tic that chose it.
    auto lasting = [] {
        // Counts the tic that chose the face, then each further tic until face_timer reaches 0.
        int32_t shown = 1;
        while (face_timer != 0) {
            ST_Tick();
            ++shown;
        }
        return shown;
    };
    calm();
    // Waits for the tic on which a straight face was just chosen with timer 16, so it shows for 16
    // + 1 = 17 tics.
    while (face_timer != 16)
        ST_Tick();
    EXPECT_EQ(lasting(), 17);

    calm();
    player().damage_count = 3;
    ST_Tick();
    player().damage_count = 0;
    EXPECT_EQ(lasting(), 35);

    calm();
    player().bonus_count = 6;
    player().weapon_owned[WP_MISSILE] = !player().weapon_owned[WP_MISSILE];
    ST_Tick();
    player().bonus_count = 0;
    EXPECT_EQ(lasting(), 70);
    // Once the grin's 70 tics are over, the next tic returns to a straight face.
    ST_Tick();
    EXPECT_LE(face_index, 2);

    // The rapid-fire face stays while the attack is held, and goes at once when released.
    calm();
    player().attack_down = 1;
    for (int32_t i = 0; i < 200; ++i)
        ST_Tick();
    EXPECT_EQ(face_index, ST_FACE_RAMPAGE);
    player().attack_down = 0;
    ST_Tick();
    EXPECT_LE(face_index, 2);
}

// The face's random choice comes from the misc generator: the game's stays where it was.
TEST_F(StatusBar, FaceNeverDrawsFromThePlayGenerator)
{
    tics(1);
    int32_t play = play_random_index;
    int32_t misc = misc_random_index;
    for (int32_t i = 0; i < 50; ++i)
        ST_Tick();
    EXPECT_EQ(play_random_index, play);
    // The misc index moves by exactly one per tic and wraps at 256, so each tic draws once from
    // the misc generator and never from the play generator.
    EXPECT_EQ(misc_random_index, (misc + 50) & 0xFF);
}

TEST_F(StatusBar, PaletteTintsInOrderAndStrength)
{
    tics(1);
    // PLAYPAL holds palettes of 768 bytes each; palette n starts at byte 768*n.
    auto const* palettes = static_cast<uint8_t const*>(W_CacheLumpByName("PLAYPAL", PU_CACHE));
    struct Case {
        char const* name;
        int32_t damage, bonus, strength, suit;
        GameVersion version;
        int32_t palette;
    };
    Case const cases[] = {
        { "nothing", 0, 0, 0, 0, GameVersion::V1_9, 0 },
        { "a scratch", 1, 0, 0, 0, GameVersion::V1_9, 2 },
        { "hurt", 20, 0, 0, 0, GameVersion::V1_9, 4 },
        { "hurt badly", 100, 0, 0, 0, GameVersion::V1_9, 8 },
        { "berserk fresh", 0, 0, 1, 0, GameVersion::V1_9, 3 },
        { "berserk worn off", 0, 0, 768, 0, GameVersion::V1_9, 0 },
        { "berserk under more damage", 30, 0, 1, 0, GameVersion::V1_9, 5 },
        { "a pick-up", 0, 1, 0, 0, GameVersion::V1_9, 10 },
        { "many pick-ups", 0, 40, 0, 0, GameVersion::V1_9, 12 },
        { "damage wins over a pick-up", 8, 6, 0, 0, GameVersion::V1_9, 2 },
        { "radiation suit", 0, 0, 0, 1000, GameVersion::V1_9, 13 },
        { "suit running out, off", 0, 0, 0, 100, GameVersion::V1_9, 0 },
        { "suit running out, on", 0, 0, 0, 104, GameVersion::V1_9, 13 },
        { "a pick-up wins over the suit", 0, 3, 0, 1000, GameVersion::V1_9, 10 },
        { "the green game's damage", 20, 0, 0, 0, GameVersion::Chex, 13 },
        // Counts play never makes pick no palette outside PLAYPAL and no overflowing sum.
        { "a damage count below 0", -100, 0, 0, 0, GameVersion::V1_9, 0 },
        { "a bonus count below 0", 0, -5, 0, 0, GameVersion::V1_9, 0 },
        { "the most damage", INT32_MAX, 0, 0, 0, GameVersion::V1_9, 8 },
        { "the most pick-ups", 0, INT32_MAX, 0, 0, GameVersion::V1_9, 12 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        game_version = c.version;
        player().damage_count = c.damage;
        player().bonus_count = c.bonus;
        player().powers[PW_STRENGTH] = c.strength;
        player().powers[PW_IRON_FEET] = c.suit;
        // The draw loads the chosen palette. Loading the expected palette by hand must then leave
        // palette_words unchanged, which proves the draw loaded that palette.
        draw();
        EXPECT_EQ(st_palette, c.palette);
        uint32_t shown[256];
        std::memcpy(shown, palette_words, sizeof shown);
        I_LoadPalette(palettes + 768 * c.palette);
        EXPECT_EQ(std::memcmp(shown, palette_words, sizeof shown), 0);
    }
    game_version = GameVersion::V1_9;

    // A level start puts the normal palette back.
    player().damage_count = 50;
    draw();
    // After a new game begins, the palette must be the normal one again, despite the damage count
    // of 50 set before.
    G_BeginGame(2, 1, 1);
    uint32_t shown[256];
    std::memcpy(shown, palette_words, sizeof shown);
    // Fetched again: loading the level may have purged the cached lump.
    I_LoadPalette(static_cast<uint8_t const*>(W_CacheLumpByName("PLAYPAL", PU_CACHE)));
    EXPECT_EQ(std::memcmp(shown, palette_words, sizeof shown), 0);
}

TEST_F(StatusBar, DamageTurnsTheFaceAndTintsTheScreen)
{
    tics(1);
    draw(true);
    MapObject* body = player().thing;
    // The body faces north and the imp stands 96 units east, which is on the body's right, so the
    // face turns right.
    body->angle = ANGLE_90; // north; the imp stands to the east, on the right
    MapObject* imp = P_ThingCreate(body->x + 96 * FIXED_ONE, body->y, body->z, THING_IMP);
    P_ThingDamage(body, imp, imp, 15);
    tics(1);
    draw();
    // 15 damage takes 100 health to 85, and the damage tint picked for it is palette 3.
    EXPECT_EQ(player().health, 85);
    EXPECT_EQ(face_index, ST_FACE_TURN_RIGHT);
    EXPECT_EQ(st_palette, 3);
    // The frame CRC includes the tint, unlike the screen CRC.
    EXPECT_EQ(frame_crc(), 3069109615u);
    vorla::test::write_frame_png("status_e1m1_damage", frame_rgba);
}

TEST_F(StatusBar, WidgetsOutsideTheBarAreRefusedAndNegativesClamped)
{
    tics(1);
    int32_t value = 5;
    bool on = true;
    Patch const* digit = bar_picture("STTNUM0");
    Patch const* digits[10];
    std::fill(std::begin(digits), std::end(digits), digit);
    StNumber number;
    // Every digit uses STTNUM0. A y of 160 lies above ST_Y, so the first update is refused.
    STlib_InitNumber(&number, 100, 160, digits, &value, &on, 3);
    EXPECT_EQ(engine_error([&] { STlib_UpdateNumber(&number); }), "DOOM error: drawNum: n->y - ST_Y < 0");
    StMultIcon icon;
    int32_t index = 0;
    STlib_InitMultIcon(&icon, 100, 160, digits, &index, &on);
    // With index 0 the update passes; the update after the index changes to 1 is refused.
    updateMultIcon(&icon, false);
    index = 1;
    EXPECT_EQ(engine_error([&] { updateMultIcon(&icon, false); }), "DOOM error: updateMultIcon: y - ST_Y < 0");
    StBinIcon bin;
    bool shown = true;
    STlib_InitBinIcon(&bin, 100, 160, digit, &shown, &on);
    EXPECT_EQ(engine_error([&] { updateBinIcon(&bin, true); }), "DOOM error: updateBinIcon: y - ST_Y < 0");
    // Below the bar is outside its buffer too.
    STlib_InitNumber(&number, 100, 190, digits, &value, &on, 3);
    EXPECT_EQ(engine_error([&] { STlib_UpdateNumber(&number); }),
        "DOOM error: STlib: 42x16 at (58, 190) is outside the status bar");

    // Negative numbers are clamped to what their digits hold and get a minus sign.
    Patch const* tall[10];
    for (int32_t i = 0; i < 10; ++i)
        tall[i] = bar_picture("STTNUM" + std::to_string(i));
    STlib_InitNumber(&number, 100, 171, tall, &value, &on, 2);
    // Two digit places hold at most -9, so -250 is drawn as one 9 with a minus sign 8 pixels left
    // of it.
    value = -250;
    STlib_UpdateNumber(&number);
    std::vector<uint8_t> drawn(screen_at(60, 180), screen_at(100, 180));
    int32_t width = tall[0]->width;
    // Builds the expected row by hand: restore both digit places, draw a 9 in the last one, then
    // the minus 8 pixels further left.
    STlib_RestoreBackground(100 - 2 * width, 171, 2 * width, tall[0]->height, "");
    V_DrawPatch(100 - width, 171, tall[9]);
    V_DrawPatch(100 - width - 8, 171, bar_picture("STTMINUS"));
    EXPECT_EQ(drawn, std::vector<uint8_t>(screen_at(60, 180), screen_at(100, 180)));
}

}
