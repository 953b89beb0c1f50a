#pragma once

// Input events from the host to the menus and the game, queued in a 64-slot ring.

#include <cstdint>

namespace vorla::doom::engine {

enum class EventType : int32_t { KeyDown, KeyUp, Mouse, Joystick };

// Key events: data1 the engine key code, data2 the typed character or 0. Mouse: data1 button
// bits (1 left, 2 right, 8 and 16 wheel), data2 horizontal and data3 vertical motion.
// Joystick: data1 button bits (1 fire, 2 use, 4 previous weapon, 8 next weapon), data2 turn,
// data3 forward and data4 strafe axis, each -1, 0 or 1.
struct EngineEvent {
    EventType type;
    int32_t data1;
    int32_t data2;
    int32_t data3;
    int32_t data4;
};

inline constexpr int EVENT_RING_SIZE = 64;

// A joystick event, or a mouse event without a wheel step, whose buttons equal those of the
// latest pending event of its kind joins that event (newer axes, summed motion) instead of
// taking a slot. A full ring (63 pending) drops the new event and keeps the pending ones.
void D_QueueEvent(EngineEvent const& event);
// False when the ring is empty.
bool D_NextEvent(EngineEvent* event);

}
