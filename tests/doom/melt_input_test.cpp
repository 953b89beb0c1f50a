// Input given while frames bring no tic: the screen melt after a new game runs for dozens of
// frames in which nothing takes events from the queue, while a connected pad posts its state
// every frame. Each case starts the engine and plays through the host adapter.

#include "doom/engine/game/g_state.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/screens/m_menu.h"

#include "engine_run.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorla::doom::engine {

namespace {

class MeltInput : public vorla::test::EngineRun {
protected:
    void run(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            m_audio.clear();
            m_core->run_frame(m_input, m_audio);
        }
    }

    // New Game, the first episode, "hurt me plenty", then frames until the melt has run
    // `frames_before` frames; `during` changes the input there, and the melt plays out.
    template<class Change>
    void new_game_melting(int frames_before, Change const& during)
    {
        constexpr int32_t keys[] = { KEY_ESCAPE, 'n', KEY_ENTER, KEY_ENTER, KEY_ENTER };
        for (int32_t key : keys) {
            post_key(key);
            run();
        }
        int melt_frames = 0;
        for (int i = 0; i < 200; ++i) {
            if (melt_frames == frames_before)
                during();
            auto tic = game_tic;
            run();
            if (game_tic != tic && melt_frames > 0)
                break; // the melt is over: the frame ran a tic
            if (game_tic == tic)
                ++melt_frames;
        }
        ASSERT_GT(melt_frames, frames_before + 20) << "the new game showed no melt";
        ASSERT_EQ(game_state, GameState::Level);
    }

    // An idle pad, its right stick resting just past the turn threshold as worn sticks do: the
    // host posts a joystick event and a mouse event (of no whole motion) every frame.
    void connect_idle_pad()
    {
        m_input.pads[0].raw.connected = true;
        m_input.pads[0].raw.right_x = 0.125f;
    }

    core::CoreInput m_input;
};

}

TEST_F(MeltInput, AKeyHeldFromTheMeltMovesThePlayerWithAnIdlePadConnected)
{
    connect_idle_pad();
    new_game_melting(4, [&] { m_input.keys.set(core::Key::W, true); });
    MapObject const* thing = players[console_player].thing;
    ASSERT_NE(thing, nullptr);
    double x = thing->x / 65536.0;
    double y = thing->y / 65536.0;
    run(40);
    double moved = std::hypot(thing->x / 65536.0 - x, thing->y / 65536.0 - y);
    // Without a pad the player walks 575 units in these frames.
    EXPECT_GT(moved, 500.0);
}

TEST_F(MeltInput, EscapeDuringTheMeltOpensTheMenu)
{
    connect_idle_pad();
    new_game_melting(4, [&] { m_input.keys.set(core::Key::Escape, true); });
    run();
    m_input.keys.set(core::Key::Escape, false);
    run();
    EXPECT_TRUE(menu_active);
}

}
