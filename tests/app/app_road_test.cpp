// One game's whole road through the front end: imported from a zip, played with its
// battery, put back on the shelf, and picked up again by the next run. And the road of a
// DOOM IWAD the engine could not run, through the player's own cores.

#include "app/app.h"
#include "app/shareware_iwad.h"
#include "app/thumbnail.h"
#include "support/app_harness.h"
#include "support/play_time_window.h"
#include "support/wad_edit.h"
#include "support/zip_builder.h"

#include <gtest/gtest.h>

#include <map>

using namespace vorla::app;
using namespace vorla::core;
using namespace vorla::test;

TEST(AppRoad, ImportPlayPutBackAndResume)
{
    AppHarness h;
    h.consoles.base.battery_writes = { 30, 70 };
    auto zip_path = h.data.path / "Downloads" / "Zipped Quest.zip";
    write_file(zip_path, build_zip({ ZipMember("readme.txt", std::vector<uint8_t>(5, 'x')), ZipMember("games/Quest.nes", nes_image(77)) }).bytes);
    h.build();

    // Imported through the App: a toast, and the cursor on the new game.
    h.app->import_paths({ zip_path });
    auto id = std::string(h.app->selected_id().value_or(""));
    ASSERT_EQ(h.toast_text(), "Added Quest");
    auto const* entry = h.app->game_library.find(id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->file, "roms/" + id + ".nes");
    EXPECT_TRUE(fs::exists(h.dir() / entry->file));

    // A battery file from an earlier run is there before the game starts.
    std::vector<uint8_t> battery(16, 0x42);
    write_file(h.dir() / "saves" / (id + ".sav"), battery);

    h.press_key(Key::Enter);
    h.frames(1);
    ASSERT_EQ(h.app->mode, UiMode::Launching);
    auto* core = h.consoles.last_core;
    ASSERT_EQ(core->battery_bytes(), battery);
    h.frames(150);
    ASSERT_EQ(h.app->mode, UiMode::Playing);
    uint64_t played = core->frame();
    EXPECT_GT(played, 90u);
    auto changed_battery = core->battery_bytes();
    EXPECT_NE(changed_battery, battery);
    h.app->session->start_time -= std::chrono::seconds(42);
    PlayTimeWindow play_time;
    play_time.open(h.app->session->start_time);

    // Pause, go up to the last item and put the cartridge back.
    h.press_key(Key::Escape);
    h.frames(25);
    ASSERT_EQ(h.app->mode, UiMode::MenuOpen);
    h.press_key(Key::Up);
    h.frames(1);
    EXPECT_EQ(h.app->menu_label(h.app->menu_items()[h.app->menu_cursor]), "Put it back on the shelf");
    h.press_key(Key::Enter);
    h.frames(1);
    EXPECT_EQ(h.app->mode, UiMode::Leaving);
    play_time.close();
    h.frames(30);
    EXPECT_EQ(h.app->mode, UiMode::Shelf);
    EXPECT_FALSE(h.app->session);

    // Everything the game leaves behind is in the data folder.
    EXPECT_EQ(read_text(h.dir() / "saves" / (id + ".sav")), std::string(changed_battery.begin(), changed_battery.end()));
    EXPECT_TRUE(fs::exists(h.dir() / "states" / (id + ".resume")));
    auto thumb = read_thumbnail_file(h.dir() / "states" / (id + ".thumb"));
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 256u);
    // Run-ahead (on by default) shows the frame after the one the machine stands at.
    EXPECT_EQ(thumb->pixels.front(), ProbeCore::pixel_of(played + 1));
    auto saved = Library::load(h.dir(), std::nullopt);
    EXPECT_TRUE(play_time.holds(saved.find(id)->play_seconds));
    EXPECT_GT(saved.find(id)->last_played, 0u);
    h.app->stop();

    // The next run starts on that game and picks it up where it was left.
    h.build();
    EXPECT_EQ(h.app->selected_id(), id);
    h.press_key(Key::Enter);
    h.frames(1);
    ASSERT_EQ(h.app->mode, UiMode::Launching);
    EXPECT_EQ(h.consoles.last_core->frame(), played);
    EXPECT_EQ(h.consoles.last_core->battery_bytes(), changed_battery);
}

namespace {

// Every file below a folder with its bytes.
std::map<std::string, std::string> folder_contents(fs::path const& folder)
{
    std::map<std::string, std::string> files;
    for (auto const& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file())
            files[fs::relative(item.path(), folder).generic_string()] = read_text(item.path());
    }
    return files;
}

}

TEST(AppRoad, AnIwadWithoutWhatTheScreensNeedIsRefusedAndLosesNothing)
{
    AppHarness h;
    h.cores = create_core;
    auto shareware = shareware_iwad();
    auto cut = without_lump(std::vector<uint8_t>(shareware.begin(), shareware.end()), "STBAR");
    auto wad_path = h.data.path / "Downloads" / "Cut Doom.wad";
    write_file(wad_path, cut);
    h.build();

    h.app->import_paths({ wad_path });
    auto id = std::string(h.app->selected_id().value_or(""));
    ASSERT_EQ(h.toast_text(), "Added Cut Doom");
    auto before = folder_contents(h.data.path);

    h.press_key(Key::Enter);
    h.frames(1);
    EXPECT_EQ(h.app->mode, UiMode::Shelf);
    EXPECT_FALSE(h.app->session);
    EXPECT_FALSE(h.app->take_relaunch_id());
    EXPECT_EQ(h.toast_text(), "corrupt file: " + id + ".wad has no STBAR lump");
    EXPECT_EQ(folder_contents(h.data.path), before);
}
