#include "app/app.h"

#include <fmt/format.h>

namespace vorla::app {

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
    for (auto const& result : results) {
        switch (result.kind) {
        case ImportResult::Kind::Added:
            added.push_back(&result.entry);
            break;
        case ImportResult::Kind::Failed:
            failure = result.message;
            break;
        case ImportResult::Kind::AlreadyOnShelf:
            show_toast(fmt::format("{} is already on the shelf", result.entry.title));
            break;
        }
    }
    if (!added.empty()) {
        rebuild_rows();
        put_cursor_on(added.front()->id);
        if (added.size() == 1)
            show_toast(fmt::format("Added {}", added.front()->title));
        else
            show_toast(fmt::format("Added {} games", added.size()));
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
    auto key = input.input_mode == InputMode::Pad ? "Y" : "Delete";
    show_toast(fmt::format("Press {} again to remove {}", key, title));
}

void App::find_games()
{
    // The search runs from the Add slot only.
    if (selected_id())
        return;
    auto added = game_library.scan_folder(m_search_folders());
    if (added == 0) {
        show_toast("No new games found in Downloads, Desktop or Documents");
        return;
    }
    rebuild_rows();
    show_toast(added == 1 ? std::string("Found 1 game") : fmt::format("Found {} games", added));
}

}
