#pragma once

// The engine's two pseudo-random generators over one 256-byte table. Everything that changes
// the game state draws from the play generator, screen effects from the misc one, so menus
// and wipes never shift the sequence a demo replays.

#include <cstdint>

namespace vorla::doom::engine {

extern uint8_t const random_table[256];

// The two indices, each kept in 0..255.
extern int32_t play_random_index;
extern int32_t misc_random_index;

int32_t RNG_PlayRandom();
int32_t RNG_MiscRandom();
void RNG_Clear();

}
