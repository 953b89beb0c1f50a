#include "doom/engine/game/d_event.h"

namespace vorla::doom::engine {

namespace {

EngineEvent ring[EVENT_RING_SIZE];
int32_t head = 0; // next write
int32_t tail = 0; // next read

}

void D_QueueEvent(EngineEvent const& event)
{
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
