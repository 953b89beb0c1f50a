/*
 * Checks how the folder functions turn an environment and files on disk into paths. Each test
 * builds its environment with fake_env, so exactly the listed variables exist and no others. A
 * TempFolder under /tmp serves as a private home or executable folder and is deleted, with
 * everything written inside it, when the test ends. The cases cover the roaming data folder from
 * XDG_DATA_HOME or HOME, the desktop, downloads and documents folders read from user-dirs.dirs
 * with their defaults, and the choice between the roaming data folder and a data folder beside the
 * executable.
 */
#include "app/folders.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>

using namespace vorla::app;

namespace {

struct TempFolder {
    fs::path path;
    TempFolder()
    {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable array;
        // each TempFolder gets a new, uniquely named folder.
        char pattern[] = "/tmp/vorla-test-XXXXXX";
        path = mkdtemp(pattern);
    }
    // remove_all takes the folder and every file a test wrote into it.
    ~TempFolder() { fs::remove_all(path); }
};

EnvLookup fake_env(std::map<std::string, std::string> values)
{
    // The map is captured by value, so the lookup outlives the argument; a name missing from the
    // map reads as unset, so an empty map means no HOME either.
    return [values](char const* name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    };
}

}

TEST(Folders, RoamingFolder)
{
    EXPECT_EQ(roaming_folder(fake_env({ { "XDG_DATA_HOME", "/data" }, { "HOME", "/home/u" } })), fs::path("/data"));
    // A relative XDG_DATA_HOME is passed over as if unset, and HOME plus .local/share is used
    // instead.
    EXPECT_EQ(roaming_folder(fake_env({ { "XDG_DATA_HOME", "relative" }, { "HOME", "/home/u" } })),
        fs::path("/home/u/.local/share"));
    EXPECT_EQ(roaming_folder(fake_env({ { "HOME", "/home/u" } })), fs::path("/home/u/.local/share"));
    EXPECT_EQ(roaming_folder(fake_env({})), std::nullopt);
}

TEST(Folders, UserDirsFile)
{
    TempFolder temp;
    auto home = temp.path / "home";
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                          "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                          "XDG_DOWNLOAD_DIR=\"/srv/downloads\"\n"
                                                          "XDG_DOCUMENTS_DIR=\"$HOME/\"\n";
    auto env = fake_env({ { "HOME", home.string() } });
    EXPECT_EQ(desktop_folder(env), home / "Desktop");
    EXPECT_EQ(downloads_folder(env), fs::path("/srv/downloads"));
    EXPECT_EQ(documents_folder(env), std::nullopt) << "the home folder itself means not configured";
    EXPECT_EQ(user_folder("XDG_MUSIC_DIR", env), std::nullopt);

    // Without a line for a folder, or without the file, the name xdg-user-dirs gives it.
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"/srv/downloads\"\n";
    EXPECT_EQ(desktop_folder(env), home / "Desktop");
    EXPECT_EQ(documents_folder(env), home / "Documents");
    auto nobody = fake_env({ { "HOME", (temp.path / "nobody").string() } });
    EXPECT_EQ(desktop_folder(nobody), temp.path / "nobody" / "Desktop");
    EXPECT_EQ(downloads_folder(nobody), temp.path / "nobody" / "Downloads");
    EXPECT_EQ(documents_folder(nobody), temp.path / "nobody" / "Documents");
    EXPECT_EQ(user_folder("XDG_MUSIC_DIR", nobody), std::nullopt);
    EXPECT_EQ(downloads_folder(fake_env({})), std::nullopt) << "no home";
}

TEST(Folders, DataFolderChoice)
{
    TempFolder temp;
    auto exe = temp.path / "bin" / "vorla";
    fs::create_directories(exe.parent_path());
    EXPECT_EQ(choose_data_folder(exe, fs::path("/roam")), fs::path("/roam/Vorla"));
    EXPECT_EQ(choose_data_folder(std::nullopt, std::nullopt), fs::path("./Vorla"));
    std::ofstream(exe.parent_path() / "portable") << "";
    EXPECT_EQ(choose_data_folder(exe, fs::path("/roam")), temp.path / "bin" / "data");
    EXPECT_FALSE(fs::exists(temp.path / "bin" / "data")) << "the folder is created by the first write only";
    // Any entry of that name: a folder, or a link that leads nowhere.
    fs::remove(exe.parent_path() / "portable");
    fs::create_directory(exe.parent_path() / "portable");
    EXPECT_EQ(choose_data_folder(exe, fs::path("/roam")), temp.path / "bin" / "data");
    fs::remove(exe.parent_path() / "portable");
    // A link whose target is missing must still count; fs::exists follows links and would report
    // false here, so presence is expected to be judged on the entry itself.
    fs::create_symlink(temp.path / "nowhere", exe.parent_path() / "portable");
    EXPECT_EQ(choose_data_folder(exe, fs::path("/roam")), temp.path / "bin" / "data");
}
