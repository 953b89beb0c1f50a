#include "doom/doom_core.h"

#include "engine_support.h"
#include "support/conformance.h"

namespace vorla::test {

// The DOOM core keeps no save states and drives the process's one engine: the suite checks
// what applies to it (appended audio, the view, a stable battery, refused states).
INSTANTIATE_TEST_SUITE_P(Doom, CoreConformance,
    testing::Values(CoreCase {
        .name = "Shareware",
        .make = [] {
            auto built = doom::DoomCore::create({ "doom1.wad", shareware_iwad(), {} });
            EXPECT_TRUE(built.ok());
            return std::move(built.value());
        },
        .input = [](uint64_t frame) {
            core::CoreInput input;
            input.keys.set(core::Key::W, frame % 10 < 4);
            input.mouse_dx = frame % 7 == 0 ? 3.0f : 0.0f;
            return input;
        },
        .restores_states = false,
        .one_machine_per_process = true,
    }),
    CoreCase::name_of);

}
