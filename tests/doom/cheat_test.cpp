/*
 * Tests the cheat code matcher on its own, then types whole cheats into a running level and checks
 * the message each leaves and what it changes in the player, its powers, the music and the pending
 * new game. The Cheats fixture types through typed, which clears the player's message first, so
 * only the new cheat's message is read back. The tests change game-wide globals such as skill,
 * mode, version, mission and the network flag. TearDown puts them back to shareware, version 1.9,
 * the first game, skill 2 and single play for the next test.
 */
#include "doom/engine/screens/st_cheats.h"

#include "doom/engine/game/g_game.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/screens/hu_messages.h"

#include "level_screen_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorla::doom::engine {

TEST(CheatMatcher, MatchesSequencesAndCollectsParameters)
{
    // One typed string per case: completed lists the index in typed of each character on which
    // CHT_Match reported a finished cheat, and last_parameters is what CHT_Params gives after the
    // last finish.
    struct Case {
        char const* sequence;
        int32_t parameters;
        char const* typed;
        std::vector<size_t> completed; // positions in `typed`
        char const* last_parameters;
    };
    // Trace for xab7ab93: x fails, a and b match, then 7 and a are taken as the two parameters, so
    // index 4 finishes with "7a". The b at 5 then fails against a fresh start, and nothing after
    // it matches.
    Case const cases[] = {
        { "abc", 0, "abc", { 2 }, "" },
        { "abc", 0, "xabcabc", { 3, 6 }, "" },
        { "abc", 0, "abxabc", { 5 }, "" },
        // A mismatch starts over without trying the character as a first one.
        { "abc", 0, "aabc", {}, "" },
        { "ab", 2, "ab12", { 3 }, "12" },
        { "ab", 2, "ab1", {}, "" },
        // After the sequence any two characters are parameters.
        { "ab", 2, "ababab", { 3 }, "ab" },
        { "ab", 2, "xab7ab93", { 4 }, "7a" },
        { "ab", 2, "ab12ab34", { 3, 7 }, "34" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.sequence) + " / " + c.typed);
        CheatSeq cheat = CHT_Sequence(c.sequence, c.parameters);
        std::vector<size_t> completed;
        // Characters go through one matcher in order, so the state left by earlier characters
        // decides what later ones do.
        for (size_t i = 0; c.typed[i]; ++i) {
            if (CHT_Match(&cheat, c.typed[i]))
                completed.push_back(i);
        }
        EXPECT_EQ(completed, c.completed);
        // Parameters are read only after a finish. Cases with no finish carry an empty
        // last_parameters that is never checked.
        if (!completed.empty()) {
            char buffer[5];
            CHT_Params(&cheat, buffer);
            EXPECT_STREQ(buffer, c.last_parameters);
        }
    }
}

namespace {

class Cheats : public vorla::test::LevelScreenTest {
protected:
    void SetUp() override
    {
        // When the base fixture has skipped the test, setup stops here, so no tic runs.
        LevelScreenTest::SetUp();
        if (IsSkipped())
            return;
        // One tic runs before any cheat, and any message is cleared so the first typed call starts
        // from none.
        tics(1);
        player().message = nullptr;
    }

    void TearDown() override
    {
        // Restores every global the tests below change, so the next test starts at skill 2 in a
        // single-player shareware first-game setup.
        game_skill = 2;
        game_mode = GameMode::Shareware;
        game_version = GameVersion::V1_9;
        game_mission = GameMission::Doom;
        net_game = false;
    }

    // Types `text` and returns the message it left (empty for none).
    static std::string typed(std::string const& text)
    {
        // Clearing first means an earlier cheat's message is never read back as this one's; a
        // refused cheat reads back as the empty string.
        player().message = nullptr;
        type(text);
        return message();
    }
};

}

TEST_F(Cheats, PlayerCheatsAct)
{
    Player& p = player();
    // Health is lowered first so the god-mode cheat is seen restoring 100 on both the player and
    // its map object.
    p.health = 50;
    EXPECT_EQ(typed("vexab"), "Degreelessness Mode On");
    EXPECT_TRUE(p.cheats & CF_GOD_MODE);
    EXPECT_EQ(p.health, 100);
    EXPECT_EQ(p.thing->health, 100);
    EXPECT_EQ(typed("vexab"), "Degreelessness Mode Off");
    EXPECT_FALSE(p.cheats & CF_GOD_MODE);

    // gurn gives 200 armour of type 2, every weapon and each ammo type up to its maximum, but
    // leaves every key card at 0; jomut then sets every card to 1.
    EXPECT_EQ(typed("gurn"), "Ammo (no keys) Added");
    EXPECT_EQ(p.armor_points, 200);
    EXPECT_EQ(p.armor_type, 2);
    for (int32_t owned : p.weapon_owned)
        EXPECT_EQ(owned, 1);
    for (int32_t i = 0; i < NUM_AMMO; ++i)
        EXPECT_EQ(p.ammo[i], p.max_ammo[i]);
    for (int32_t card : p.cards)
        EXPECT_EQ(card, 0);
    EXPECT_EQ(typed("jomut"), "Very Happy Ammo Added");
    for (int32_t card : p.cards)
        EXPECT_EQ(card, 1);

    // The first game's no-clipping cheat; the other spelling belongs to the second game.
    EXPECT_EQ(typed("fenmor"), "");
    EXPECT_EQ(typed("wexlorbant"), "No Clipping Mode ON");
    EXPECT_TRUE(p.cheats & CF_NO_CLIP);
    EXPECT_EQ(typed("wexlorbant"), "No Clipping Mode OFF");
    // With the mission switched to the second game, the two no-clipping spellings swap roles:
    // wexlorbant is refused and fenmor toggles.
    game_mission = GameMission::Doom2;
    EXPECT_EQ(typed("wexlorbant"), "");
    EXPECT_EQ(typed("fenmor"), "No Clipping Mode ON");
    EXPECT_EQ(typed("fenmor"), "No Clipping Mode OFF");
    EXPECT_FALSE(p.cheats & CF_NO_CLIP);

    // The position cheat prints the angle and x, y in hex; the casts make negative coordinates
    // print as their 32-bit two's-complement digits.
    int32_t x = p.thing->x, y = p.thing->y;
    p.thing->angle = ANGLE_90;
    // Worst case: the fixed text "ang=0x", ";x,y=(0x", ",0x" and ")" is 18 characters and three
    // 8-digit numbers add 24, so 42 plus the terminator fits in 52.
    char expected[52];
    std::snprintf(expected, sizeof expected, "ang=0x%x;x,y=(0x%x,0x%x)", ANGLE_90, uint32_t(x), uint32_t(y));
    EXPECT_EQ(typed("klavoru"), expected);
}

TEST_F(Cheats, PowerCheatsToggle)
{
    Player& p = player();
    // Typed alone, trasquel leaves the hint listing the power letters.
    EXPECT_EQ(typed("trasquel"), "inVuln, Str, Inviso, Rad, Allmap, or Lite-amp");
    // The power's letter may follow the hint.
    EXPECT_EQ(typed("l"), "Power-up Toggled");
    // Infrared is given for 120 * 35 = 4200 tics, then zeroed so the table's l case starts from
    // off.
    EXPECT_EQ(p.powers[PW_INFRARED], 120 * 35);
    p.powers[PW_INFRARED] = 0;
    // given is the power's value after one toggle and taken its value after a second. Timed powers
    // drop to 1 so they end on the next tic, strength drops to 0, and the map power stays at 1.
    struct Case {
        char letter;
        int32_t power;
        int32_t given;
        int32_t taken; // what a second toggle leaves
    };
    Case const cases[] = {
        { 'v', PW_INVULNERABILITY, 30 * 35, 1 },
        { 's', PW_STRENGTH, 1, 0 },
        { 'i', PW_INVISIBILITY, 60 * 35, 1 },
        { 'r', PW_IRON_FEET, 60 * 35, 1 },
        { 'a', PW_ALL_MAP, 1, 1 },
        { 'l', PW_INFRARED, 120 * 35, 1 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(typed(std::string("trasquel") + c.letter), "Power-up Toggled");
        EXPECT_EQ(p.powers[c.power], c.given);
        EXPECT_EQ(typed(std::string("trasquel") + c.letter), "Power-up Toggled");
        EXPECT_EQ(p.powers[c.power], c.taken);
    }
    // Toggled-off powers run out on the next tic.
    tics(1);
    EXPECT_EQ(p.powers[PW_INVULNERABILITY], 0);
    EXPECT_EQ(p.powers[PW_INVISIBILITY], 0);
    // The end of invisibility also clears TF_SHADOW on the player's map object.
    EXPECT_FALSE(p.thing->flags & TF_SHADOW);

    // The chainsaw comes with one tic of invulnerability.
    p.weapon_owned[WP_CHAINSAW] = 0;
    EXPECT_EQ(typed("murnestalk"), "... doesn't suck - GM");
    EXPECT_EQ(p.weapon_owned[WP_CHAINSAW], 1);
    EXPECT_EQ(p.powers[PW_INVULNERABILITY], 1);
    tics(1);
    EXPECT_EQ(p.powers[PW_INVULNERABILITY], 0);
}

TEST_F(Cheats, MusicCheatPicksTracksItCanPlay)
{
    // Each case types plork plus two characters; track is the index into music_tracks expected to
    // be playing afterwards.
    struct Case {
        GameVersion version;
        char const* digits;
        char const* message;
        int32_t track; // playing afterwards
    };
    // The one-episode IWAD holds the first episode's music only.
    Case const cases[] = {
        { GameVersion::Ultimate, "11", "Music Change", 1 },
        { GameVersion::Ultimate, "19", "Music Change", 9 },
        { GameVersion::Ultimate, "13", "Music Change", 3 },
        { GameVersion::Ultimate, "21", "IMPOSSIBLE SELECTION", 3 },
        { GameVersion::Ultimate, "99", "IMPOSSIBLE SELECTION", 3 },
        // Older versions number the tracks from the second game's list.
        { GameVersion::V1_9, "01", "IMPOSSIBLE SELECTION", 3 },
        { GameVersion::V1_9, "36", "IMPOSSIBLE SELECTION", 3 },
        // Not digits: far outside the table.
        { GameVersion::V1_9, "!!", "IMPOSSIBLE SELECTION", 3 },
        { GameVersion::Ultimate, "\x01\x01", "IMPOSSIBLE SELECTION", 3 },
    };
    // A refused selection leaves the earlier track playing, so case order matters: once 13 picks
    // track 3, every later refusal still expects track 3.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.digits);
        // The version decides which track list the two characters index.
        game_version = c.version;
        EXPECT_EQ(typed(std::string("plork") + c.digits), c.message);
        EXPECT_EQ(music_playing, &music_tracks[c.track]);
    }
}

TEST_F(Cheats, WarpGoesWhereTheGameHasLevels)
{
    // Marker lumps stand for the levels beyond the second game's thirty-two.
    static bool markers = [] {
        // The static local adds the marker WAD only the first time this runs in a process. The
        // hash table is rebuilt so name lookups see MAP40, MAP41 and E3M9.
        vorla::test::register_file(
            "levels.wad", vorla::test::WadBuilder().lump("MAP40", "").lump("MAP41", "").lump("E3M9", "").build());
        bool added = W_AddWadFile("levels.wad") != nullptr;
        W_BuildHashTable();
        return added;
    }();
    ASSERT_TRUE(markers);
    struct Case {
        GameMode mode;
        GameVersion version;
        char const* digits;
        // The expected new_game_episode and new_game_map values; map 0 means the warp must be
        // refused with no message and no pending action.
        int32_t episode, map; // 0: refused
    };
    // Shareware takes only episode 1, maps 1 to 9, so 23, 10, 01 and 1z are refused. Registered
    // reaches 39 only because the E3M9 marker is present. Commercial reads both digits as the map,
    // so 40 is episode 1, map 40. Chex lands 33 on episode 1, map 3.
    Case const cases[] = {
        { GameMode::Shareware, GameVersion::V1_9, "13", 1, 3 },
        { GameMode::Shareware, GameVersion::V1_9, "19", 1, 9 },
        { GameMode::Shareware, GameVersion::V1_9, "23", 0, 0 },
        { GameMode::Shareware, GameVersion::V1_9, "10", 0, 0 },
        { GameMode::Shareware, GameVersion::V1_9, "01", 0, 0 },
        { GameMode::Shareware, GameVersion::V1_9, "1z", 0, 0 },
        { GameMode::Registered, GameVersion::V1_9, "19", 1, 9 },
        { GameMode::Registered, GameVersion::V1_9, "39", 3, 9 },
        // The level is not in the WADs.
        { GameMode::Registered, GameVersion::V1_9, "32", 0, 0 },
        { GameMode::Registered, GameVersion::V1_9, "41", 0, 0 },
        { GameMode::Commercial, GameVersion::V1_9, "40", 1, 40 },
        { GameMode::Commercial, GameVersion::V1_9, "41", 0, 0 },
        { GameMode::Commercial, GameVersion::V1_9, "35", 0, 0 },
        { GameMode::Shareware, GameVersion::Chex, "33", 1, 3 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.digits);
        game_mode = c.mode;
        game_version = c.version;
        game_action = GameAction::None;
        // Reset before each case so a refused warp is seen to leave no new game pending.
        new_game_episode = new_game_map = 0;
        std::string shown = typed(std::string("bantiz") + c.digits);
        if (c.map == 0) {
            EXPECT_EQ(shown, "");
            EXPECT_EQ(game_action, GameAction::None);
            continue;
        }
        EXPECT_EQ(shown, "Changing Level...");
        EXPECT_EQ(game_action, GameAction::NewGame);
        EXPECT_EQ(new_game_episode, c.episode);
        EXPECT_EQ(new_game_map, c.map);
        EXPECT_EQ(new_game_skill, 2);
    }
    // Back to shareware 1.9 with no pending action, so the next warp is carried out by a real tic.
    game_mode = GameMode::Shareware;
    game_version = GameVersion::V1_9;
    game_action = GameAction::None;

    // The warp takes effect at the next tic.
    type("bantiz12");
    tics(1);
    EXPECT_EQ(game_map, 2);
    EXPECT_EQ(game_state, GameState::Level);
}

TEST_F(Cheats, RefusedInNetworkGamesAndOnNightmare)
{
    Player& p = player();
    // Skill 4 refuses every cheat in the list, with or without parameters, and none leaves a
    // message.
    game_skill = 4;
    for (char const* cheat : { "vexab", "gurn", "jomut", "wexlorbant", "trasquel", "trasquelv", "murnestalk", "klavoru",
             "plork11" })
        EXPECT_EQ(typed(cheat), "") << cheat;
    // The player's cheat flags and invulnerability are checked too, so a refused cheat cannot act
    // silently.
    EXPECT_EQ(p.cheats, 0);
    EXPECT_EQ(p.powers[PW_INVULNERABILITY], 0);
    // The level warp works at any skill.
    EXPECT_EQ(typed("bantiz12"), "Changing Level...");
    // Cleared so the warp just requested never runs.
    game_action = GameAction::None;

    game_skill = 2;
    // In a network game both the god cheat and the warp are refused.
    net_game = true;
    EXPECT_EQ(typed("vexab"), "");
    EXPECT_EQ(typed("bantiz12"), "");
    EXPECT_EQ(game_action, GameAction::None);
    net_game = false;
    chat_on = false; // the 't' of "bantiz" opened the chat line of the network game
    EXPECT_EQ(typed("vexab"), "Degreelessness Mode On");
}

}
