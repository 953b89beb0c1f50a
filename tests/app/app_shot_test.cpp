// The App behind the screenshot runner: the runner's script reaches the real front end, which
// imports, starts and saves as in a window.

#include "app/app.h"
#include "app/shot.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace vorla::app;
using namespace vorla::test;

TEST(AppShot, ScriptDrivesTheApp)
{
    TempFolder folder;
    std::vector<uint8_t> game(17, 0);
    std::copy_n("NES\x1A", 4, game.begin());
    write_file(folder.path / "Shot Game.nes", game);
    auto data = folder.path / "data";
    std::string script = "import " + (folder.path / "Shot Game.nes").string() + "; frames 2; key Right; key Enter; frames 3";

    auto result = run_shot({ (folder.path / "out.png").string(), "--size", "64x36", "--data", data.string(), "--script", script }, app_factory());
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(fs::exists(folder.path / "out.png"));
    auto library = Library::load(data, std::nullopt);
    ASSERT_EQ(library.entries.size(), 2u);
    EXPECT_EQ(library.entries[1].title, "Shot Game");
    EXPECT_TRUE(fs::exists(data / library.entries[1].file));
    // The App's stop saved its settings.
    EXPECT_TRUE(fs::exists(data / "settings.json"));
}
