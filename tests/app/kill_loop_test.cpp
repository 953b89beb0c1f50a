// The kill loop's own failures, with stand-ins for the player: one that ends at once, at
// every kind of moment the loop kills at, and one that never writes.

#include "support/kill_loop.h"
#include "support/temp_folder.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <set>

using namespace vorla::test;

namespace {

namespace fs = std::filesystem;

struct StandIn {
    TempFolder folder;
    KillLoop loop;
    CrashScenario scenario;

    explicit StandIn(std::string const& body)
    {
        auto program = folder.path / "player";
        write_file(program, "#!/bin/sh\n" + body + "\n");
        fs::permissions(program, fs::perms::owner_all);
        fs::create_directories(folder.path / "data");
        loop = { program, folder.path / "data", folder.path };
        scenario.script = "frames 1000000";
        scenario.files = { { "file", [](std::span<uint8_t const>) { return std::string(); } } };
        scenario.next_start = [](fs::path const&) { return std::string(); };
    }

    // The failures of a loop over `seed`.
    std::vector<std::string> failures(uint64_t seed)
    {
        loop.seed = seed;
        testing::TestPartResultArray results;
        {
            testing::ScopedFakeTestPartResultReporter reporter(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            run_kill_loop(loop, scenario);
        }
        std::vector<std::string> texts;
        for (int i = 0; i < results.size(); ++i)
            texts.emplace_back(results.GetTestPartResult(i).message());
        return texts;
    }
};

bool says(std::string const& text, std::string const& part) { return text.find(part) != std::string::npos; }

}

// Whatever the kind of kill drawn first, a player gone before its first write is told at
// once, with its status, its log and the moment, and is never waited for or signalled again.
TEST(KillLoop, APlayerThatEndsAtOnceFailsTheRunAtOnce)
{
    StandIn stand_in("echo 'ended at once'");
    // A guard only: the stand-in ends long before, unless the loop waits on for it.
    stand_in.loop.patience = std::chrono::minutes(1);
    std::set<std::string> kinds;
    for (uint64_t seed = 0; seed < 200 && kinds.size() < 3; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        auto failures = stand_in.failures(seed);
        ASSERT_EQ(failures.size(), 1u);
        auto const& text = failures[0];
        EXPECT_TRUE(says(text, "the player ended by itself with exit code 0:\nended at once")) << text;
        if (says(text, "(seed " + std::to_string(seed) + ", ") && says(text, " ms after the start)"))
            kinds.insert("during the start");
        else if (says(text, "before its first write, the kill drawn as a write began"))
            kinds.insert("as a write began");
        else if (says(text, "before its first write, the kill drawn ") && says(text, " ms after the first write)"))
            kinds.insert("after the first write");
        else
            ADD_FAILURE() << "not the moment it ended: " << text;
    }
    EXPECT_EQ(kinds.size(), 3u) << "200 seeds drew no kill of some kind first";
}

// A wait that runs out fails the run, saying which; the player, still running, is ended.
TEST(KillLoop, APlayerThatNeverWritesFailsAtItsFirstWait)
{
    StandIn stand_in("exec sleep 3600");
    stand_in.loop.patience = std::chrono::milliseconds(500);
    for (uint64_t seed : { 0u, 1u, 2u }) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        auto failures = stand_in.failures(seed);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_TRUE(says(failures[0], "waiting for its first write): the player wrote nothing for 0.5 s")) << failures[0];
    }
}
