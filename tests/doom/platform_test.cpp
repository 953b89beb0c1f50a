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

namespace vorla::doom::engine {

namespace {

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
    EXPECT_EQ(palette_words[1], word(128, 128, 255));
    usegamma = 4;
    I_LoadPalette(palette);
    EXPECT_EQ(palette_words[2], word(16, 23, 28));
    usegamma = 9; // out of range: the brightest curve, not a read past the table
    I_LoadPalette(palette);
    EXPECT_EQ(palette_words[2], word(16, 23, 28));
    usegamma = 0;
}

TEST(Palette, NearestColourPrefersTheFirstOfEquals)
{
    uint8_t palette[768];
    for (int i = 0; i < 256; ++i)
        palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = uint8_t(i);
    usegamma = 0;
    I_LoadPalette(palette); // gamma 0 maps 127 and 128 both to 128
    EXPECT_EQ(I_NearestColour(128, 128, 128), 127);
    EXPECT_EQ(I_NearestColour(0, 0, 0), 0); // 1,1,1 is nearest
    EXPECT_EQ(I_NearestColour(255, 0, 0), 84); // grey 85 is nearest to pure red
}

TEST(Screen, PresentTurnsIndicesIntoWords)
{
    vorla::test::ensure_zone();
    I_StartGraphics();
    ASSERT_TRUE(graphics_ready);
    for (int i = 0; i < 256; ++i)
        palette_words[i] = 0x1000u + uint32_t(i);
    screen0[0] = 7;
    screen0[SCREEN_PIXELS - 1] = 255;
    I_PresentFrame();
    EXPECT_EQ(frame_rgba[0], 0x1007u);
    EXPECT_EQ(frame_rgba[1], 0x1000u);
    EXPECT_EQ(frame_rgba[SCREEN_PIXELS - 1], 0x10FFu);
    uint8_t copy[SCREEN_PIXELS];
    I_CopyScreen(copy);
    EXPECT_EQ(copy[0], 7);
}

TEST(Events, RingKeepsOrderAndLosesAllWhenItOverflows)
{
    EngineEvent event {};
    while (D_NextEvent(&event)) {
    }
    D_EnginePostEvent(0, 'w', 'w', 0, 0);
    D_EnginePostEvent(2, 8, -3, 0, 0);
    ASSERT_TRUE(D_NextEvent(&event));
    EXPECT_EQ(event.type, EventType::KeyDown);
    EXPECT_EQ(event.data1, 'w');
    ASSERT_TRUE(D_NextEvent(&event));
    EXPECT_EQ(event.type, EventType::Mouse);
    EXPECT_EQ(event.data2, -3);
    EXPECT_FALSE(D_NextEvent(&event));

    for (int i = 0; i < EVENT_RING_SIZE; ++i)
        D_EnginePostEvent(1, i, 0, 0, 0);
    EXPECT_FALSE(D_NextEvent(&event)); // head caught up with tail
}

TEST(HostEntry, InputModeAndBindings)
{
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

    D_EngineHostBindings();
    EXPECT_EQ(key_up, 119);
    EXPECT_EQ(key_strafeleft, 'a');
    EXPECT_EQ(key_fire, 157);
    EXPECT_EQ(mouseb_forward, -1);
    EXPECT_EQ(mouseb_prevweapon, 4);
    EXPECT_EQ(joyb_speed, 29);
}

}
