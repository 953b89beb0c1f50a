/*
 * Keeps the removed-game marks in "library.removed" in the data folder, in the import journal's
 * line format. Reading accepts only a file of whole entry lines, and writing an empty list deletes
 * the file rather than leaving an empty one.
 */
#include "app/pending_removals.h"
#include "app/files.h"
#include "app/import_journal.h"

#include <cerrno>
#include <unistd.h>

namespace vorla::app {

fs::path pending_removals_path(fs::path const& data_folder) { return data_folder / "library.removed"; }

std::vector<Entry> read_pending_removals(fs::path const& data_folder)
{
    auto path = pending_removals_path(data_folder);
    auto bytes = read_data_file(path);
    if (!bytes)
        return {};
    // Written whole at once, the file ends with its last line's newline.
    auto records = read_import_journal(*bytes);
    // A last line without its newline counts as cut short, even when every line before it parsed.
    if (!records.whole || (!bytes->empty() && bytes->back() != '\n')) {
        set_aside(path, "not a valid list of removed games");
        return {};
    }
    return std::move(records.entries);
}

Status<std::string> write_pending_removals(fs::path const& data_folder, std::span<Entry const> removed)
{
    auto path = pending_removals_path(data_folder);
    if (removed.empty()) {
        // ENOENT counts as success, since a file already gone holds no marks; only a real deletion
        // syncs the folder.
        if (::unlink(path.c_str()) == 0) {
            sync_folder(data_folder);
            file_step();
        } else if (errno != ENOENT) {
            return system_text(errno);
        }
        return {};
    }
    std::string text;
    for (auto const& entry : removed)
        text += entry_line(entry) + '\n';
    return write_safely(path, text);
}

}
