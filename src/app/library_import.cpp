#include "app/library.h"
#include "app/import_journal.h"
#include "app/pending_removals.h"
#include "gamedb/detect.h"
#include "gamedb/identify.h"
#include "gamedb/text.h"
#include "gamedb/titles.h"
#include "gamedb/zip.h"

#include <algorithm>
#include <cerrno>
#include <fmt/format.h>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace vorla::app {

// The extension a copied game keeps. It becomes part of a path, so anything but letters and
// digits (a name from an archive or another program may hold separators) gives "bin".
static std::string stored_extension(std::string_view name)
{
    auto extension = gamedb::lowercase_extension(name);
    if (!extension)
        return "bin";
    bool plain = std::all_of(extension->begin(), extension->end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
    return plain ? *extension : "bin";
}

// The part of the name after the last "/" or "\" and before its last ".".
static std::string name_stem(std::string_view name)
{
    auto part = gamedb::last_path_part(name);
    return std::string(part.substr(0, part.rfind('.')));
}

// The entry of a game identified from a file of this name, copied to `file`.
static Entry imported_entry(gamedb::GameInfo const& info, std::string_view name, std::string file)
{
    // DOOM has no title table: a WAD is named after its file.
    bool named_by_file = info.system == core::SystemKind::Doom && !info.known;
    return { info.short_id(), named_by_file ? name_stem(name) : info.title, core::system_name(info.system), info.region, std::move(file), false, unix_now(), 0, 0 };
}

// Clears the name a copy takes of anything else, which is kept aside as "{name}.bad" (the
// user's own file, where roms leads to a folder of theirs), never written over. True when a
// file there already holds the game's bytes: it stays as it is.
static Result<bool, std::string> place_for_copy(fs::path const& copy, std::span<uint8_t const> bytes)
{
    std::error_code error;
    auto status = fs::symlink_status(copy, error);
    if (!fs::exists(status))
        return false;
    if (fs::is_regular_file(status)) {
        auto held = read_file(copy, bytes.size());
        if (held && std::ranges::equal(*held, bytes))
            return true;
    }
    if (!set_aside(copy, "not the game its name gives"))
        return fail(fmt::format("{} holds another file, which can't be kept aside", path_text(copy.parent_path().filename() / copy.filename())));
    return false;
}

// The largest file of each kind the folder search takes; other kinds are not taken.
static std::optional<uint64_t> search_limit(std::string_view extension)
{
    for (std::string_view known : { "zip", "wad", "bin", "nes", "gb", "gbc", "md", "gen", "smd" })
        if (extension == known)
            return largest_game_file(fmt::format("x.{}", extension));
    return std::nullopt;
}

// Whether a file that can't be read counts as a game not added: a plain file no larger than a
// game of its name, named as a game whatever it holds (or, chosen by the user, as any game). The
// search takes .md, .bin, .gen, .smd and .zip files only for what they hold: notes, firmware and
// archives of anything bear those names. A folder or a pipe holds no game.
static bool game_by_name(fs::path const& path, std::string_view name, ImportOrigin origin)
{
    auto extension = gamedb::lowercase_extension(name);
    if (!extension || !search_limit(*extension))
        return false;
    bool by_name_alone = *extension == "nes" || *extension == "gb" || *extension == "gbc" || *extension == "wad";
    if (!by_name_alone && origin == ImportOrigin::Search)
        return false;
    std::error_code error;
    auto size = fs::file_size(path, error);
    return !error && size <= largest_game_file(name);
}

// Imports that write library.json once, after the last game: a write per game would make a
// batch cost its size times the library's. Each game is noted in the journal and copied into
// roms as it comes.
class Library::ImportBatch {
public:
    explicit ImportBatch(Library& library)
        : m_library(library)
        , m_first_added(library.entries.size())
        , m_journal(library.dir)
    {
        m_first_entry.reserve(library.entries.size());
        for (size_t i = 0; i < library.entries.size(); ++i)
            m_first_entry.try_emplace(library.entries[i].id, i);
    }

    void add(std::string name, std::vector<uint8_t> bytes, ImportOrigin origin)
    {
        // The name gives the title, which library.json keeps as UTF-8: a title read back
        // otherwise than it was shown would be another game's after the next start.
        name = gamedb::utf8_lossy(name);
        m_done.push_back(import(name, std::move(bytes), origin));
        m_names.push_back(std::move(name));
    }

    void add_path(fs::path const& path, ImportOrigin origin)
    {
        auto name = path_text(path.filename());
        auto bytes = read_file(path, largest_game_file(name));
        if (!bytes) {
            auto message = fmt::format("can't read {}: {}", path_text(path), bytes.error());
            bool game = game_by_name(path, name, origin);
            m_done.push_back({ game ? ImportResult::unstored(std::move(message), bytes.error()) : ImportResult::failed(std::move(message)), npos, {} });
            m_names.push_back(std::move(name));
            return;
        }
        add(std::move(name), std::move(bytes.value()), origin);
    }

    std::vector<ImportResult> finish();

private:
    static constexpr size_t npos = SIZE_MAX;
    // A result, the entry it names (added or found) when that entry is new in this batch, and
    // the id of the game it names (empty when none is known).
    struct Done {
        ImportResult result;
        size_t entry;
        std::string id;
    };

    Done import(std::string& name, std::vector<uint8_t> bytes, ImportOrigin origin);
    // Drops the marks of a game removed while its copy could not be found, before the game
    // added again is noted: a start that found library.json lost would take the new copy for
    // the removed one's and delete it. Gives the marks dropped, every one: a file merged or
    // restored by hand may hold one twice, and one left would delete the copy all the same.
    Result<std::vector<Entry>, std::string> unmark(Entry const&);
    // Puts back the marks `unmark` dropped, when their game was not added after all.
    void remark(std::vector<Entry> marks);

    Library& m_library;
    size_t m_first_added;
    ImportJournal m_journal;
    std::optional<std::vector<Entry>> m_marks;        // read at the first game noted
    std::optional<std::vector<Entry>> m_marks_before; // once this batch dropped one
    std::unordered_map<std::string, size_t> m_first_entry; // each id's first entry
    std::vector<Done> m_done;
    std::vector<std::string> m_names; // one per result, for a message should the batch fail
};

Library::ImportBatch::Done Library::ImportBatch::import(std::string& name, std::vector<uint8_t> bytes, ImportOrigin origin)
{
    if (auto inner = gamedb::unzip_game(bytes)) {
        name = std::move(inner->name);
        bytes = std::move(inner->bytes);
    }
    auto info = gamedb::identify(bytes, name);
    bool named_only = info && origin == ImportOrigin::Search && info->system == core::SystemKind::MegaDrive
        && !gamedb::shows_mega_drive_image(bytes);
    if (!info || named_only)
        return { ImportResult::failed(fmt::format("{} isn't a game Vorla knows", name)), npos, {} };
    // A game larger than its system takes would be added but never start.
    if (auto largest = largest_game(info->system); bytes.size() > largest)
        return { ImportResult::failed(fmt::format("{} is too large: a game of its kind is at most {} bytes", name, largest)), npos, {} };
    auto id = info->short_id();
    auto& entries = m_library.entries;
    if (auto found = m_first_entry.find(id); found != m_first_entry.end())
        return { ImportResult::already_on_shelf(entries[found->second]), found->second >= m_first_added ? found->second : npos, id };

    auto entry = imported_entry(*info, name, fmt::format("roms/{}.{}", id, stored_extension(name)));
    // Noted once the copy is whole and before it takes its name: whenever the process dies,
    // the next start finds every copy in roms named. roms holds every game, so a look through
    // it per copy would make a batch cost its size times the library's: the start-up sweep
    // removes the companions of copies a kill cut short.
    std::optional<std::string> unnoted;
    std::vector<Entry> unmarked;
    auto note = [&] {
        auto dropped = unmark(entry);
        if (!dropped) {
            unnoted = dropped.error();
            return Status<std::string>(dropped.error());
        }
        unmarked = std::move(dropped.value());
        auto noted = m_journal.note(entry);
        if (!noted)
            unnoted = noted.error();
        return noted;
    };
    auto copy = m_library.dir / entry.file;
    auto placed = place_for_copy(copy, bytes);
    if (!placed)
        return { ImportResult::unstored(fmt::format("can't copy {} into the library: {}", name, placed.error()), placed.error()), npos, id };
    auto written = *placed ? Status<std::string>(note()) : write_safely(copy, bytes, note, Leftovers::LeftToSweep);
    // Not added, the game stays removed.
    if (!unmarked.empty() && (unnoted || !written))
        remark(std::move(unmarked));
    if (unnoted)
        return { ImportResult::unstored(fmt::format("can't add {} to the library: {}", name, *unnoted), *unnoted), npos, id };
    if (!written) {
        // Through a roms that leads nowhere, every copy fails alike: say why.
        auto reachable = folder_reachable(m_library.roms_folder());
        auto why = reachable ? written.error() : reachable.error();
        return { ImportResult::unstored(fmt::format("can't copy {} into the library: {}", name, why), why), npos, id };
    }

    m_first_entry.try_emplace(id, entries.size());
    entries.push_back(entry);
    return { ImportResult::added(std::move(entry)), entries.size() - 1, std::move(id) };
}

Result<std::vector<Entry>, std::string> Library::ImportBatch::unmark(Entry const& entry)
{
    if (!m_marks)
        m_marks = read_pending_removals(m_library.dir);
    auto& marks = *m_marks;
    auto of_copy = [&](Entry const& mark) { return mark.file == entry.file; };
    std::vector<Entry> dropped;
    std::copy_if(marks.begin(), marks.end(), std::back_inserter(dropped), of_copy);
    if (dropped.empty())
        return dropped;
    auto before = marks;
    std::erase_if(marks, of_copy);
    if (auto written = write_pending_removals(m_library.dir, marks); !written) {
        marks = std::move(before);
        return fail(written.error());
    }
    if (!m_marks_before)
        m_marks_before = std::move(before);
    return dropped;
}

// Writes the marks, saying on standard error when they could not be written.
static bool rewrite_marks(fs::path const& data_folder, std::span<Entry const> marks)
{
    auto written = write_pending_removals(data_folder, marks);
    if (!written)
        fmt::print(stderr, "vorla: can't write {}: {}\n", path_text(pending_removals_path(data_folder)), written.error());
    return written.ok();
}

void Library::ImportBatch::remark(std::vector<Entry> marks)
{
    std::move(marks.begin(), marks.end(), std::back_inserter(*m_marks));
    rewrite_marks(m_library.dir, *m_marks);
}

std::vector<ImportResult> Library::ImportBatch::finish()
{
    auto& entries = m_library.entries;
    if (entries.size() > m_first_added) {
        if (auto saved = m_library.save_entries(); !saved) {
            // Not named by library.json, the games would be gone at the next start and their
            // copies left behind: the batch is undone.
            std::error_code ignored;
            for (size_t i = m_first_added; i < entries.size(); ++i) {
                fs::remove(m_library.dir / entries[i].file, ignored);
                file_step();
            }
            // After the copies, for good: records whose copy is gone are dropped at the next
            // start, and a copy nothing names would go back on the shelf.
            sync_folder(m_library.roms_folder());
            m_journal.take_back();
            // Undone, the games stay removed.
            if (m_marks_before)
                rewrite_marks(m_library.dir, *m_marks_before);
            entries.erase(entries.begin() + ptrdiff_t(m_first_added), entries.end());
            for (size_t i = 0; i < m_done.size(); ++i) {
                if (m_done[i].entry != npos)
                    m_done[i].result = ImportResult::unstored(fmt::format("can't add {} to the library: {}", m_names[i], saved.error()), saved.error());
            }
        } else {
            // A journal the start left unsettled stays, as it was before this batch: library.json
            // names the batch's own games now.
            if (m_library.m_journal_unsettled)
                m_journal.take_back();
            m_library.save_history();
        }
    } else {
        // Records of games whose copies could not be made.
        m_journal.take_back();
    }
    // A game given twice (the same bytes under two names) is one game: told once among those
    // not kept, and not at all once it was added.
    std::unordered_set<std::string_view> told;
    for (auto const& done : m_done) {
        if (done.result.kind == ImportResult::Kind::Added)
            told.insert(done.id);
    }
    for (auto& done : m_done) {
        if (!done.result.cause.empty() && !done.id.empty() && !told.insert(done.id).second)
            done.result.cause.clear();
    }
    std::vector<ImportResult> results;
    results.reserve(m_done.size());
    for (auto& done : m_done)
        results.push_back(std::move(done.result));
    return results;
}

ImportResult Library::import(std::string name, std::vector<uint8_t> bytes, ImportOrigin origin)
{
    ImportBatch batch(*this);
    batch.add(std::move(name), std::move(bytes), origin);
    return std::move(batch.finish().front());
}

ImportResult Library::import_path(fs::path const& path, ImportOrigin origin)
{
    ImportBatch batch(*this);
    batch.add_path(path, origin);
    return std::move(batch.finish().front());
}

std::vector<ImportResult> Library::import_paths(std::vector<fs::path> const& paths)
{
    ImportBatch batch(*this);
    for (auto const& path : paths)
        batch.add_path(path, ImportOrigin::Chosen);
    return batch.finish();
}

std::vector<ImportResult> Library::import_many(std::vector<InboxItem> items)
{
    ImportBatch batch(*this);
    for (auto& item : items)
        batch.add(std::move(item.name), std::move(item.bytes), ImportOrigin::Chosen);
    return batch.finish();
}

static bool is_skipped_folder(std::string const& name)
{
    return name.starts_with('.') || name == "target" || name == "AppData" || name == "node_modules" || name == "$RECYCLE.BIN";
}

SearchResult Library::scan_folder(std::vector<fs::path> const& folders)
{
    ImportBatch batch(*this);
    search(batch, folders);
    SearchResult found;
    for (auto& result : batch.finish()) {
        if (result.kind == ImportResult::Kind::Added)
            ++found.added;
        else if (!result.cause.empty())
            found.unstored.push_back(std::move(result));
    }
    return found;
}

void Library::search(ImportBatch& batch, std::vector<fs::path> const& folders)
{
    constexpr int deepest = 3;
    uint64_t budget = 40000;
    struct Pending {
        fs::path folder;
        int depth;
    };
    std::vector<Pending> stack;
    for (auto const& folder : folders)
        stack.push_back({ folder, 0 });

    while (!stack.empty()) {
        auto [folder, depth] = std::move(stack.back());
        stack.pop_back();
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (budget == 0)
                return;
            --budget;
            std::error_code ignored;
            auto const& item = *it;
            auto name = path_text(item.path().filename());
            // A link to a folder is never followed, so the search cannot loop.
            if (!item.is_symlink(ignored) && item.is_directory(ignored)) {
                if (depth < deepest && !is_skipped_folder(name))
                    stack.push_back({ item.path(), depth + 1 });
                continue;
            }
            auto extension = gamedb::lowercase_extension(name);
            if (!extension)
                continue;
            auto limit = search_limit(*extension);
            auto size = item.file_size(ignored);
            if (!limit || ignored || size > *limit)
                continue;
            batch.add_path(item.path(), ImportOrigin::Search);
        }
    }
}

void Library::finish_cut_short_changes(bool library_read)
{
    // What is in roms decides what goes and what comes back: while it leads nowhere, nothing is
    // decided and the journal keeps its records.
    if (auto reachable = folder_reachable(roms_folder()); !reachable) {
        fmt::print(stderr, "vorla: {}; its games are left as they are until it can be\n", reachable.error());
        // A journal found now names games this run can't show; none found, a batch's own
        // records go with its save as ever.
        std::error_code error;
        m_journal_unsettled = fs::symlink_status(import_journal_path(dir), error).type() != fs::file_type::not_found;
        return;
    }
    // The copies of games removed while they could not be found, by their names in roms, and
    // when each game was added.
    auto pending = read_pending_removals(dir);
    std::unordered_map<std::string, uint64_t> marked;
    for (auto const& entry : pending)
        marked[entry.file.substr(5)] = entry.added;
    auto journal = import_journal_path(dir);
    std::error_code error;
    auto kept_aside = [&](fs::path const& file) { return fs::exists(fs::symlink_status(file.string() + ".bad", error)); };
    // A file kept aside may name games too.
    bool names_known = library_read && !kept_aside(dir / "library.json") && !kept_aside(journal);
    bool journal_found = fs::exists(fs::symlink_status(journal, error));
    bool journal_whole = true;
    size_t kept = 0;
    if (journal_found) {
        // One that cannot be read is kept aside.
        auto bytes = read_data_file(journal);
        auto records = bytes ? read_import_journal(*bytes) : JournalRecords { {}, false };
        std::unordered_set<std::string> ids;
        for (auto const& entry : entries)
            ids.insert(entry.id);
        // A record of a marked copy added at another time than the game removed is the game
        // imported again.
        for (auto const& entry : records.entries) {
            if (auto mark = marked.find(entry.file.substr(5)); mark != marked.end() && mark->second != entry.added)
                marked.erase(mark);
        }
        // A record whose copy is missing is the game that was in flight, or one whose removal
        // has begun; so is one whose copy is still marked.
        for (auto& entry : records.entries) {
            if (ids.contains(entry.id) || marked.contains(entry.file.substr(5)) || !fs::is_regular_file(fs::symlink_status(dir / entry.file, error)))
                continue;
            ids.insert(entry.id);
            entries.push_back(std::move(entry));
            ++kept;
        }
        if (kept)
            fmt::print(stderr, "vorla: {} {} of an import cut short put on the shelf\n", kept, kept == 1 ? "game" : "games");
        if (!records.whole) {
            if (bytes)
                set_aside(journal, "not a valid import journal");
            names_known = false;
            journal_whole = false;
        }
    }
    auto write_marks = [&] {
        bool dropped = std::erase_if(pending, [&](Entry const& entry) { return !marked.contains(entry.file.substr(5)); });
        return !dropped || rewrite_marks(dir, pending);
    };
    auto put_back = tidy_roms(names_known, marked, write_marks);
    // Written, library.json names them and the journal goes; unwritten (the failure is on
    // standard error), the journal keeps naming them and roms keeps their copies.
    if (kept || put_back)
        static_cast<void>(save_entries());
    else if (journal_found && journal_whole)
        clear_import_journal(dir);
}

// One line for what a start removed from a folder.
static void say_removed(size_t removed, fs::path const& folder)
{
    if (removed)
        fmt::print(stderr, "vorla: removed {} {} that an earlier run left unfinished from {}\n", removed, removed == 1 ? "file" : "files", path_text(folder));
}

fs::path removal_mark(fs::path copy)
{
    copy += ".removed";
    return copy;
}

size_t Library::tidy_roms(bool names_known, std::unordered_map<std::string, uint64_t>& pending, std::function<bool()> const& write_marks)
{
    auto roms = roms_folder();
    std::unordered_set<std::string_view> named;
    std::unordered_set<std::string_view> ids;
    for (auto const& entry : entries) {
        ids.insert(entry.id);
        if (std::string_view file = entry.file; file.starts_with("roms/")) {
            named.insert(file.substr(5));
            // Named again: the removal never reached library.json, or the game came back.
            pending.erase(entry.file.substr(5));
        }
    }
    // Only names the player makes: copies, their companions while they are written, and the
    // mark of a copy whose removal has begun.
    std::vector<fs::path> unfinished;
    std::vector<std::string> marked;
    std::vector<std::string> unnamed;
    std::vector<std::string> removed_copies;
    for_each_regular_file(roms, [&](std::string_view name, fs::path const& path) {
        if (auto target = abandoned_companion_target(name)) {
            if (is_copy_name(*target))
                unfinished.push_back(path);
        } else if (name.ends_with(".removed")) {
            if (auto copy = name.substr(0, name.size() - 8); is_copy_name(copy))
                marked.emplace_back(copy);
        } else if (is_copy_name(name) && !named.contains(name)) {
            // A marked copy is not put back on the shelf, even while it can't go.
            if (!pending.contains(std::string(name)))
                unnamed.emplace_back(name);
            else if (names_known)
                removed_copies.emplace_back(name);
        }
    });

    // A removal whose write of library.json never happened leaves the game on the shelf, and
    // its copy goes back; once library.json no longer names the game, its copy goes. Nobody
    // can tell which while a library file may be kept aside. A copy marked in the data folder
    // goes the same way, its mark dropped between its rename and its removal, so that no kill
    // leaves a mark whose copy is gone for good.
    std::vector<fs::path> going;
    for (auto const& copy : marked) {
        std::error_code error;
        auto path = roms / copy;
        if (named.contains(copy) && !fs::exists(fs::symlink_status(path, error))) {
            if (::rename(removal_mark(path).c_str(), path.c_str()) == 0) {
                sync_folder(roms);
                file_step();
            }
        } else if (names_known) {
            (pending.erase(copy) ? going : unfinished).push_back(removal_mark(path));
        }
    }
    size_t removed = 0;
    for (auto const& path : unfinished) {
        removed += ::unlink(path.c_str()) == 0;
        file_step();
    }
    // A marked copy found is one whose disk is back.
    bool renamed = false;
    for (auto const& name : removed_copies) {
        auto path = roms / name;
        if (::rename(path.c_str(), removal_mark(path).c_str()) == 0) {
            pending.erase(name);
            going.push_back(removal_mark(path));
            renamed = true;
        }
        file_step();
    }
    if (renamed)
        sync_folder(roms);
    if (write_marks()) {
        for (auto const& path : going) {
            removed += ::unlink(path.c_str()) == 0;
            file_step();
        }
    }
    say_removed(removed, roms);

    // A whole copy that nothing names is the user's game all the same (library.json lost, or an
    // older one put back): it goes back on the shelf as an import of it would put it there.
    std::sort(unnamed.begin(), unnamed.end());
    std::vector<Entry> found;
    for (auto const& name : unnamed) {
        auto path = roms / name;
        // As large as a game of any kind may be; its own kind's limit is checked once it is known.
        auto bytes = read_file(path, largest_game(core::SystemKind::Doom));
        if (!bytes) {
            fmt::print(stderr, "vorla: can't read {}: {}; left as it is\n", path_text(path), bytes.error());
            continue;
        }
        auto info = gamedb::identify(*bytes, name);
        auto id = std::string_view(name).substr(0, 16);
        if (!info || info->short_id() != id || bytes->size() > largest_game(info->system)) {
            fmt::print(stderr, "vorla: {} does not hold the game its name gives; left as it is\n", path_text(path));
            continue;
        }
        // Another copy of a game on the shelf stays where it is.
        if (!ids.insert(id).second)
            continue;
        found.push_back(imported_entry(*info, name, fmt::format("roms/{}", name)));
    }
    if (!found.empty())
        fmt::print(stderr, "vorla: {} {} found in {} put back on the shelf\n", found.size(), found.size() == 1 ? "game" : "games", path_text(roms));
    entries.insert(entries.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return found.size();
}

// The session files a game has: "{id}.sav" (and the ".sav.damaged{N}" copies kept aside) in
// saves, "{id}.resume", "{id}.thumb" and "{id}.state{N}" in states.
static bool is_session_file(std::string_view name)
{
    auto dot = name.find('.');
    if (dot == std::string_view::npos)
        return false;
    auto id = name.substr(0, dot);
    auto kind = name.substr(dot + 1);
    if (!is_user_id(id) && id != shareware_id)
        return false;
    if (kind == "sav" || kind == "resume" || kind == "thumb")
        return true;
    auto digits = [](std::string_view text) { return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }); };
    if (kind.starts_with("sav.damaged"))
        return digits(kind.substr(11));
    return kind.starts_with("state") && kind.size() > 5 && digits(kind.substr(5));
}

void Library::clear_cut_short_session_writes() const
{
    for (auto const& folder : { saves_folder(), states_folder() })
        say_removed(remove_abandoned_companions(folder, is_session_file), folder);
}

Status<std::string> Library::remove(std::string_view id)
{
    auto entry = std::find_if(entries.begin(), entries.end(), [&](Entry const& e) { return e.id == id && !e.builtin; });
    if (entry == entries.end())
        return {};
    // Only the entry's own copy under roms is ever touched. It is marked before library.json
    // drops the game and removed after: a kill in between leaves a marked copy, which the next
    // start removes (or puts back, when library.json still names the game), never a copy under
    // its own name, which would go back on the shelf.
    std::optional<fs::path> copy;
    std::optional<std::vector<Entry>> unmarked; // the pending removals before this one's mark
    if (is_user_id(entry->id) && is_own_rom_file(entry->id, entry->file)) {
        auto path = dir / entry->file;
        if (::rename(path.c_str(), removal_mark(path).c_str()) == 0) {
            sync_folder(roms_folder());
            file_step();
            copy = path;
        } else if (errno != ENOENT) {
            return system_text(errno);
        } else if (auto reachable = folder_reachable(roms_folder()); !reachable) {
            // Its copy is still where roms leads, and would come back on the shelf with it.
            return reachable;
        } else {
            // Deleted by hand, or on a disk not mounted whose empty mount point roms leads to:
            // marked outside roms, the copy goes when a start finds it.
            auto pending = read_pending_removals(dir);
            unmarked = pending;
            std::erase_if(pending, [&](Entry const& marked) { return marked.file == entry->file; });
            pending.push_back(*entry);
            VORLA_TRY(write_pending_removals(dir, pending));
        }
    }
    auto at = entry - entries.begin();
    auto removed = std::move(*entry);
    entries.erase(entry);
    // While library.json still names it, the game stays on the shelf as the next start would
    // show it.
    if (auto saved = save_entries(); !saved) {
        entries.insert(entries.begin() + at, std::move(removed));
        if (copy && ::rename(removal_mark(*copy).c_str(), copy->c_str()) == 0) {
            sync_folder(roms_folder());
            file_step();
        }
        // The game stays on the shelf, and its copy with it.
        if (unmarked)
            static_cast<void>(write_pending_removals(dir, *unmarked));
        return saved;
    }
    save_history();
    if (copy) {
        ::unlink(removal_mark(*copy).c_str());
        file_step();
    }
    return {};
}

}
