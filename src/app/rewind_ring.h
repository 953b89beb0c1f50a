#pragma once

// The rewind history: a fixed number of save-state buffers, oldest first. Buffers are
// recycled instead of freed, so once the ring has filled, capturing and stepping back
// allocate nothing.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorla::app {

class RewindRing {
public:
    explicit RewindRing(size_t depth);

    size_t size() const { return m_count; }
    size_t depth() const { return m_slots.size(); }
    bool empty() const { return m_count == 0; }

    // An emptied buffer to write the next snapshot into: the oldest snapshot's buffer when the
    // ring is full (that snapshot is gone from then on), otherwise the next free one.
    std::vector<uint8_t>& push_newest();
    // The newest snapshot (empty when there is none).
    std::span<uint8_t const> newest() const;
    // Forgets the newest snapshot, keeping its buffer for reuse.
    void pop_newest();
    void clear() { m_count = 0; }

    // Every buffer, filled or free, for checks of their capacities.
    std::span<std::vector<uint8_t> const> buffers() const { return m_slots; }

private:
    size_t slot(size_t age_from_oldest) const { return (m_oldest + age_from_oldest) % m_slots.size(); }

    std::vector<std::vector<uint8_t>> m_slots;
    size_t m_oldest { 0 };
    size_t m_count { 0 };
};

}
