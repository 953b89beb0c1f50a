/*
 * Builds the shelf from library.json, builtin-history.json and the games folder, and writes those
 * two files back. Load puts the shareware entry first, then library.json's user entries, runs the
 * cut-short import repair, adds games-folder games, and then gives built-in entries their history
 * by id and list order. Save splits the shelf: user entries go to library.json, and built-in ones
 * become one history record each. read_game turns an entry into bytes, each read capped by its
 * system's size limit.
 */
#include "app/library.h"
#include "app/json_records.h"
#include "app/shareware_iwad.h"
#include "app/folders.h"
#include "app/import_journal.h"
#include "gamedb/identify.h"
#include "gamedb/text.h"

#include <algorithm>
#include <fmt/format.h>
#include <iterator>
#include <unordered_map>

namespace vorla::app {

// Any other text, "doom" or an unknown string alike, maps to Doom, so such an entry gets Doom's 64
// MiB read limit.
core::SystemKind system_code(Entry const& entry)
{
    if (entry.system == "nes")
        return core::SystemKind::Nes;
    if (entry.system == "gb")
        return core::SystemKind::GameBoy;
    if (entry.system == "gbc")
        return core::SystemKind::GameBoyColor;
    if (entry.system == "md")
        return core::SystemKind::MegaDrive;
    return core::SystemKind::Doom;
}

Entry shareware_entry()
{
    // Positional: id, title, system, tags, file, builtin true, then added, last_played and
    // play_seconds at zero.
    return { std::string(shareware_id), "DOOM", "doom", "Shareware, Episode 1", std::string(shareware_file), true, 0, 0, 0 };
}

bool is_user_id(std::string_view id)
{
    // For example "0123456789abcdef" passes; upper-case hex digits or a length of 15 fail.
    return id.size() == 16 && std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool is_copy_name(std::string_view name)
{
    // The check on size guarantees name[16] exists; an empty extension ("0123456789abcdef.")
    // passes, since all_of over nothing is true.
    if (name.size() <= 16 || !is_user_id(name.substr(0, 16)) || name[16] != '.')
        return false;
    auto extension = name.substr(17);
    return std::all_of(extension.begin(), extension.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

bool is_own_rom_file(std::string_view id, std::string_view file)
{
    // is_copy_name runs first, so substr(5, 16) always has 16 characters;
    // "roms/0123456789abcdef.nes" passes only for the id "0123456789abcdef".
    return file.starts_with("roms/") && is_copy_name(file.substr(5)) && file.substr(5, 16) == id;
}

// library.json ------------------------------------------------------------------------

static constexpr FieldSpec entry_fields[] {
    { "id", FieldType::Text, true },
    { "title", FieldType::Text, true },
    { "system", FieldType::Text, true },
    { "tags", FieldType::Text, false },
    { "file", FieldType::Text, true },
    { "builtin", FieldType::Flag, false },
    { "added", FieldType::Count, false },
    { "last_played", FieldType::Count, false },
    { "play_seconds", FieldType::Count, false },
};
// Objects are accepted, and so are arrays of five to nine values; the five text fields are the
// shortest array.
static constexpr RecordShape entry_shape { entry_fields, true, 5 };

// The value is moved out: the records are read once.
template<class T>
static T field_or(FieldValue& value, T fallback)
{
    // get_if matches only the exact alternative, so a slot left as monostate gives the fallback.
    if (auto held = std::get_if<T>(&value))
        return std::move(*held);
    return fallback;
}

std::string library_json(std::span<Entry const> entries)
{
    // An empty list is written compactly, not as "[\n]".
    if (entries.empty())
        return "[]";
    std::string out = "[\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        auto const& entry = entries[i];
        // Every text line ends in a comma, because play_seconds always follows as the last key.
        auto text = [&](std::string_view key, std::string_view value) {
            out += fmt::format("    \"{}\": ", key);
            append_json_string(out, value);
            out += ",\n";
        };
        out += "  {\n";
        text("id", entry.id);
        text("title", entry.title);
        text("system", entry.system);
        text("tags", entry.tags);
        text("file", entry.file);
        // fmt writes a bool as true or false, which the Flag field reads back.
        out += fmt::format("    \"builtin\": {},\n", entry.builtin);
        out += fmt::format("    \"added\": {},\n", entry.added);
        out += fmt::format("    \"last_played\": {},\n", entry.last_played);
        out += fmt::format("    \"play_seconds\": {}\n", entry.play_seconds);
        // A comma goes only between objects, never after the last one.
        out += i + 1 < entries.size() ? "  },\n" : "  }\n";
    }
    out += "]";
    return out;
}

std::string entry_line(Entry const& entry)
{
    // The values follow entry_fields order, so read_entries' array form reads the line back field
    // for field.
    std::string out = "[";
    for (auto text : { &entry.id, &entry.title, &entry.system, &entry.tags, &entry.file }) {
        append_json_string(out, *text);
        out += ',';
    }
    out += fmt::format("{},{},{},{}]", entry.builtin, entry.added, entry.last_played, entry.play_seconds);
    return out;
}

std::optional<std::vector<Entry>> read_entries(std::span<uint8_t const> json)
{
    auto records = read_record_list(json, entry_shape);
    if (!records)
        return std::nullopt;
    std::vector<Entry> entries;
    entries.reserve(records->size());
    for (auto& record : *records) {
        // Slots follow entry_fields order. A five-value array leaves slots 5 to 8 as monostate, so
        // builtin becomes false and the counts become 0.
        Entry entry {
            field_or<std::string>(record[0], {}),
            field_or<std::string>(record[1], {}),
            field_or<std::string>(record[2], {}),
            field_or<std::string>(record[3], {}),
            field_or<std::string>(record[4], {}),
            field_or(record[5], false),
            field_or<uint64_t>(record[6], 0),
            field_or<uint64_t>(record[7], 0),
            field_or<uint64_t>(record[8], 0),
        };
        // Built-in games are found afresh at every start, never taken from the file.
        if (entry.builtin)
            continue;
        // Ids and files name what gets read and deleted: only what an import makes.
        if (!is_user_id(entry.id) || !is_own_rom_file(entry.id, entry.file))
            return std::nullopt;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// builtin-history.json ----------------------------------------------------------------

static constexpr FieldSpec history_fields[] {
    { "id", FieldType::Text, true },
    { "last_played", FieldType::Count, true },
    { "play_seconds", FieldType::Count, true },
};
// Array form only, with exactly three values, since least_values equals the field count.
static constexpr RecordShape history_shape { history_fields, false, 3 };

std::string history_json(std::span<HistoryRecord const> records)
{
    // Compact output, e.g. [["doom-shareware",100,60]].
    std::string out = "[";
    for (size_t i = 0; i < records.size(); ++i) {
        if (i)
            out += ',';
        out += '[';
        append_json_string(out, records[i].id);
        out += fmt::format(",{},{}]", records[i].last_played, records[i].play_seconds);
    }
    out += ']';
    return out;
}

std::optional<std::vector<HistoryRecord>> read_history(std::span<uint8_t const> json)
{
    auto records = read_record_list(json, history_shape);
    if (!records)
        return std::nullopt;
    std::vector<HistoryRecord> history;
    // History ids are not checked; a record matters only if load finds a built-in entry with that
    // id.
    for (auto& record : *records)
        history.push_back({ field_or<std::string>(record[0], {}), field_or<uint64_t>(record[1], 0), field_or<uint64_t>(record[2], 0) });
    return history;
}

// The library -------------------------------------------------------------------------

std::optional<fs::path> games_folder_beside_executable()
{
    auto executable = executable_path();
    // Without a parent path there is no games folder, and load skips it.
    if (!executable || !executable->has_parent_path())
        return std::nullopt;
    return executable->parent_path() / "games";
}

uint64_t largest_game_file(std::string_view name)
{
    // 1 << 20 is 1048576. For example, "a.zip" gives 32 MiB, "a.gen" 16 MiB, and "a.wad" or a name
    // without an extension 64 MiB.
    constexpr uint64_t mib = 1 << 20;
    auto extension = gamedb::lowercase_extension(name).value_or("");
    if (extension == "zip")
        return 32 * mib;
    if (extension == "bin")
        return 8 * mib;
    for (std::string_view cartridge : { "nes", "gb", "gbc", "md", "gen", "smd" })
        if (extension == cartridge)
            return 16 * mib;
    return 64 * mib;
}

uint64_t largest_game(core::SystemKind system)
{
    // A WAD may be as large as the folder search takes one; a cartridge as large as its
    // largest extension allows.
    if (system == core::SystemKind::Doom)
        return largest_game_file("x.wad");
    // All cartridge systems share the 16 MiB cartridge limit.
    return largest_game_file("x.nes");
}

// Every game in the games folder becomes a built-in entry, in byte order of the names.
static void add_games_folder(std::vector<Entry>& entries, fs::path const& folder)
{
    std::error_code error;
    std::vector<fs::path> items;
    // An error while opening or walking the folder ends the loop, keeping the items found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        items.push_back(it->path());
    // The sorted order fixes each built-in entry's place from run to run, which load's n-th-record
    // history matching depends on.
    std::sort(items.begin(), items.end(), [](fs::path const& a, fs::path const& b) { return a.filename().native() < b.filename().native(); });

    for (auto const& item : items) {
        auto name = path_text(item.filename());
        // There are two caps. A 20 MiB .wad identified as a cartridge passes the 64 MiB read cap
        // but is dropped by the 16 MiB system limit.
        auto bytes = read_file(item, largest_game_file(name));
        if (!bytes)
            continue;
        auto info = gamedb::identify(bytes.value(), name);
        if (!info || bytes->size() > largest_game(info->system))
            continue;
        // The path as the file system has it: a name that is not valid UTF-8 would read as
        // another file.
        Entry entry { info->short_id(), info->title, core::system_name(info->system), info->region, item.string(), true, 0, 0, 0 };
        auto lower = gamedb::ascii_lowercase(name);
        // The comparison uses the lower-cased name, so "FREEDOOM1.WAD" matches as well.
        if (lower == "freedoom1.wad" || lower == "freedoom2.wad") {
            entry.title = lower == "freedoom1.wad" ? "Freedoom: Phase 1" : "Freedoom: Phase 2";
            entry.tags = "Free, complete campaign";
        }
        entries.push_back(std::move(entry));
    }
}

Library Library::load(fs::path dir)
{
    return load(std::move(dir), games_folder_beside_executable());
}

Library Library::load(fs::path dir, std::optional<fs::path> const& games_folder)
{
    Library library;
    library.dir = std::move(dir);
    // The shareware entry always comes first, whatever the files hold.
    library.entries.push_back(shareware_entry());

    auto library_path = library.dir / "library.json";
    std::error_code error;
    // Starts true only when no library.json exists; a dangling link counts as existing. A file
    // that exists but cannot be read leaves it false, so the repair treats the shelf's names as
    // unknown.
    bool library_read = !fs::exists(fs::symlink_status(library_path, error));
    if (auto bytes = read_data_file(library_path)) {
        library_read = false;
        if (auto entries = read_entries(*bytes)) {
            library.entries.insert(library.entries.end(), std::make_move_iterator(entries->begin()), std::make_move_iterator(entries->end()));
            library_read = true;
        } else {
            // A rejected file is moved aside, and the shelf keeps just the shareware entry.
            set_aside(library_path, "not a valid library");
        }
    }
    // Runs before the games folder is added, so a roms copy is not held back just because a
    // games-folder game has the same id.
    library.finish_cut_short_changes(library_read);
    library.clear_cut_short_session_writes();

    if (games_folder)
        add_games_folder(library.entries, *games_folder);

    auto history_path = library.dir / "builtin-history.json";
    if (auto bytes = read_data_file(history_path)) {
        if (auto history = read_history(*bytes)) {
            // The records were written one per built-in entry in list order: the n-th record of
            // an id belongs to the n-th built-in entry of that id. A user entry of the same id
            // keeps the history library.json holds.
            std::unordered_map<std::string_view, std::vector<Entry*>> waiting;
            // Walking in reverse puts each id's earliest built-in entry at back(), and pop_back
            // then hands entries out in list order. For built-ins A1 and A2 of id x, the first
            // record goes to A1.
            for (auto entry = library.entries.rbegin(); entry != library.entries.rend(); ++entry) {
                if (entry->builtin)
                    waiting[entry->id].push_back(&*entry);
            }
            for (auto const& record : *history) {
                auto found = waiting.find(record.id);
                // Surplus records, or those whose id is no longer found, are skipped, and the next
                // save_history drops them.
                if (found == waiting.end() || found->second.empty())
                    continue;
                Entry& entry = *found->second.back();
                found->second.pop_back();
                entry.last_played = record.last_played;
                entry.play_seconds = record.play_seconds;
            }
        } else {
            // The file is moved aside; built-in entries keep zero history.
            set_aside(history_path, "not a valid play history");
        }
    }
    return library;
}

std::vector<Entry> Library::user_entries() const
{
    std::vector<Entry> user;
    for (auto const& entry : entries)
        if (!entry.builtin)
            user.push_back(entry);
    return user;
}

std::vector<HistoryRecord> Library::history() const
{
    std::vector<HistoryRecord> records;
    for (auto const& entry : entries)
        if (entry.builtin)
            records.push_back({ entry.id, entry.last_played, entry.play_seconds });
    return records;
}

Status<std::string> Library::write_file(char const* name, std::string const& text) const
{
    auto status = write_safely(dir / name, text);
    // Printed and also returned, so callers that use only ok() still leave a trace.
    if (!status)
        fmt::print(stderr, "vorla: can't write {}: {}\n", path_text(dir / name), status.error());
    return status;
}

Status<std::string> Library::save_entries() const
{
    VORLA_TRY(write_file("library.json", library_json(user_entries())));
    // Cleared only after library.json is written, because its records are then named there; a
    // journal the start left unsettled stays.
    if (!m_journal_unsettled)
        clear_import_journal(dir);
    return {};
}

bool Library::save_history() const { return write_file("builtin-history.json", history_json(history())).ok(); }

bool Library::save() const
{
    // History is still attempted when the entries fail, and the results are combined afterwards.
    bool entries_saved = save_entries().ok();
    return save_history() && entries_saved;
}

Entry const* Library::find(std::string_view id) const
{
    // The first match wins; when a user entry and a built-in entry share an id, the user entry
    // comes first.
    for (auto const& entry : entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

std::vector<std::reference_wrapper<Entry const>> Library::matching(std::function<bool(Entry const&)> const& predicate) const
{
    std::vector<std::reference_wrapper<Entry const>> found;
    for (auto const& entry : entries)
        if (predicate(entry))
            found.push_back(std::cref(entry));
    // These references point into entries and stop being valid when entries changes.
    return found;
}

bool Library::record_play(std::string_view id, uint64_t elapsed_seconds)
{
    // Only the first entry with that id is updated; an unknown id changes nothing, but the library
    // is still saved.
    for (auto& entry : entries) {
        if (entry.id != id)
            continue;
        entry.last_played = unix_now();
        // Saturates: play_seconds at UINT64_MAX - 5 plus 10 gives UINT64_MAX instead of wrapping
        // around.
        entry.play_seconds = entry.play_seconds > UINT64_MAX - elapsed_seconds ? UINT64_MAX : entry.play_seconds + elapsed_seconds;
        break;
    }
    return save();
}

Result<std::vector<uint8_t>, std::string> Library::read_game(Entry const& entry) const
{
    // The embedded IWAD is copied into a new vector, and no path checks apply.
    if (entry.file == shareware_file) {
        auto iwad = shareware_iwad();
        return std::vector<uint8_t>(iwad.begin(), iwad.end());
    }
    // The file's name says nothing of its size: an import keeps any name's copy as .bin.
    auto largest = largest_game(system_code(entry));
    fs::path path(entry.file);
    if (path.is_absolute()) {
        // Only games-folder entries point outside the data folder.
        if (!entry.builtin)
            return fail(fmt::format("{} is missing from the library", entry.file));
        auto bytes = read_file(path, largest);
        if (!bytes)
            return fail(fmt::format("can't read {}: {}", path_text(path), bytes.error()));
        return std::move(bytes.value());
    }
    // Relative files are checked again here, and must be the entry's own roms copy.
    if (!is_user_id(entry.id) || !is_own_rom_file(entry.id, entry.file))
        return fail(fmt::format("{} is missing from the library", entry.file));
    auto bytes = read_file(dir / path, largest);
    if (!bytes) {
        // Missing only when it is not there; a file that is there says what kept it from being read.
        std::error_code error;
        // A roms folder that cannot be reached is reported ahead of the read error.
        if (auto reachable = folder_reachable(roms_folder()); !reachable)
            return fail(fmt::format("can't read {}: {}", entry.file, reachable.error()));
        // symlink_status makes a dangling link count as present, so its read error is shown.
        if (!fs::exists(fs::symlink_status(dir / path, error)))
            return fail(fmt::format("{} is missing from the library", entry.file));
        return fail(fmt::format("can't read {}: {}", entry.file, bytes.error()));
    }
    return std::move(bytes.value());
}

// For example, id "0123456789abcdef" gives saves/0123456789abcdef.sav, and slot 2 gives
// states/0123456789abcdef.state2.
fs::path Library::battery_path(std::string_view id) const { return saves_folder() / fmt::format("{}.sav", id); }
fs::path Library::resume_path(std::string_view id) const { return states_folder() / fmt::format("{}.resume", id); }
fs::path Library::slot_path(std::string_view id, uint32_t slot) const { return states_folder() / fmt::format("{}.state{}", id, slot); }
fs::path Library::thumb_path(std::string_view id) const { return states_folder() / fmt::format("{}.thumb", id); }

}
