#include "app/core_factory.h"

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
        { SystemKind::Nes, "unsupported: NES games need a core this build does not have yet" },
        { SystemKind::GameBoy, "unsupported: Game Boy games need a core this build does not have yet" },
        { SystemKind::GameBoyColor, "unsupported: Game Boy games need a core this build does not have yet" },
        { SystemKind::MegaDrive, "unsupported: Mega Drive games need a core this build does not have yet" },
        { SystemKind::Doom, "unsupported: DOOM games need a core this build does not have yet" },
    };
    for (auto const& test : cases) {
        auto built = create_core({ test.system, std::vector<uint8_t>(1024, 0), "doom1.wad" });
        ASSERT_FALSE(built) << test.text;
        EXPECT_EQ(built.error().text(), test.text);
    }
}
