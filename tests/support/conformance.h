#pragma once

// Properties every core must keep behind the Core contract. A core's tests instantiate the
// suite with their own cases:
//   INSTANTIATE_TEST_SUITE_P(Nes, CoreConformance, ::testing::Values(CoreCase { ... }),
//                            CoreCase::name_of);

#include "core/core.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace vorla::test {

struct CoreCase {
    std::string name;
    std::function<std::unique_ptr<core::Core>()> make;
    // The input held during a given frame number (counted from construction).
    std::function<core::CoreInput(uint64_t frame)> input = [](uint64_t) { return core::CoreInput {}; };
    // Frames run before the checks start, so the game is past its start-up.
    uint32_t warmup_frames { 30 };
    // Frames compared after a save or a load.
    uint32_t compared_frames { 20 };
    // A core whose states never load (it reports no save states) skips the checks that
    // restore one; its loads must still fail as a mismatch.
    bool restores_states { true };
    // A core that drives a process-wide machine cannot run beside a second one.
    bool one_machine_per_process { false };

    static std::string name_of(testing::TestParamInfo<CoreCase> const& info) { return info.param.name; }
};

class CoreConformance : public testing::TestWithParam<CoreCase> { };

}
