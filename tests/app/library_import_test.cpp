#include "app/import_journal.h"
#include "app/library.h"
#include "app/pending_removals.h"
#include "gamedb/identify.h"
#include "support/file_steps.h"
#include "support/game_images.h"
#include "support/temp_folder.h"
#include "support/unreadable_file.h"
#include "support/zip_builder.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <unistd.h>

using namespace vorla::app;
using namespace vorla::test;

namespace {

std::string short_id(std::vector<uint8_t> const& bytes) { return vorla::gamedb::sha1_hex(bytes).substr(0, 16); }

std::vector<uint8_t> iwad(uint8_t salt)
{
    std::vector<uint8_t> bytes(13, 0);
    std::copy_n("IWAD", 4, bytes.begin());
    bytes[12] = salt;
    return bytes;
}

void write_sparse(fs::path const& path, uint64_t size, std::vector<uint8_t> const& head = {})
{
    write_file(path, head);
    fs::resize_file(path, size);
}

}

TEST(Import, ZipRoadEndToEnd)
{
    TempFolder temp;
    auto data = temp.path / "Vorla";
    auto game = game_boy_image(0x00, "ZIPPED");
    auto zip_path = temp.path / "download.zip";
    write_file(zip_path, build_zip({ { "readme.txt", { 'h', 'i' } }, { "sub/Game (USA).gb", game } }).bytes);
    auto id = short_id(game);

    auto library = Library::load(data, std::nullopt);
    auto added = library.import_path(zip_path);
    ASSERT_EQ(added.kind, ImportResult::Kind::Added) << added.message;
    EXPECT_EQ(added.entry.id, id);
    EXPECT_EQ(added.entry.file, "roms/" + id + ".gb");
    EXPECT_EQ(added.entry.title, "Zipped");
    EXPECT_EQ(added.entry.system, "gb");
    EXPECT_FALSE(added.entry.builtin);
    EXPECT_GT(added.entry.added, 1700000000u);
    EXPECT_EQ(read_text(data / added.entry.file), std::string(game.begin(), game.end()));
    EXPECT_EQ(library.entries.back(), added.entry);
    auto reloaded = Library::load(data, std::nullopt);
    ASSERT_EQ(reloaded.entries.size(), 2u);
    EXPECT_EQ(reloaded.entries[1], added.entry);

    // The same game again changes and writes nothing.
    fs::remove(data / "library.json");
    auto again = library.import_path(zip_path);
    EXPECT_EQ(again.kind, ImportResult::Kind::AlreadyOnShelf);
    EXPECT_EQ(again.entry, added.entry);
    EXPECT_EQ(library.entries.size(), 2u);
    EXPECT_FALSE(fs::exists(data / "library.json"));

    // Removal takes the copied game and keeps its saves.
    write_file(data / "saves" / (id + ".sav"), std::string("battery"));
    EXPECT_TRUE(library.remove(id));
    EXPECT_EQ(library.entries.size(), 1u);
    EXPECT_FALSE(fs::exists(data / added.entry.file));
    EXPECT_TRUE(fs::exists(data / "saves" / (id + ".sav")));
    EXPECT_EQ(read_text(data / "library.json"), "[]");
}

TEST(Import, NamesAndStoredFiles)
{
    TempFolder data;
    auto library = Library::load(data.path, std::nullopt);
    struct Case {
        char const* name;
        std::vector<uint8_t> bytes;
        char const* extension;
        char const* title;
        char const* system;
    };
    // The longest extension whose stored name still fits a file system's 255 bytes.
    std::string const long_extension(236, 'x');
    std::string const long_name = "g." + long_extension;
    Case const cases[] {
        { "Game.NES", nes_image(16, 1), "nes", "Game", "nes" },
        { long_name.c_str(), game_boy_image(0, "LONG"), long_extension.c_str(), "Long", "gb" },
        { "game", nes_image(16, 2), "bin", "game", "nes" },
        { "trailing.", nes_image(16, 3), "", "trailing", "nes" },
        { "mymod.wad", iwad(1), "wad", "mymod", "doom" },
        { "C:\\wads\\Other.Mod.WAD", iwad(2), "wad", "Other.Mod", "doom" },
        // Names become paths only through the extension, and never with separators in it.
        { "evil.x/../../../outside", nes_image(16, 4), "bin", "outside", "nes" },
        { "evil.\\..\\x", nes_image(16, 5), "bin", "x", "nes" },
        // A title is text, as library.json keeps it, whatever bytes the name came in.
        { "Odd \xFF\xFE n\xC3\xA4me.nes", nes_image(16, 6), "nes", "Odd \uFFFD\uFFFD n\u00E4me", "nes" },
    };
    for (auto const& c : cases) {
        auto result = library.import(c.name, c.bytes);
        ASSERT_EQ(result.kind, ImportResult::Kind::Added) << c.name << ": " << result.message;
        auto id = short_id(c.bytes);
        EXPECT_EQ(result.entry.file, "roms/" + id + "." + c.extension) << c.name;
        EXPECT_EQ(result.entry.title, c.title) << c.name;
        EXPECT_EQ(result.entry.system, c.system) << c.name;
        EXPECT_EQ(read_text(data.path / result.entry.file), std::string(c.bytes.begin(), c.bytes.end())) << c.name;
    }
    std::vector<fs::path> everything;
    for (auto const& item : fs::recursive_directory_iterator(data.path))
        everything.push_back(item.path());
    EXPECT_EQ(everything.size(), std::size(cases) + 3) << "roms, its games and the two library files only";
    EXPECT_EQ(Library::load(data.path, std::nullopt).entries, library.entries);
}

TEST(Import, FailuresSayWhy)
{
    TempFolder data;
    auto library = Library::load(data.path / "Vorla", std::nullopt);
    auto not_a_game = library.import("notes.txt", { 'h', 'i' });
    EXPECT_EQ(not_a_game.kind, ImportResult::Kind::Failed);
    EXPECT_EQ(not_a_game.message, "notes.txt isn't a game Vorla knows");
    auto empty_zip = build_zip({ { "readme.txt", { 'h', 'i' } } }).bytes;
    EXPECT_EQ(library.import("archive.zip", empty_zip).message, "archive.zip isn't a game Vorla knows");

    EXPECT_EQ(library.import_path(data.path / "absent.nes").message, "can't read " + (data.path / "absent.nes").string() + ": No such file or directory");
    write_sparse(data.path / "huge.nes", 17u << 20);
    EXPECT_EQ(library.import_path(data.path / "huge.nes").message, "can't read " + (data.path / "huge.nes").string() + ": larger than 16777216 bytes");
    fs::create_directory(data.path / "folder.nes");
    EXPECT_EQ(library.import_path(data.path / "folder.nes").kind, ImportResult::Kind::Failed);

    // A copy that cannot be written is not an addition.
    write_file(data.path / "Vorla" / "roms", std::string("in the way"));
    auto blocked = library.import("Game.nes", nes_image(16, 9));
    EXPECT_EQ(blocked.kind, ImportResult::Kind::Failed);
    EXPECT_TRUE(blocked.message.starts_with("can't copy Game.nes into the library: ")) << blocked.message;
    EXPECT_EQ(library.entries.size(), 1u);
    EXPECT_FALSE(fs::exists(data.path / "Vorla" / "library.json"));

    auto results = library.import_many({ { "a.txt", { 1 } }, { "b.txt", { 2 } } });
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].message, "b.txt isn't a game Vorla knows");
}

// A file named without a plain extension is kept as roms/{id}.bin whatever it is. The launch
// reads it as the game its entry says it is, so a 9 MiB IWAD added that way starts (the .bin
// of a cartridge is kept only to 8 MiB), and a game too large for its kind is refused at once
// instead of being added to fail at every start.
TEST(Import, WhatIsAddedUnderAnyNameCanBeRead)
{
    TempFolder data;
    auto library = Library::load(data.path, std::nullopt);
    auto large = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    constexpr size_t mib = 1 << 20;
    struct Case {
        char const* name;
        std::vector<uint8_t> bytes;
        char const* refusal; // empty: added, and read back whole
    };
    Case const cases[] {
        { "doom2", large(iwad(1), 9 * mib), "" },
        { "DOOM2.WAD~", large(iwad(2), 9 * mib), "" },
        { "game", large(nes_image(16, 1), 9 * mib), "" },
        { "huge", large(nes_image(16, 2), 16 * mib + 1), "huge is too large: a game of its kind is at most 16777216 bytes" },
        { "huge.wad", large(iwad(3), 64 * mib + 1), "huge.wad is too large: a game of its kind is at most 67108864 bytes" },
    };
    for (auto const& c : cases) {
        auto result = library.import(c.name, c.bytes);
        if (*c.refusal) {
            EXPECT_EQ(result.kind, ImportResult::Kind::Failed) << c.name;
            EXPECT_EQ(result.message, c.refusal);
            EXPECT_FALSE(fs::exists(data.path / "roms" / (short_id(c.bytes) + ".bin"))) << c.name;
            continue;
        }
        ASSERT_EQ(result.kind, ImportResult::Kind::Added) << c.name << ": " << result.message;
        EXPECT_EQ(result.entry.file, "roms/" + short_id(c.bytes) + ".bin") << c.name;
        auto read = library.read_game(result.entry);
        ASSERT_TRUE(read) << c.name << ": " << read.error();
        EXPECT_EQ(read->size(), c.bytes.size()) << c.name;
    }

    // A copy grown past its kind's largest is there: the launch says what is wrong with it.
    auto game = library.import("grown", nes_image(16, 3));
    ASSERT_EQ(game.kind, ImportResult::Kind::Added) << game.message;
    fs::resize_file(data.path / game.entry.file, 16 * mib + 1);
    auto grown = library.read_game(game.entry);
    ASSERT_FALSE(grown);
    EXPECT_EQ(grown.error(), "can't read " + game.entry.file + ": larger than 16777216 bytes");
    fs::remove(data.path / game.entry.file);
    EXPECT_EQ(library.read_game(game.entry).error(), game.entry.file + " is missing from the library");
}

TEST(Import, RemoveTouchesOnlyTheEntrysOwnFile)
{
    TempFolder data;
    auto library = Library::load(data.path, std::nullopt);
    library.save();
    fs::remove(data.path / "library.json");
    EXPECT_TRUE(library.remove("0123456789abcdef"));
    EXPECT_TRUE(library.remove("doom-shareware"));
    EXPECT_EQ(library.entries.size(), 1u);
    EXPECT_FALSE(fs::exists(data.path / "library.json")) << "nothing changed, nothing written";

    // An entry pointing anywhere but its own copy keeps that file.
    write_file(data.path / "precious.txt", std::string("keep"));
    library.entries.push_back({ "0123456789abcdef", "T", "nes", "", "precious.txt", false, 0, 0, 0 });
    EXPECT_TRUE(library.remove("0123456789abcdef"));
    EXPECT_EQ(library.entries.size(), 1u);
    EXPECT_TRUE(fs::exists(data.path / "precious.txt"));
}

// While library.json cannot be written (a folder stands in its place), an import is refused
// and leaves no copy behind, and a removal is refused and keeps the game and its copy; once
// it can be written, both go through.
TEST(Import, NothingChangesWhileTheLibraryCannotBeWritten)
{
    TempFolder data;
    auto library = Library::load(data.path, std::nullopt);
    auto kept = library.import("kept.nes", nes_image(16, 1));
    ASSERT_EQ(kept.kind, ImportResult::Kind::Added) << kept.message;
    fs::remove(data.path / "library.json");
    fs::create_directories(data.path / "library.json/in-the-way");
    auto entries = library.entries;

    auto refused = library.import("new.nes", nes_image(16, 2));
    EXPECT_EQ(refused.kind, ImportResult::Kind::Failed);
    EXPECT_EQ(refused.message, "can't add new.nes to the library: Is a directory");
    EXPECT_FALSE(fs::exists(data.path / "roms" / (short_id(nes_image(16, 2)) + ".nes")));
    auto removal = library.remove(kept.entry.id);
    ASSERT_FALSE(removal);
    EXPECT_EQ(removal.error(), "Is a directory");
    EXPECT_EQ(library.entries, entries);
    EXPECT_TRUE(fs::exists(data.path / kept.entry.file));

    fs::remove_all(data.path / "library.json");
    auto added = library.import("new.nes", nes_image(16, 2));
    EXPECT_EQ(added.kind, ImportResult::Kind::Added) << added.message;
    EXPECT_TRUE(library.remove(kept.entry.id));
    EXPECT_FALSE(fs::exists(data.path / kept.entry.file));
    auto reloaded = Library::load(data.path, std::nullopt);
    ASSERT_EQ(reloaded.entries.size(), 2u);
    EXPECT_EQ(reloaded.entries[1], added.entry);
}

// A batch writes library.json once, after its last game: while it cannot be written, none
// of the batch's games is added and no copy is left, a game given twice included.
TEST(Import, ABatchIsAddedWholeOrNotAtAll)
{
    TempFolder data;
    auto library = Library::load(data.path, std::nullopt);
    auto batch = [] {
        return std::vector<InboxItem> { { "one.nes", nes_image(16, 1) }, { "two.nes", nes_image(16, 2) }, { "one again.nes", nes_image(16, 1) } };
    };
    fs::create_directories(data.path / "library.json/in-the-way");
    auto refused = library.import_many(batch());
    ASSERT_EQ(refused.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(refused[i].kind, ImportResult::Kind::Failed);
        EXPECT_EQ(refused[i].message, fmt::format("can't add {} to the library: Is a directory", batch()[i].name));
    }
    EXPECT_EQ(library.entries.size(), 1u);
    EXPECT_TRUE(fs::is_empty(data.path / "roms"));

    fs::remove_all(data.path / "library.json");
    auto added = library.import_many(batch());
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0].kind, ImportResult::Kind::Added);
    EXPECT_EQ(added[1].kind, ImportResult::Kind::Added);
    EXPECT_EQ(added[2].kind, ImportResult::Kind::AlreadyOnShelf);
    EXPECT_EQ(added[2].entry, added[0].entry);
    auto reloaded = Library::load(data.path, std::nullopt);
    EXPECT_EQ(reloaded.entries, library.entries);
    ASSERT_EQ(reloaded.entries.size(), 3u);
}

namespace {

Entry nes_entry(std::vector<uint8_t> const& bytes, std::string title)
{
    auto id = short_id(bytes);
    return { id, std::move(title), "nes", "", "roms/" + id + ".nes", false, 1700000000, 0, 0 };
}

std::vector<std::string> ids_of(std::vector<Entry> const& entries)
{
    std::vector<std::string> ids;
    for (auto const& entry : entries)
        ids.push_back(entry.id);
    return ids;
}

// The names in a folder, sorted.
std::vector<std::string> names_in(fs::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A data folder `root`/data whose roms is a link to a disk's mount point, `root`/mnt: while the
// disk is not mounted the folder is there, empty, and its files stand aside in `root`/disk.
fs::path data_on_mount_point(fs::path const& root)
{
    auto data = root / "data";
    fs::create_directories(root / "mnt");
    fs::create_directories(data);
    fs::create_directory_symlink(root / "mnt", data / "roms");
    return data;
}

void unmount_disk(fs::path const& root)
{
    fs::rename(root / "mnt", root / "disk");
    fs::create_directory(root / "mnt");
}

void mount_disk(fs::path const& root)
{
    if (fs::exists(root / "disk")) {
        fs::remove(root / "mnt");
        fs::rename(root / "disk", root / "mnt");
    }
}

}

// A batch killed part-way leaves the games it noted in the journal, each noted once its copy
// was whole and before the copy took its name. The next start puts on the shelf those whose
// copy is there (not the one in flight, nor a record cut short, nor a game already on it)
// and writes library.json.
TEST(Import, AStartFinishesABatchCutShort)
{
    TempFolder temp;
    auto data = temp.path / "data";
    auto library = Library::load(data, std::nullopt);
    auto kept = library.import("kept.nes", nes_image(16, 1));
    ASSERT_EQ(kept.kind, ImportResult::Kind::Added) << kept.message;

    auto copied = nes_entry(nes_image(16, 2), "Copied");
    auto in_flight = nes_entry(nes_image(16, 3), "In Flight");
    auto also_copied = nes_entry(nes_image(16, 4), "Also Copied");
    {
        ImportJournal journal(data);
        for (auto const& entry : { kept.entry, copied, in_flight, also_copied })
            ASSERT_TRUE(journal.note(entry));
    }
    write_file(data / copied.file, nes_image(16, 2));
    write_file(data / also_copied.file, nes_image(16, 4));
    std::ofstream(import_journal_path(data), std::ios::app) << entry_line(nes_entry(nes_image(16, 5), "Cut")).substr(0, 30);

    auto started = Library::load(data, std::nullopt);
    auto expected = std::vector<Entry> { shareware_entry(), kept.entry, copied, also_copied };
    EXPECT_EQ(started.entries, expected);
    EXPECT_EQ(Library::load(data, std::nullopt).entries, expected) << "library.json names them";
    EXPECT_FALSE(fs::exists(import_journal_path(data)));
    auto roms = names_in(data / "roms");
    EXPECT_EQ(std::set<std::string>(roms.begin(), roms.end()), (std::set<std::string> { fs::path(kept.entry.file).filename(), fs::path(copied.file).filename(), fs::path(also_copied.file).filename() }));

    // A journal with a line that is no record was not cut short by a crash: it is kept aside,
    // and its other games still join the shelf, as does a whole copy that nothing names.
    auto more = nes_entry(nes_image(16, 6), "More");
    write_file(data / more.file, nes_image(16, 6));
    auto stray = data / "roms" / (short_id(nes_image(16, 7)) + ".nes");
    write_file(stray, nes_image(16, 7));
    write_file(import_journal_path(data), "[\"damaged\"]\n" + entry_line(more) + "\n");
    auto damaged = Library::load(data, std::nullopt);
    EXPECT_EQ(ids_of(damaged.entries), (std::vector<std::string> { std::string(shareware_id), kept.entry.id, copied.id, also_copied.id, more.id, short_id(nes_image(16, 7)) }));
    EXPECT_TRUE(fs::exists(data / "library.journal.bad"));
    auto stray_bytes = nes_image(16, 7);
    EXPECT_EQ(read_text(stray), std::string(stray_bytes.begin(), stray_bytes.end()));
}

// At every start roms keeps the copies that games on the shelf name and anything the player
// never makes. A whole copy that nothing names goes back on the shelf; one that is not the game
// its name gives stays as it is. Only what an earlier run left unfinished goes: companions
// whose writer has ended, and marked copies of games whose removal had begun, once library.json
// no longer names them (a copy library.json still names takes its name again). No marked copy
// goes while a library file is kept aside. All of it holds as well where roms is a link to a
// folder elsewhere (moved to a bigger disk).
static void start_removes_only_what_was_left_unfinished(bool roms_linked)
{
    TempFolder temp;
    auto data = temp.path / "data";
    if (roms_linked) {
        fs::create_directories(temp.path / "elsewhere" / "roms");
        fs::create_directories(data);
        fs::create_directory_symlink(temp.path / "elsewhere" / "roms", data / "roms");
    }
    auto library = Library::load(data, std::nullopt);
    auto named = library.import("named.nes", nes_image(16, 1));
    ASSERT_EQ(named.kind, ImportResult::Kind::Added) << named.message;
    auto marked = library.import("marked.nes", nes_image(16, 2));
    ASSERT_EQ(marked.kind, ImportResult::Kind::Added) << marked.message;
    auto whole = nes_image(16, 3);
    auto id = short_id(whole);
    auto other_id = short_id(nes_image(16, 4));
    enum class After : uint8_t { Stays, Goes, JoinsTheShelf };
    struct Case {
        std::string name;
        After after;
        std::vector<uint8_t> bytes { nes_image(16, 5) };
    };
    std::vector<Case> const cases {
        { id + ".nes", After::JoinsTheShelf, whole },
        { other_id + ".nes", After::Stays }, // not the game its name gives
        { other_id + ".", After::Stays },
        { other_id + ".gb.999999999.tmp", After::Goes },
        { other_id + fmt::format(".md.{}.tmp", ::getppid()), After::Stays }, // its writer still runs
        { other_id + ".gb.removed", After::Goes },                           // library.json dropped it
        { fs::path(named.entry.file).filename().string() + ".removed", After::Goes },
        { other_id + ".nes.bak", After::Stays },
        { "0123456789ABCDEF.nes", After::Stays },
        { "notes.txt", After::Stays },
        { "notes.txt.999999999.tmp", After::Stays },
        { "notes.txt.removed", After::Stays },
    };
    auto copy = data / marked.entry.file;
    auto plant = [&](fs::path const& roms) {
        for (auto const& c : cases)
            write_file(roms / c.name, c.bytes);
        fs::create_directories(roms / (id + ".sfc"));
    };
    auto kept = [&](fs::path const& roms, std::string const& why) {
        for (auto const& c : cases) {
            bool companion = c.name.ends_with(".999999999.tmp") && c.name.starts_with(other_id);
            EXPECT_EQ(fs::exists(roms / c.name), !companion) << c.name << why;
        }
        EXPECT_TRUE(fs::exists(roms / (id + ".sfc"))) << why;
    };

    // Killed after the copy was marked and before library.json dropped the game.
    fs::rename(copy, removal_mark(copy));
    plant(data / "roms");
    auto started = Library::load(data, std::nullopt);
    EXPECT_EQ(ids_of(started.entries), (std::vector<std::string> { std::string(shareware_id), named.entry.id, marked.entry.id, id }));
    EXPECT_EQ(started.entries.back().file, "roms/" + id + ".nes");
    EXPECT_EQ(Library::load(data, std::nullopt).entries, started.entries) << "library.json names them";
    auto marked_bytes = nes_image(16, 2);
    EXPECT_EQ(read_text(copy), std::string(marked_bytes.begin(), marked_bytes.end())) << "the marked copy takes its name again";
    EXPECT_FALSE(fs::exists(removal_mark(copy)));
    for (auto const& c : cases) {
        EXPECT_EQ(fs::exists(data / "roms" / c.name), c.after != After::Goes) << c.name;
        if (c.after != After::Goes) {
            EXPECT_EQ(read_text(data / "roms" / c.name), std::string(c.bytes.begin(), c.bytes.end())) << c.name;
        }
    }
    EXPECT_TRUE(fs::exists(data / "roms" / (id + ".sfc"))) << "a folder";
    EXPECT_TRUE(fs::exists(data / fs::path(named.entry.file)));

    // While a library file is kept aside, marked copies stay, and the whole copies go back on
    // the shelf.
    fs::rename(copy, removal_mark(copy));
    plant(data / "roms");
    write_file(data / "library.json", std::string("[{\"id\": 1}]"));
    auto aside = Library::load(data, std::nullopt);
    auto aside_ids = ids_of(aside.entries);
    EXPECT_EQ(std::set<std::string>(aside_ids.begin(), aside_ids.end()), (std::set<std::string> { std::string(shareware_id), named.entry.id, id }));
    EXPECT_EQ(aside_ids.size(), 3u);
    kept(data / "roms", ": library.json is kept aside");
    EXPECT_TRUE(fs::exists(removal_mark(copy)));
    Library::load(data, std::nullopt).save();
    Library::load(data, std::nullopt);
    kept(data / "roms", ": the library kept aside may name it");
    EXPECT_TRUE(fs::exists(removal_mark(copy)));
    EXPECT_EQ(fs::is_symlink(data / "roms"), roms_linked);
}

// A journal whose last line was cut short (a kill inside a record) stays while roms can't be
// reached. The next batch's records start lines of their own, so a start reads them.
TEST(Import, RecordsAfterALineCutShortAreRead)
{
    TempFolder temp;
    auto data = temp.path / "data";
    auto library = Library::load(data, std::nullopt);
    auto game = library.import("Cut Short.wad", iwad(3));
    ASSERT_EQ(game.kind, ImportResult::Kind::Added) << game.message;
    library.entries.pop_back();
    ASSERT_TRUE(library.save());
    write_file(import_journal_path(data), std::string("[\"0123"));
    ASSERT_TRUE(ImportJournal(data).note(game.entry));
    auto started = Library::load(data, std::nullopt);
    auto const* found = started.find(game.entry.id);
    ASSERT_TRUE(found);
    EXPECT_EQ(entry_line(*found), entry_line(game.entry)) << "named as it was imported";
}

TEST(Import, AStartRemovesOnlyWhatWasLeftUnfinished)
{
    for (bool roms_linked : { false, true }) {
        SCOPED_TRACE(roms_linked ? "roms is a link" : "roms is a folder");
        start_removes_only_what_was_left_unfinished(roms_linked);
    }
}

// roms is a link to a folder on another disk, and that disk is taken away: a removal is
// refused (its copy would come back with the disk), a launch says why it can't read the game,
// an import says why it can't copy, and a start decides nothing (the journal of a batch cut
// short keeps its record, whatever the rest of that run writes). Nothing is written in the
// link's place; with the disk back, every game is on the shelf as it was and the removal goes
// through.
TEST(Import, NothingIsLostWhileRomsLeadsNowhere)
{
    TempFolder temp;
    auto data = temp.path / "data";
    auto disk = temp.path / "disk";
    fs::create_directories(disk / "roms");
    fs::create_directories(data);
    fs::create_directory_symlink(disk / "roms", data / "roms");
    auto library = Library::load(data, std::nullopt);
    auto first = library.import("first.nes", nes_image(16, 1));
    auto second = library.import("second.nes", nes_image(16, 2));
    ASSERT_EQ(second.kind, ImportResult::Kind::Added) << second.message;
    // A third game whose batch was cut short after its copy took its name.
    auto cut_short = library.import("Cut Short.wad", iwad(3));
    ASSERT_EQ(cut_short.kind, ImportResult::Kind::Added) << cut_short.message;
    library.entries.pop_back();
    ASSERT_TRUE(library.save());
    ASSERT_TRUE(ImportJournal(data).note(cut_short.entry));
    auto library_json = read_text(data / "library.json");

    fs::rename(disk, temp.path / "away");
    auto unreachable = path_text(data / "roms") + " can't be reached: No such file or directory";
    auto removal = library.remove(first.entry.id);
    ASSERT_FALSE(removal) << "told as removed";
    EXPECT_EQ(removal.error(), unreachable);
    EXPECT_TRUE(library.find(first.entry.id));
    EXPECT_EQ(read_text(data / "library.json"), library_json);
    EXPECT_EQ(library.read_game(first.entry).error(), "can't read " + first.entry.file + ": " + unreachable);
    auto refused = library.import("new.nes", nes_image(16, 4));
    EXPECT_EQ(refused.message, "can't copy new.nes into the library: " + unreachable);
    EXPECT_EQ(refused.cause, unreachable);
    auto started = Library::load(data, std::nullopt);
    EXPECT_EQ(ids_of(started.entries), ids_of(library.entries));
    EXPECT_TRUE(fs::exists(import_journal_path(data))) << "the start kept the journal";
    EXPECT_EQ(read_text(data / "library.json"), library_json);
    EXPECT_TRUE(fs::is_symlink(data / "roms"));
    EXPECT_FALSE(fs::exists(disk));

    // Only a start that reaches roms settles the journal: the saves of that run keep it, and
    // its imports, once the disk is back, add their records to it (and take them back when
    // they fail).
    EXPECT_TRUE(started.save());
    EXPECT_TRUE(started.record_play(first.entry.id, 5));
    fs::rename(temp.path / "away", disk);
    auto journal = read_text(import_journal_path(data));
    auto later = started.import("later.nes", nes_image(16, 5));
    ASSERT_EQ(later.kind, ImportResult::Kind::Added) << later.message;
    EXPECT_EQ(read_text(import_journal_path(data)), journal) << "library.json names the batch's games: their records went";
    auto in_the_way = data / fmt::format("library.json.{}.tmp", ::getpid());
    fs::create_directories(in_the_way);
    EXPECT_EQ(started.import("failed.nes", nes_image(16, 6)).kind, ImportResult::Kind::Failed);
    fs::remove(in_the_way);
    EXPECT_TRUE(started.remove(later.entry.id));
    EXPECT_TRUE(fs::exists(import_journal_path(data)));

    auto back = Library::load(data, std::nullopt);
    EXPECT_EQ(ids_of(back.entries), (std::vector<std::string> { std::string(shareware_id), first.entry.id, second.entry.id, cut_short.entry.id }));
    EXPECT_EQ(back.entries.back(), cut_short.entry) << "named as it was imported";
    EXPECT_FALSE(fs::exists(import_journal_path(data)));
    EXPECT_TRUE(back.remove(first.entry.id));
    EXPECT_FALSE(fs::exists(data / first.entry.file));
    EXPECT_FALSE(Library::load(data, std::nullopt).find(first.entry.id));

    // A copy already gone from a roms that is there is removed as before; the game imported
    // again keeps its new copy.
    fs::remove(data / second.entry.file);
    EXPECT_TRUE(back.remove(second.entry.id));
    EXPECT_FALSE(Library::load(data, std::nullopt).find(second.entry.id));
    ASSERT_EQ(back.import("second.nes", nes_image(16, 2)).kind, ImportResult::Kind::Added);
    EXPECT_TRUE(Library::load(data, std::nullopt).find(second.entry.id));
    EXPECT_TRUE(fs::exists(data / second.entry.file));
    EXPECT_FALSE(fs::exists(pending_removals_path(data))) << "the mark outlived the game's return";
}

// roms is a link to the mount point of a disk (one named in fstab, say): while the disk is not
// mounted the folder is there, empty. A game removed then is told as removed and stays removed:
// marked in the data folder, its copy goes at the first start that finds it on the disk. One
// imported again since (cut short once noted, its copy in place) stays with its copy. Marks
// that can't be read are set aside, and no copy goes on a guess.
TEST(Import, AGameRemovedWhileItsDiskIsUnmountedStaysRemoved)
{
    TempFolder temp;
    auto data = data_on_mount_point(temp.path);
    auto mount_point = temp.path / "mnt";
    auto library = Library::load(data, std::nullopt);
    std::vector<Entry> games;
    for (uint8_t salt = 1; salt <= 3; ++salt) {
        auto added = library.import(fmt::format("game{}.nes", salt), nes_image(16, salt));
        ASSERT_EQ(added.kind, ImportResult::Kind::Added) << added.message;
        games.push_back(added.entry);
    }
    auto const& removed = games[0];
    auto const& again = games[1];
    auto const& kept = games[2];

    unmount_disk(temp.path);
    EXPECT_TRUE(library.remove(removed.id));
    EXPECT_TRUE(library.remove(again.id));
    EXPECT_EQ(ids_of(Library::load(data, std::nullopt).entries), (std::vector<std::string> { std::string(shareware_id), kept.id }));
    mount_disk(temp.path);
    auto anew = again;
    anew.added += 1;
    ASSERT_TRUE(ImportJournal(data).note(anew));
    for (int start = 0; start < 2; ++start) {
        auto next = Library::load(data, std::nullopt);
        EXPECT_EQ(next.entries, (std::vector<Entry> { shareware_entry(), kept, anew }));
        auto roms = names_in(mount_point);
        EXPECT_EQ(std::set<std::string>(roms.begin(), roms.end()), (std::set<std::string> { fs::path(again.file).filename(), fs::path(kept.file).filename() }));
    }
    EXPECT_FALSE(fs::exists(pending_removals_path(data)));

    auto last = Library::load(data, std::nullopt);
    unmount_disk(temp.path);
    EXPECT_TRUE(last.remove(kept.id));
    std::ofstream(pending_removals_path(data), std::ios::app) << "damaged\n";
    mount_disk(temp.path);
    EXPECT_TRUE(Library::load(data, std::nullopt).find(kept.id));
    EXPECT_TRUE(fs::exists(data / kept.file));
    EXPECT_TRUE(fs::exists(pending_removals_path(data).string() + ".bad"));
}

// A game removed while its copy could not be found (deleted by hand, or on a disk not mounted
// then) is added again: by a later run, or, the disk mounted meanwhile, by the same one. Its
// mark must not outlive its return. Whatever library.json becomes after (lost, or an older one
// put back) and wherever a kill lands in that run, a start shows the game exactly when its copy
// is in roms, and never deletes a copy it shows; a run not cut short keeps the game. An import
// that fails leaves the mark. A mark written twice (the file merged by hand) goes all the same.
static void added_again_keeps_its_copy(bool unmounted, bool library_lost, bool marks_doubled)
{
    auto game_bytes = nes_image(16, 2);
    auto game_id = short_id(game_bytes);
    // Three games, the second removed while its copy can't be found; the library.json that
    // removal wrote is kept as `older`.
    auto prepare = [&](fs::path const& root) {
        auto data = data_on_mount_point(root);
        auto library = Library::load(data, std::nullopt);
        for (uint8_t salt = 1; salt <= 3; ++salt)
            ASSERT_EQ(library.import(fmt::format("game{}.nes", salt), nes_image(16, salt)).kind, ImportResult::Kind::Added);
        if (unmounted)
            unmount_disk(root);
        else
            fs::remove(data / "roms" / (game_id + ".nes"));
        ASSERT_TRUE(library.remove(game_id));
        ASSERT_TRUE(fs::exists(pending_removals_path(data)));
        if (marks_doubled) {
            auto marks = read_text(pending_removals_path(data));
            write_file(pending_removals_path(data), marks + marks);
        }
        fs::copy_file(data / "library.json", root / "older.json");
    };
    // The run that adds the game again: it starts, the disk is mounted, and the import follows.
    auto run = [&](fs::path const& root) {
        auto library = Library::load(root / "data", std::nullopt);
        mount_disk(root);
        if (library.import("game2.nes", game_bytes).kind != ImportResult::Kind::Added)
            ::_exit(2);
    };
    auto check = [&](fs::path const& root, bool whole_run) {
        mount_disk(root);
        auto data = root / "data";
        if (library_lost)
            fs::remove(data / "library.json");
        else
            fs::copy_file(root / "older.json", data / "library.json", fs::copy_options::overwrite_existing);
        for (int start = 0; start < 2; ++start) {
            auto library = Library::load(data, std::nullopt);
            auto copy = data / "roms" / (game_id + ".nes");
            bool copied = fs::exists(copy);
            EXPECT_EQ(library.find(game_id) != nullptr, copied) << "start " << start << ": on the shelf without its copy, or its copy left off it";
            if (copied) {
                EXPECT_EQ(read_text(copy), std::string(game_bytes.begin(), game_bytes.end()));
            }
            if (whole_run) {
                EXPECT_TRUE(copied) << "start " << start << ": the game added again was deleted";
            }
            EXPECT_EQ(library.user_entries().size(), 2u + copied);
        }
    };

    // Refused while library.json or the journal can't be written, the game stays removed: its
    // mark stays.
    for (auto blocked : { fmt::format("library.json.{}.tmp", ::getpid()), std::string("library.journal") }) {
        SCOPED_TRACE(blocked + " can't be written");
        TempFolder refused;
        prepare(refused.path);
        auto data = refused.path / "data";
        auto library = Library::load(data, std::nullopt);
        auto marks = read_text(pending_removals_path(data));
        fs::create_directories(data / blocked);
        mount_disk(refused.path);
        EXPECT_EQ(library.import("game2.nes", game_bytes).kind, ImportResult::Kind::Failed);
        EXPECT_EQ(read_text(pending_removals_path(data)), marks);
        if (testing::Test::HasFailure())
            return;
    }
    TempFolder whole;
    prepare(whole.path);
    auto steps = file_steps_of([&] { run(whole.path); });
    ASSERT_TRUE(steps);
    EXPECT_FALSE(fs::exists(pending_removals_path(whole.path / "data"))) << "the mark outlived the game's return";
    check(whole.path, true);

    for (uint64_t step = 1; step < *steps && !testing::Test::HasFailure(); ++step) {
        SCOPED_TRACE(fmt::format("killed after step {} of {}", step, *steps));
        TempFolder temp;
        prepare(temp.path);
        auto killed = kill_at_file_step(step, [&] { run(temp.path); });
        ASSERT_TRUE(killed.killed) << killed.failure;
        check(temp.path, false);
    }
}

TEST(Import, AGameAddedAgainKeepsItsCopyWhateverBecomesOfLibraryJson)
{
    for (bool marks_doubled : { false, true }) {
        for (bool unmounted : { false, true }) {
            for (bool library_lost : { true, false }) {
                SCOPED_TRACE(fmt::format("{}; library.json {}{}", unmounted ? "removed while its disk was not mounted" : "its copy deleted by hand",
                    library_lost ? "deleted" : "an older one put back", marks_doubled ? "; every mark written twice" : ""));
                added_again_keeps_its_copy(unmounted, library_lost, marks_doubled);
                if (testing::Test::HasFailure())
                    return;
            }
        }
    }
}

// The start that finds the copy of a game removed while its disk was not mounted removes the
// copy and its mark. Killed after any step of it, the starts after leave neither the copy nor
// the mark: a mark left behind would stand for a copy nobody can find again.
TEST(Import, AMarkedCopyAndItsMarkGoTogetherWhereverAKillLands)
{
    auto game_bytes = nes_image(16, 2);
    auto game_id = short_id(game_bytes);
    auto prepare = [&](fs::path const& root) {
        auto data = data_on_mount_point(root);
        auto library = Library::load(data, std::nullopt);
        ASSERT_EQ(library.import("game1.nes", nes_image(16, 1)).kind, ImportResult::Kind::Added);
        ASSERT_EQ(library.import("game2.nes", game_bytes).kind, ImportResult::Kind::Added);
        unmount_disk(root);
        ASSERT_TRUE(library.remove(game_id));
        mount_disk(root);
    };
    auto copies_of_game = [&](fs::path const& data) {
        std::vector<std::string> found;
        for (auto const& name : names_in(data / "roms")) {
            if (name.starts_with(game_id))
                found.push_back(name);
        }
        return found;
    };
    TempFolder whole;
    prepare(whole.path);
    auto steps = file_steps_of([&] { Library::load(whole.path / "data", std::nullopt); });
    ASSERT_TRUE(steps);
    for (uint64_t step = 1; step <= *steps; ++step) {
        SCOPED_TRACE(fmt::format("killed after step {} of {}", step, *steps));
        TempFolder temp;
        prepare(temp.path);
        auto data = temp.path / "data";
        auto killed = kill_at_file_step(step, [&] { Library::load(data, std::nullopt); });
        ASSERT_TRUE(killed.killed) << killed.failure;
        for (int start = 0; start < 2; ++start) {
            auto library = Library::load(data, std::nullopt);
            EXPECT_FALSE(library.find(game_id));
            EXPECT_EQ(library.user_entries().size(), 1u);
        }
        EXPECT_EQ(copies_of_game(data), std::vector<std::string> {});
        EXPECT_FALSE(fs::exists(pending_removals_path(data))) << "a mark whose copy is gone";
        if (testing::Test::HasFailure())
            return;
    }
}

// The data folder itself is a link to a folder on another disk, and that disk is taken away:
// an import says the link can't be reached, a game can't be read, and nothing is written in
// the link's place; with the disk back, the shelf is as it was.
TEST(Import, NothingIsLostWhileTheDataFolderLeadsNowhere)
{
    TempFolder temp;
    auto data = temp.path / "Vorla";
    auto disk = temp.path / "disk";
    fs::create_directories(disk / "Vorla");
    fs::create_directory_symlink(disk / "Vorla", data);
    auto library = Library::load(data, std::nullopt);
    auto first = library.import("first.nes", nes_image(16, 1));
    ASSERT_EQ(first.kind, ImportResult::Kind::Added) << first.message;

    fs::rename(disk, temp.path / "away");
    auto unreachable = path_text(data) + " can't be reached: No such file or directory";
    auto refused = library.import("new.nes", nes_image(16, 4));
    EXPECT_EQ(refused.message, "can't copy new.nes into the library: " + unreachable);
    EXPECT_EQ(refused.cause, unreachable);
    EXPECT_EQ(library.read_game(first.entry).error(), "can't read " + first.entry.file + ": " + unreachable);
    Library::load(data, std::nullopt);
    EXPECT_TRUE(fs::is_symlink(data));
    EXPECT_FALSE(fs::exists(disk));

    fs::rename(temp.path / "away", disk);
    EXPECT_EQ(ids_of(Library::load(data, std::nullopt).entries), (std::vector<std::string> { std::string(shareware_id), first.entry.id }));
}

// A file standing at the name a game's copy takes (the user's own, where roms leads to a folder
// of theirs) is never written over: other bytes, a link or a folder are kept aside as
// "{name}.bad" ("{name}.bad2" when that is taken) before the copy takes the name; a file that
// already holds the game's bytes stays as it is.
TEST(Import, ACopyNeverTakesTheNameOfAnotherFile)
{
    TempFolder temp;
    auto data = temp.path / "data";
    auto game = nes_image(16, 7);
    auto copy = data / "roms" / (short_id(game) + ".nes");
    struct Case {
        char const* what;
        std::function<void()> plant;
        std::function<void(std::string const&)> kept; // what the aside holds, given the trace
    };
    std::string theirs = "the user's own notes";
    auto holds = [&](fs::path const& path, std::string const& text, std::string const& why) { EXPECT_EQ(read_text(path), text) << why; };
    Case const cases[] = {
        { "other bytes", [&] { write_file(copy, theirs); }, [&](std::string const& why) { holds(copy.string() + ".bad", theirs, why); } },
        { "other bytes, .bad taken",
            [&] {
                write_file(copy, theirs);
                write_file(copy.string() + ".bad", std::string("older"));
            },
            [&](std::string const& why) {
                holds(copy.string() + ".bad", "older", why);
                holds(copy.string() + ".bad2", theirs, why);
            } },
        { "a link", [&] {
             write_file(temp.path / "linked.txt", theirs);
             fs::create_directories(copy.parent_path());
             fs::create_symlink(temp.path / "linked.txt", copy);
         },
            [&](std::string const& why) {
                EXPECT_TRUE(fs::is_symlink(copy.string() + ".bad")) << why;
                holds(temp.path / "linked.txt", theirs, why);
            } },
        { "a folder", [&] { write_file(copy / "inside.txt", theirs); }, [&](std::string const& why) { holds(fs::path(copy.string() + ".bad") / "inside.txt", theirs, why); } },
    };
    for (auto const& c : cases) {
        fs::remove_all(data);
        c.plant();
        auto library = Library::load(data, std::nullopt);
        auto added = library.import("Mine.nes", game);
        ASSERT_EQ(added.kind, ImportResult::Kind::Added) << c.what << ": " << added.message;
        EXPECT_EQ(read_text(copy), std::string(game.begin(), game.end())) << c.what;
        c.kept(c.what);
    }

    // The game's own bytes, put there while the player runs, stay where they are, untouched.
    fs::remove_all(data);
    auto library = Library::load(data, std::nullopt);
    write_file(copy, game);
    auto before = fs::status(copy).permissions();
    fs::permissions(copy, fs::perms::owner_read);
    auto added = library.import("Mine.nes", game);
    ASSERT_EQ(added.kind, ImportResult::Kind::Added) << added.message;
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms::owner_read) << "written over";
    EXPECT_FALSE(fs::exists(copy.string() + ".bad"));
    EXPECT_TRUE(Library::load(data, std::nullopt).find(added.entry.id));
    fs::permissions(copy, before);
}

// A game of a batch cut short joins the shelf at the next start, where library.json cannot be
// written, so the journal keeps naming it; later in that session the game is removed. roms
// leads to a disk's mount point; with `unmounted`, the disk is not mounted when the game is
// removed (its copy is not found) and is again after the session. Killed after any step of that
// start and that removal, the next start shows the game on the shelf until its removal began
// (its copy marked) and gone from then on, with no copy of it left in roms; the start after
// shows the same.
static void removed_game_stays_removed_wherever_a_kill_lands(bool unmounted)
{
    auto kept_bytes = nes_image(16, 1);
    auto game_bytes = nes_image(16, 2);
    auto game = nes_entry(game_bytes, "Removed");
    auto kept = nes_entry(kept_bytes, "Kept");
    auto prepare = [&](fs::path const& root) {
        auto data = data_on_mount_point(root);
        auto library = Library::load(data, std::nullopt);
        library.entries.push_back(kept);
        library.save();
        write_file(data / kept.file, kept_bytes);
        ImportJournal journal(data);
        ASSERT_TRUE(journal.note(game));
        write_file(data / game.file, game_bytes);
    };
    // The start, a folder standing where library.json's companion goes; the child ends with
    // code 2 when the start wrote library.json after all, 3 when the removal failed.
    auto start = [&](fs::path const& data) {
        auto in_the_way = data / fmt::format("library.json.{}.tmp", ::getpid());
        fs::create_directories(in_the_way);
        auto library = Library::load(data, std::nullopt);
        fs::remove(in_the_way);
        if (!library.find(game.id) || !fs::exists(import_journal_path(data)))
            ::_exit(2);
        return library;
    };
    auto session = [&](fs::path const& root) {
        auto library = start(root / "data");
        if (unmounted)
            unmount_disk(root);
        if (!library.remove(game.id))
            ::_exit(3);
    };
    auto copies_of_game = [&](fs::path const& data) {
        std::vector<std::string> found;
        for (auto const& name : names_in(data / "roms")) {
            if (name.starts_with(game.id))
                found.push_back(name);
        }
        return found;
    };

    TempFolder counting;
    prepare(counting.path);
    auto before_removal = file_steps_of([&] { start(counting.path / "data"); });
    // The removal begins with the step that marks the copy: its rename, or the rename that
    // makes the list of marks whole.
    auto marking = unmounted ? file_steps_of([&] { static_cast<void>(write_safely(counting.path / "list", "mark")); }) : 1;
    TempFolder whole;
    prepare(whole.path);
    auto steps = file_steps_of([&] { session(whole.path); });
    ASSERT_TRUE(before_removal && marking && steps);
    ASSERT_LT(*before_removal, *steps);
    mount_disk(whole.path);
    EXPECT_EQ(ids_of(Library::load(whole.path / "data", std::nullopt).entries), (std::vector<std::string> { std::string(shareware_id), kept.id }));

    for (uint64_t step = 1; step <= *steps; ++step) {
        bool begun = step >= *before_removal + *marking;
        SCOPED_TRACE(fmt::format("killed after step {} of {} ({} the removal began)", step, *steps, begun ? "after" : "before"));
        TempFolder temp;
        prepare(temp.path);
        auto run = kill_at_file_step(step, [&] { session(temp.path); });
        ASSERT_TRUE(run.killed) << run.failure;
        mount_disk(temp.path);
        auto data = temp.path / "data";
        for (int start_count = 0; start_count < 2; ++start_count) {
            auto next = Library::load(data, std::nullopt);
            ASSERT_TRUE(next.find(kept.id));
            EXPECT_EQ(read_text(data / kept.file), std::string(kept_bytes.begin(), kept_bytes.end()));
            if (begun) {
                EXPECT_FALSE(next.find(game.id)) << "the removed game is back";
                EXPECT_EQ(copies_of_game(data), std::vector<std::string> {});
            } else {
                EXPECT_TRUE(next.find(game.id));
                EXPECT_EQ(read_text(data / game.file), std::string(game_bytes.begin(), game_bytes.end()));
            }
        }
        if (testing::Test::HasFailure())
            return;
    }
}

TEST(Import, ARemovedGameStaysRemovedWhereverAKillLands)
{
    for (bool unmounted : { false, true }) {
        SCOPED_TRACE(unmounted ? "its disk not mounted" : "its copy found");
        removed_game_stays_removed_wherever_a_kill_lands(unmounted);
        if (testing::Test::HasFailure())
            return;
    }
}

// A game is noted before its copy takes its name: one that cannot be noted is not added and
// leaves no copy.
TEST(Import, AGameThatCannotBeNotedIsNotCopied)
{
    TempFolder data;
    auto library = Library::load(data.path, std::nullopt);
    fs::create_directories(import_journal_path(data.path) / "in-the-way");
    auto refused = library.import("game.nes", nes_image(16, 1));
    EXPECT_EQ(refused.kind, ImportResult::Kind::Failed);
    EXPECT_EQ(refused.message, "can't add game.nes to the library: Is a directory");
    EXPECT_EQ(library.entries.size(), 1u);
    EXPECT_TRUE(fs::is_empty(data.path / "roms"));
}

// Killed at chosen moments of long batches (a child process importing hundreds of games kills
// itself after a seeded number of its file steps, a few games after the last kill's), imports
// lose at most the game in flight: after every kill the next start shows exactly the games
// whose copies are in roms, each whole, and roms holds nothing else.
TEST(Import, ABatchKilledAnywhereKeepsEveryGameItCopied)
{
    TempFolder temp;
    auto data = temp.path / "data";
    constexpr size_t games = 300;
    std::map<std::string, std::vector<uint8_t>> by_copy;
    std::vector<InboxItem> items;
    for (size_t i = 0; i < games; ++i) {
        auto bytes = nes_image(16, uint8_t(i));
        bytes[17] = uint8_t(i >> 8);
        by_copy[short_id(bytes) + ".nes"] = bytes;
        items.push_back({ fmt::format("game {}.nes", i), bytes });
    }
    auto copies = [&] {
        std::set<std::string> found;
        std::error_code error;
        for (fs::directory_iterator it(data / "roms", error), end; !error && it != end; it.increment(error)) {
            auto name = it->path().filename().string();
            if (by_copy.contains(name))
                found.insert(name);
        }
        return found;
    };

    std::mt19937 random(37);
    constexpr int rounds = 10;
    // A game of the batch takes four steps (its companion made, made whole, noted, renamed),
    // so each round copies at most fifteen games and the batch never runs out.
    std::uniform_int_distribution<uint64_t> steps(1, 60);
    int inside_batch = 0;
    for (int round = 0; round < rounds; ++round) {
        auto before = copies().size();
        auto run = kill_at_file_step(steps(random), [&] {
            auto library = Library::load(data, std::nullopt);
            library.import_many(items);
        });
        ASSERT_TRUE(run.killed) << "round " << round << ": " << (run.failure.empty() ? "the batch ended before its kill" : run.failure);

        auto left = copies();
        inside_batch += left.size() > before;
        auto started = Library::load(data, std::nullopt);
        std::set<std::string> shown;
        for (auto const& entry : started.user_entries()) {
            auto name = fs::path(entry.file).filename().string();
            EXPECT_TRUE(shown.insert(name).second) << "round " << round << ": " << name << " twice";
            EXPECT_EQ(read_text(data / entry.file), std::string(by_copy[name].begin(), by_copy[name].end())) << "round " << round << ": " << name;
        }
        EXPECT_EQ(shown, left) << "round " << round << ": the shelf against the copies the kill left";
        auto names = names_in(data / "roms");
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), shown) << "round " << round << ": roms holds only the shelf's copies";
        if (testing::Test::HasFailure())
            return;
    }
    EXPECT_GE(inside_batch, rounds / 2) << "kills that landed after the batch had copied games";
}

TEST(FolderSearch, DepthSkippedFoldersSizesAndLinks)
{
    TempFolder temp;
    auto root = temp.path / "Downloads";
    uint8_t salt = 0;
    auto game = [&](fs::path const& path) { write_file(path, nes_image(16, ++salt)); };
    game(root / "a.nes");
    write_sparse(root / "big.nes", 20u << 20, nes_image(16, 100));
    auto padded = build_zip({ { "padding.txt", std::vector<uint8_t>(20u << 20, 0), 0 }, { "inner.gb", game_boy_image(0, "Z") } }).bytes;
    write_file(root / "big.zip", padded);
    game(root / ".hidden" / "b.nes");
    game(root / "node_modules" / "c.nes");
    game(root / "target" / "d.nes");
    game(root / "Target" / "e.nes");
    game(root / "1" / "2" / "3" / "f.nes");
    game(root / "1" / "2" / "3" / "4" / "g.nes");
    game(root / "noext");
    game(root / "game.txt");
    game(temp.path / "elsewhere" / "h.nes");
    game(temp.path / "elsewhere" / "i.nes");
    fs::create_directory_symlink(temp.path / "elsewhere", root / "link");
    fs::create_symlink(temp.path / "elsewhere" / "i.nes", root / "link-to-i.nes");

    auto library = Library::load(temp.path / "data", std::nullopt);
    // a, big.zip's game, Target/e, 1/2/3/f and the linked file i.
    EXPECT_EQ(library.scan_folder({ root, temp.path / "missing" }).added, 5u);
    std::vector<std::string> titles;
    for (auto const& entry : library.entries)
        titles.push_back(entry.title);
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string> { "DOOM", "Z", "a", "e", "f", "link-to-i" }));
}

// A game file that can't be read is a game the search or the user's choice did not add, told
// among those not kept; a file that holds no game by its name (for the search, a name that also
// names notes, firmware or archives of anything), or that is no plain file, is not one.
TEST(FolderSearch, AGameFileThatCannotBeReadIsAGameNotAdded)
{
    struct Case {
        std::string name;
        bool unreadable; // else a folder of that name
        bool chosen_game;
        bool found_game;
    };
    Case const cases[] = {
        { "Locked.nes", true, true, true },
        { "Locked.gbc", true, true, true },
        { "Locked.wad", true, true, true },
        { "Locked.md", true, true, false },
        { "Locked.bin", true, true, false },
        { "Locked.zip", true, true, false },
        { "notes.txt", true, false, false },
        { "Folder.nes", false, false, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        auto root = temp.path / "Downloads";
        auto path = root / c.name;
        if (c.unreadable) {
            write_file(path, nes_image(2000, 1));
            forbid_reading(path);
        } else {
            fs::create_directories(path);
        }
        auto library = Library::load(temp.path / "data", std::nullopt);
        HeldToFileModes held;
        auto chosen = library.import_path(path);
        EXPECT_EQ(chosen.kind, ImportResult::Kind::Failed);
        EXPECT_EQ(chosen.cause.empty(), !c.chosen_game) << chosen.message;
        if (c.chosen_game) {
            EXPECT_EQ(chosen.message, fmt::format("can't read {}: Permission denied", path.string()));
            EXPECT_EQ(chosen.cause, "Permission denied");
        }
        auto found = library.scan_folder({ root });
        EXPECT_EQ(found.added, 0u);
        ASSERT_EQ(found.unstored.size(), c.found_game ? 1u : 0u);
        if (c.found_game) {
            EXPECT_EQ(found.unstored.front().message, chosen.message);
        }
    }
}

// The same game given twice (the same bytes under two names) is one game not kept.
TEST(Import, AGameGivenTwiceIsOneGameNotKept)
{
    TempFolder data;
    auto library = Library::load(data.path, std::nullopt);
    auto batch = [] {
        return std::vector<InboxItem> { { "one.nes", nes_image(16, 1) }, { "one again.bin", nes_image(16, 1) }, { "two.nes", nes_image(16, 2) },
            { "one once more.nes", nes_image(16, 1) } };
    };
    auto causes = [](std::vector<ImportResult> const& results) {
        std::vector<bool> told;
        for (auto const& result : results)
            told.push_back(!result.cause.empty());
        return told;
    };
    // No copy can be made: roms is a file.
    write_file(data.path / "roms", std::string("in the way"));
    auto uncopied = library.import_many(batch());
    ASSERT_EQ(uncopied.size(), 4u);
    EXPECT_EQ(causes(uncopied), (std::vector { true, false, true, false }));
    for (auto const& result : uncopied)
        EXPECT_TRUE(result.message.starts_with("can't copy ")) << result.message;

    // Copies are made; library.json can't be written.
    fs::remove(data.path / "roms");
    fs::create_directories(data.path / "library.json/in-the-way");
    EXPECT_EQ(causes(library.import_many(batch())), (std::vector { true, false, true, false }));
}

TEST(FolderSearch, StopsAfterItsItemBudget)
{
    TempFolder temp;
    auto junk = temp.path / "junk";
    fs::create_directories(junk);
    for (int i = 0; i < 39999; ++i)
        ::close(::open((junk / std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0600));
    write_file(temp.path / "games" / "a.nes", nes_image(16, 1));

    // The folder given last is searched first.
    auto library = Library::load(temp.path / "data", std::nullopt);
    EXPECT_EQ(library.scan_folder({ temp.path / "games", junk }).added, 1u);
    ::close(::open((junk / "one more").c_str(), O_CREAT | O_WRONLY, 0600));
    auto fresh = Library::load(temp.path / "data2", std::nullopt);
    EXPECT_EQ(fresh.scan_folder({ temp.path / "games", junk }).added, 0u);
}

TEST(FolderSearch, MegaDriveNamesAreTakenOnlyWithAMegaDriveImage)
{
    TempFolder temp;
    auto root = temp.path / "Downloads";
    std::string note(2000, 'x');
    note.replace(0, 20, "# Project notes\n\n");
    write_file(root / "README.md", std::vector<uint8_t>(note.begin(), note.end()));
    write_file(root / "firmware.bin", std::vector<uint8_t>(4096, 0x5A));
    write_file(root / "old" / "notes.gen", std::vector<uint8_t>(1024, ' '));
    write_file(root / "project.zip", build_zip({ { "project/README.md", std::vector<uint8_t>(note.begin(), note.end()), 8 } }).bytes);

    write_file(root / "Plain Game.md", mega_drive_image("PLAIN", "PLAIN"));
    // A copier dump: 512-byte header, one 16 KiB block, the marks at 8 and 9.
    std::vector<uint8_t> dump(512 + 16384, 0);
    dump[8] = 0xAA, dump[9] = 0xBB;
    write_file(root / "Dumped.bin", dump);
    write_file(root / "Zipped.zip", build_zip({ { "Zipped.gen", mega_drive_image("ZIPPED", "ZIPPED"), 8 } }).bytes);

    auto library = Library::load(temp.path / "data", std::nullopt);
    EXPECT_EQ(library.scan_folder({ root }).added, 3u);
    std::vector<std::string> titles;
    for (auto const& entry : library.user_entries())
        titles.push_back(entry.title);
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string> { "Dumped", "Plain", "Zipped" }));

    // Chosen by the user, a file is still taken by its name.
    EXPECT_EQ(library.import_path(root / "firmware.bin").kind, ImportResult::Kind::Added);
}
