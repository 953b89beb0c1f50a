#include "doom/doom_core.h"

#include "doom/engine/game/d_engine.h"
#include "doom/engine/game/d_event.h"
#include "doom/engine/game/d_loop.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/game/m_controls.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/engine/system/i_clock.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/mf_blob.h"
#include "doom/engine/system/mf_file.h"
#include "doom/host.h"

#include "engine_support.h"
#include "support/doom_engine_fakes.h"
#include "support/wad_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vorla::doom {

using namespace vorla::core;
using vorla::test::doom_fakes::calls;
using engine::EngineEvent;
using engine::EventType;

namespace {

DoomGame shareware(std::string name = "doom1.wad")
{
    return { std::move(name), vorla::test::shareware_iwad(), {} };
}

std::unique_ptr<Core> make_core()
{
    auto core = DoomCore::create(shareware());
    EXPECT_TRUE(core.ok());
    return std::move(core.value());
}

// Engine state left by other cases in this process is put back to a quiet title screen.
class DoomCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::menu_active = false;
        engine::game_state = engine::GameState::DemoScreen;
        vorla::test::doom_fakes::menu_takes_events = false;
        m_core = make_core();
        // Starts the engine when this process has not yet; the start-up builds a tic ahead,
        // so events are taken in the same frame only from the second frame on.
        run();
        run();
        calls.menu_events.clear();
    }

    void run(CoreInput const& input = {})
    {
        m_audio.clear();
        m_core->run_frame(input, m_audio);
    }

    // The events the engine took from its queue (the menu is offered every event first).
    std::vector<EngineEvent> take_events()
    {
        auto events = std::move(calls.menu_events);
        calls.menu_events.clear();
        return events;
    }

    std::unique_ptr<Core> m_core;
    std::vector<float> m_audio;
};

bool is_key(EngineEvent const& event, EventType type, int32_t code, int32_t character)
{
    return event.type == type && event.data1 == code && event.data2 == character;
}

}

TEST(DoomCoreCreate, OneIwadPerProcess)
{
    std::vector<uint8_t> eleven { 'I', 'W', 'A', 'D', 0, 0, 0, 0, 0, 0, 0 };
    auto too_short = DoomCore::create({ "doom1.wad", eleven, {} });
    ASSERT_FALSE(too_short.ok());
    EXPECT_EQ(too_short.error(), LoadError::not_recognized());
    auto not_iwad = DoomCore::create({ "doom1.wad", std::vector<uint8_t>(100, 'P'), {} });
    EXPECT_EQ(not_iwad.error(), LoadError::not_recognized());
    // A broken IWAD is refused before the engine could stop the program, and claims nothing.
    std::vector<uint8_t> broken { 'I', 'W', 'A', 'D', 1, 0, 0, 0, 12, 0, 0, 0 };
    auto refused = DoomCore::create({ "broken.wad", broken, {} });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "corrupt file: the lump directory of broken.wad lies outside the file");
    std::vector<WadFile> broken_pwad { { "mod.wad", broken } };
    EXPECT_EQ(DoomCore::create({ "doom1.wad", vorla::test::shareware_iwad(), broken_pwad }).error().kind(),
        LoadError::Kind::Corrupt);

    ASSERT_TRUE(DoomCore::create(shareware()).ok());
    // The same name in another case continues the running engine; its bytes are not used.
    std::vector<uint8_t> twelve { 'I', 'W', 'A', 'D', 0, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_TRUE(DoomCore::create({ "DOOM1.WAD", twelve, {} }).ok());
    auto other = DoomCore::create(shareware("freedoom1.wad"));
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.error().text(), "unsupported: doom1.wad is already running; restart Vorla to switch to freedoom1.wad");
    // One that could not start either is refused at once rather than sent to a fresh process.
    auto cut = DoomCore::create({ "freedoom1.wad", vorla::test::without_lump(vorla::test::shareware_iwad(), "TITLEPIC"), {} });
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().text(), "corrupt file: freedoom1.wad has no TITLEPIC lump");
}

TEST_F(DoomCoreTest, ContractValues)
{
    CoreInfo info = m_core->info();
    EXPECT_EQ(info.fps, 35.0);
    EXPECT_EQ(info.sample_rate, 48000u);
    EXPECT_EQ(info.system_kind, SystemKind::Doom);
    EXPECT_FALSE(m_core->supports_save_states());

    FrameView view = m_core->frame_view();
    EXPECT_TRUE(view.is_valid());
    EXPECT_EQ(view.width, 320u);
    EXPECT_EQ(view.height, 200u);
    EXPECT_EQ(view.stride, 320u);
    EXPECT_EQ(view.pixel_count, 64000u);
    EXPECT_FLOAT_EQ(view.aspect, 4.0f / 3.0f);
    EXPECT_EQ(view.pixels[0] >> 24, 0xFFu); // opaque

    std::vector<uint8_t> state;
    m_core->save_state(state);
    EXPECT_EQ(state, (std::vector<uint8_t> { 'D', 'O', 'O', 'M', 0, 0 }));
    StateReader reader(state);
    auto loaded = m_core->load_state(reader);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), StateError::mismatch());
}

TEST_F(DoomCoreTest, StartUpAppliesTheHostBindings)
{
    EXPECT_EQ(engine::key_up, 119);
    EXPECT_EQ(engine::key_fire, 157);
    EXPECT_EQ(engine::joyb_speed, 29);
}

TEST_F(DoomCoreTest, OneTicPerFrameAndTheRightAmountOfSound)
{
    auto fresh = make_core(); // a core over a running engine keeps the engine's pace
    size_t samples = 0;
    std::vector<float> audio;
    int64_t tic = engine::game_tic;
    for (int frame = 1; frame <= 35; ++frame) {
        audio.clear();
        fresh->run_frame({}, audio);
        size_t frames = audio.size() / 2;
        EXPECT_TRUE(frames == 1371 || frames == 1372) << frames;
        samples += audio.size();
        EXPECT_EQ(engine::game_tic, tic + frame);
    }
    EXPECT_EQ(samples, 2u * 48000);
}

TEST_F(DoomCoreTest, OneTicPerFrameForTheLifeOfTheProcess)
{
    uint64_t base = engine::I_ClockMs() - uint64_t(engine::I_MsSinceStart());
    // Where a 32-bit product of ms x 35 (34 hours), a 32-bit millisecond clock (49.7 days) and
    // a signed 32-bit tic count (710 days) would end; the frames cross each.
    for (uint64_t end : { uint64_t(122'713'352), uint64_t(4'294'967'296), uint64_t(61'356'675'658) }) {
        engine::I_RaiseClock(base + end - 1000);
        auto core = make_core(); // carries on from the engine's clock
        std::vector<float> audio;
        core->run_frame({}, audio); // runs the few tics the jump made due
        for (int frame = 1; frame <= 100; ++frame) {
            int64_t tic = engine::game_tic;
            core->run_frame({}, audio);
            ASSERT_EQ(engine::game_tic, tic + 1) << "frame " << frame << " near " << end << " ms";
        }
        // A frame that brings no new tic returns and builds the next for the frame after.
        int64_t tic = engine::game_tic;
        int64_t built = engine::make_tic;
        engine::D_EngineFrame();
        EXPECT_EQ(engine::game_tic, tic);
        EXPECT_EQ(engine::make_tic, built + 1);
        core->run_frame({}, audio);
        EXPECT_EQ(engine::game_tic, tic + 1);
    }
}

TEST_F(DoomCoreTest, KeysPostEdgesWithTheirCharacters)
{
    CoreInput input;
    input.keys.set(Key::W, true);
    run(input);
    run(input);
    run(input);
    auto events = take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(is_key(events[0], EventType::KeyDown, 'w', 'w'));

    input.keys.set(Key::W, false);
    input.keys.set(Key::F1, true);
    input.keys.set(Key::Space, true);
    input.keys.set(Key::Grave, true); // no engine code: nothing
    run(input);
    events = take_events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(is_key(events[0], EventType::KeyUp, 'w', 'w'));
    EXPECT_TRUE(is_key(events[1], EventType::KeyDown, ' ', ' '));
    EXPECT_TRUE(is_key(events[2], EventType::KeyDown, 187, 0));

    // In a level Space is the use key 'e'.
    input.keys = {};
    run(input);
    engine::game_state = engine::GameState::Level;
    run(); // the state change wipes the screen for a frame
    run();
    take_events();
    input.keys.set(Key::Space, true);
    run(input);
    events = take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(is_key(events[0], EventType::KeyDown, 'e', 'e'));
    engine::game_state = engine::GameState::DemoScreen;
}

TEST_F(DoomCoreTest, ResetOpensTheMenu)
{
    m_core->reset(ResetKind::Hard);
    run();
    auto events = take_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(is_key(events[0], EventType::KeyDown, 27, 0));
    EXPECT_TRUE(is_key(events[1], EventType::KeyUp, 27, 0));
}

TEST_F(DoomCoreTest, PadOutsideMenusIsAJoystick)
{
    CoreInput input;
    run(input);
    EXPECT_TRUE(take_events().empty()); // no pad connected: nothing

    input.pads[0].raw.connected = true;
    run(input);
    auto events = take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventType::Joystick);
    EXPECT_EQ(events[0].data1, 0);

    input.pads[0].raw.pressed = pad::X | pad::Y | pad::RB | pad::Up;
    input.pads[0].raw.left_x = 0.5f;
    input.pads[0].raw.right_x = -0.5f;
    run(input);
    events = take_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, EventType::Joystick);
    EXPECT_EQ(events[0].data1, 1 | 2 | 8);
    EXPECT_EQ(events[0].data3, -1); // forward
    EXPECT_EQ(events[0].data4, 1);  // strafe right from the stick
    EXPECT_EQ(events[1].type, EventType::Mouse); // the right stick turns
    EXPECT_EQ(events[1].data2, -7);              // -0.5 x 0.5 x 28

    input.pads[0].raw = { pad::Start, 0, 0, 0, 0, 0, 0, true };
    run(input);
    events = take_events();
    ASSERT_GE(events.size(), 1u);
    EXPECT_TRUE(is_key(events[0], EventType::KeyDown, 27, 0));
}

TEST_F(DoomCoreTest, PadNavigatesMenusWithRepeat)
{
    engine::menu_active = true;
    vorla::test::doom_fakes::menu_takes_events = true;
    CoreInput input;
    input.pads[0].raw.connected = true;
    input.pads[0].raw.pressed = pad::Up;
    std::vector<int> press_frames;
    for (int frame = 1; frame <= 30; ++frame) {
        run(input);
        for (auto const& event : take_events()) {
            if (is_key(event, EventType::KeyDown, 173, 0))
                press_frames.push_back(frame);
        }
    }
    EXPECT_EQ(press_frames, (std::vector<int> { 1, 15, 19, 23, 27 }));
    engine::menu_active = false;
}

TEST_F(DoomCoreTest, MouseWheelAndRounding)
{
    CoreInput input;
    input.wheel = -1;
    run(input);
    auto events = take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventType::Mouse);
    EXPECT_EQ(events[0].data1, 8);
    EXPECT_EQ(events[0].data2, 0);

    input.wheel = 1;
    input.mouse_dx = -2.5f;
    input.mouse_buttons = 1;
    run(input);
    events = take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data1, 1 | 16);
    EXPECT_EQ(events[0].data2, -3); // halves away from zero

    input.wheel = 0;
    input.mouse_dx = NAN;
    run(input);
    events = take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data2, 0);

    input.mouse_dx = 0;
    run(input); // buttons unchanged, no motion: nothing
    EXPECT_TRUE(take_events().empty());
}

TEST_F(DoomCoreTest, BatteryFollowsTheEnginesFiles)
{
    auto fresh = make_core();
    EXPECT_FALSE(fresh->battery().has_value());

    engine::MemStream* save = engine::fopen("saves/DOOMSAV3.DSG", "wb");
    engine::fwrite("game", 1, 4, save);
    engine::fclose(save);
    std::vector<float> audio;
    fresh->run_frame({}, audio);
    auto battery = fresh->battery();
    ASSERT_TRUE(battery.has_value());
    std::vector<uint8_t> blob(battery->begin(), battery->end());
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 4), "VDS1");
    EXPECT_NE(std::string(blob.begin(), blob.end()).find("doomsav3.dsg"), std::string::npos);

    fresh->run_frame({}, audio);
    EXPECT_TRUE(std::equal(fresh->battery()->begin(), fresh->battery()->end(), blob.begin(), blob.end()));

    // A malformed blob restores what it can and leaves the current blob alone.
    std::vector<uint8_t> broken { 'V', 'D', 'S', '1', 2, 0, 0, 0, 5, 'x', '.', 'd', 's', 'g', 1, 0, 0, 0, '!' };
    fresh->load_battery(broken);
    EXPECT_TRUE(std::equal(fresh->battery()->begin(), fresh->battery()->end(), blob.begin(), blob.end()));
    EXPECT_NE(engine::MF_Find("x.dsg"), nullptr);

    auto another = make_core();
    another->load_battery(blob);
    ASSERT_TRUE(another->battery().has_value());
    EXPECT_TRUE(std::equal(another->battery()->begin(), another->battery()->end(), blob.begin(), blob.end()));
}

TEST_F(DoomCoreTest, QuitIsTakenOnce)
{
    EXPECT_FALSE(m_core->take_quit_request());
    engine::I_RequestQuit();
    EXPECT_TRUE(m_core->take_quit_request());
    EXPECT_FALSE(m_core->take_quit_request());
}

}
