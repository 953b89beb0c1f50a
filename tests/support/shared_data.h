#pragma once

// Where the shared test data lives: $VORLA_TESTROMS / $VORLA_TITLES, else the folders the
// build was configured with. Tests skip when a folder is absent:
//   auto roms = vorla::test::testroms_dir();
//   if (!roms) GTEST_SKIP() << "no test ROMs";

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace vorla::test {

inline std::optional<std::filesystem::path> shared_folder(char const* variable, char const* configured)
{
    std::filesystem::path path = configured;
    if (char const* value = std::getenv(variable); value && *value)
        path = value;
    std::error_code error;
    if (!std::filesystem::is_directory(path, error))
        return std::nullopt;
    return path;
}

inline std::optional<std::filesystem::path> testroms_dir()
{
#ifdef VORLA_TESTROMS_DIR
    return shared_folder("VORLA_TESTROMS", VORLA_TESTROMS_DIR);
#else
    return shared_folder("VORLA_TESTROMS", "");
#endif
}

// Debian's Freedoom IWADs, unpacked by scripts/fetch-freedoom.sh.
inline std::optional<std::filesystem::path> freedoom_dir()
{
#ifdef VORLA_FREEDOOM_DIR
    return shared_folder("VORLA_FREEDOOM", VORLA_FREEDOOM_DIR);
#else
    return shared_folder("VORLA_FREEDOOM", "");
#endif
}

inline std::optional<std::filesystem::path> titles_dir()
{
#ifdef VORLA_TITLES_DIR
    return shared_folder("VORLA_TITLES", VORLA_TITLES_DIR);
#else
    return shared_folder("VORLA_TITLES", "");
#endif
}

}
