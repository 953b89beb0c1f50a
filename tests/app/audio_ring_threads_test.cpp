// Built with ThreadSanitizer: one producer with flushes, one consumer, no races, no
// reordered or repeated pairs, and positions that only grow.
#include "app/audio_ring.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace vorla::app;

TEST(AudioRingThreads, ProducerConsumerAndFlush)
{
    auto ring = std::make_unique<AudioRing>();
    std::atomic<bool> done { false };
    std::atomic<bool> ordered { true };

    std::thread consumer([&] {
        float last = -1;
        uint64_t last_read = 0;
        while (!done.load()) {
            float left = 0, right = 0;
            if (ring->pop_pair(left, right)) {
                // Each pair is (n, n + 0.5) and n only grows: nothing swapped or replayed.
                if (right != left + 0.5f || left <= last)
                    ordered = false;
                last = left;
            }
            uint64_t read = ring->read_pos();
            if (read < last_read)
                ordered = false;
            last_read = read;
        }
    });

    std::vector<float> chunk;
    float next = 0;
    for (int round = 0; round < 4000; ++round) {
        chunk.clear();
        for (int i = 0; i < 64; ++i) {
            chunk.push_back(next);
            chunk.push_back(next + 0.5f);
            next += 1;
        }
        ring->push(chunk);
        if (round % 97 == 0)
            ring->flush();
    }
    done = true;
    consumer.join();
    EXPECT_TRUE(ordered.load());
    EXPECT_LE(ring->read_pos(), ring->write_pos());
}
