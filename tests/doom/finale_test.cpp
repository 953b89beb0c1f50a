/*
 * Tests the engine's finale over the shareware game: the text stage that types its story, the art
 * screen after it, the choice of text and flat by mission, episode and map, and the cast call
 * parade. The fixture sets shareware mode and single-player defaults and records the sound effects
 * played. Cases either run whole game tics through run_tic or set finale fields directly and call
 * F_Draw, F_Tick or F_CastTick, then pin the screen by its CRC. TearDown puts back the mode,
 * mission and version that cases change, and clears the tic command in each player.
 */
#include "doom/engine/game/d_ticcmd.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/screens/f_finale.h"
#include "doom/engine/screens/hu_messages.h"
#include "doom/engine/sound/s_effects.h"

#include "screen_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vorla::doom::engine {

using vorla::test::run_tic;

namespace {

// The shareware game, its finale's sounds recorded.
class FinaleScreen : public vorla::test::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // GameTest::SetUp can skip the case, and the game globals and the recorder are then left
        // alone.
        if (IsSkipped())
            return;
        game_mode = GameMode::Shareware;
        game_mission = GameMission::Doom;
        G_SinglePlayerDefaults();
        // Each sounds() call is compared with just the effects of the step before it, so each
        // step's sounds are taken as soon as it has run.
        m_recorder.emplace();
    }

    void TearDown() override
    {
        game_mode = GameMode::Shareware;
        game_mission = GameMission::Doom;
        game_version = GameVersion::V1_9;
        // Cases run tics with the attack button held, and clearing every player's command keeps
        // that button from reaching the next case.
        for (Player& player : players)
            player.cmd = {};
    }

    std::vector<int32_t> sounds() { return m_recorder->take(); }

    // The screen as `lump` alone draws it at (0, 0).
    static uint32_t crc_of_picture(char const* lump)
    {
        // V_DrawPatch draws over whatever the screen already holds, so this CRC matches a screen
        // drawn by F_Draw only when the lump covers the whole screen.
        V_DrawPatch(0, 0, static_cast<Patch const*>(W_CacheLumpByName(lump, PU_CACHE)));
        return vorla::test::screen_crc();
    }

    // The cast call at its first member, as F_BeginCast leaves it (without its music, which
    // the shareware IWAD lacks).
    static void begin_cast_quietly()
    {
        // Puts the first member in its walking (see) state, with tics_left starting at that
        // state's duration and the attack and death flags cleared, ready for F_CastTick to count
        // down.
        finale.stage = FinaleStage::ShowCast;
        finale.member = 0;
        finale.state = thing_infos[cast_members[0].type].see_state;
        finale.tics_left = thing_states[finale.state].tics;
        finale.frames = 0;
        finale.dying = finale.attacking = finale.melee_next = false;
    }

    std::optional<vorla::test::EffectRecorder> m_recorder;
};

int32_t text_length(char const* text) { return int32_t(std::strlen(text)); }

}

TEST_F(FinaleScreen, E1M8EndsWithTheTypedTextThenTheArtScreen)
{
    G_BeginGame(2, 1, 8);
    G_LeaveLevel();
    // One tic carries out the exit; from the eighth map of the episode it lands in the finale,
    // already one tic into its text.
    run_tic();
    ASSERT_EQ(game_state, GameState::Finale);
    EXPECT_EQ(game_action, GameAction::None);
    EXPECT_FALSE(view_active);
    EXPECT_EQ(music_playing, &music_tracks[MUSIC_VICTORY]);
    EXPECT_EQ(finale.text, text_screens[0].text);
    EXPECT_STREQ(finale.flat, "FLOOR4_8");
    EXPECT_EQ(finale.stage, FinaleStage::ShowText);
    EXPECT_EQ(finale.counter, 1);

    // A character every three tics after the first ten: the picture changes only then.
    std::vector<int32_t> changes;
    uint32_t last = 0;
    // Ten tics pass before the first character, then one comes every three: counter 13 shows 'T',
    // 16 'h', 19 'e', while 22 and 37 add spaces and draw nothing new. Counter 1 counts as a
    // change because last starts at 0.
    for (int32_t counter = 1; counter <= 40; ++counter) {
        finale.counter = counter;
        F_Draw();
        if (vorla::test::screen_crc() != last)
            changes.push_back(counter);
        last = vorla::test::screen_crc();
    }
    // The text opens with "The last o": its gaps draw nothing new.
    EXPECT_EQ(changes, (std::vector<int32_t> { 1, 13, 16, 19, 25, 28, 31, 34, 40 }));

    // The art screen follows once the whole text has stood for 250 tics.
    finale.counter = 1;
    int32_t const end = text_length(finale.text) * TEXT_SPEED + TEXT_WAIT;
    // From counter 1, end - 1 tics bring the counter to end itself, still on the text; the single
    // tic after that turns to the art.
    for (int32_t counter = 1; counter < end; ++counter)
        run_tic();
    EXPECT_EQ(finale.stage, FinaleStage::ShowText);
    // Setting the wipe state to the finale's first lets the check below see that the turn to the
    // art resets it to -1.
    wipe_game_state = int32_t(GameState::Finale);
    run_tic();
    EXPECT_EQ(finale.stage, FinaleStage::ShowArt);
    EXPECT_EQ(finale.counter, 0);
    EXPECT_EQ(wipe_game_state, -1);

    // It stays, whatever is pressed.
    TicCommand fire {};
    fire.buttons = BTN_ATTACK;
    // Two thousand tics with the attack button held never leave the art screen or end the game
    // state.
    for (int32_t i = 0; i < 2000; ++i)
        run_tic(fire);
    EXPECT_EQ(game_state, GameState::Finale);
    EXPECT_EQ(finale.stage, FinaleStage::ShowArt);
    EXPECT_FALSE(F_HandleEvent({ EventType::KeyDown, 'a', 'a', 0, 0 }));

    // The first episode's picture is the ordering page, or the credits with four episodes.
    F_Draw();
    uint32_t const art = vorla::test::screen_crc();
    EXPECT_EQ(art, crc_of_picture("HELP2"));
    game_mode = GameMode::Retail;
    F_Draw();
    uint32_t const retail_art = vorla::test::screen_crc();
    EXPECT_EQ(retail_art, crc_of_picture("CREDIT"));
    EXPECT_NE(art, retail_art);
    // An episode without an ending draws nothing over the screen.
    game_episode = 5;
    // Filling the screen with one byte value first makes any drawing show up as a byte that
    // differs.
    std::memset(vorla::test::test_screen, 7, sizeof vorla::test::test_screen);
    F_Draw();
    EXPECT_EQ(std::count(std::begin(vorla::test::test_screen), std::end(vorla::test::test_screen), 7), SCREEN_BYTES);
}

TEST_F(FinaleScreen, EachGameAndMapHasItsText)
{
    struct Case {
        GameMission mission;
        int32_t episode, map;
        int32_t row; // -1: no text
    };
    Case const cases[] = {
        { GameMission::Doom, 1, 8, 0 },
        { GameMission::Doom, 2, 8, 1 },
        { GameMission::Doom, 3, 8, 2 },
        { GameMission::Doom, 4, 8, 3 },
        { GameMission::Chex, 1, 8, 0 },
        { GameMission::Doom, 5, 8, -1 },
        { GameMission::Doom2, 1, 6, 4 },
        { GameMission::Doom2, 1, 11, 5 },
        { GameMission::Doom2, 1, 20, 6 },
        { GameMission::Doom2, 1, 30, 7 },
        { GameMission::Doom2, 1, 15, 8 },
        { GameMission::Doom2, 1, 31, 9 },
        { GameMission::Doom2, 1, 7, -1 },
        { GameMission::Hacx, 1, 11, 5 },
        { GameMission::Tnt, 1, 6, 10 },
        { GameMission::Tnt, 1, 31, 15 },
        { GameMission::Plutonia, 1, 20, 18 },
        { GameMission::Plutonia, 1, 15, 20 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mission) << " E" << c.episode << "M" << c.map);
        game_mission = c.mission;
        game_episode = c.episode;
        game_map = c.map;
        // Among the commercial cases, maps 6, 11, 20, 30, 15 and 31 each pick a row and map 7
        // picks none; Hacx shares the Doom II row for map 11, and Chex shares the first episode's.
        F_ChooseText();
        if (c.row < 0) {
            EXPECT_STREQ(finale.text, "");
            EXPECT_STREQ(finale.flat, "FLOOR4_8");
        } else {
            EXPECT_EQ(finale.text, text_screens[c.row].text);
            EXPECT_EQ(finale.flat, text_screens[c.row].flat);
        }
    }

    // An emulated Chex run ends its episode at map 5, and the table keeps that.
    TextScreen saved[TEXT_SCREEN_COUNT];
    // The table is copied here and restored at the end, so whatever F_ChooseText writes into it
    // under the Chex version cannot reach later cases.
    std::copy(std::begin(text_screens), std::end(text_screens), saved);
    game_mission = GameMission::Chex;
    game_version = GameVersion::Chex;
    game_episode = 1;
    game_map = 5;
    F_ChooseText();
    EXPECT_EQ(finale.text, text_screens[0].text);
    game_version = GameVersion::V1_9;
    game_map = 8;
    // Map 8 picked row 0 for Chex in the cases above and now picks no text, so the change made
    // under the Chex version stays in the table until the copy is restored.
    F_ChooseText();
    EXPECT_STREQ(finale.text, "");
    std::copy(std::begin(saved), std::end(saved), text_screens);
}

TEST_F(FinaleScreen, EveryTextFitsTheScreen)
{
    G_BeginGame(2, 1, 8);
    F_Begin();
    finale.flat = "FLOOR4_8";
    for (TextScreen const& screen : text_screens) {
        SCOPED_TRACE(screen.text);
        // The walk follows the text layout: lines start at x 10 and y 10, each new line sits 11
        // pixels lower, and a character without a glyph advances 4 pixels.
        int32_t lines = 1;
        int32_t width = 10;
        for (char const* next = screen.text; *next; ++next) {
            if (*next == '\n') {
                ++lines;
                width = 10;
                continue;
            }
            Patch const* glyph = HU_Glyph(*next);
            width += glyph ? glyph->width : 4;
            EXPECT_LE(width, 320);
        }
        EXPECT_LE(10 + 11 * (lines - 1) + hu_font[0]->height, 200);
        finale.text = screen.text;
        // Ten tics plus three per character is the first counter that shows the whole text, so
        // F_DrawText then draws every character of every screen.
        finale.counter = 10 + TEXT_SPEED * text_length(screen.text);
        F_DrawText();
    }
}

TEST_F(FinaleScreen, ACommercialTextWaitsForAButtonAfterItsFirstTics)
{
    G_BeginGame(2, 1, 8);
    F_Begin();
    game_mode = GameMode::Commercial;
    game_map = 6;
    TicCommand fire {};
    fire.buttons = BTN_ATTACK;
    // The loop runs SKIP_DELAY + 1 tics with the button held and none of them ends the text; only
    // the tic after it asks for the next world.
    for (int32_t i = 0; i <= SKIP_DELAY; ++i)
        run_tic(fire);
    EXPECT_EQ(game_action, GameAction::None);
    run_tic(fire);
    EXPECT_EQ(game_action, GameAction::WorldDone);
    game_action = GameAction::None;
    // Without clearing the held button, the F_Tick calls below would keep asking for the next
    // world.
    players[console_player].cmd = {};

    // The text stays without a press: no art screen in the commercial game.
    for (int32_t i = 0; i < 3000; ++i)
        F_Tick();
    EXPECT_EQ(finale.stage, FinaleStage::ShowText);
    EXPECT_EQ(game_action, GameAction::None);
    game_mode = GameMode::Shareware;
}

TEST_F(FinaleScreen, CastMembersWalkAttackAndDie)
{
    begin_cast_quietly();
    ThingInfo const& zombie = thing_infos[THING_ZOMBIEMAN];
    struct Step {
        int32_t tic, state;
        bool attacking;
        int32_t frames;
        std::vector<int32_t> sounds;
    };
    std::vector<Step> steps;
    for (int32_t tic = 1; tic <= 80; ++tic) {
        int32_t state = finale.state;
        F_CastTick();
        auto played = sounds();
        // Only tics that change the state or play a sound become steps, so step indexes count
        // changes rather than tics.
        if (finale.state != state || !played.empty())
            steps.push_back({ tic, finale.state, finale.attacking, finale.frames, played });
    }
    // Twelve walking frames, then the rifle: its second state fires, and the walk returns.
    ASSERT_GE(steps.size(), 15u);
    EXPECT_EQ(steps[11].tic, 48);
    EXPECT_EQ(steps[11].state, zombie.missile_state);
    EXPECT_TRUE(steps[11].attacking);
    EXPECT_EQ(steps[12].tic, 58);
    EXPECT_EQ(steps[12].sounds, std::vector<int32_t> { SFX_PISTOL });
    EXPECT_EQ(steps[14].tic, 74);
    EXPECT_EQ(steps[14].state, zombie.see_state);
    EXPECT_FALSE(steps[14].attacking);
    EXPECT_EQ(steps[14].frames, 0);

    // A key kills the member shown; more keys while it dies are eaten without effect.
    EXPECT_FALSE(F_HandleEvent({ EventType::KeyUp, 'a', 0, 0, 0 }));
    // Only a key going down counts; the release returns false and is left to others.
    EXPECT_TRUE(F_HandleEvent({ EventType::KeyDown, 'a', 'a', 0, 0 }));
    EXPECT_TRUE(finale.dying);
    EXPECT_EQ(finale.state, zombie.death_state);
    EXPECT_EQ(sounds(), std::vector<int32_t> { SFX_PODTH1 });
    F_CastTick();
    int32_t const dying_state = finale.state;
    int32_t const dying_tics = finale.tics_left;
    // The second key is still taken (true) while the member dies, yet its state, its countdown and
    // the sounds stay as they were.
    EXPECT_TRUE(F_HandleEvent({ EventType::KeyDown, 'b', 'b', 0, 0 }));
    EXPECT_EQ(finale.state, dying_state);
    EXPECT_EQ(finale.tics_left, dying_tics);
    EXPECT_TRUE(sounds().empty());

    // The corpse lies for 15 tics, then the next member walks in with its sight sound.
    int32_t tics = 0;
    while (finale.member == 0 && tics < 200) {
        F_CastTick();
        ++tics;
    }
    EXPECT_EQ(finale.member, 1);
    EXPECT_FALSE(finale.dying);
    EXPECT_EQ(finale.state, thing_infos[THING_SHOTGUN_GUY].see_state);
    EXPECT_EQ(sounds(), std::vector<int32_t> { SFX_POSIT2 });

    // After the hero the parade starts over; the hero's shot goes straight back to walking.
    finale.member = CAST_SIZE - 1;
    finale.state = STATE_PLAYER_ATTACK;
    finale.attacking = true;
    finale.frames = 12;
    // A tics_left of 1 makes the very next F_CastTick leave the attack state, and frames set to 12
    // shows that the return to walking also restarts the frame count.
    finale.tics_left = 1;
    F_CastTick();
    EXPECT_EQ(finale.state, thing_infos[THING_PLAYER].see_state);
    EXPECT_FALSE(finale.attacking);
    EXPECT_EQ(finale.frames, 0);
    finale.state = thing_infos[THING_PLAYER].death_state;
    // Following next_state to the state whose tics are -1 finds the end of the death chain; with
    // one tic left, the cast still moves on from it.
    while (thing_states[finale.state].tics != -1)
        finale.state = thing_states[finale.state].next_state;
    finale.tics_left = 1;
    F_CastTick();
    EXPECT_EQ(finale.member, 0);
    EXPECT_EQ(finale.state, zombie.see_state);
    EXPECT_EQ(sounds(), std::vector<int32_t> { SFX_POSIT1 });

    // Outside the cast call the finale takes no events.
    finale.stage = FinaleStage::ShowText;
    EXPECT_FALSE(F_HandleEvent({ EventType::KeyDown, 'a', 'a', 0, 0 }));
}

TEST_F(FinaleScreen, CastAttackStatesHaveTheirSounds)
{
    struct Case {
        int32_t state, effect;
    };
    // Pairs of state index and effect number; a state without an attack sound gives 0, as 184 just
    // before an attacking state, 0 and 711 just after the last one listed.
    Case const cases[] = { { 154, 4 }, { 185, 1 }, { 218, 2 }, { 256, 54 }, { 336, 56 }, { 338, 53 }, { 340, 107 },
        { 377, 16 }, { 380, 16 }, { 383, 16 }, { 417, 2 }, { 418, 2 }, { 419, 2 }, { 454, 55 }, { 486, 52 }, { 505, 16 },
        { 538, 16 }, { 567, 16 }, { 590, 51 }, { 616, 2 }, { 617, 2 }, { 648, 8 }, { 685, 14 }, { 687, 14 },
        { 689, 14 }, { 710, 51 }, { 184, 0 }, { 0, 0 }, { 711, 0 } };
    for (Case const& c : cases)
        EXPECT_EQ(F_CastAttackSound(c.state), c.effect) << c.state;
}

TEST_F(FinaleScreen, PicturesOfTheEpisodeOneText)
{
    G_BeginGame(2, 1, 8);
    F_Begin();
    int32_t const length = text_length(finale.text);
    struct Shot {
        char const* name;
        int32_t counter;
        uint32_t crc;
    };
    // The product TEXT_SPEED * length is taken before halving, so an odd length still gives a
    // whole counter. The fully typed CRC is the one the whole-engine road test reaches by running
    // the finale, so both paths draw the same text screen.
    Shot const shots[] = {
        { "finale_e1_half_typed", 10 + TEXT_SPEED * length / 2, 4245344605u },
        { "finale_e1_typed", 10 + TEXT_SPEED * length, 706425913u },
    };
    for (Shot const& shot : shots) {
        finale.counter = shot.counter;
        F_Draw();
        vorla::test::write_screen_png(shot.name);
        EXPECT_EQ(vorla::test::screen_crc(), shot.crc) << shot.name;
    }
}

}
