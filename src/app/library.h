#pragma once

// The games on the shelf and the two files that keep them: library.json (the user's
// imports) and builtin-history.json (play history of the built-in games, which are found
// afresh at every start).

#include "app/files.h"
#include "core/core.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorla::app {

struct Entry {
    std::string id;     // short id of the game (16 hex digits), or "doom-shareware"
    std::string title;
    std::string system; // "nes", "gb", "gbc", "md" or "doom"
    std::string tags;
    std::string file;   // "roms/{id}.{ext}", an absolute path (games folder) or "builtin:doom1"
    bool builtin { false };
    uint64_t added { 0 };       // seconds since 1970-01-01 UTC
    uint64_t last_played { 0 }; // 0 = never played
    uint64_t play_seconds { 0 };

    bool operator==(Entry const&) const = default;
};

struct HistoryRecord {
    std::string id;
    uint64_t last_played { 0 };
    uint64_t play_seconds { 0 };

    bool operator==(HistoryRecord const&) const = default;
};

// "nes" 0, "gb" 1, "gbc" 2, "md" 3; any other text is DOOM.
core::SystemKind system_code(Entry const&);

inline constexpr std::string_view shareware_id = "doom-shareware";
inline constexpr std::string_view shareware_file = "builtin:doom1";
Entry shareware_entry();

// A user entry's id: exactly 16 lower-case hex digits. Ids name files, so nothing else is let in.
bool is_user_id(std::string_view id);
// The name of a game's copy in roms: "{id}.{ext}", a user id and an extension of lower-case
// letters and digits.
bool is_copy_name(std::string_view name);
// A user entry's file: "roms/" and the name of its copy.
bool is_own_rom_file(std::string_view id, std::string_view file);

// The file formats. Readers reject the whole file on any fault. read_entries gives the user
// entries only: entries marked built-in are dropped, and a user entry whose id or file is
// not one this program makes rejects the file.
std::string library_json(std::span<Entry const> entries);
std::optional<std::vector<Entry>> read_entries(std::span<uint8_t const> json);
// One entry on one line: the array of its nine values, which read_entries takes in a list.
std::string entry_line(Entry const& entry);
std::string history_json(std::span<HistoryRecord const> records);
std::optional<std::vector<HistoryRecord>> read_history(std::span<uint8_t const> json);

// The folder named "games" beside the executable, when the executable's path is known.
std::optional<fs::path> games_folder_beside_executable();

// The largest game file taken for a file name with this extension (any name: the largest
// of all), so no read of a game can grow without bound.
uint64_t largest_game_file(std::string_view name);
// The largest game of a system, whatever its file is named: what an import keeps and what a
// launch reads.
uint64_t largest_game(core::SystemKind);

// Where a file to import comes from. The user's own choice (a drop, Add, the command line) is
// taken by its extension when its content says nothing; a file the folder search comes across
// must show a Mega Drive image by content, since .md, .bin and .gen also name notes and
// firmware.
enum class ImportOrigin : uint8_t { Chosen, Search };

struct ImportResult;
struct InboxItem;
struct SearchResult;

class Library {
public:
    fs::path dir;
    std::vector<Entry> entries;

    // Never fails: the shareware entry first, then the user entries of library.json, then
    // every game found in `games_folder`; play history restored from builtin-history.json.
    static Library load(fs::path dir);
    static Library load(fs::path dir, std::optional<fs::path> const& games_folder);

    // Writes library.json and builtin-history.json; false when either could not be written.
    bool save() const;

    std::vector<Entry> user_entries() const;
    std::vector<HistoryRecord> history() const;

    Entry const* find(std::string_view id) const;
    std::vector<std::reference_wrapper<Entry const>> matching(std::function<bool(Entry const&)> const& predicate) const;

    // Adds the elapsed time of a finished game to its entry, stamps `last_played` and saves;
    // false when the library could not be written.
    bool record_play(std::string_view id, uint64_t elapsed_seconds);

    // The game's bytes: the embedded IWAD, a games-folder file, or the entry's own file
    // under roms. Errors are the messages the front end shows.
    Result<std::vector<uint8_t>, std::string> read_game(Entry const&) const;

    // Folders and files of the data folder. Ids are trusted here: every id in `entries`
    // has been checked or made by the program.
    fs::path roms_folder() const { return dir / "roms"; }
    fs::path saves_folder() const { return dir / "saves"; }
    fs::path states_folder() const { return dir / "states"; }
    fs::path battery_path(std::string_view id) const;
    fs::path resume_path(std::string_view id) const;
    fs::path slot_path(std::string_view id, uint32_t slot) const;
    fs::path thumb_path(std::string_view id) const;

    // Imports, removal and the folder search (library_import.cpp). A batch (several paths or
    // items, or a search) writes library.json once, after its last game: when that write
    // fails, none of the batch's games is added. Until then each game is noted in the import
    // journal before its copy takes its name in roms, so a batch cut short keeps the games
    // it copied.
    ImportResult import(std::string name, std::vector<uint8_t> bytes, ImportOrigin origin = ImportOrigin::Chosen);
    ImportResult import_path(fs::path const& path, ImportOrigin origin = ImportOrigin::Chosen);
    std::vector<ImportResult> import_paths(std::vector<fs::path> const& paths);
    std::vector<ImportResult> import_many(std::vector<InboxItem> items);
    SearchResult scan_folder(std::vector<fs::path> const& folders);
    // Takes a user entry and its copy off the shelf. Fails, with the system's text and nothing
    // changed, when library.json cannot be written, the copy cannot be marked for removal or
    // roms leads nowhere (its copy would come back with it); an id that names no user entry is
    // no change. A copy not found in roms is marked in the data folder (it may be on a disk
    // not mounted) and goes when a start finds it.
    Status<std::string> remove(std::string_view id);

private:
    class ImportBatch;
    // The folder search's walk, its games added to the batch.
    void search(ImportBatch&, std::vector<fs::path> const& folders);

    // At load: the games of a batch cut short whose copies reached roms join the shelf, and so
    // do whole copies there that nothing names; what writes and removals cut short left goes.
    void finish_cut_short_changes(bool library_read);
    // The roms part, which gives the number of games put back. A copy whose removal had begun,
    // or one `pending` names (the marks of games removed while their copy could not be found,
    // by name in roms, each with when its game was added), goes only when every library file
    // could be read and none is kept aside (`names_known`): otherwise nobody can tell whether
    // library.json dropped the game. Marks of copies named again or going leave `pending`;
    // `write_marks` writes what is left of it, and a marked copy is gone only once it did.
    size_t tidy_roms(bool names_known, std::unordered_map<std::string, uint64_t>& pending, std::function<bool()> const& write_marks);
    // Companions of session files whose writer has ended, in saves and states.
    void clear_cut_short_session_writes() const;

    // The halves of `save`. Only library.json names the user's games, so a change to them
    // counts as made only once it is written; the error is the system's text.
    Status<std::string> save_entries() const;
    bool save_history() const;
    Status<std::string> write_file(char const* name, std::string const& text) const;

    // The start could not reach roms and left the import journal as it was: its records may
    // name games no save of this run knows, so only a start that reaches roms clears it.
    bool m_journal_unsettled { false };
};

// The name a game's copy takes while it is being removed ("roms/{id}.{ext}.removed").
fs::path removal_mark(fs::path copy);

struct ImportResult {
    enum class Kind : uint8_t { Added = 0, AlreadyOnShelf = 1, Failed = 2 };
    Kind kind;
    Entry entry;         // Added: the new entry; AlreadyOnShelf: the one already there
    std::string message; // Failed
    // Failed for a game that could not be kept (its file not read, its copy, its journal record
    // or library.json not written): the system's text. Empty when the file holds no game to
    // add, and for a game given again in the same batch, which is told once.
    std::string cause;

    static ImportResult added(Entry entry) { return { Kind::Added, std::move(entry), {}, {} }; }
    static ImportResult already_on_shelf(Entry entry) { return { Kind::AlreadyOnShelf, std::move(entry), {}, {} }; }
    static ImportResult failed(std::string message) { return { Kind::Failed, {}, std::move(message), {} }; }
    static ImportResult unstored(std::string message, std::string cause) { return { Kind::Failed, {}, std::move(message), std::move(cause) }; }
};

// What the folder search did: the games it added, and the games it found but could not keep.
// Files that hold no game it takes are neither.
struct SearchResult {
    uint64_t added { 0 };
    std::vector<ImportResult> unstored;
};

// A file handed over whole (by another instance of the program, or dropped).
struct InboxItem {
    std::string name;
    std::vector<uint8_t> bytes;
};

}
