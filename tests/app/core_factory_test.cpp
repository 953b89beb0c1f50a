/*
 * Tests create_core, which takes a system kind, the file's bytes and a file name. It returns
 * either a core or an error whose exact text names the problem. Game Boy images may report Game
 * Boy Color through their colour flag, and Mega Drive, NES and DOOM each get their own core. The
 * DOOM engine is one per process, so that test relies on making the process's first working DOOM
 * core.
 */
#include "app/core_factory.h"
#include "app/shareware_iwad.h"
#include "gb/rom_builder.h"
#include "md/rom_builder.h"
#include "support/ines_builder.h"

#include <gtest/gtest.h>

using namespace vorla::app;
using namespace vorla::core;

TEST(CoreFactory, GameBoyGamesMayRunInColour)
{
    // 1024 zero bytes carry no valid header; Game Boy, NES and DOOM reject such input with the
    // same text.
    auto garbage = create_core({ SystemKind::GameBoy, std::vector<uint8_t>(1024, 0), "" });
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error().text(), "not a recognized game file");

    struct Case {
        SystemKind entry_system;
        uint8_t colour_flag;
        SystemKind reported;
    };
    // The reported kind follows the image's colour flag, not the entry's system: with the flag
    // 0x00 a Game Boy entry stays Game Boy, while with 0x80 it reports Game Boy Color.
    Case const cases[] = {
        { SystemKind::GameBoy, 0x00, SystemKind::GameBoy },
        { SystemKind::GameBoy, 0x80, SystemKind::GameBoyColor },
        { SystemKind::GameBoyColor, 0xC0, SystemKind::GameBoyColor },
    };
    for (auto const& test : cases) {
        auto built = create_core({ test.entry_system, vorla::test::build_image({ .colour_flag = test.colour_flag }), "" });
        ASSERT_TRUE(built) << built.error().text();
        EXPECT_EQ((*built)->info().system_kind, test.reported);
    }
}

// The engine is process-wide: the first DOOM core of this process fixes the IWAD name.
TEST(CoreFactory, DoomGamesGetTheEngineUnderTheirWadName)
{
    auto garbage = create_core({ SystemKind::Doom, std::vector<uint8_t>(1024, 0), "doom1.wad" });
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error().text(), "not a recognized game file");

    auto shareware = vorla::app::shareware_iwad();
    std::vector<uint8_t> iwad(shareware.begin(), shareware.end());
    auto built = create_core({ SystemKind::Doom, iwad, "doom1.wad" });
    ASSERT_TRUE(built) << built.error().text();
    auto info = (*built)->info();
    EXPECT_EQ(info.system_kind, SystemKind::Doom);
    // DOOM reports 35 frames per second and no save states, unlike the NES core below.
    EXPECT_EQ(info.fps, 35.0);
    EXPECT_FALSE((*built)->supports_save_states());

    // `built` is still alive, and the engine runs under doom1.wad, so the same bytes under another
    // name are refused with both names in the text.
    auto other = create_core({ SystemKind::Doom, iwad, "freedoom1.wad" });
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().text(), "unsupported: doom1.wad is already running; restart Vorla to switch to freedoom1.wad");
}

TEST(CoreFactory, MegaDriveGamesGetTheMegaDriveCore)
{
    // 100 bytes fail on size with a "corrupt file" error, not as an unrecognised file.
    auto tiny = create_core({ SystemKind::MegaDrive, std::vector<uint8_t>(100, 0), "" });
    ASSERT_FALSE(tiny);
    EXPECT_EQ(tiny.error().text(), "corrupt file: too small for a Mega Drive cartridge");

    auto built = create_core({ SystemKind::MegaDrive, vorla::test::MdRom().bytes, "" });
    ASSERT_TRUE(built) << built.error().text();
    EXPECT_EQ((*built)->info().system_kind, SystemKind::MegaDrive);
}

TEST(CoreFactory, NesGamesGetTheNesCore)
{
    auto garbage = create_core({ SystemKind::Nes, std::vector<uint8_t>(1024, 0), "" });
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error().text(), "not a recognized game file");

    // A well-formed iNES image still fails when its mapper is not supported; the default builder
    // options give a supported board.
    auto unknown_board = create_core({ SystemKind::Nes, vorla::test::ines_image({ .mapper = 5 }), "" });
    ASSERT_FALSE(unknown_board);
    EXPECT_EQ(unknown_board.error().text(), "unsupported: mapper 5");

    auto built = create_core({ SystemKind::Nes, vorla::test::ines_image({}), "" });
    ASSERT_TRUE(built) << built.error().text();
    EXPECT_EQ((*built)->info().system_kind, SystemKind::Nes);
    EXPECT_TRUE((*built)->supports_save_states());
}
