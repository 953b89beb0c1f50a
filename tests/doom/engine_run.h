#pragma once

// The whole engine over the shareware IWAD, driven as the player drives it: a DoomCore runs one
// engine frame (one tic) per host frame, and the test posts engine events straight into the
// queue. The engine starts once per process, so each case runs in a process of its own (ctest
// does).

#include "doom/doom_core.h"
#include "doom/engine/game/d_engine.h"
#include "doom/engine/game/d_event.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/game/m_controls.h"
#include "doom/engine/system/i_video.h"
#include "doom/engine/system/mf_file.h"

#include "engine_support.h"
#include "render_support.h"
#include "support/engine_claim.h"
#include "support/shared_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorla::test {

// The engine key code of function key Fn.
constexpr int32_t function_key(int n)
{
    using namespace doom::engine;
    return n <= 10 ? KEY_F1 + n - 1 : (n == 11 ? KEY_F11 : KEY_F12);
}

// A test case's name for an IWAD: its file name without the extension.
inline std::string iwad_stem(std::string const& name) { return name.substr(0, name.find('.')); }

class EngineRun : public ::testing::Test {
protected:
    void SetUp() override { start("doom1.wad", shareware_iwad()); }

    // Starts the engine over an IWAD; the first frame shows its title page.
    void start(std::string const& name, std::vector<uint8_t> const& iwad)
    {
        if (!claim_engine())
            GTEST_SKIP() << engine_taken;
        m_trap.emplace();
        auto core = doom::DoomCore::create({ name, iwad, {} });
        ASSERT_TRUE(core.ok());
        m_core = std::move(core.value());
        // The first frame starts the engine on the title page and builds a tic ahead; events
        // are taken in the frame that posts them from the second frame on.
        frame(2);
    }

    // Starts the engine over a Freedoom IWAD; skips when it is absent.
    void start_freedoom(char const* name)
    {
        auto folder = freedoom_dir();
        if (!folder || !std::filesystem::is_regular_file(*folder / name))
            GTEST_SKIP() << "no " << name;
        start(name, read_file(*folder / name));
    }

    // Starts the engine over the repository's shareware IWAD ("doom1.wad") or a Freedoom IWAD.
    void start_iwad(std::string const& name)
    {
        if (name == "doom1.wad")
            start(name, shareware_iwad());
        else
            start_freedoom(name.c_str());
    }

    void frame(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            m_audio.clear();
            m_core->run_frame({}, m_audio);
        }
    }

    // Frames until one runs a tic again: a wipe runs none while it melts.
    void finish_wipe()
    {
        for (int i = 0; i < 200; ++i) {
            int64_t tic = doom::engine::game_tic;
            frame();
            if (doom::engine::game_tic != tic)
                return;
        }
        FAIL() << "the wipe never ended";
    }

    // A key pressed and released in one frame; printable keys type themselves.
    void press(int32_t code, std::optional<int32_t> typed = std::nullopt)
    {
        post_key(code, typed);
        frame();
    }
    void post_key(int32_t code, std::optional<int32_t> typed = std::nullopt)
    {
        int32_t character = typed.value_or(code >= 32 && code <= 126 ? code : 0);
        doom::engine::D_EnginePostEvent(int32_t(doom::engine::EventType::KeyDown), code, character, 0, 0);
        doom::engine::D_EnginePostEvent(int32_t(doom::engine::EventType::KeyUp), code, character, 0, 0);
    }
    void type(std::string const& text)
    {
        for (char c : text)
            post_key(uint8_t(c));
        frame();
    }

    // From the title: New Game, the first episode, "hurt me plenty"; returns once E1M1 runs.
    void start_e1m1()
    {
        using namespace doom::engine;
        press(KEY_ESCAPE);
        press('n'); // wherever the cursor was left
        press(KEY_ENTER);
        press(KEY_ENTER);
        press(KEY_ENTER);
        frame();
        finish_wipe();
        ASSERT_EQ(game_state, GameState::Level);
    }

    // The screen pinned by its CRC; written as `name`.png when VORLA_DOOM_PNG_DIR is set.
    static void expect_picture(std::string const& name, uint32_t crc)
    {
        write_screen_png(name, doom::engine::screen0);
        EXPECT_EQ(screen_crc(doom::engine::screen0), crc) << name;
    }

    // The bytes of a file of the engine's memory file system; empty when absent.
    static std::vector<uint8_t> file_bytes(char const* name)
    {
        doom::engine::MemFile const* file = doom::engine::MF_Find(name);
        if (!file)
            return {};
        uint8_t const* data = doom::engine::MF_Data(file);
        return { data, data + file->length };
    }

    std::optional<FatalTrap> m_trap;
    std::unique_ptr<core::Core> m_core;
    std::vector<float> m_audio;
};

}
