/*
 * Holds snapshots in a fixed circle of slots located by m_oldest and m_count; a full ring
 * overwrites its oldest snapshot.
 */
#include "app/rewind_ring.h"

#include <algorithm>

namespace vorla::app {

RewindRing::RewindRing(size_t depth)
    : m_slots(std::max<size_t>(depth, 1))
{
}

std::vector<uint8_t>& RewindRing::push_newest()
{
    // For example, a full ring of depth 3 whose oldest is in slot 0 moves its oldest to slot 1 and
    // reuses slot 0 for the new snapshot.
    if (m_count == m_slots.size()) {
        m_oldest = slot(1);
        --m_count;
    }
    auto& buffer = m_slots[slot(m_count)];
    ++m_count;
    buffer.clear();
    return buffer;
}

std::span<uint8_t const> RewindRing::newest() const
{
    if (m_count == 0)
        return {};
    return m_slots[slot(m_count - 1)];
}

void RewindRing::pop_newest()
{
    if (m_count > 0)
        --m_count;
}

}
