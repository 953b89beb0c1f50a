// Plays damaged demos: the input is the first demo lump of the shareware IWAD of the
// repository, played as the title sequence plays it, for up to ten seconds (350 tics), and
// every tic the view, the automap, the status bar and the messages are drawn, or the screen
// that replaced the level. The engine may refuse the demo (or the level it names) through its
// fatal error; anything else it cannot play is a fault.
#include "doom/engine/game/d_main.h"
#include "doom/engine/game/g_demo.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/host.h"
#include "fuzz/doom_play.h"
#include "fuzz/seeds.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine = vorla::doom::engine;

namespace {

struct Refused {};

constexpr int32_t demo_tics = 350;

// The demos of the shareware IWAD (one player each), cut after the tics a run plays, so that
// no change lands where it is never read.
vorla::fuzz::Seeds seeds()
{
    constexpr size_t command = 4;
    vorla::fuzz::Seeds out;
    for (int demo = 1; demo <= 3; ++demo) {
        std::string name = "DEMO" + std::to_string(demo);
        std::vector<uint8_t> bytes = vorla::fuzz::shareware_lumps(name.c_str(), 1)[0];
        bytes.resize(size_t(engine::DEMO_HEADER_SIZE) + demo_tics * command);
        bytes.push_back(engine::DEMO_END_MARKER);
        out.push_back({ "demo" + std::to_string(demo), bytes });
    }
    return out;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vorla::doom::set_fatal_handler([](std::string const&) { throw Refused {}; });
    vorla::fuzz::start_doom({ "DEMO1" });
    return vorla::fuzz::offer_seeds(seeds);
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    // Whatever the last input left: its demo ended, the game settings back as after any demo.
    if (engine::demo_playback)
        engine::G_EndDemo();
    engine::G_SinglePlayerDefaults();
    std::span<uint8_t const> lumps[] = { { data, size } };
    vorla::fuzz::set_overlay(lumps);

    // The title page has been shown; the next step of the title sequence plays the first demo.
    engine::menu_active = false;
    engine::game_action = engine::GameAction::None;
    engine::game_state = engine::GameState::DemoScreen;
    engine::title_page = "TITLEPIC";
    engine::title_step = 0;
    engine::D_RequestTitleStep();
    try {
        for (int32_t tic = 0; tic < demo_tics; ++tic) {
            vorla::fuzz::play_tic(tic, {});
            // The demo ended (or was abandoned): the title sequence moves on.
            if (engine::title_advance_requested)
                break;
        }
    } catch (Refused const&) {
    }
    vorla::doom::host_take_log();
    return 0;
}
