/*
 * Sets up a test App and its data folder. add_entry records a library entry and writes a small
 * game file for the entry's system. build loads the library from the folder and constructs the App
 * over fake pads, silent audio and the chosen core factory. The frame helpers then advance it in
 * fixed steps of 1/60 s.
 */
#include "support/app_harness.h"

#include <fmt/format.h>

namespace vorla::test {

using namespace vorla::app;

std::vector<uint8_t> nes_image(uint8_t salt)
{
    // The four-byte tag, then zeros to the end of the 16-byte header, then the salt as byte 16, so
    // two images differ only there.
    std::vector<uint8_t> bytes(17, 0);
    std::copy_n("NES\x1A", 4, bytes.begin());
    bytes[16] = salt;
    return bytes;
}

Entry AppHarness::add_entry(std::string id, std::string title, std::string system, uint64_t last_played)
{
    // Doom entries take the wad extension; other systems use their own system name as the
    // extension.
    std::string extension = system == "doom" ? "wad" : system;
    Entry entry { id, std::move(title), std::move(system), "", fmt::format("roms/{}.{}", id, extension), false, 1, last_played, 0 };
    std::vector<uint8_t> bytes;
    if (entry.system == "gb" || entry.system == "gbc")
        bytes = game_boy_image(0x400, entry.system == "gbc" ? 0x80 : 0);
    else if (entry.system == "md")
        bytes = mega_drive_image(0x400, false);
    else if (entry.system == "nes")
        bytes = nes_image(uint8_t(id.back()));
    else
        bytes = iwad_image();
    // The copy goes in once an entry names it, as an import does: a load clears roms of
    // copies that nothing names.
    auto library = Library::load(dir(), std::nullopt);
    library.entries.push_back(entry);
    library.save();
    write_file(dir() / entry.file, bytes);
    return entry;
}

App& AppHarness::build()
{
    // Destroys any App from an earlier build before the new one is made.
    app.reset();
    auto pads = std::make_unique<FakeGamepads>();
    gamepads = pads.get();
    // An explicitly set cores factory takes precedence over the fake consoles' factory.
    AppParts parts { AudioOut::silent("test"), InputState(std::move(pads)), cores ? cores : consoles.factory(), [this] { return search_folders; } };
    app.emplace(Library::load(dir(), games_folder), std::move(parts));
    return *app;
}

void AppHarness::frames(int count)
{
    for (int i = 0; i < count; ++i)
        app->update(frame_seconds);
}

void AppHarness::polled_frames(int count)
{
    for (int i = 0; i < count; ++i) {
        app->poll_pads();
        app->update(frame_seconds);
    }
}

void AppHarness::play(std::string_view id)
{
    app->put_cursor_on(id);
    press_key(core::Key::Enter);
    frames(80);
}

void AppHarness::press_key(core::Key key)
{
    app->key(key, true, false, false);
    app->key(key, false, false, false);
}

}
