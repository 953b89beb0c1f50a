#include "app/core_factory.h"
#include "gb/rom_builder.h"
#include "support/ines_builder.h"

#include <gtest/gtest.h>

using namespace vorla::app;
using namespace vorla::core;

TEST(CoreFactory, SystemsWithoutACoreSayWhich)
{
    struct Case {
        SystemKind system;
        char const* text;
    };
    Case const cases[] = {
        { SystemKind::MegaDrive, "unsupported: Mega Drive games need a core this build does not have yet" },
        { SystemKind::Doom, "unsupported: DOOM games need a core this build does not have yet" },
    };
    for (auto const& test : cases) {
        auto built = create_core({ test.system, std::vector<uint8_t>(1024, 0), "doom1.wad" });
        ASSERT_FALSE(built) << test.text;
        EXPECT_EQ(built.error().text(), test.text);
    }
}

TEST(CoreFactory, GameBoyGamesMayRunInColour)
{
    auto garbage = create_core({ SystemKind::GameBoy, std::vector<uint8_t>(1024, 0), "" });
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error().text(), "not a recognized game file");

    struct Case {
        SystemKind entry_system;
        uint8_t colour_flag;
        SystemKind reported;
    };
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

TEST(CoreFactory, NesGamesGetTheNesCore)
{
    auto garbage = create_core({ SystemKind::Nes, std::vector<uint8_t>(1024, 0), "" });
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error().text(), "not a recognized game file");

    auto unknown_board = create_core({ SystemKind::Nes, vorla::test::ines_image({ .mapper = 5 }), "" });
    ASSERT_FALSE(unknown_board);
    EXPECT_EQ(unknown_board.error().text(), "unsupported: mapper 5");

    auto built = create_core({ SystemKind::Nes, vorla::test::ines_image({}), "" });
    ASSERT_TRUE(built) << built.error().text();
    EXPECT_EQ((*built)->info().system_kind, SystemKind::Nes);
    EXPECT_TRUE((*built)->supports_save_states());
}
