#include "app/app.h"
#include "support/app_harness.h"
#include "support/small_file_system.h"
#include "support/unreadable_file.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace vorla::app;
using namespace vorla::core;
using namespace vorla::test;

namespace {

// Game files in a folder of their own, outside the data folder.
struct Files : AppHarness {
    std::filesystem::path folder() const { return data.path / "incoming"; }
    std::filesystem::path nes(std::string name, uint8_t salt)
    {
        auto path = folder() / name;
        write_file(path, nes_image(salt));
        return path;
    }
    std::filesystem::path junk(std::string name)
    {
        auto path = folder() / name;
        write_file(path, std::string("not a game"));
        return path;
    }
    // The data folder stands on the small disk; call before `build`.
    void data_on(SmallFileSystem& disk)
    {
        std::filesystem::create_directories(disk.path() / "data");
        std::filesystem::create_directory_symlink(disk.path() / "data", dir());
    }
    // The game search, from the Add slot: its toast.
    std::string search()
    {
        app->cursor_row = app->rows.size() - 1;
        app->cursor_col = app->rows.back().ids.size();
        app->actions = { UiAction::FindGames };
        frames(1);
        return toast_text();
    }
};

}

TEST(ImportsUi, OneToastPerBatch)
{
    struct Case {
        char const* what;
        std::function<std::vector<std::filesystem::path>(Files&)> batch;
        std::string toast;
        std::optional<std::string> selected_title; // none: the cursor stays where it was
    };
    Case const cases[] = {
        { "a new game and a duplicate", [](Files& f) { return std::vector { f.nes("New.nes", 2), f.nes("Old again.nes", 1) }; }, "Added New", "New" },
        { "two new games", [](Files& f) { return std::vector { f.nes("First.nes", 3), f.nes("Second.nes", 4) }; }, "Added 2 games", "First" },
        { "two unknown files", [](Files& f) { return std::vector { f.junk("a.txt"), f.junk("b.txt") }; }, "b.txt isn't a game Vorla knows", std::nullopt },
        { "a failure and an addition", [](Files& f) { return std::vector { f.junk("a.txt"), f.nes("Fresh.nes", 5) }; }, "Added Fresh", "Fresh" },
        { "only duplicates", [](Files& f) { return std::vector { f.nes("Old again.nes", 1), f.nes("Old once more.nes", 1) }; }, "Old is already on the shelf", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Files f;
        auto old = f.nes("Old.nes", 1);
        f.build();
        f.app->import_paths({ old });
        f.app->cursor_row = 0;
        f.app->cursor_col = 0;
        f.app->toast.reset();

        f.app->import_paths(c.batch(f));
        EXPECT_EQ(f.toast_text(), c.toast);
        auto selected = f.app->selected_id();
        ASSERT_TRUE(selected);
        if (c.selected_title)
            EXPECT_EQ(f.app->game_library.find(*selected)->title, *c.selected_title);
        else
            EXPECT_EQ(*selected, "doom-shareware");
    }
}

TEST(ImportsUi, InboxItemsAndUnreadablePaths)
{
    Files f;
    f.build();
    f.app->import_items({ InboxItem { "Handed.nes", nes_image(9) } });
    EXPECT_EQ(f.toast_text(), "Added Handed");
    f.app->import_paths({ f.folder() / "missing.nes" });
    EXPECT_EQ(f.toast_text().rfind("can't read ", 0), 0u);
    f.app->import_paths({});
    EXPECT_EQ(f.toast_text().rfind("can't read ", 0), 0u);
}

TEST(ImportsUi, RemoveAsksFirstThenRemoves)
{
    AppHarness h;
    auto a = h.add_entry("00000000000000f1", "Alpha", "nes");
    auto b = h.add_entry("00000000000000f2", "Beta", "nes");
    h.build();
    auto& app = *h.app;
    auto remove_on = [&](std::string const& id) {
        app.put_cursor_on(id);
        h.press_key(Key::Delete);
        h.frames(1);
        return h.toast_text();
    };

    EXPECT_EQ(remove_on(a.id), "Press Delete again to remove Alpha");
    // Too late: the question runs out after 3 s, and the next press only asks again.
    h.frames(181);
    EXPECT_FALSE(app.pending_remove);
    EXPECT_EQ(remove_on(a.id), "Press Delete again to remove Alpha");
    // Another game takes the question over.
    app.input.input_mode = InputMode::Pad;
    app.actions = { UiAction::Remove };
    app.put_cursor_on(b.id);
    h.frames(1);
    EXPECT_EQ(h.toast_text(), "Press Y again to remove Beta");
    EXPECT_EQ(remove_on(b.id), "Removed Beta");
    EXPECT_FALSE(app.game_library.find(b.id));
    EXPECT_FALSE(fs::exists(h.dir() / b.file));
    EXPECT_FALSE(app.pending_remove);
    EXPECT_EQ(app.cursor_row, 0u);
    EXPECT_EQ(app.cursor_col, 0u);
    EXPECT_FALSE(Library::load(h.dir(), std::nullopt).find(b.id));

    EXPECT_EQ(remove_on("doom-shareware"), "Built-in games stay on the shelf");
    h.frames(1);
    EXPECT_EQ(remove_on("doom-shareware"), "Built-in games stay on the shelf");
    EXPECT_TRUE(app.game_library.find("doom-shareware"));

    // On the Add slot there is nothing to remove.
    app.toast.reset();
    app.cursor_row = app.rows.size() - 1;
    app.cursor_col = app.rows.back().ids.size();
    h.press_key(Key::Delete);
    h.frames(1);
    EXPECT_FALSE(app.toast);
}

// On a disk with room for a game's copy but none for library.json, the import says it failed
// and leaves no copy; on a read-only data folder, the removal says it failed and the game
// stays. The next start finds what the shelf showed.
TEST(ImportsUi, AFullDiskOrAReadOnlyFolderIsReported)
{
    auto unavailable = run_on_small_file_system(1 << 20, [](SmallFileSystem& disk) {
        Files f;
        // The data folder stands on the small file system.
        f.data_on(disk);
        f.build();
        auto game = f.nes("Tight.nes", 7);
        disk.leave_free(fs::file_size(game));
        f.app->import_paths({ game });
        EXPECT_EQ(f.toast_text(), "can't add Tight.nes to the library: No space left on device");
        EXPECT_EQ(f.app->game_library.entries.size(), 1u);
        EXPECT_TRUE(fs::is_empty(f.dir() / "roms")) << "no copy left behind";
        EXPECT_EQ(Library::load(f.dir(), std::nullopt).entries.size(), 1u);

        disk.drop_padding();
        f.app->import_paths({ game });
        ASSERT_EQ(f.toast_text(), "Added Tight");
        auto id = std::string(*f.app->selected_id());
        auto rom = f.dir() / f.app->game_library.find(id)->file;

        disk.make_read_only();
        for (int press = 0; press < 2; ++press) {
            f.press_key(Key::Delete);
            f.frames(1);
        }
        EXPECT_EQ(f.toast_text(), "can't remove Tight: Read-only file system");
        EXPECT_TRUE(f.app->game_library.find(id));
        EXPECT_EQ(f.app->selected_id(), id);
        EXPECT_TRUE(fs::exists(rom));
        EXPECT_TRUE(Library::load(f.dir(), std::nullopt).find(id));
    });
    if (unavailable)
        GTEST_SKIP() << *unavailable;
}

TEST(ImportsUi, GameSearchRunsOnlyFromTheAddSlot)
{
    struct Case {
        int games;
        std::string toast;
    };
    for (auto const& c : { Case { 0, "No new games found in Downloads, Desktop or Documents" }, Case { 1, "Found 1 game" }, Case { 3, "Found 3 games" } }) {
        Files f;
        for (int i = 0; i < c.games; ++i)
            f.nes("Found " + std::to_string(i) + ".nes", uint8_t(40 + i));
        f.search_folders = { f.data.path / "no such folder", f.folder() };
        f.build();
        auto& app = *f.app;

        // On a game tile, F does nothing at all.
        f.press_key(Key::F);
        f.frames(1);
        EXPECT_FALSE(app.toast);
        EXPECT_EQ(app.game_library.entries.size(), 1u);

        app.cursor_row = app.rows.size() - 1;
        app.cursor_col = app.rows.back().ids.size();
        app.actions = { UiAction::FindGames };
        f.frames(1);
        EXPECT_EQ(f.toast_text(), c.toast);
        EXPECT_EQ(app.game_library.entries.size(), size_t(1 + c.games));
        if (c.games > 0) {
            EXPECT_EQ(app.cursor_row, 0u);
            EXPECT_EQ(app.cursor_col, 0u);
        }
    }
}

// The search tells the games it found and could not add, and why, beside those it added; "No
// new games found" only when it found none. The data folder stands on a small disk.
TEST(ImportsUi, GameSearchTellsTheGamesItCouldNotAdd)
{
    auto unavailable = run_on_small_file_system(1 << 20, [](SmallFileSystem& disk) {
        Files f;
        f.data_on(disk);
        f.search_folders = { f.folder() };
        f.build();
        auto& app = *f.app;
        f.nes("First.nes", 1);
        f.nes("Second.nes", 2);
        disk.leave_free(0);
        EXPECT_EQ(f.search(), "can't add 2 games found in Downloads, Desktop or Documents: No space left on device");
        EXPECT_EQ(app.game_library.entries.size(), 1u);

        // Room for the small game and library.json, none for the large one.
        disk.drop_padding();
        fs::remove(f.folder() / "Second.nes");
        auto large = nes_image(3);
        large.resize(600 << 10, 0x55);
        write_file(f.folder() / "Large.nes", large);
        disk.leave_free(64 << 10);
        EXPECT_EQ(f.search(), "Found 1 game; can't copy Large.nes into the library: No space left on device");
        EXPECT_EQ(app.game_library.entries.size(), 2u);

        disk.drop_padding();
        EXPECT_EQ(f.search(), "Found 1 game");
        EXPECT_EQ(f.search(), "No new games found in Downloads, Desktop or Documents");
        EXPECT_EQ(Library::load(f.dir(), std::nullopt).entries.size(), 3u);
    });
    if (unavailable)
        GTEST_SKIP() << *unavailable;
}

// A batch of the Add card that adds nothing tells the games it could not keep as the search
// does, before a file that isn't a game; a game given twice is one game, and a game file that
// can't be read is one not kept. The data folder stands on a full disk.
TEST(ImportsUi, ABatchTellsTheGamesItCouldNotAdd)
{
    auto unavailable = run_on_small_file_system(1 << 20, [](SmallFileSystem& disk) {
        Files f;
        f.data_on(disk);
        f.build();
        auto game0 = f.nes("game0.nes", 1);
        auto game1 = f.nes("game1.nes", 2);
        auto again = f.nes("game0 again.nes", 1);
        auto readme = f.junk("readme.txt");
        auto locked = f.nes("locked.nes", 3);
        forbid_reading(locked);
        auto unread = fmt::format("can't read {}: Permission denied", locked.string());
        HeldToFileModes held;
        disk.leave_free(0);
        struct Case {
            std::vector<fs::path> batch;
            std::string toast;
        };
        Case const cases[] = {
            { { game0, game1, readme }, "can't add 2 games: No space left on device" },
            { { game0, again, readme }, "can't copy game0.nes into the library: No space left on device" },
            { { readme, locked }, unread },
            { { game0, locked, again, readme }, "can't add 2 games: No space left on device; Permission denied" },
            { { readme }, "readme.txt isn't a game Vorla knows" },
        };
        for (auto const& c : cases) {
            f.app->import_paths(c.batch);
            EXPECT_EQ(f.toast_text(), c.toast);
            EXPECT_EQ(f.app->game_library.entries.size(), 1u);
        }

        disk.drop_padding();
        f.app->import_paths({ game0, locked, again, readme });
        EXPECT_EQ(f.toast_text(), "Added game0; " + unread);
    });
    if (unavailable)
        GTEST_SKIP() << *unavailable;
}

// The search counts a game found twice (the same bytes in two folders) once, and tells a game
// file it could not read as a game it could not add. The data folder stands on a small disk.
TEST(ImportsUi, GameSearchTellsEachGameItCouldNotAddOnce)
{
    auto unavailable = run_on_small_file_system(1 << 20, [](SmallFileSystem& disk) {
        Files f;
        f.data_on(disk);
        auto downloads = f.folder() / "Downloads";
        auto desktop = f.folder() / "Desktop";
        f.search_folders = { downloads, desktop };
        f.build();
        HeldToFileModes held;
        auto locked = downloads / "Locked.nes";
        write_file(locked, nes_image(3));
        forbid_reading(locked);
        // Notes that can't be read are no game found.
        write_file(downloads / "notes.md", std::string(2000, 'x'));
        forbid_reading(downloads / "notes.md");
        auto unread = fmt::format("can't read {}: Permission denied", locked.string());
        EXPECT_EQ(f.search(), unread);
        fs::remove(locked);
        EXPECT_EQ(f.search(), "No new games found in Downloads, Desktop or Documents");

        // The folder given last is searched first.
        write_file(downloads / "Game.nes", nes_image(1));
        write_file(desktop / "Game copy.nes", nes_image(1));
        disk.leave_free(0);
        EXPECT_EQ(f.search(), "can't copy Game copy.nes into the library: No space left on device");
        write_file(locked, nes_image(3));
        forbid_reading(locked);
        EXPECT_EQ(f.search(), "can't add 2 games found in Downloads, Desktop or Documents: No space left on device; Permission denied");
        EXPECT_EQ(f.app->game_library.entries.size(), 1u);

        disk.drop_padding();
        EXPECT_EQ(f.search(), "Found 1 game; " + unread);
        EXPECT_EQ(f.app->game_library.entries.size(), 2u);
    });
    if (unavailable)
        GTEST_SKIP() << *unavailable;
}

TEST(ImportsUi, SearchReports)
{
    auto unstored = [](std::string message) { return ImportResult::unstored(std::move(message), "No space left on device"); };
    struct Case {
        SearchResult found;
        std::string toast;
    };
    Case const cases[] = {
        { { 0, {} }, "No new games found in Downloads, Desktop or Documents" },
        { { 2, {} }, "Found 2 games" },
        { { 0, { unstored("can't copy a.nes into the library: No space left on device") } }, "can't copy a.nes into the library: No space left on device" },
        { { 1, { unstored("can't copy a.nes into the library: No space left on device"), unstored("b") } }, "Found 1 game; can't add 2 more: No space left on device" },
        // Each different reason, the first few.
        { { 0, { unstored("a"), ImportResult::unstored("b", "Permission denied"), unstored("c") } },
            "can't add 3 games found in Downloads, Desktop or Documents: No space left on device; Permission denied" },
        { { 0, { ImportResult::unstored("a", "1"), ImportResult::unstored("b", "2"), ImportResult::unstored("c", "3"), ImportResult::unstored("d", "4") } },
            "can't add 4 games found in Downloads, Desktop or Documents: 1; 2; 3; …" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(search_report(c.found), c.toast);
}
