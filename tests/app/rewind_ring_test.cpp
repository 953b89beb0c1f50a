/*
 * Checks a ring of byte buffers with a fixed capacity: pushing beyond it evicts the oldest,
 * popping goes from newest to oldest, and reused buffers come back emptied yet keep their
 * allocation.
 */
#include "app/rewind_ring.h"

#include <gtest/gtest.h>

using namespace vorla::app;

namespace {

// Each buffer is filled with its tag, so byte 0 identifies it.
uint8_t newest_tag(RewindRing const& ring) { return ring.newest()[0]; }

}

TEST(RewindRing, KeepsTheNewestAndRecyclesTheOldest)
{
    RewindRing ring(4);
    EXPECT_TRUE(ring.empty());
    EXPECT_TRUE(ring.newest().empty());
    // Six pushes into four slots leave tags 3 to 6.
    for (uint8_t tag = 1; tag <= 6; ++tag) {
        auto& buffer = ring.push_newest();
        EXPECT_TRUE(buffer.empty()) << "a recycled buffer comes back emptied";
        buffer.assign(100, tag);
    }
    EXPECT_EQ(ring.size(), 4u);

    std::vector<uint8_t> order;
    while (!ring.empty()) {
        order.push_back(newest_tag(ring));
        ring.pop_newest();
    }
    EXPECT_EQ(order, (std::vector<uint8_t> { 6, 5, 4, 3 })) << "1 and 2 were evicted";
    ring.pop_newest(); // popping an empty ring does nothing

    for (auto const& buffer : ring.buffers())
        EXPECT_GE(buffer.capacity(), 100u) << "buffers stay allocated for reuse";
    ring.push_newest().assign(1, 9);
    EXPECT_EQ(newest_tag(ring), 9);
    EXPECT_EQ(ring.size(), 1u);
}
