#include "doom/engine/game/d_event.h"

#include <limits>

namespace vorla::doom::engine {

namespace {

EngineEvent ring[EVENT_RING_SIZE];
int32_t head = 0; // next write
int32_t tail = 0; // next read

// The wheel's button bits: each step is a press of its own.
constexpr int32_t MOUSE_WHEEL_BITS = 8 | 16;

int32_t pending_count() { return (head - tail + EVENT_RING_SIZE) % EVENT_RING_SIZE; }

// The most recent event of `type` still in the ring, or null.
EngineEvent* latest_pending(EventType type)
{
    for (int32_t at = head; at != tail;) {
        at = (at + EVENT_RING_SIZE - 1) % EVENT_RING_SIZE;
        if (ring[at].type == type)
            return &ring[at];
    }
    return nullptr;
}

int32_t saturating_sum(int32_t a, int32_t b)
{
    int64_t sum = int64_t(a) + int64_t(b);
    if (sum > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(sum);
}

// Joystick and mouse events carry state, and a connected pad posts one every frame: while
// the ring waits (no tic runs during a screen melt) they would crowd out the key presses.
// So an event with the same buttons as the latest pending one of its kind joins it: the
// joystick's newer axes replace the older, mouse motion adds up. A button change or a wheel
// step is a press of its own and is queued.
bool joins_pending(EngineEvent const& event)
{
    if (event.type != EventType::Joystick && event.type != EventType::Mouse)
        return false;
    EngineEvent* pending = latest_pending(event.type);
    if (!pending || pending->data1 != event.data1)
        return false;
    if (event.type == EventType::Joystick) {
        *pending = event;
        return true;
    }
    if (event.data1 & MOUSE_WHEEL_BITS)
        return false;
    pending->data2 = saturating_sum(pending->data2, event.data2);
    pending->data3 = saturating_sum(pending->data3, event.data3);
    return true;
}

}

void D_QueueEvent(EngineEvent const& event)
{
    if (joins_pending(event))
        return;
    // A full ring keeps what it holds: writing on would make it look empty and lose them all.
    if (pending_count() == EVENT_RING_SIZE - 1)
        return;
    ring[head] = event;
    head = (head + 1) % EVENT_RING_SIZE;
}

bool D_NextEvent(EngineEvent* event)
{
    if (tail == head)
        return false;
    *event = ring[tail];
    tail = (tail + 1) % EVENT_RING_SIZE;
    return true;
}

}
