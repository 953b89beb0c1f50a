#pragma once

// The DOOM engine starts once per process and is never torn down, so a test program runs one
// engine case per process (ctest runs every case alone). A case claims the engine first and
// skips when an earlier case of the same process has it:
//   if (!vorla::test::claim_engine()) GTEST_SKIP() << vorla::test::engine_taken;

#include <utility>

namespace vorla::test {

inline bool claim_engine()
{
    static bool claimed = false;
    return !std::exchange(claimed, true);
}

inline constexpr char engine_taken[] = "the engine already started in this process; run each case alone (ctest does)";

}
