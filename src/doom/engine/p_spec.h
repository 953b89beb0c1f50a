#pragma once

// Sector and line specials, switches and teleporters. Owned by the play simulation; only
// what the foundation calls is declared so far.

namespace vorla::doom::engine {

// At level setup, after the things are spawned: sector effects, scrolling lines, timers.
void P_SpecialsLevelStart();

}
