/*
 * Turns import and search results into shelf updates and toasts, and removes a game on a second
 * press. report_imports sorts results into added games, failures with a cause, and the last
 * failure without one, then shows a single summary toast picked in that order. not_kept and
 * and_not_kept build the failure wording that search_report also uses. remove_selected arms a
 * removal on the first press and carries it out on a second press on the same game.
 */
#include "app/app.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <span>

namespace vorla::app {

// The games found and not kept: one tells its own failure, more say why once (a full disk fails
// them all alike), or each different reason, the first few.
static std::string not_kept(std::span<ImportResult const* const> games, std::string_view which)
{
    if (games.size() == 1)
        return games.front()->message;
    constexpr size_t most_reasons = 3;
    std::vector<std::string_view> reasons;
    bool more = false;
    // Keeps the first three distinct causes in order; a fourth distinct one sets more and stops
    // the loop. With causes A, A, B, C, D the toast reads "can't add 5 games: A; B; C; …".
    for (auto const* game : games) {
        if (std::ranges::find(reasons, game->cause) != reasons.end())
            continue;
        if (reasons.size() == most_reasons) {
            more = true;
            break;
        }
        reasons.push_back(game->cause);
    }
    return fmt::format("can't add {} {}: {}{}", games.size(), which, fmt::join(reasons, "; "), more ? "; …" : "");
}

// A toast that tells the games added, followed by those found and not kept.
static std::string and_not_kept(std::string added, std::span<ImportResult const* const> games)
{
    if (games.empty())
        return added;
    // For example: "Added 2 games; can't add 3 more: disk full".
    return fmt::format("{}; {}", added, not_kept(games, "more"));
}

void App::import_paths(std::vector<fs::path> const& paths)
{
    report_imports(game_library.import_paths(paths));
}

void App::import_items(std::vector<InboxItem> items)
{
    report_imports(game_library.import_many(std::move(items)));
}

void App::report_imports(std::vector<ImportResult> const& results)
{
    std::vector<Entry const*> added;
    std::optional<std::string> failure;
    std::vector<ImportResult const*> unstored;
    for (auto const& result : results) {
        switch (result.kind) {
        case ImportResult::Kind::Added:
            added.push_back(&result.entry);
            break;
        case ImportResult::Kind::Failed:
            // Only the last failure's message is kept. A failure that has a cause also goes into
            // unstored.
            failure = result.message;
            if (!result.cause.empty())
                unstored.push_back(&result);
            break;
        case ImportResult::Kind::AlreadyOnShelf:
            // Each game already on the shelf gets its own toast at once, ahead of the summary
            // toast.
            show_toast(fmt::format("{} is already on the shelf", result.entry.title));
            break;
        }
    }
    if (!added.empty()) {
        rebuild_rows();
        put_cursor_on(added.front()->id);
        auto text = added.size() == 1 ? fmt::format("Added {}", added.front()->title) : fmt::format("Added {} games", added.size());
        show_toast(and_not_kept(std::move(text), unstored));
    } else if (!unstored.empty()) {
        // Before a file that isn't a game: the games are what the user meant to add.
        show_toast(not_kept(unstored, "games"));
    } else if (failure) {
        show_toast(std::move(*failure));
    }
}

void App::remove_selected()
{
    auto id = selected_id();
    if (!id)
        return;
    auto const* entry = slot_entry(cursor_row, cursor_col);
    if (!entry)
        return;
    if (entry->builtin) {
        show_toast("Built-in games stay on the shelf");
        return;
    }
    std::string title = entry->title;
    // Only a second press on the same game removes it; a press on another game arms that game
    // instead.
    if (pending_remove && pending_remove->id == *id) {
        std::string removed(*id);
        pending_remove.reset();
        if (auto done = game_library.remove(removed); !done) {
            show_toast(fmt::format("can't remove {}: {}", title, done.error()));
            return;
        }
        rebuild_rows();
        show_toast(fmt::format("Removed {}", title));
        return;
    }
    pending_remove = PendingRemove { std::string(*id), toast_seconds };
    // The hint names the key for the current input mode: Y on a pad, Delete otherwise.
    auto key = input.input_mode == InputMode::Pad ? "Y" : "Delete";
    show_toast(fmt::format("Press {} again to remove {}", key, title));
}

void App::find_games()
{
    // The search runs from the Add slot only.
    if (selected_id())
        return;
    auto found = game_library.scan_folder(m_search_folders());
    if (found.added)
        rebuild_rows();
    show_toast(search_report(found));
}

std::string search_report(SearchResult const& found)
{
    // With no games added and two failing for "disk full", the result is "can't add 2 games found
    // in Downloads, Desktop or Documents: disk full".
    std::string added = found.added == 1 ? std::string("Found 1 game") : fmt::format("Found {} games", found.added);
    if (found.unstored.empty())
        return found.added ? added : std::string("No new games found in Downloads, Desktop or Documents");
    std::vector<ImportResult const*> unstored;
    for (auto const& result : found.unstored)
        unstored.push_back(&result);
    if (found.added)
        return and_not_kept(std::move(added), unstored);
    return not_kept(unstored, "games found in Downloads, Desktop or Documents");
}

}
