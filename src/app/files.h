#pragma once

// Whole-file reads and the one safe way the front end writes files.

#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vorla::app {

namespace fs = std::filesystem;

// Reads a whole regular file of at most `largest` bytes. Anything else (a folder, a pipe,
// a device, a larger file) is refused without reading, so a read never blocks or grows
// without bound. The error is the system's text ("No such file or directory").
Result<std::vector<uint8_t>, std::string> read_file(fs::path const& path, uint64_t largest);

// Writes the whole file through a companion of this process ("{name}.{pid}.tmp", the name cut
// to fit) that is synced and then renamed over the target, creating missing parent folders
// first. On failure the target is left as it was and the companion removed; the error is the
// system's text.
Status<std::string> write_safely(fs::path const& path, std::span<uint8_t const> bytes);
Status<std::string> write_safely(fs::path const& path, std::string_view text);
// What write_safely does first with the companions that killed writers of the target left.
enum class Leftovers : uint8_t {
    Clear,       // looks for them in the whole folder
    LeftToSweep, // a folder of many files, swept of them elsewhere: only this process's own goes
};
// The same, with `before_rename` run once the companion is whole on disk: when it fails, the
// target is left as it was and its error returned.
Status<std::string> write_safely(fs::path const& path, std::span<uint8_t const> bytes, std::function<Status<std::string>()> const& before_rename, Leftovers = Leftovers::Clear);

// Whether write_safely could begin writing `path`: its companion is created in the existing
// folder and removed again. One left by a kill in between is cleared as abandoned.
Status<std::string> try_companion(fs::path const& path);

// Makes the names last created, renamed or removed in the folder outlast a power cut.
void sync_folder(fs::path const& folder);

// A seam for tests, which stop a process between two steps of its changes to the data folder
// to see what a kill at that moment leaves: `file_step` runs after each step (a companion
// made, made whole or renamed; a record written; a file renamed or removed) and calls the
// hook a test set, if any.
using FileStepHook = void (*)();
void set_file_step_hook(FileStepHook);
void file_step();

// Whether `name` is a companion that write_safely left and nobody will finish ("{target}.{pid}.tmp"
// whose writer has ended): the target's name as the companion keeps it (cut when it was long).
std::optional<std::string_view> abandoned_companion_target(std::string_view name);

// Calls `visit` with the name and path of each regular file in the folder, as the listing
// gives their kinds (links in it are passed over). A folder that is itself a link (one moved to
// a bigger disk) is listed where it leads.
void for_each_regular_file(fs::path const& folder, std::function<void(std::string_view name, fs::path const& path)> const& visit);

// Whether one of the data folder's folders can be reached: something is there, or nothing
// stands at its name yet (the first write makes it) in a folder that can be reached. A link
// that leads nowhere (a disk taken away), or a folder inside one, cannot: its games and saves
// are still somewhere. The error names the folder that leads nowhere and says why.
Status<std::string> folder_reachable(fs::path const& folder);

// Removes the folder's companions whose writer has ended and whose target's name `ours` takes;
// the number removed.
size_t remove_abandoned_companions(fs::path const& folder, std::function<bool(std::string_view target)> const& ours);

// The system's text for an errno value.
std::string system_text(int error);
// Why a file could not be made in a folder that `create_directories` could not make either:
// its error (a read-only file system, say) rather than the missing folder's that followed.
std::string missing_folder_cause(int error, std::error_code const& unmade);

// Writes all the bytes to an open file, going on after interruptions; the error is the system's text.
Status<std::string> write_all(int fd, std::span<uint8_t const> bytes);

// Reads one of the data folder's own files; none when it does not exist. A file that exists
// but cannot be read is set aside first.
std::optional<std::vector<uint8_t>> read_data_file(fs::path const& path);

// Renames a data file that cannot be used to "{name}.bad" (or ".bad2", ...), so that no
// later save overwrites what it held, and says so on standard error. Gives the new name, or
// none when the file could not be moved.
std::optional<fs::path> set_aside(fs::path const& path, std::string_view reason);

// A path as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string path_text(fs::path const& path);

// Seconds since 1970-01-01 UTC; 0 when the clock reads earlier.
uint64_t unix_now();

}
