#pragma once

// The head of every record that thinks each tic (map objects, sector movers, light effects),
// and the position record sounds play from.

#include "doom/engine/math/m_fixed.h"

#include <cstdint>

namespace vorla::doom::engine {

struct Thinker;
using ThinkFn = void (*)(Thinker* thinker);

struct Thinker {
    Thinker* prev;
    Thinker* next;
    // Called each tic with the record; null: stays listed but idle; THINK_REMOVED: released
    // by the next run of the list.
    ThinkFn think;
};

// All bits set: marks a thinker for release.
inline ThinkFn const THINK_REMOVED = reinterpret_cast<ThinkFn>(~uintptr_t(0));

// Where a sound plays from: a sector's sound origin, or the start of a map object (which
// derives from it), so both can be handed to the sound code.
struct SoundOrigin {
    Thinker thinker;
    Fixed x;
    Fixed y;
    Fixed z;
};

}
