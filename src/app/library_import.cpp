#include "app/library.h"
#include "gamedb/detect.h"
#include "gamedb/identify.h"
#include "gamedb/text.h"
#include "gamedb/titles.h"
#include "gamedb/zip.h"

#include <algorithm>
#include <fmt/format.h>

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

ImportResult Library::import(std::string name, std::vector<uint8_t> bytes, ImportOrigin origin)
{
    if (auto inner = gamedb::unzip_game(bytes)) {
        name = std::move(inner->name);
        bytes = std::move(inner->bytes);
    }
    auto info = gamedb::identify(bytes, name);
    bool named_only = info && origin == ImportOrigin::Search && info->system == core::SystemKind::MegaDrive
        && !gamedb::shows_mega_drive_image(bytes);
    if (!info || named_only)
        return ImportResult::failed(fmt::format("{} isn't a game Vorla knows", name));
    // A game larger than its system takes would be added but never start.
    if (auto largest = largest_game(info->system); bytes.size() > largest)
        return ImportResult::failed(fmt::format("{} is too large: a game of its kind is at most {} bytes", name, largest));
    auto id = info->short_id();
    if (auto const* existing = find(id))
        return ImportResult::already_on_shelf(*existing);

    auto file = fmt::format("roms/{}.{}", id, stored_extension(name));
    if (auto written = write_safely(dir / file, bytes); !written)
        return ImportResult::failed(fmt::format("can't copy {} into the library: {}", name, written.error()));

    // DOOM has no title table: a WAD is named after its file.
    bool named_by_file = info->system == core::SystemKind::Doom && !info->known;
    Entry entry {
        id,
        named_by_file ? name_stem(name) : info->title,
        core::system_name(info->system),
        info->region,
        file,
        false,
        unix_now(),
        0,
        0,
    };
    entries.push_back(entry);
    if (auto saved = save_entries(); !saved) {
        // Not named by library.json, the game would be gone at the next start and its copy
        // left behind: the import is undone.
        entries.pop_back();
        std::error_code ignored;
        fs::remove(dir / file, ignored);
        return ImportResult::failed(fmt::format("can't add {} to the library: {}", name, saved.error()));
    }
    save_history();
    return ImportResult::added(std::move(entry));
}

ImportResult Library::import_path(fs::path const& path, ImportOrigin origin)
{
    auto name = path_text(path.filename());
    auto bytes = read_file(path, largest_game_file(name));
    if (!bytes)
        return ImportResult::failed(fmt::format("can't read {}: {}", path_text(path), bytes.error()));
    return import(std::move(name), std::move(bytes.value()), origin);
}

std::vector<ImportResult> Library::import_many(std::vector<InboxItem> items)
{
    std::vector<ImportResult> results;
    for (auto& item : items)
        results.push_back(import(std::move(item.name), std::move(item.bytes)));
    return results;
}

// The largest file of each kind the folder search takes; other kinds are not taken.
static std::optional<uint64_t> search_limit(std::string_view extension)
{
    for (std::string_view known : { "zip", "wad", "bin", "nes", "gb", "gbc", "md", "gen", "smd" })
        if (extension == known)
            return largest_game_file(fmt::format("x.{}", extension));
    return std::nullopt;
}

static bool is_skipped_folder(std::string const& name)
{
    return name.starts_with('.') || name == "target" || name == "AppData" || name == "node_modules" || name == "$RECYCLE.BIN";
}

uint64_t Library::scan_folder(std::vector<fs::path> const& folders)
{
    constexpr int deepest = 3;
    uint64_t budget = 40000;
    uint64_t added = 0;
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
                return added;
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
            if (import_path(item.path(), ImportOrigin::Search).kind == ImportResult::Kind::Added)
                ++added;
        }
    }
    return added;
}

Status<std::string> Library::remove(std::string_view id)
{
    auto entry = std::find_if(entries.begin(), entries.end(), [&](Entry const& e) { return e.id == id && !e.builtin; });
    if (entry == entries.end())
        return {};
    auto at = entry - entries.begin();
    auto removed = std::move(*entry);
    entries.erase(entry);
    // The copy goes only once library.json no longer names it: a crash in between leaves a
    // stray file rather than an entry without its game. While library.json still names it,
    // the game stays on the shelf as the next start would show it.
    if (auto saved = save_entries(); !saved) {
        entries.insert(entries.begin() + at, std::move(removed));
        return saved;
    }
    save_history();
    // Only the entry's own copy under roms is ever deleted.
    if (is_user_id(removed.id) && is_own_rom_file(removed.id, removed.file)) {
        std::error_code ignored;
        fs::remove(dir / removed.file, ignored);
    }
    return {};
}

}
