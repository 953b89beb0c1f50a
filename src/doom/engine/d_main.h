#pragma once

// The engine's top level and its start-up settings. Owned by the start-up module; only what
// the play simulation reads is declared so far.

#include <cstdint>

namespace vorla::doom::engine {

// The deathmatch time limit in minutes ("-timer", "-avg"); 0 for none.
extern int32_t time_limit;

}
