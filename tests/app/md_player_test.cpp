// A Mega Drive game through the whole player, on the real core: imported as a file and from a
// zip and named from the title tables, its battery RAM kept across a return to the shelf, and
// the save slot, rewind, fast-forward and run-ahead working on it.

#include "app/app.h"
#include "gamedb/title_table.h"
#include "md/rom_builder.h"
#include "support/app_harness.h"
#include "support/game_images.h"
#include "support/shared_data.h"
#include "support/zip_builder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace vorla::app;
using namespace vorla::core;
using namespace vorla::test;

namespace {

// Boots by adding one to its battery byte, then shows the background colour; each vertical
// interrupt adds 2 to a counter at 0xFF0000 and makes it the background colour, so the
// picture tells which frame it belongs to.
std::vector<uint8_t> counting_game(uint8_t salt)
{
    MdRom rom;
    put_text(rom.bytes, 0x100, "SEGA MEGA DRIVE ");
    rom.sram(0xF8, 0x200001, 0x203FFF);
    rom.code(0x200, {
                        0x1039, 0x0020, 0x0001,                 // move.b ($200001),d0
                        0x5200,                                 // addq.b #1,d0
                        0x13C0, 0x0020, 0x0001,                 // move.b d0,($200001)
                        0x33FC, 0x8164, 0x00C0, 0x0004,         // display and vertical interrupt on
                        0x46FC, 0x2000,                         // interrupts unmasked
                        0x60FE,                                 // bra.s *
                    });
    rom.interrupt(6, 0x300, {
                                0x5479, 0x00FF, 0x0000,                 // addq.w #2,($FF0000)
                                0x23FC, 0xC000, 0x0000, 0x00C0, 0x0004, // CRAM write at entry 0
                                0x33F9, 0x00FF, 0x0000, 0x00C0, 0x0000, // the counter as its colour
                                0x4E73,                                 // rte
                            });
    rom.bytes[0x400] = salt;
    return rom.bytes;
}

vorla::md::MegaDriveCore& machine_of(AppHarness& h)
{
    return dynamic_cast<vorla::md::MegaDriveCore&>(*h.app->session->game_core);
}

uint16_t counter(AppHarness& h)
{
    auto const& ram = machine_of(h).work_ram;
    return uint16_t(ram[0] << 8 | ram[1]);
}

// The colour the game shows for a counter value.
uint32_t colour_of(uint16_t value)
{
    using vorla::md::LEVELS;
    uint16_t word = value & 0x0EEE;
    return 0xFF000000 | uint32_t(LEVELS[(word >> 9) & 7]) << 16 | uint32_t(LEVELS[(word >> 5) & 7]) << 8 | LEVELS[(word >> 1) & 7];
}

void start_selected(AppHarness& h)
{
    h.press_key(Key::Enter);
    h.frames(1);
    h.press_key(Key::Enter); // past the launch animation
    h.frames(60);
    ASSERT_EQ(h.app->mode, UiMode::Playing);
}

// Builds the App on the real cores, imports the game file and starts it; returns its id.
std::string play_new_game(AppHarness& h, std::string const& name, std::vector<uint8_t> const& bytes)
{
    h.cores = create_core;
    write_file(h.data.path / name, bytes);
    h.build();
    h.app->import_paths({ h.data.path / name });
    start_selected(h);
    return std::string(h.app->selected_id().value_or(""));
}

// Opens the pause menu unless it is open and activates the item.
void choose(AppHarness& h, MenuItem item)
{
    if (h.app->mode != UiMode::MenuOpen) {
        h.press_key(Key::Escape);
        h.frames(25);
    }
    ASSERT_EQ(h.app->mode, UiMode::MenuOpen);
    for (int moves = 0; h.app->menu_items()[h.app->menu_cursor] != item && moves < 8; ++moves) {
        h.press_key(Key::Down);
        h.frames(1);
    }
    ASSERT_EQ(h.app->menu_items()[h.app->menu_cursor], item);
    h.press_key(Key::Enter);
    h.frames(1);
}

// The first line of the shared Mega Drive title table, when the build has it.
std::optional<std::pair<uint32_t, std::string>> first_table_title()
{
    auto titles = titles_dir();
    if (!titles)
        return std::nullopt;
    std::ifstream table(*titles / "md.txt");
    std::string line;
    if (!std::getline(table, line) || line.size() < 10)
        return std::nullopt;
    uint32_t crc = uint32_t(std::stoul(line.substr(0, 8), nullptr, 16));
    std::string title = line.substr(9, line.find('\t', 9) - 9);
    auto built_in = vorla::gamedb::lookup_title(SystemKind::MegaDrive, crc);
    if (!built_in || built_in->title != title)
        return std::nullopt;
    return std::pair { crc, title };
}

}

TEST(MdPlayer, ImportedFromAFileAndFromAZipAndNamed)
{
    AppHarness h;
    h.cores = create_core;
    auto named = counting_game(1);
    auto table_title = first_table_title();
    if (table_title)
        forge_crc(named, table_title->first);
    write_file(h.data.path / "Downloads" / "Some Game.md", named);
    write_file(h.data.path / "Downloads" / "Racer.zip",
        build_zip({ ZipMember("notes.txt", std::vector<uint8_t>(40, 'n')), ZipMember("roms/Zipped Racer.gen", counting_game(2)) }).bytes);
    h.build();

    h.app->import_paths({ h.data.path / "Downloads" / "Some Game.md" });
    auto id = std::string(h.app->selected_id().value_or(""));
    auto const* entry = h.app->game_library.find(id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->system, "md");
    EXPECT_EQ(entry->file, "roms/" + id + ".md");
    if (table_title)
        EXPECT_EQ(entry->title, table_title->second);
    else
        std::printf("no Mega Drive title table: the title check is skipped\n");

    h.app->import_paths({ h.data.path / "Downloads" / "Racer.zip" });
    EXPECT_EQ(h.toast_text(), "Added Zipped Racer");
    auto zipped_id = std::string(h.app->selected_id().value_or(""));
    auto const* zipped = h.app->game_library.find(zipped_id);
    ASSERT_TRUE(zipped);
    EXPECT_EQ(zipped->system, "md");
    EXPECT_EQ(zipped->file, "roms/" + zipped_id + ".gen");

    start_selected(h);
    EXPECT_GT(counter(h), 60);
}

TEST(MdPlayer, BatteryRamOutlastsTheShelf)
{
    AppHarness h;
    auto id = play_new_game(h, "Battery Test.bin", counting_game(3));
    EXPECT_EQ(machine_of(h).sram->bytes[0], 0x00) << "0xFF at first, one added at boot";

    choose(h, MenuItem::PutBack);
    h.frames(40);
    ASSERT_EQ(h.app->mode, UiMode::Shelf);
    auto battery = read_text(h.dir() / "saves" / (id + ".sav"));
    ASSERT_EQ(battery.size(), 8192u);
    EXPECT_EQ(uint8_t(battery[0]), 0x00);

    // Without the resume state the game boots again, from the battery it left.
    fs::remove(h.dir() / "states" / (id + ".resume"));
    start_selected(h);
    EXPECT_EQ(machine_of(h).sram->bytes[0], 0x01);
}

TEST(MdPlayer, SaveSlotRewindFastForwardAndRunAhead)
{
    AppHarness h;
    play_new_game(h, "Slots.md", counting_game(4));

    // Run-ahead (on by default) shows the frame after the one the machine stands at.
    ASSERT_TRUE(h.app->settings.run_ahead);
    EXPECT_EQ(machine_of(h).frame_view().pixels[0], colour_of(counter(h)));
    h.app->settings.run_ahead = false;
    h.frames(3);
    EXPECT_EQ(machine_of(h).frame_view().pixels[0], colour_of(uint16_t(counter(h) - 2)));
    h.app->settings.run_ahead = true;

    choose(h, MenuItem::SaveState);
    EXPECT_EQ(h.toast_text(), "State saved");
    uint16_t saved_at = counter(h);
    choose(h, MenuItem::Resume);
    h.frames(90);
    EXPECT_GT(counter(h), saved_at + 60);
    choose(h, MenuItem::LoadState);
    EXPECT_EQ(h.toast_text(), "State loaded");
    EXPECT_EQ(counter(h), saved_at);
    h.frames(30);

    uint16_t before = counter(h);
    h.app->input.keys.set(Key::Tab, true);
    h.frames(10);
    h.app->input.keys.set(Key::Tab, false);
    EXPECT_GE(counter(h) - before, 2 * 35) << "four frames a tick";

    before = counter(h);
    h.app->input.keys.set(Key::R, true);
    h.frames(10);
    EXPECT_EQ(h.app->overlay, Overlay::Rewind);
    EXPECT_LE(counter(h), before - 2 * 20) << "three frames a step";
    h.app->input.keys.set(Key::R, false);
    h.frames(5);
    EXPECT_EQ(h.app->overlay, Overlay::None);
}
