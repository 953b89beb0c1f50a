/*
 * Finds the folders the front end uses on Linux: the executable from /proc/self/exe, the XDG data
 * home, user folders such as Downloads from user-dirs.dirs under the XDG config home, and the data
 * folder. Environment variables are read through an EnvLookup, so tests can pass their own in
 * place of process_environment.
 */
#include "app/folders.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace vorla::app {

EnvLookup process_environment()
{
    return [](char const* name) -> std::optional<std::string> {
        // The value is copied into a string, so later changes to the environment don't alter what
        // was returned.
        if (char const* value = std::getenv(name))
            return std::string(value);
        return std::nullopt;
    };
}

std::optional<fs::path> executable_path()
{
    std::error_code error;
    auto path = fs::read_symlink("/proc/self/exe", error);
    if (error || path.empty())
        return std::nullopt;
    return path;
}

static std::optional<fs::path> home_folder(EnvLookup const& env)
{
    auto home = env("HOME");
    // An empty or relative HOME counts as none.
    if (!home || home->empty() || (*home)[0] != '/')
        return std::nullopt;
    return fs::path(*home);
}

std::optional<fs::path> roaming_folder(EnvLookup const& env)
{
    // XDG_DATA_HOME is used only when it is absolute; otherwise ~/.local/share under an absolute
    // HOME.
    if (auto data_home = env("XDG_DATA_HOME"); data_home && !data_home->empty() && (*data_home)[0] == '/')
        return fs::path(*data_home);
    if (auto home = home_folder(env))
        return *home / ".local" / "share";
    return std::nullopt;
}

// One value of user-dirs.dirs: "$HOME/Downloads" or "/absolute/path", in double quotes.
static std::optional<fs::path> parse_user_dir_value(std::string value, fs::path const& home)
{
    // The quoted value "$HOME/Downloads" loses its quotes, each backslash is dropped before the
    // character it escapes, and $HOME followed by /Downloads gives home/Downloads. "$HOMEX" or a
    // relative path gives none.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return std::nullopt;
    value = value.substr(1, value.size() - 2);
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        unescaped += value[i];
    }
    if (unescaped.rfind("$HOME", 0) == 0) {
        auto rest = unescaped.substr(5);
        if (!rest.empty() && rest[0] != '/')
            return std::nullopt;
        return rest.empty() ? home : home / rest.substr(1);
    }
    if (unescaped.empty() || unescaped[0] != '/')
        return std::nullopt;
    return fs::path(unescaped);
}

std::optional<fs::path> user_folder(char const* key, EnvLookup const& env, std::string_view usual)
{
    auto home = home_folder(env);
    if (!home)
        return std::nullopt;
    fs::path config;
    if (auto config_home = env("XDG_CONFIG_HOME"); config_home && !config_home->empty() && (*config_home)[0] == '/')
        config = *config_home;
    else
        config = *home / ".config";

    std::ifstream file(config / "user-dirs.dirs");
    std::string line;
    std::optional<fs::path> found;
    std::string prefix = std::string(key) + "=";
    // Every matching line is parsed and the last one wins, even when it fails to parse. A file
    // that can't be opened gives no lines.
    while (std::getline(file, line)) {
        auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0)
            continue;
        found = parse_user_dir_value(line.substr(start + prefix.size()), *home);
    }
    // Without a line for it (no xdg-user-dirs on the system), the name it would have given.
    if (!found && !usual.empty())
        found = *home / usual;
    if (!found)
        return std::nullopt;
    // A value naming home itself, with or without a trailing slash, gives none.
    if (found->lexically_normal() == home->lexically_normal() || found->lexically_normal() == (*home / "").lexically_normal())
        return std::nullopt;
    return found;
}

std::optional<fs::path> desktop_folder(EnvLookup const& env) { return user_folder("XDG_DESKTOP_DIR", env, "Desktop"); }
std::optional<fs::path> documents_folder(EnvLookup const& env) { return user_folder("XDG_DOCUMENTS_DIR", env, "Documents"); }
std::optional<fs::path> downloads_folder(EnvLookup const& env) { return user_folder("XDG_DOWNLOAD_DIR", env, "Downloads"); }

fs::path choose_data_folder(std::optional<fs::path> const& executable, std::optional<fs::path> const& roaming)
{
    // A "portable" entry beside the executable keeps the data in a data folder there. Otherwise
    // the data goes in the roaming folder's Vorla, or in ./Vorla when there is no roaming folder.
    if (executable && executable->has_parent_path()) {
        auto beside = executable->parent_path();
        std::error_code error;
        // Any entry of that name, a link that leads nowhere too.
        if (fs::exists(fs::symlink_status(beside / "portable", error)))
            return beside / "data";
    }
    if (roaming)
        return *roaming / "Vorla";
    return fs::path(".") / "Vorla";
}

}
