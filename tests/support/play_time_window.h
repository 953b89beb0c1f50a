#pragma once

// What a session's play time may count. The player reads it off the real clock, so the steps a
// test takes while a game is on count too, and a slow machine takes longer over them: a session
// whose start the test moved back counts at least the time from that start to when the window
// opened on it, and at most the time to when it closed, just after the session ended. On a
// machine that takes no time at all, both are the time the test moved the start back.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace vorla::test {

class PlayTimeWindow {
public:
    using Clock = std::chrono::steady_clock;

    // While the session is on, with its start as the session keeps it.
    void open(Clock::time_point session_start)
    {
        m_start = session_start;
        m_least += whole_seconds(Clock::now() - session_start);
    }
    // Once the session has ended. Sessions opened and closed one after another add up.
    void close() { m_most += whole_seconds(Clock::now() - m_start); }

    testing::AssertionResult holds(uint64_t seconds) const
    {
        if (seconds >= m_least && seconds <= m_most)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << seconds << " seconds of play, outside the " << m_least << " to " << m_most << " the sessions took";
    }

private:
    // Whole seconds, as the player counts them.
    static uint64_t whole_seconds(Clock::duration elapsed) { return uint64_t(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()); }

    Clock::time_point m_start {};
    uint64_t m_least { 0 };
    uint64_t m_most { 0 };
};

}
