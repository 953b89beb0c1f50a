/*
 * Tests the platform layer against the engine's shared globals: palette loading with gamma folded
 * into RGBA words, nearest-colour lookup, presenting the indexed screen as words, the event ring
 * and how motion events merge into pending ones, and the host entry points for input mode and
 * bindings. Each test sets the globals it reads, since tests run in one process and share them.
 */
#include "doom/engine/game/d_engine.h"
#include "doom/engine/game/d_event.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/game/m_controls.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/engine/system/i_video.h"
#include "doom/engine/system/z_zone.h"

#include "engine_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vorla::doom::engine {

namespace {

// Builds the expected word from bytes in memory order, so the check holds whatever byte order the
// host uses for a uint32_t: read as bytes, the word is R, G, B, 255.
uint32_t word(uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t const bytes[4] = { r, g, b, 255 };
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

}

TEST(Palette, GammaIsFoldedIntoTheWords)
{
    uint8_t palette[768] = {};
    palette[3] = 127, palette[4] = 128, palette[5] = 255; // index 1
    palette[6] = 0, palette[7] = 1, palette[8] = 2;       // index 2
    usegamma = 0;
    I_LoadPalette(palette);
    EXPECT_EQ(palette_words[0], 0xFF010101u); // black is never quite black
    // Index 1 is 127, 128, 255; gamma 0 lifts the red 127 to 128.
    EXPECT_EQ(palette_words[1], word(128, 128, 255));
    usegamma = 4;
    I_LoadPalette(palette);
    // Under gamma 4, index 2's 0, 1, 2 come out as 16, 23, 28.
    EXPECT_EQ(palette_words[2], word(16, 23, 28));
    usegamma = 9; // out of range: the brightest curve, not a read past the table
    I_LoadPalette(palette);
    EXPECT_EQ(palette_words[2], word(16, 23, 28));
    // Restored because usegamma is global and later tests load palettes expecting gamma 0.
    usegamma = 0;
}

TEST(Palette, NearestColourPrefersTheFirstOfEquals)
{
    uint8_t palette[768];
    for (int i = 0; i < 256; ++i)
        palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = uint8_t(i);
    usegamma = 0;
    I_LoadPalette(palette); // gamma 0 maps 127 and 128 both to 128
    // Indices 127 and 128 share one word, so the tie goes to the lower index.
    EXPECT_EQ(I_NearestColour(128, 128, 128), 127);
    EXPECT_EQ(I_NearestColour(0, 0, 0), 0); // 1,1,1 is nearest
    EXPECT_EQ(I_NearestColour(255, 0, 0), 84); // grey 85 is nearest to pure red
}

TEST(Screen, PresentTurnsIndicesIntoWords)
{
    vorla::test::ensure_zone();
    I_StartGraphics();
    ASSERT_TRUE(graphics_ready);
    // Distinct marks make each frame word show which index produced it: index 7 gives 0x1007.
    for (int i = 0; i < 256; ++i)
        palette_words[i] = 0x1000u + uint32_t(i);
    screen0[0] = 7;
    screen0[SCREEN_PIXELS - 1] = 255;
    I_PresentFrame();
    EXPECT_EQ(frame_rgba[0], 0x1007u);
    // Pixel 1 is expected to hold index 0, so it presents as 0x1000.
    EXPECT_EQ(frame_rgba[1], 0x1000u);
    EXPECT_EQ(frame_rgba[SCREEN_PIXELS - 1], 0x10FFu);
    uint8_t copy[SCREEN_PIXELS];
    // The copy is of the indices, not the presented words.
    I_CopyScreen(copy);
    EXPECT_EQ(copy[0], 7);
}

namespace {

// Takes events until D_NextEvent reports none, in the order taken; tests call it first to empty
// what earlier tests left in the ring.
std::vector<EngineEvent> drain_events()
{
    std::vector<EngineEvent> events;
    EngineEvent event {};
    while (D_NextEvent(&event))
        events.push_back(event);
    return events;
}

}

TEST(Events, RingKeepsOrderAndWhatItHoldsWhenFull)
{
    drain_events();
    D_EnginePostEvent(0, 'w', 'w', 0, 0);
    D_EnginePostEvent(2, 8, -3, 0, 0);
    auto events = drain_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, EventType::KeyDown);
    EXPECT_EQ(events[0].data1, 'w');
    EXPECT_EQ(events[1].type, EventType::Mouse);
    EXPECT_EQ(events[1].data2, -3);

    // Nothing takes them: the ring holds 63 and drops what comes after, never the first ones.
    for (int i = 0; i < EVENT_RING_SIZE + 10; ++i)
        D_EnginePostEvent(i % 2, i, 0, 0, 0);
    events = drain_events();
    // One fewer than the ring's size is kept, and these are the first posted, so data1 runs 0, 1,
    // 2 and on.
    ASSERT_EQ(events.size(), size_t(EVENT_RING_SIZE - 1));
    for (int i = 0; i < EVENT_RING_SIZE - 1; ++i)
        EXPECT_EQ(events[size_t(i)].data1, i);
}

TEST(Events, MotionJoinsThePendingEventOfItsKind)
{
    // Raw type numbers as D_EnginePostEvent takes them; 0 comes back as KeyDown and 2 as Mouse.
    constexpr int32_t key_down = 0, mouse = 2, joystick = 3;
    struct Posted {
        int32_t type, data1, data2, data3, data4;
    };
    struct Case {
        char const* name;
        std::vector<Posted> posted;
        std::vector<Posted> taken;
    };
    // Mouse case traced: buttons 0 with 3, -2 then 4, 0 merge to 7, -2; buttons 1 with 5 then
    // 0x7FFFFFFF stays at 0x7FFFFFFF instead of overflowing.
    Case const cases[] = {
        { "the newer axes of the same buttons replace the older, even past a key",
            { { joystick, 0, 0, -1, 1 }, { key_down, 'w', 'w', 0, 0 }, { joystick, 0, 0, 0, -1 } },
            { { joystick, 0, 0, 0, -1 }, { key_down, 'w', 'w', 0, 0 } } },
        { "a button change is queued",
            { { joystick, 0, 0, 0, 0 }, { joystick, 1, 0, 0, 0 }, { joystick, 1, 0, 1, 0 }, { joystick, 0, 0, 0, 0 } },
            { { joystick, 0, 0, 0, 0 }, { joystick, 1, 0, 1, 0 }, { joystick, 0, 0, 0, 0 } } },
        { "mouse motion adds up, to the ends of its range",
            { { mouse, 0, 3, -2, 0 }, { mouse, 0, 4, 0, 0 }, { mouse, 1, 5, 0, 0 }, { mouse, 1, 0x7FFFFFFF, 0, 0 } },
            { { mouse, 0, 7, -2, 0 }, { mouse, 1, 0x7FFFFFFF, 0, 0 } } },
        { "each wheel step is a press of its own",
            { { mouse, 8, 0, 0, 0 }, { mouse, 8, 0, 0, 0 }, { mouse, 16, 2, 0, 0 } },
            { { mouse, 8, 0, 0, 0 }, { mouse, 8, 0, 0, 0 }, { mouse, 16, 2, 0, 0 } } },
    };
    for (Case const& test : cases) {
        drain_events();
        for (Posted const& event : test.posted)
            D_EnginePostEvent(event.type, event.data1, event.data2, event.data3, event.data4);
        auto events = drain_events();
        ASSERT_EQ(events.size(), test.taken.size()) << test.name;
        for (size_t i = 0; i < events.size(); ++i) {
            Posted const& want = test.taken[i];
            EngineEvent const& got = events[i];
            // All five fields in one check, so a failure names the case and event index.
            EXPECT_TRUE(int32_t(got.type) == want.type && got.data1 == want.data1 && got.data2 == want.data2
                && got.data3 == want.data3 && got.data4 == want.data4)
                << test.name << ", event " << i;
        }
    }

    // A pad posting every frame while nothing takes events leaves room for every key.
    drain_events();
    // Each frame's joystick and mouse posts join the one pending event of their kind, so 400 posts
    // leave two events and the key at frame 150 comes back third.
    for (int frame = 0; frame < 200; ++frame) {
        D_EnginePostEvent(joystick, 0, 0, 0, 0);
        D_EnginePostEvent(mouse, 0, 0, 0, 0);
        if (frame == 150)
            D_EnginePostEvent(key_down, 27, 0, 0, 0);
    }
    auto events = drain_events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].type, EventType::KeyDown);
}

TEST(HostEntry, InputModeAndBindings)
{
    // Menu wins over everything; Level gives Playing unless a demo plays; other game states give
    // Other.
    menu_active = true;
    EXPECT_EQ(D_EngineInputMode(), InputMode::Menu);
    menu_active = false;
    game_state = GameState::Level;
    EXPECT_EQ(D_EngineInputMode(), InputMode::Playing);
    demo_playback = true;
    EXPECT_EQ(D_EngineInputMode(), InputMode::Other);
    demo_playback = false;
    game_state = GameState::DemoScreen;
    EXPECT_EQ(D_EngineInputMode(), InputMode::Other);

    // The expected values pin the host layout, so any change to it fails here.
    D_EngineHostBindings();
    EXPECT_EQ(key_up, 119);
    EXPECT_EQ(key_strafeleft, 'a');
    EXPECT_EQ(key_fire, 157);
    EXPECT_EQ(mouseb_forward, -1);
    EXPECT_EQ(mouseb_prevweapon, 4);
    EXPECT_EQ(joyb_speed, 29);
}

}
