/*
 * Exercises the game library end to end: Library::load builds the shelf from a data folder and an
 * optional games folder, save writes it back, and library_json, read_entries and read_history turn
 * entries and built-in play history into JSON and back. Each test gets a fresh TempFolder, writes
 * its input with write_file and checks what ends up on disk with read_text. Several tests load,
 * change, save and load again to show what survives a restart and what stays out of library.json.
 * Other tests cover reading a game's bytes, recording play time, the per-id session file paths and
 * mapping system strings to SystemKind.
 */
#include "app/library.h"
#include "gamedb/identify.h"
#include "support/shared_data.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace vorla::app;
using vorla::test::read_text;
using vorla::test::TempFolder;
using vorla::test::write_file;

namespace {

// Views the string's bytes in place, with no copy, so the text must outlive the span; every call
// here passes a literal, a named string, or a temporary that lives until the parse in the same
// full expression ends.
std::span<uint8_t const> bytes_of(std::string_view text) { return { reinterpret_cast<uint8_t const*>(text.data()), text.size() }; }

// Fields go in the order library_json writes them: id, title, system, tags, file, builtin, added,
// last_played, play_seconds. id is copied into the entry, not moved, so it is still whole when the
// file path is built from it.
Entry user_entry(std::string id, std::string title)
{
    return { id, std::move(title), "nes", "USA", "roms/" + id + ".nes", false, 1700000000, 0, 0 };
}

// The smallest file every reader calls NES: the header alone.
std::vector<uint8_t> tiny_nes(uint8_t salt)
{
    // Sixteen header bytes plus one more. The salt in byte 16 changes the content, and so the
    // SHA-1 and the id: different salts give different entries, and equal salts give equal ids.
    std::vector<uint8_t> bytes(17, 0);
    std::copy_n("NES\x1A", 4, bytes.begin());
    bytes[16] = salt;
    return bytes;
}

}

TEST(Library, FreshFolderHoldsOnlyTheSharewareEntry)
{
    TempFolder data;
    // The Vorla sub-folder does not exist yet; load still succeeds, and the later save creates it.
    auto library = Library::load(data.path / "Vorla", std::nullopt);
    ASSERT_EQ(library.entries.size(), 1u);
    EXPECT_EQ(library.entries[0], shareware_entry());
    EXPECT_EQ(shareware_entry().title, "DOOM");
    EXPECT_EQ(shareware_entry().tags, "Shareware, Episode 1");

    EXPECT_TRUE(library.save());
    // The built-in entry is never written to library.json, so a shelf holding only it saves an
    // empty array. Its play history goes to builtin-history.json instead, as compact [id,
    // last_played, play_seconds] triples.
    EXPECT_EQ(read_text(data.path / "Vorla/library.json"), "[]");
    EXPECT_EQ(read_text(data.path / "Vorla/builtin-history.json"), R"([["doom-shareware",0,0]])");
    // A successful save leaves no temporary file behind.
    EXPECT_FALSE(fs::exists(data.path / "Vorla/library.json.tmp"));
}

TEST(Library, WritesPrettyJsonByteForByte)
{
    // The first title mixes a quote, a backslash, a tab, a control byte, a valid two-byte UTF-8
    // sequence and a lone 0xFF byte that is not valid UTF-8.
    std::vector<Entry> entries { user_entry("0123456789abcdef", "Quote \" back \\ tab\t bell\x07 caf\xC3\xA9 bad\xFF"),
        user_entry("fedcba9876543210", "Two") };
    entries[1].last_played = 5;
    entries[1].play_seconds = 18446744073709551615u;
    EXPECT_EQ(library_json(entries),
        "[\n"
        "  {\n"
        "    \"id\": \"0123456789abcdef\",\n"
        "    \"title\": \"Quote \\\" back \\\\ tab\\t bell\\u0007 caf\xC3\xA9 bad\xEF\xBF\xBD\",\n"
        "    \"system\": \"nes\",\n"
        "    \"tags\": \"USA\",\n"
        "    \"file\": \"roms/0123456789abcdef.nes\",\n"
        "    \"builtin\": false,\n"
        "    \"added\": 1700000000,\n"
        "    \"last_played\": 0,\n"
        "    \"play_seconds\": 0\n"
        "  },\n"
        "  {\n"
        "    \"id\": \"fedcba9876543210\",\n"
        "    \"title\": \"Two\",\n"
        "    \"system\": \"nes\",\n"
        "    \"tags\": \"USA\",\n"
        "    \"file\": \"roms/fedcba9876543210.nes\",\n"
        "    \"builtin\": false,\n"
        "    \"added\": 1700000000,\n"
        "    \"last_played\": 5,\n"
        "    \"play_seconds\": 18446744073709551615\n"
        "  }\n"
        "]");
    auto back = read_entries(bytes_of(library_json(entries)));
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[1], entries[1]);
    // The second entry comes back exactly. The first comes back with the substituted bytes, not
    // 0xFF, so writing a title that is not valid UTF-8 loses that byte.
    EXPECT_EQ((*back)[0].title, "Quote \" back \\ tab\t bell\x07 caf\xC3\xA9 bad\xEF\xBF\xBD");
}

TEST(Library, ReadsEntriesInEveryAcceptedForm)
{
    // Whitespace including CR and tab may come first, and object keys may come in any order.
    // Unknown keys are skipped whatever their value, even a nested object that repeats a key.
    // Positional arrays may hold five to nine values.
    auto entries = read_entries(bytes_of(" \r\n\t[ {\"file\": \"roms/0123456789abcdef.gb\", \"rating\": {\"a\": [1, {\"a\": 2, \"a\": 3}]},"
                                         " \"system\": \"gb\", \"title\": \"T\", \"id\": \"0123456789abcdef\", \"zzz\": null},"
                                         " [\"1111111111111111\", \"Five\", \"md\", \"\", \"roms/1111111111111111.md\"],"
                                         " {\"id\": \"doom-shareware\", \"title\": \"x\", \"system\": \"doom\", \"file\": \"/etc/passwd\", \"builtin\": true},"
                                         " [\"2222222222222222\", \"Nine\", \"nes\", \"t\", \"roms/2222222222222222.\", false, 1, 2, 3] ]\n"));
    ASSERT_TRUE(entries);
    // An entry marked builtin is dropped whatever its file says, so library.json cannot add or
    // redirect a built-in entry.
    ASSERT_EQ(entries->size(), 3u) << "the built-in entry is dropped";
    // Missing tags read as empty; missing builtin and counts read as false and 0.
    EXPECT_EQ((*entries)[0], (Entry { "0123456789abcdef", "T", "gb", "", "roms/0123456789abcdef.gb", false, 0, 0, 0 }));
    EXPECT_EQ((*entries)[1], (Entry { "1111111111111111", "Five", "md", "", "roms/1111111111111111.md", false, 0, 0, 0 }));
    // A file of roms/<id>. with nothing after the dot is still accepted.
    EXPECT_EQ((*entries)[2], (Entry { "2222222222222222", "Nine", "nes", "t", "roms/2222222222222222.", false, 1, 2, 3 }));
    // An empty array is a valid, empty library, not a failure.
    EXPECT_EQ(read_entries(bytes_of("[]")), std::vector<Entry> {});
}

TEST(Library, RejectsTheWholeFileOnAnyFault)
{
    std::string const good = R"({"id": "0123456789abcdef", "title": "T", "system": "nes", "file": "roms/0123456789abcdef.nes"})";
    ASSERT_TRUE(read_entries(bytes_of("[" + good + "]")));
    struct Case {
        char const* why;
        std::string json;
    };
    // Each case changes one thing in otherwise valid input. A key may not repeat at an entry's own
    // level, even an unknown key. Counts must be plain non-negative integers that fit in 64 bits,
    // builtin must be a boolean, and positional values must be scalars of their kind. The id must
    // be 16 lower-case hex digits. The file must be relative, start with roms/<id>. for its own
    // id, and not climb out with "..".
    Case const cases[] {
        { "byte-order mark", "\xEF\xBB\xBF[" + good + "]" },
        { "trailing text", "[" + good + "] x" },
        { "not an array", good },
        { "one entry lacks file", "[" + good + R"(, {"id": "1111111111111111", "title": "T", "system": "nes"}])" },
        { "a key twice", R"([{"id": "0123456789abcdef", "id": "0123456789abcdef", "title": "T", "system": "nes", "file": "roms/0123456789abcdef.nes"}])" },
        { "an unknown key twice", R"([{"x": 1, "x": 2, "id": "0123456789abcdef", "title": "T", "system": "nes", "file": "roms/0123456789abcdef.nes"}])" },
        { "four values", R"([["0123456789abcdef", "T", "nes", ""]])" },
        { "ten values", R"([["0123456789abcdef", "T", "nes", "", "roms/0123456789abcdef.nes", false, 0, 0, 0, 0]])" },
        { "negative time", R"([["0123456789abcdef", "T", "nes", "", "roms/0123456789abcdef.nes", false, -1]])" },
        { "fraction", R"([["0123456789abcdef", "T", "nes", "", "roms/0123456789abcdef.nes", false, 1.5]])" },
        { "exponent", R"([["0123456789abcdef", "T", "nes", "", "roms/0123456789abcdef.nes", false, 1e3]])" },
        { "past 64 bits", R"([["0123456789abcdef", "T", "nes", "", "roms/0123456789abcdef.nes", false, 18446744073709551616]])" },
        { "time as text", R"([["0123456789abcdef", "T", "nes", "", "roms/0123456789abcdef.nes", false, "1"]])" },
        { "builtin as number", R"([["0123456789abcdef", "T", "nes", "", "roms/0123456789abcdef.nes", 0]])" },
        { "title as null", R"([["0123456789abcdef", null, "nes", "", "roms/0123456789abcdef.nes"]])" },
        { "nested value", R"([["0123456789abcdef", ["T"], "nes", "", "roms/0123456789abcdef.nes"]])" },
        { "bare value in the list", "[" + good + ", 1]" },
        { "invalid UTF-8", "[" + good + ", [\"0123456789abcdef\", \"\xFF\", \"nes\", \"\", \"roms/0123456789abcdef.nes\"]]" },
        { "id not 16 hex digits", R"([["../../etc", "T", "nes", "", "roms/../../etc.nes"]])" },
        { "upper-case id", R"([["0123456789ABCDEF", "T", "nes", "", "roms/0123456789ABCDEF.nes"]])" },
        { "absolute file", R"([["0123456789abcdef", "T", "nes", "", "/home/user/game.nes"]])" },
        { "file climbs out", R"([["0123456789abcdef", "T", "nes", "", "roms/0123456789abcdef./../../x"]])" },
        { "another entry's file", R"([["0123456789abcdef", "T", "nes", "", "roms/1111111111111111.nes"]])" },
        { "truncated", "[" + good },
        { "empty", "" },
    };
    // One bad entry among good ones rejects the whole file.
    for (auto const& c : cases)
        EXPECT_FALSE(read_entries(bytes_of(c.json))) << c.why;
}

TEST(Library, UnusableFilesAreKeptAsideAndNeverOverwritten)
{
    TempFolder data;
    // Truncated JSON, so the library cannot be read.
    write_file(data.path / "library.json", std::string("[{\"id\": \"broken\""));
    // A history triple with only two values, which read_history rejects.
    write_file(data.path / "builtin-history.json", std::string("[[\"doom-shareware\", 1]]"));
    auto library = Library::load(data.path, std::nullopt);
    // With both files unusable, load falls back to the built-in entry alone.
    EXPECT_EQ(library.entries.size(), 1u);
    // Each unusable file is renamed with a .bad suffix and keeps its bytes, so a later save cannot
    // overwrite what was there.
    EXPECT_EQ(read_text(data.path / "library.json.bad"), "[{\"id\": \"broken\"");
    EXPECT_EQ(read_text(data.path / "builtin-history.json.bad"), "[[\"doom-shareware\", 1]]");
    // The broken file has been moved aside, so save writes a new library.json under the freed
    // name.
    EXPECT_TRUE(library.save());
    EXPECT_EQ(read_text(data.path / "library.json"), "[]");

    // A second broken file does not replace the first one kept aside.
    write_file(data.path / "library.json", std::string("{}"));
    Library::load(data.path, std::nullopt);
    EXPECT_EQ(read_text(data.path / "library.json.bad"), "[{\"id\": \"broken\"");
    // When .bad is taken, the suffix gets a number: .bad2, then .bad3.
    EXPECT_EQ(read_text(data.path / "library.json.bad2"), "{}");

    // A folder where the file should be cannot be read: it is moved aside too.
    fs::create_directory(data.path / "library.json");
    Library::load(data.path, std::nullopt);
    // Even a directory is renamed aside rather than read or deleted.
    EXPECT_TRUE(fs::is_directory(data.path / "library.json.bad3"));
}

TEST(Library, HistoryRestoresBuiltinPlayTime)
{
    TempFolder data;
    // Whitespace around the array is allowed, and a triple for an id with no matching entry is
    // ignored.
    write_file(data.path / "builtin-history.json", std::string(R"( [ ["nobody", 9, 9], ["doom-shareware", 1700000000, 3600] ] )"));
    auto library = Library::load(data.path, std::nullopt);
    EXPECT_EQ(library.entries[0].last_played, 1700000000u);
    EXPECT_EQ(library.entries[0].play_seconds, 3600u);
    library.save();
    // Saving rewrites the file compactly and keeps only triples for entries present, so the
    // unknown id is dropped.
    EXPECT_EQ(read_text(data.path / "builtin-history.json"), R"([["doom-shareware",1700000000,3600]])");

    // A history item must be an array of exactly three values with a string id first. Two or four
    // values, an object, or a numeric id reject the file.
    for (std::string bad : { R"([["doom-shareware", 1]])", R"([["doom-shareware", 1, 2, 3]])", R"([{"id": "doom-shareware"}])", R"([[1, 2, 3]])" })
        EXPECT_FALSE(read_history(bytes_of(bad))) << bad;
}

// A game imported and also in the games folder, there twice: each of the three entries keeps
// its own play time and last play across starts.
TEST(Library, EveryEntryKeepsItsHistoryAcrossStarts)
{
    TempFolder data;
    auto games = data.path / "games";
    // Equal salts give both files the same content, and so the same id.
    write_file(games / "a.nes", tiny_nes(4));
    write_file(games / "b.nes", tiny_nes(4));
    // With a games folder, load gives the shareware entry plus one built-in entry per game file:
    // three entries here.
    auto library = Library::load(data.path, games);
    // The copy goes in once an entry names it, as an import does: a load puts a copy that
    // nothing names on the shelf.
    write_file(data.path / "roms" / (vorla::gamedb::sha1_hex(tiny_nes(4)).substr(0, 16) + ".nes"), tiny_nes(4));
    auto imported = user_entry(vorla::gamedb::sha1_hex(tiny_nes(4)).substr(0, 16), "Imported");
    // Inserting after the shareware entry leaves three entries sharing one id: the imported copy
    // and the two games-folder files.
    library.entries.insert(library.entries.begin() + 1, imported);
    ASSERT_EQ(library.entries.size(), 4u);
    for (size_t i = 1; i < 4; ++i) {
        ASSERT_EQ(library.entries[i].id, imported.id);
        // Distinct values per position show whether each entry gets its own history back. The id
        // alone cannot tell these three apart.
        library.entries[i].last_played = 1700000000 + i;
        library.entries[i].play_seconds = 100 * i;
    }
    ASSERT_TRUE(library.save());

    // Loading and saving three times checks that a save after a load does not shift or merge the
    // histories.
    for (int start = 1; start <= 3; ++start) {
        auto again = Library::load(data.path, games);
        ASSERT_EQ(again.entries.size(), 4u);
        for (size_t i = 1; i < 4; ++i) {
            EXPECT_EQ(again.entries[i].last_played, 1700000000 + i) << "start " << start << ", entry " << i;
            EXPECT_EQ(again.entries[i].play_seconds, 100 * i) << "start " << start << ", entry " << i;
        }
        ASSERT_TRUE(again.save());
    }
}

// A games-folder file whose name is not valid UTF-8 is read by the name it has.
TEST(Library, GamesFolderNamesAreKeptAsTheyAre)
{
    TempFolder data;
    auto games = data.path / "games";
    auto name = fs::path(std::string("caf\xE9 (USA).nes"));
    write_file(games / name, tiny_nes(5));
    auto library = Library::load(data.path, games);
    ASSERT_EQ(library.entries.size(), 2u);
    // The content matches only if read_game opens the file under the exact bytes of its name.
    auto game = library.read_game(library.entries[1]);
    ASSERT_TRUE(game) << game.error();
    EXPECT_EQ(*game, tiny_nes(5));
}

TEST(Library, GamesFolderEntriesAreBuiltIn)
{
    TempFolder data;
    auto games = data.path / "games";
    // The four-byte magic then eight zero bytes. freedoom1.wad gets one more byte, so the two WAD
    // files differ in content.
    std::string iwad = "IWAD" + std::string(8, '\0');
    write_file(games / "FREEDOOM2.WAD", iwad);
    write_file(games / "freedoom1.wad", iwad + "1");
    // Starts with PWAD rather than IWAD.
    write_file(games / "mymod.wad", std::string("PWAD") + std::string(8, '\0'));
    write_file(games / "Tiny Game (USA).nes", tiny_nes(1));
    write_file(games / "readme.txt", std::string("hello"));
    fs::create_directories(games / "sub.nes");

    auto library = Library::load(data.path, games);
    ASSERT_EQ(library.entries.size(), 5u);
    // Byte order of names: upper-case letters first.
    EXPECT_EQ(library.entries[1].title, "Freedoom: Phase 2");
    EXPECT_EQ(library.entries[1].tags, "Free, complete campaign");
    EXPECT_EQ(library.entries[1].system, "doom");
    // A built-in entry's file is the full path in the games folder, not a path under roms/.
    EXPECT_EQ(library.entries[1].file, (games / "FREEDOOM2.WAD").string());
    EXPECT_EQ(library.entries[2].title, "Tiny Game");
    EXPECT_EQ(library.entries[2].system, "nes");
    // The two Freedoom files differ in case as well as digit, yet each gets its own Phase title.
    EXPECT_EQ(library.entries[3].title, "Freedoom: Phase 1");
    EXPECT_EQ(library.entries[4].title, "DOOM");
    // Titled DOOM like the shareware entry, but with empty tags, so it is a different entry.
    EXPECT_EQ(library.entries[4].tags, "");
    for (auto const& entry : library.entries) {
        EXPECT_TRUE(entry.builtin);
        // Every entry on this shelf is built-in and has added 0.
        EXPECT_EQ(entry.added, 0u);
    }
    // A games-folder entry's id is the first 16 hex digits of the SHA-1 of its file's bytes.
    EXPECT_EQ(library.entries[2].id, vorla::gamedb::sha1_hex(tiny_nes(1)).substr(0, 16));

    // Built-in entries are never removed, and their files stay.
    EXPECT_TRUE(library.remove(library.entries[2].id));
    EXPECT_EQ(library.entries.size(), 5u);
    EXPECT_TRUE(fs::exists(games / "Tiny Game (USA).nes"));
    EXPECT_FALSE(fs::exists(data.path / "library.json")) << "nothing is saved";

    library.save();
    // Built-in entries stay out of library.json, and a reload rebuilds the same shelf from the
    // games folder.
    EXPECT_EQ(read_text(data.path / "library.json"), "[]");
    auto reloaded = Library::load(data.path, games);
    EXPECT_EQ(reloaded.entries, library.entries);
}

TEST(Library, ReadsGamesOnlyFromTheirOwnPlaces)
{
    TempFolder data;
    auto library = Library::load(data.path, std::nullopt);
    // With an empty data folder and no games folder, the shareware entry still reads, and its
    // bytes must match this size and SHA-1 digest.
    auto iwad = library.read_game(library.entries[0]);
    ASSERT_TRUE(iwad);
    EXPECT_EQ(iwad->size(), 4196020u);
    EXPECT_EQ(vorla::gamedb::sha1_hex(*iwad), "5b2e249b9c5133ec987b3ea77596381dc0d6bc1d");

    auto entry = user_entry("0123456789abcdef", "T");
    auto missing = library.read_game(entry);
    ASSERT_FALSE(missing);
    // The error names the entry's relative file.
    EXPECT_EQ(missing.error(), "roms/0123456789abcdef.nes is missing from the library");
    write_file(data.path / entry.file, tiny_nes(2));
    EXPECT_EQ(library.read_game(entry).value(), tiny_nes(2));

    // A user entry never reads outside the data folder.
    write_file(data.path / "outside.nes", tiny_nes(3));
    // An absolute path on a user entry is refused even though the file exists.
    entry.file = (data.path / "outside.nes").string();
    EXPECT_FALSE(library.read_game(entry));
    // Once the entry is built-in, the same path is read, as built-in files live outside the data
    // folder.
    entry.builtin = true;
    EXPECT_EQ(library.read_game(entry).value(), tiny_nes(3));
    entry.file = (data.path / "absent.nes").string();
    // A failed read reports the path and the system error text.
    EXPECT_EQ(library.read_game(entry).error(), "can't read " + entry.file + ": No such file or directory");
}

TEST(Library, RecordsPlayAndNamesSessionFiles)
{
    TempFolder data;
    auto library = Library::load(data.path, std::nullopt);
    // Play time adds up across calls: 90 plus 10 gives 100.
    library.record_play("doom-shareware", 90);
    library.record_play("doom-shareware", 10);
    EXPECT_EQ(library.entries[0].play_seconds, 100u);
    EXPECT_GT(library.entries[0].last_played, 1700000000u);
    // A fresh load already sees 100, so record_play stores the history itself, with no call to
    // save.
    EXPECT_EQ(Library::load(data.path, std::nullopt).entries[0].play_seconds, 100u);

    // Each id maps to a file under saves/ or states/ in the data folder, and the slot number is
    // added after .state.
    EXPECT_EQ(library.battery_path("abc"), data.path / "saves/abc.sav");
    EXPECT_EQ(library.resume_path("abc"), data.path / "states/abc.resume");
    EXPECT_EQ(library.slot_path("abc", 1), data.path / "states/abc.state1");
    EXPECT_EQ(library.thumb_path("abc"), data.path / "states/abc.thumb");

    library.entries.push_back(user_entry("0123456789abcdef", "T"));
    // matching returns references to the entries the predicate accepts. The shareware entry is
    // doom, so only the added entry matches.
    auto nes = library.matching([](Entry const& e) { return system_code(e) == vorla::core::SystemKind::Nes; });
    ASSERT_EQ(nes.size(), 1u);
    EXPECT_EQ(nes[0].get().id, "0123456789abcdef");
}

TEST(Library, SystemCodes)
{
    using vorla::core::SystemKind;
    // Only the exact lower-case codes map to their systems. Anything else, including "NES" and the
    // empty string, falls back to Doom.
    std::pair<char const*, SystemKind> const cases[] { { "nes", SystemKind::Nes }, { "gb", SystemKind::GameBoy },
        { "gbc", SystemKind::GameBoyColor }, { "md", SystemKind::MegaDrive }, { "doom", SystemKind::Doom }, { "NES", SystemKind::Doom }, { "", SystemKind::Doom } };
    for (auto [name, kind] : cases) {
        Entry entry;
        entry.system = name;
        EXPECT_EQ(system_code(entry), kind) << name;
    }
}

TEST(Library, FreedoomJoinsTheShelf)
{
    auto freedoom = vorla::test::freedoom_dir();
    // Skips unless the Freedoom IWADs are present.
    if (!freedoom || !fs::exists(*freedoom / "freedoom2.wad"))
        GTEST_SKIP() << "no Freedoom IWADs (scripts/fetch-freedoom.sh)";
    TempFolder data;
    fs::create_directories(data.path / "games");
    fs::create_symlink(*freedoom / "freedoom1.wad", data.path / "games" / "freedoom1.wad");
    // Symbolic links in the games folder are followed. FreeDoom2.WAD sorts before freedoom1.wad in
    // byte order, so Phase 2 comes first.
    fs::create_symlink(*freedoom / "freedoom2.wad", data.path / "games" / "FreeDoom2.WAD");
    auto library = Library::load(data.path, data.path / "games");
    ASSERT_EQ(library.entries.size(), 3u);
    EXPECT_EQ(library.entries[1].title, "Freedoom: Phase 2");
    EXPECT_EQ(library.entries[2].title, "Freedoom: Phase 1");
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(library.entries[i].tags, "Free, complete campaign");
        EXPECT_EQ(library.entries[i].system, "doom");
        EXPECT_TRUE(library.entries[i].builtin);
        // fs::file_size follows the link, so this checks that read_game returned the whole target
        // file.
        EXPECT_EQ(library.read_game(library.entries[i])->size(), fs::file_size(library.entries[i].file));
    }
}
