#pragma once

// An App over a fresh data folder, with silent audio, a gamepad layer of the test's pads,
// fake consoles for cores and search folders of the test's choosing. Time moves only
// through `frames`.

#include "app/app.h"
#include "support/fake_consoles.h"
#include "support/fake_gamepads.h"
#include "support/temp_folder.h"

#include <optional>
#include <string>
#include <vector>

namespace vorla::test {

inline constexpr float frame_seconds = 1.0f / 60.0f;

// The smallest file identification calls NES: the header, salted so each is another game.
std::vector<uint8_t> nes_image(uint8_t salt);

struct AppHarness {
    TempFolder data;
    FakeConsoles consoles;
    std::vector<std::filesystem::path> search_folders;
    // When set, the App builds its cores with this instead of the fake consoles.
    app::CoreFactory cores;
    // The folder of games beside the executable, when the test has one.
    std::optional<std::filesystem::path> games_folder;
    std::optional<app::App> app;
    // The pads plugged in, owned by the App's input; none until the test plugs some.
    FakeGamepads* gamepads { nullptr };

    std::filesystem::path dir() const { return data.path / "data"; }

    // Puts a user entry (16 hex digit id) with its game file into the data folder; call
    // before `build`.
    app::Entry add_entry(std::string id, std::string title, std::string system, uint64_t last_played = 0);
    // Loads the library (with the games folder, when set) and builds the App over it.
    app::App& build();
    // Frames of 1/60 s each.
    void frames(int count);
    // Frames as the window runs them: the pads are polled before each.
    void polled_frames(int count);
    // Puts the cursor on the entry and starts it; the game plays when the launch animation
    // has run (80 frames).
    void play(std::string_view id);
    // One key press and release, as the keyboard sends them.
    void press_key(core::Key key);
    std::string toast_text() const { return app->toast ? app->toast->text : std::string(); }
};

}
