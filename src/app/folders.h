#pragma once

// The folders the program keeps its data in and searches for games; the desktop's own
// known folders, looked up the XDG way.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorla::app {

namespace fs = std::filesystem;

// Reads one environment variable; a seam for tests.
using EnvLookup = std::function<std::optional<std::string>(char const* name)>;

EnvLookup process_environment();

// The running executable's own path, when the system tells it.
std::optional<fs::path> executable_path();

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::optional<fs::path> roaming_folder(EnvLookup const& env = process_environment());
std::optional<fs::path> desktop_folder(EnvLookup const& env = process_environment());
std::optional<fs::path> documents_folder(EnvLookup const& env = process_environment());
std::optional<fs::path> downloads_folder(EnvLookup const& env = process_environment());

// The XDG user folder named `key` ("XDG_DESKTOP_DIR"...) from $XDG_CONFIG_HOME/user-dirs.dirs;
// without a line for it, `usual` in the home folder (none when empty). A folder equal to the
// home folder means "not configured": none, so a search never walks the whole home folder.
std::optional<fs::path> user_folder(char const* key, EnvLookup const& env = process_environment(), std::string_view usual = {});

// Portable mode when an entry named "portable" stands beside the executable: the folder
// "data" beside it. Otherwise "Vorla" in the roaming folder, or in the current folder.
fs::path choose_data_folder(std::optional<fs::path> const& executable, std::optional<fs::path> const& roaming);

}
